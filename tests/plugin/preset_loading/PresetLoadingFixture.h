/*
 * Builds preset bytes from short-lived processors and gives each test its own processor to load
 * them into. Data flows from a configure function through the serializer into a memory block,
 * which write can put in a file and loadPreset or loadCurvePreset hands to the processor together
 * with that file. The callbacks installed in the constructor count restores and collect the
 * reported mixer modes, and a test can clear both between two steps. The temporary home must exist
 * before the processor and outlive it.
 */
#pragma once

#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/PresetSerializationService.h"

#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>
#include "support/TreeBytes.h"

namespace preset_loading
{
using grs_test::fromBytes;
using grs_test::toBytes;

namespace ids = plugin_core::param_ids;

// A ramp from -1 to 1 whose samples are exact in single precision, so that a curve file
// holds it unchanged.
inline std::vector<double> rampTable(double scale = 1.0)
{
    std::vector<double> table(16384);
    // Dividing by 8192, a power of two, keeps the samples exact: index 0 gives -1, index 8192
    // gives 0 and the last index, 16383, gives 8191/8192, just under 1. A scale of 0.5 halves them
    // and keeps them exact.
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = scale * (static_cast<double>(i) - 8192.0) / 8192.0;
    return table;
}

inline juce::MemoryBlock curveBytes(const std::vector<double>& table, const juce::String& artist = {})
{
    return Service::PresetSerializationService::serializeV5(table, 16384, artist).data;
}

// The same seed gives the same bytes on each run, so a failure can be repeated.
inline juce::MemoryBlock randomBytes(size_t size, juce::int64 seed)
{
    juce::MemoryBlock bytes(size);
    juce::Random(seed).fillBitsRandomly(bytes.getData(), bytes.getSize());
    return bytes;
}

// The value is the normalised one from 0 to 1, not the parameter's own unit. The id must name a
// parameter of the tree, as the lookup gives null for an unknown one.
inline void setParameter(PluginAudioProcessor& p, const char* id, float normalised)
{
    p.getValueTreeState().getParameter(id)->setValueNotifyingHost(normalised);
}

inline float parameterValue(const PluginAudioProcessor& p, const char* id)
{
    return p.getValueTreeState().getParameter(id)->getValue();
}

inline float defaultValue(const PluginAudioProcessor& p, const char* id)
{
    return p.getValueTreeState().getParameter(id)->getDefaultValue();
}

// A whole preset written from a processor set up by configure.
inline juce::MemoryBlock presetBytes(const std::function<void(PluginAudioProcessor&)>& configure,
                                     const juce::String& description = {}, const juce::String& tags = {},
                                     const juce::String& artist = {})
{
    PluginAudioProcessor source;
    configure(source);
    return Presets::PluginPresetSerializer::serialize(source.getLaneMixer(), source.getValueTreeState(),
                                                      source.getSettings(), artist, description, tags)
        .data;
}

// Three lanes in Scan mode with a drawn lane 0, moved knobs and non-default settings.
inline void configureRichPreset(PluginAudioProcessor& source)
{
    auto& mixer = source.getLaneMixer();
    mixer.setNumLanes(3);
    mixer.setLaneCurveData(0, rampTable(0.5));
    mixer.setLaneContentType(0, dsp_core::LaneContentType::Drawn);
    mixer.incrementVersionIfNotBatching();
    source.setMixerMode(dsp_core::LaneMixer::MixerMode::Scan);
    setParameter(source, ids::kInputGain, 0.7f);
    setParameter(source, ids::kMorph, 0.4f);
    // These values all differ from what a new processor starts with (index 0, DC blocking on,
    // Hard, hysteresis and auto-normalise off), so a setting that a load skips shows up as a
    // mismatch.
    source.getSettings().setOversamplingIndex(2);
    source.getSettings().dcBlocking = false;
    source.getSettings().overflowMode = OverflowMode::Mirror;
    source.getSettings().hysteresis = true;
    source.getSettings().autoNormalize = true;
}

class PresetLoadingTest : public ::testing::Test
{
protected:
    PresetLoadingTest()
    {
        files.createDirectory();
        processor = std::make_unique<PluginAudioProcessor>();
        processor->setOnTransferFunctionRestored([this] { ++restoredCalls; });
        processor->setOnMixerModeChanged(
            [this](dsp_core::LaneMixer::MixerMode mode) { modesReported.push_back(mode); });
    }

    ~PresetLoadingTest() override
    {
        // The callbacks write to restoredCalls and modesReported, which are declared after the
        // processor and would be destroyed before it. Resetting here ends the processor while both
        // still exist.
        processor.reset();
        // Posted calls of this processor run (and find it gone) before the home goes.
        grs_test::pumpMessages(1);
    }

    PluginAudioProcessor& p() { return *processor; }
    juce::UndoManager& undo() { return processor->getUndoManager(); }
    juce::StringArray steps() { return undo().getUndoDescriptions(); }
    dsp_core::LaneMixer& mixer() { return processor->getLaneMixer(); }

    juce::File write(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = files.getChildFile(name);
        file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    }

    // With an empty name the undo step is named after the file. The bytes come from memory, so the
    // file need not exist on disk.
    void loadPreset(const juce::MemoryBlock& bytes, const juce::File& file, const juce::String& name = {})
    {
        p().restorePluginPresetWithUndo(bytes.getData(), static_cast<int>(bytes.getSize()), file, name);
    }

    // Posts, so the loop runs until the step arrives (or briefly, when none should).
    void loadCurvePreset(const juce::MemoryBlock& bytes, const juce::File& file, bool expectStep = true)
    {
        // The list is copied before the call because a change in it is the sign that the posted
        // load has finished. A load that records no step must pass expectStep as false, or the
        // wait ends in a failure.
        const auto before = undo().getUndoDescriptions();
        p().restoreTransferFunctionWithUndo(bytes.getData(), static_cast<int>(bytes.getSize()), file);
        if (expectStep)
            EXPECT_TRUE(grs_test::pumpUntil([&] { return undo().getUndoDescriptions() != before; }));
        else
            grs_test::pumpMessages(30);
    }

    // Declared first because files is derived from it, and so that it is destroyed last.
    grs_test::TempHome home;
    juce::File files { home.folder().getChildFile("files") };
    std::unique_ptr<PluginAudioProcessor> processor;
    int restoredCalls = 0;
    std::vector<dsp_core::LaneMixer::MixerMode> modesReported;
};
} // namespace preset_loading
