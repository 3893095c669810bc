// The processor shared between its threads: the audio thread, a host thread (automation,
// state saves), the renderer and the message thread. Each case runs two of them against
// each other on the same fields; under ThreadSanitizer a data race fails the case, and in
// every build what the last edit left must hold afterwards.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/PluginSettingsTree.h"
#include "support/MessagePump.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
namespace ids = plugin_core::param_ids;
using Kind = AutomationSlot::Kind;
using grs_test::ProcessorProbe;

constexpr double kRate = 48000.0;
constexpr int kBlock = 128;

// Runs each of `works` over and over on a thread of its own while the calling (message)
// thread runs `edit` for each of `edits` steps, pumping the message loop between them.
void whileOtherThreadsRun(const std::vector<std::function<void()>>& works, int edits,
                          const std::function<void(int)>& edit)
{
    std::atomic<bool> stop { false };
    std::atomic<int> started { 0 };
    std::vector<std::thread> others;
    for (const auto& work : works)
        others.emplace_back([&] {
            for (bool first = true; ! stop.load(); first = false)
            {
                work();
                if (first)
                    started.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    // Every other thread is under way before the first edit.
    while (started.load() < (int) works.size())
        std::this_thread::yield();
    for (int i = 0; i < edits; ++i)
    {
        edit(i);
        grs_test::pumpMessages(1);
    }
    stop.store(true);
    for (auto& other : others)
        other.join();
}

void whileAnotherThreadRuns(const std::function<void()>& work, int edits, const std::function<void(int)>& edit)
{
    whileOtherThreadsRun({ work }, edits, edit);
}

struct Concurrency : ::testing::Test
{
    Concurrency()
    {
        p.prepareToPlay(kRate, kBlock);
        audio.clear();
    }

    // One block as the host's audio thread runs it.
    void processBlock()
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < kBlock; ++i)
                audio.setSample(ch, i, 0.8f * (float) std::sin(0.05 * (phase + i)));
        phase += kBlock;
        p.processBlock(audio, midi);
    }

    juce::RangedAudioParameter& parameter(const char* id) { return *p.getValueTreeState().getParameter(id); }
    AutomationSlot& slot(Kind kind, int index) { return *p.getAutomationSlots().slotsOf(kind)[(size_t) index]; }

    PluginAudioProcessor p;
    juce::AudioBuffer<float> audio { 2, kBlock };
    juce::MidiBuffer midi;
    int phase = 0;
};
} // namespace

TEST_F(Concurrency, AutoNormaliseSwitchedWhileAudioRunsEndsAsTheSettingSays)
{
    juce::ValueTree settingsTree;
    whileAnotherThreadRuns([this] { processBlock(); }, 60,
                           [&](int i) {
        const bool on = i % 2 == 0;
        if (i % 3 == 0)
        {
            PluginSettings wanted;
            wanted.autoNormalize = on;
            p.applySettingsTree(plugin_core::settings_tree::write(wanted, "PluginSettings"));
        }
        else
        {
            p.setAutoEnabledWithUndo(on);
        }
    });

    // The last edit (i = 59) switched it off.
    EXPECT_FALSE(p.getSettings().autoNormalize.load());
    EXPECT_FALSE(ProcessorProbe::autoLevelState(p).enabled);
    processBlock();
    EXPECT_FALSE(ProcessorProbe::autoLevelState(p).enabled);
}

TEST_F(Concurrency, GainLinkHoldsWhileTheHostAndTheEditorMoveTheGains)
{
    p.setGainLinkEnabledWithUndo(true); // records the sum at 0 dB / 0 dB
    auto& input = parameter(ids::kInputGain);
    auto& output = parameter(ids::kOutputGain);

    int step = 0;
    // Host automation of the input gain on its own thread, the editor's output gain drags
    // on the message thread.
    whileAnotherThreadRuns(
        [&] {
        step = (step + 1) % 24;
        input.setValueNotifyingHost(input.convertTo0to1((float) step - 12.0f));
        },
        100,
        [&](int i) {
        output.beginChangeGesture();
        output.setValueNotifyingHost(output.convertTo0to1((float) (i % 10) - 5.0f));
        output.endChangeGesture();
    });

    // Once both have settled, the link keeps the sum the last output move recorded. Both
    // moves go to values neither thread left (they moved in whole decibels): the first may be
    // taken for the echo of the host's last link, the second records input + output.
    output.setValueNotifyingHost(output.convertTo0to1(6.5f));
    output.setValueNotifyingHost(output.convertTo0to1(-6.5f));
    const float inputDb = input.convertFrom0to1(input.getValue());
    input.setValueNotifyingHost(input.convertTo0to1(inputDb + 3.0f));
    EXPECT_NEAR(output.convertFrom0to1(output.getValue()), -9.5f, 0.02f);
}

TEST_F(Concurrency, LanesDuplicatedAndRemovedWhileTheHostAutomatesTheirWeights)
{
    auto& controller = p.getController();
    whileAnotherThreadRuns(
        [&] {
        for (int i = 0; i < 12; ++i)
        {
            slot(Kind::Amplitude, i).setValue(0.25f);
            slot(Kind::Morph, i).setValue(0.75f);
            slot(Kind::Mod1, i).setValue(0.6f);
            (void) slot(Kind::Mod2, i).getValue();
        }
        },
        40,
        [&](int i) {
        if (i % 2 == 0)
            controller.addLane(1);
        else
            controller.removeLane(2);
    });

    // Every lane carries the weights the host wrote last, except that a duplicate starts
    // without amount; the slots still follow their lanes.
    auto& mixer = p.getLaneMixer();
    ASSERT_EQ(mixer.getNumLanes(), 10);
    for (int i = 0; i < mixer.getNumLanes(); ++i)
    {
        auto* amount = p.getAutomationSlots().findBoundSlot(Kind::Amplitude, mixer.getLane(i)->laneId);
        ASSERT_NE(amount, nullptr) << i;
        EXPECT_EQ(amount->getBoundLane(), mixer.getLane(i));
    }
    slot(Kind::Amplitude, 0).setValue(0.5f);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(0), 0.5);
}

TEST_F(Concurrency, PaintingWhileTheRendererMixesEndsInTheRenderedTable)
{
    auto& controller = p.getController();
    controller.selectLane(0); // the lane that sounds in the default mix
    auto& painter = controller.getPaintHandler();
    // As with an editor open: the renderer keeps a copy of each table it renders.
    p.getTransferFunction().attachVisualizerBuffers();
    whileAnotherThreadRuns([this] { processBlock(); }, 120,
                           [&](int i) {
        const double x = (i % 60) / 60.0;
        painter.paintAt(x, 0.5 + 0.4 * std::sin(i * 0.3), i % 60 != 0);
    });

    // With the audio side adopting tables, the renderer catches up with the last stroke.
    auto& mixer = p.getLaneMixer();
    std::vector<double> expected((size_t) dsp_core::LaneMixer::kCurveSize);
    mixer.computeMix(expected.data(), (int) expected.size());
    std::vector<double> rendered(expected.size());
    auto* renderer = p.getTransferFunction().getRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(grs_test::pumpUntil([&] {
        processBlock();
        return renderer->copyVisualizerTable(rendered.data()) && rendered == expected;
    }));
    p.getTransferFunction().detachVisualizerBuffers();
}

TEST_F(Concurrency, SavingOnAHostThreadWhileTheMessageThreadEditsGivesWholeStates)
{
    auto& controller = p.getController();
    auto& painter = controller.getPaintHandler();
    juce::MemoryBlock lastSave;
    whileAnotherThreadRuns(
        [&] {
        juce::MemoryBlock block;
        p.getStateInformation(block);
        lastSave = block;
        },
        60,
        [&](int i) {
        p.setEditingMode(i % 5);
        controller.setCurrentPresetPath("/presets/curve " + juce::String(i) + ".tfunc");
        switch (i % 6)
        {
            case 0: controller.setSelectedLaneHarmonic(2 + i % 7); break;
            case 1:
                painter.paintAt(0.3, 0.9, false);
                painter.paintAt(0.4, 0.1, true);
                break;
            case 2: controller.addLane(0); break;
            case 3: controller.removeLane(1); break;
            case 4: p.getUndoManager().undo(); break;
            default: controller.setSelectedLaneOddSymmetry(i % 4 == 1); break;
        }
    });

    // A save made afterwards holds what the message thread left, and restores as such.
    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    PluginAudioProcessor copy;
    copy.setStateInformation(saved.getData(), (int) saved.getSize());
    EXPECT_EQ(copy.getEditingMode(), p.getEditingMode());
    EXPECT_EQ(copy.getController().getCurrentPresetPath(), "/presets/curve 59.tfunc");
    EXPECT_EQ(copy.getLaneMixer().getNumLanes(), p.getLaneMixer().getNumLanes());
    EXPECT_FALSE(lastSave.isEmpty());
}

TEST_F(Concurrency, RestoringOnAHostThreadWhileAudioRunsAndTheEditorEdits)
{
    // Two states that differ in parameters, settings, lanes and editing mode.
    const auto stateOf = [](int lanes, float morph, int oversampling, int mode) {
        PluginAudioProcessor source;
        auto* parameter = source.getValueTreeState().getParameter(ids::kMorph);
        parameter->setValueNotifyingHost(morph);
        source.getSettings().setOversamplingIndex(oversampling);
        source.getSettings().autoNormalize = oversampling > 0;
        while (source.getLaneMixer().getNumLanes() < lanes)
            source.getController().addLane(0);
        source.setEditingMode(mode);
        juce::MemoryBlock block;
        source.getStateInformation(block);
        return block;
    };
    const auto first = stateOf(12, 0.25f, 0, 2);
    const auto second = stateOf(14, 0.75f, 2, 3);

    auto& controller = p.getController();
    // A bounded number of restores: each posts a step, and the message loop runs until its
    // queue is empty, which a host restoring without end would never let it be.
    constexpr int kRestores = 30;
    int restores = 0;
    whileOtherThreadsRun({ [this] { processBlock(); },
                           [&] {
        if (restores == kRestores)
            return;
        const auto& state = ++restores % 2 == 0 ? first : second;
        p.setStateInformation(state.getData(), (int) state.getSize());
        juce::MemoryBlock saved;
        p.getStateInformation(saved);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                          } },
                         20, [&](int i) {
                             controller.setLaneAmplitude(i % 4, 0.1 * (i % 3));
                             controller.selectLane(i % 5);
                         });

    // The last restore reaches the model once its posted step has run.
    p.setStateInformation(second.getData(), (int) second.getSize());
    EXPECT_TRUE(grs_test::pumpUntil([this] { return p.getLaneMixer().getNumLanes() == 14; }));
    EXPECT_EQ(p.getEditingMode(), 3);
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 2);
}
