#pragma once

// The one processor of a fuzz target that drives the plug-in: prepared once and reused for
// every input (a processor takes long to build), with the checks that hold after any load.
#include "FuzzSupport.h"

#include "plugin/PluginAudioProcessor.h"

#include <cmath>
#include <memory>

namespace grs_fuzz
{
class ProcessorFixture
{
public:
    static constexpr int kBlock = 64;

    ProcessorFixture()
    {
        initialiseFramework();
        processor = std::make_unique<PluginAudioProcessor>();
        processor->prepareToPlay(48000.0, kBlock);
        // A small starting sound that restores quickly: one drawn lane.
        auto& mixer = processor->getLaneMixer();
        for (int i = mixer.getNumLanes() - 1; i > 0; --i)
            processor->getController().removeLane(i);
        mixer.setLaneContentType(0, dsp_core::LaneContentType::Drawn);
        runPostedMessages();
        processor->getStateInformation(baseline);
    }

    ~ProcessorFixture()
    {
        processor->releaseResources();
        runPostedMessages();
    }

    PluginAudioProcessor& get() { return *processor; }

    /** Back to the starting sound, so that every input meets the same processor. The undo
        history goes too: each loaded preset is a step holding its lanes, and fifty steps of
        hundred-lane presets are more than a fuzzing process may hold. */
    void reset()
    {
        processor->setStateInformation(baseline.getData(), static_cast<int>(baseline.getSize()));
        runPostedMessages();
        processor->getUndoManager().clearUndoHistory();
    }

    /** The lanes as a state holds them, without the blend amount, which follows the morph
        parameter (a restore resets it). */
    juce::ValueTree lanes()
    {
        auto tree = processor->getLaneMixer().toValueTree();
        tree.removeProperty("blendAmount", nullptr);
        return tree;
    }

    /** What must hold after any load, sound or not. */
    void expectSound()
    {
        auto& p = *processor;
        auto& mixer = p.getLaneMixer();
        GRS_FUZZ_CHECK(mixer.getNumLanes() >= 1 && mixer.getNumLanes() <= 100, juce::String(mixer.getNumLanes()));
        GRS_FUZZ_CHECK(p.getSettings().oversamplingIndex.load() >= 0 && p.getSettings().oversamplingIndex.load() <= 4,
                       "oversampling");
        const auto overflow = static_cast<int>(p.getSettings().overflowMode.load());
        GRS_FUZZ_CHECK(overflow >= 0 && overflow <= 4, "overflow mode");
        GRS_FUZZ_CHECK(p.getEditingMode() >= 0 && p.getEditingMode() <= 4, "editing mode");
        for (auto* parameter : p.getParameters())
            GRS_FUZZ_CHECK(std::isfinite(parameter->getValue()), parameter->getName(64));
        for (int i = 0; i < mixer.getNumLanes(); ++i)
            for (const double v : mixer.getLane(i)->curve)
                GRS_FUZZ_CHECK(std::isfinite(v), "lane " + juce::String(i));
    }

    /** One block of a loud sine: the output is finite. */
    void processAndExpectFinite()
    {
        audio.setSize(2, kBlock, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < kBlock; ++s)
                audio.setSample(ch, s, 0.9f * std::sin(0.05f * static_cast<float>(s + 7 * ch)));
        processor->processBlock(audio, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < kBlock; ++s)
                GRS_FUZZ_CHECK(std::isfinite(audio.getSample(ch, s)), "output sample " + juce::String(s));
    }


private:
    std::unique_ptr<PluginAudioProcessor> processor;
    juce::MemoryBlock baseline;
    juce::AudioBuffer<float> audio { 2, kBlock };
    juce::MidiBuffer midi;
};
} // namespace grs_fuzz
