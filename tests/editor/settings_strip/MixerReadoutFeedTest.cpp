// The feed from the processor's three gain parameters to the mixer readout: the current
// values at construction, defaults for parameters the tree lacks, and a host-style thread
// automating the gains without allocating.
#define GRS_ALLOCATION_PROBE_DEFINITIONS
#include "support/AllocationProbe.h"

#include "editor/MixerReadoutFeed.h"
#include "plugin/ParameterIds.h"

#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
namespace ids = plugin_core::param_ids;

struct GainTree
{
    // The defaults are 0, 0 and 100, so a test that sets nothing expects "0.0", "0.0" and "100" in
    // the readout.
    GainTree()
        : state(processor, nullptr, "state",
                { std::make_unique<juce::AudioParameterFloat>(ids::kInputGain, "Input", -24.0f, 24.0f, 0.0f),
                  std::make_unique<juce::AudioParameterFloat>(ids::kOutputGain, "Output", -24.0f, 24.0f, 0.0f),
                  std::make_unique<juce::AudioParameterFloat>(ids::kDryWetMix, "Mix", 0.0f, 100.0f, 100.0f) })
    {
    }

    juce::RangedAudioParameter& param(const char* id) { return *state.getParameter(id); }
    // Takes the value in the parameter's own units. An input gain of 6 on the -24 to 24 range is
    // sent as (6 + 24) / 48 = 0.625.
    void set(const char* id, float value) { param(id).setValueNotifyingHost(param(id).convertTo0to1(value)); }

    // Must stay declared before the tree, whose constructor takes it; the tree is then also
    // destroyed first.
    grs_test::BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
};

// IN, OUT and MIX as the readout paints them.
using Shown = std::vector<juce::String>;
Shown shown(const ui_core::MixerDisplay& display)
{
    return { display.getInputText(), display.getOutputText(), display.getMixText() };
}

TEST(MixerReadoutFeed, ReadsTheTreeAndKeepsDefaultsForMissingParameters)
{
    GainTree tree;
    tree.set(ids::kInputGain, 6.0f);
    tree.set(ids::kDryWetMix, 40.0f);
    ui_core::MixerDisplay display;
    MixerReadoutFeed feed(tree.state, display);
    EXPECT_EQ(shown(display), (Shown { "6.0", "0.0", "40" }));

    grs_test::BareProcessor bare;
    juce::AudioProcessorValueTreeState empty(
        bare, nullptr, "state", { std::make_unique<juce::AudioParameterFloat>("other", "Other", 0.0f, 1.0f, 0.5f) });
    ui_core::MixerDisplay lonely;
    MixerReadoutFeed lonelyFeed(empty, lonely);
    EXPECT_EQ(shown(lonely), (Shown { "0.0", "0.0", "100" }));
}

TEST(MixerReadoutFeed, HostThreadAutomationReachesTheReadoutWithoutAllocating)
{
    GainTree tree;
    ui_core::MixerDisplay display;
    MixerReadoutFeed feed(tree.state, display);
    display.pickUpParameterChanges();

    // Starts at 1 so that the check for 0 fails unless the thread has stored the probe's result.
    std::size_t largest = 1;
    std::thread host([&] {
        grs_test::ThreadAllocationProbe probe;
        for (int i = 0; i <= 200; ++i)
        {
            tree.set(ids::kInputGain, -12.0f + (float) i * 0.05f);
            tree.set(ids::kOutputGain, 3.0f - (float) i * 0.01f);
            tree.set(ids::kDryWetMix, (float) (i % 101));
        }
        largest = probe.largestBlock();
    });
    // The join orders the thread's write to the plain variable before the read below.
    host.join();

    EXPECT_EQ(largest, 0u) << "the parameter listener allocated on the host thread";
    EXPECT_TRUE(display.pickUpParameterChanges());
    // The last pass has i = 200: -12 + 200 * 0.05 = -2, 3 - 200 * 0.01 = 1, and 200 % 101 = 99.
    EXPECT_EQ(shown(display), (Shown { "-2.0", "1.0", "99" }));
}

TEST(MixerReadoutFeed, StopsFeedingWhenDestroyed)
{
    GainTree tree;
    ui_core::MixerDisplay display;
    {
        // The feed dies at the closing brace while tree and display live on, so the next change
        // must find no listener left to pass it on.
        MixerReadoutFeed feed(tree.state, display);
    }
    tree.set(ids::kInputGain, 9.0f);
    EXPECT_EQ(display.getInputText(), "0.0");
}
} // namespace
