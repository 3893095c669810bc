// The processor's curve-editing controller: its lane edits reach the host through the
// automation slots, slot names follow moved lanes, and the morph reaches it from the audio
// path without the audio thread doing more than store a value.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace ids = plugin_core::param_ids;
using Kind = AutomationSlot::Kind;
using MixerMode = PluginAudioProcessor::MixerMode;

struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back(index, value);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.parameterInfoChanged)
            ++parameterInfoChanges;
    }

    std::vector<std::pair<int, float>> changes;
    int parameterInfoChanges = 0;
};

struct ProcessorController : ::testing::Test
{
    ProcessorController() { p.addListener(&host); }
    ~ProcessorController() override { p.removeListener(&host); }

    AutomationSlot& slot(Kind kind, int index) { return *p.getAutomationSlots().slotsOf(kind)[(size_t) index]; }

    void processOneBlock()
    {
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
    }

    PluginAudioProcessor p;
    HostListener host;
};
} // namespace

TEST_F(ProcessorController, LaneEditsThroughTheControllerReachTheHost)
{
    ASSERT_NE(&p.getController(), nullptr);
    p.getController().setLaneAmplitude(2, 0.4);

    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].first, slot(Kind::Amplitude, 2).getParameterIndex());
    EXPECT_FLOAT_EQ(host.changes[0].second, 0.4f);
    EXPECT_DOUBLE_EQ(p.getLaneMixer().getLaneAmplitude(2), 0.4);
}

TEST_F(ProcessorController, SlotNamesFollowLanesAfterARemovalAndTheHostIsTold)
{
    auto& mixer = p.getLaneMixer();
    const int movedLaneId = mixer.getLane(3)->laneId;
    ASSERT_EQ(slot(Kind::Amplitude, 3).getName(64), "Lane 03 Amount");

    p.getController().removeLane(1);

    // The slot stays with its lane, which now sits one place further up.
    EXPECT_EQ(slot(Kind::Amplitude, 3).getBoundLaneId(), movedLaneId);
    EXPECT_EQ(slot(Kind::Amplitude, 3).getName(64), "Lane 02 Amount");
    EXPECT_FALSE(slot(Kind::Amplitude, 1).isBound());
    EXPECT_GE(host.parameterInfoChanges, 1);
}

TEST_F(ProcessorController, RemovingDownToOneLaneInBlendSwitchesToScan)
{
    auto& mixer = p.getLaneMixer();
    ASSERT_EQ(mixer.getMixerMode(), MixerMode::Blend);
    while (mixer.getNumLanes() > 1)
        p.getController().removeLane(mixer.getNumLanes() - 1);
    EXPECT_EQ(mixer.getMixerMode(), MixerMode::Scan);
}

TEST_F(ProcessorController, AudioBlocksHandTheMorphToTheControllerAndRequestsCoalesce)
{
    p.prepareToPlay(48000.0, 256);
    auto* morph = p.getValueTreeState().getParameter(ids::kMorph);
    ASSERT_NE(morph, nullptr);
    grs_test::pumpMessages(30); // the first block's hand-over of the initial morph
    processOneBlock();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getController().getMorphPassCount() > 0; }));
    const auto passesBefore = p.getController().getMorphPassCount();

    // Several blocks with moving morph before the message thread runs: one pass, with the
    // latest value.
    for (float value : { 0.2f, 0.4f, 0.6f })
    {
        morph->setValueNotifyingHost(value);
        processOneBlock();
    }
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getController().getMorphValue() == (double) 0.6f; }));
    grs_test::pumpMessages(30);
    EXPECT_EQ(p.getController().getMorphPassCount() - passesBefore, 1u);

    // An unchanged morph hands nothing over.
    const auto passesSettled = p.getController().getMorphPassCount();
    processOneBlock();
    grs_test::pumpMessages(30);
    EXPECT_EQ(p.getController().getMorphPassCount(), passesSettled);
}
