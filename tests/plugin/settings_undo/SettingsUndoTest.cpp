// Plug-in settings, the mixer mode and knob drags as undo steps, and the initial preset as one
// step that a single undo takes back.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"

#include "support/MessagePump.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using grs_test::ProcessorProbe;

namespace
{
namespace ids = plugin_core::param_ids;
using MixerMode = PluginAudioProcessor::MixerMode;
using transfer_function_editor::EditingTool;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// Counts deliveries, not requests. A juce::ChangeBroadcaster posts its message asynchronously and
// merges requests that are still pending, so the tests ask whether the count rose above zero and
// never for an exact number.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Listens where a plug-in host would and keeps each parameter change as an index and a normalised
// value, in the order they arrive.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.emplace_back(index, value);
    }
    // The interface demands this override. Latency changes are checked through getLatencySamples()
    // instead, so nothing is recorded here.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> changes;
};

// The editor's tool coordinator as the controller sees it: records what it is asked.
struct RecordingTools : transfer_function_editor::IToolCoordinator
{
    EditingTool getCurrentMode() const override { return mode; }
    void transitionToMode(EditingTool m) override
    {
        transitions.push_back(m);
        mode = m;
    }
    void refreshActiveEditingTool() override { ++refreshes; }
    // Goes through transitionToMode, so a switch is recorded in the same list whichever of the two
    // calls the controller uses.
    void performModeTransitionInternal(EditingTool m) override { transitionToMode(m); }

    EditingTool mode = EditingTool::Paint;
    std::vector<EditingTool> transitions;
    int refreshes = 0;
};

// Works out the expected latency from a JUCE oversampler built here, so the processor is not
// measured against its own answer. The factor is two to the power of `stages`: 2 gives 4x, 4 gives
// 16x.
int oversamplerLatency(int stages)
{
    juce::dsp::Oversampling<double> o(2, (size_t) stages, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
                                      true, false);
    o.initProcessing((size_t) kBlock);
    // Integer latency is switched off in the constructor above, so the value can have a fraction.
    // The cast drops it, and the processor has to report the same truncated number for the
    // comparisons to hold.
    return (int) o.getLatencyInSamples();
}

// Googletest builds a new fixture for each test, so each one starts with its own processor and an
// empty undo history.
struct SettingsUndo : ::testing::Test
{
    SettingsUndo()
    {
        p.getSettingsBroadcaster().addChangeListener(&changes);
        p.addListener(&host);
        p.prepareToPlay(kRate, kBlock);
    }
    // Both listeners are members declared after `p` and are destroyed before it, so they are taken
    // off here, while all three still exist.
    ~SettingsUndo() override
    {
        p.removeListener(&host);
        p.getSettingsBroadcaster().removeChangeListener(&changes);
    }

    juce::UndoManager& history() { return p.getUndoManager(); }
    dsp_core::LaneMixer& mixer() { return p.getLaneMixer(); }
    // The id has to name an existing parameter: the lookup gives null for an unknown one, and the
    // result is dereferenced at once.
    juce::RangedAudioParameter& parameter(const char* id) { return *p.getValueTreeState().getParameter(id); }

    // Waits for the settings change message (they are delivered asynchronously).
    bool changeMessageArrives()
    {
        const bool arrived = grs_test::pumpUntil([this] { return changes.count > 0; }, 2000);
        changes.count = 0;
        return arrived;
    }
    // Delivers what is still queued and only then clears the count. In the other order an old
    // message would arrive later and look like the answer to the next action.
    void dropPendingChangeMessages()
    {
        grs_test::pumpMessages(20);
        changes.count = 0;
    }

    // Copies the levels out of the mixer in lane order, so a copy taken before a step can be
    // compared after its undo.
    std::vector<double> amplitudes()
    {
        std::vector<double> levels;
        for (int i = 0; i < mixer().getNumLanes(); ++i)
            levels.push_back(mixer().getLaneAmplitude(i));
        return levels;
    }
    // Removes from the end, so the lanes that remain keep their indices. It only shrinks: with
    // fewer lanes than `count` it does nothing. The mixer is changed directly, which leaves no
    // undo step.
    void keepLanes(int count)
    {
        while (mixer().getNumLanes() > count)
            mixer().removeLane(mixer().getNumLanes() - 1);
    }
    // Writes the levels from lane 0 upwards and leaves further lanes as they are. Like keepLanes
    // it goes past the undo history, so a test can set up its start without adding a step.
    void setAmplitudes(const std::vector<double>& levels)
    {
        for (int i = 0; i < (int) levels.size(); ++i)
            mixer().setLaneAmplitude(i, levels[(size_t) i]);
    }

    // Declared first and so destroyed last, after the listeners that were registered with it.
    PluginAudioProcessor p;
    ChangeCounter changes;
    HostListener host;
};

// Compares lane by lane with room for rounding in the crossfade arithmetic; `when` tells which
// stage of a test failed.
void expectLevels(const std::vector<double>& actual, const std::vector<double>& expected, const char* when)
{
    // A size mismatch leaves this helper before the loop can index past the end of `actual`. It
    // does not end the calling test.
    ASSERT_EQ(actual.size(), expected.size()) << when;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << when << ", lane " << i;
}
} // namespace

//==============================================================================
// The six settings.

TEST_F(SettingsUndo, EachSettingIsOneNamedStepThatUndoAndRedoSwitchWithAChangeMessage)
{
    // One row describes a setting in one direction. Values are read as int so that switches, enum
    // modes and the oversampling index share one comparison.
    struct Case
    {
        const char* stepName;
        std::function<void(PluginAudioProcessor&)> prepare; // puts the setting at its starting value
        std::function<void(PluginAudioProcessor&)> change;
        std::function<int(const PluginAudioProcessor&)> read;
        int from;
        int to;
        // What must follow the setting wherever it is (the audio path, the table, the stages).
        std::function<bool(PluginAudioProcessor&)> consistent;
    };
    // For settings where the row has nothing further to compare.
    const auto always = [](PluginAudioProcessor&) { return true; };
    // For rows that start from the default; the assertion on `from` below confirms that the
    // default is what the row expects.
    const auto nothing = [](PluginAudioProcessor&) {};
    // Two things have to follow the index: the factor requested from the oversampling stage, and
    // the latency told to the host, which must equal that of the pipeline.
    const auto oversamplingReachesTheAudioPath = [](PluginAudioProcessor& q) {
        return ProcessorProbe::oversamplingStage(q)->getRequestedFactorIndex()
                   == q.getSettings().oversamplingIndex.load()
               && q.getLatencySamples() == ProcessorProbe::pipeline(q).getLatencySamples();
    };
    // The mixer's extrapolation mode and soft clip switch are both derived from the overflow mode,
    // so a step that restored the mode alone would leave the table behind.
    const auto tableFollows = [](PluginAudioProcessor& q) {
        const auto table = tableModeFor(q.getSettings().overflowMode.load());
        return q.getLaneMixer().getExtrapolationMode() == table.extrapolationMode
               && q.getLaneMixer().isSoftClipEnabled() == table.softClipEnabled;
    };
    // The switch exists twice, in the settings and in the auto level state, and the two must agree
    // after the change, the undo and the redo.
    const auto autoLevelFollows = [](PluginAudioProcessor& q) {
        return ProcessorProbe::autoLevelState(q).enabled == q.getSettings().autoNormalize.load();
    };

    // Switches have a row for each direction because their step name depends on it, while both
    // overflow rows share one name. The second overflow row goes from 1 to 3, so its undo has to
    // return to 1 and cannot pass by falling back to the default 0.
    const Case cases[] {
        { "Change Oversampling", nothing, [](PluginAudioProcessor& q) { q.setOversamplingIndexWithUndo(3); },
          [](const PluginAudioProcessor& q) { return q.getSettings().oversamplingIndex.load(); }, 0, 3,
          oversamplingReachesTheAudioPath },
        { "Disable DC Block", nothing, [](PluginAudioProcessor& q) { q.setDCBlockingEnabledWithUndo(false); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().dcBlocking.load(); }, 1, 0, always },
        { "Enable DC Block", [](PluginAudioProcessor& q) { q.getSettings().dcBlocking = false; },
          [](PluginAudioProcessor& q) { q.setDCBlockingEnabledWithUndo(true); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().dcBlocking.load(); }, 0, 1, always },
        { "Enable Hysteresis", nothing, [](PluginAudioProcessor& q) { q.setHysteresisEnabledWithUndo(true); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().hysteresis.load(); }, 0, 1, always },
        { "Disable Hysteresis", [](PluginAudioProcessor& q) { q.getSettings().hysteresis = true; },
          [](PluginAudioProcessor& q) { q.setHysteresisEnabledWithUndo(false); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().hysteresis.load(); }, 1, 0, always },
        { "Change Overflow Mode", nothing,
          [](PluginAudioProcessor& q) { q.setOverflowModeWithUndo(OverflowMode::Soft); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().overflowMode.load(); }, 0, 1, tableFollows },
        { "Change Overflow Mode", [](PluginAudioProcessor& q) { q.applyOverflowMode(OverflowMode::Soft); },
          [](PluginAudioProcessor& q) { q.setOverflowModeWithUndo(OverflowMode::Mirror); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().overflowMode.load(); }, 1, 3, tableFollows },
        { "Enable Auto", nothing, [](PluginAudioProcessor& q) { q.setAutoEnabledWithUndo(true); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().autoNormalize.load(); }, 0, 1,
          autoLevelFollows },
        { "Disable Auto",
          [](PluginAudioProcessor& q) {
        // The setting is written directly here, past the call that keeps the pair together, so its
        // copy in the auto level state has to be set by hand.
        q.getSettings().autoNormalize = true;
        ProcessorProbe::autoLevelState(q).enabled = true;
         },
          [](PluginAudioProcessor& q) { q.setAutoEnabledWithUndo(false); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().autoNormalize.load(); }, 1, 0,
          autoLevelFollows },
        { "Link Gain", nothing, [](PluginAudioProcessor& q) { q.setGainLinkEnabledWithUndo(true); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().gainLink.load(); }, 0, 1, always },
        { "Unlink Gain", [](PluginAudioProcessor& q) { q.getSettings().gainLink = true; },
          [](PluginAudioProcessor& q) { q.setGainLinkEnabledWithUndo(false); },
          [](const PluginAudioProcessor& q) { return (int) q.getSettings().gainLink.load(); }, 1, 0, always },
        };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stepName);
        // Each row gets its own processor, so neither steps nor settings carry over from the row
        // before.
        PluginAudioProcessor q;
        ChangeCounter counter;
        q.getSettingsBroadcaster().addChangeListener(&counter);
        auto& steps = q.getUndoManager();
        // Clears the count after waiting, so the next call needs a message of its own and cannot
        // be satisfied by one already seen.
        const auto messageArrives = [&counter] {
            const bool arrived = grs_test::pumpUntil([&counter] { return counter.count > 0; }, 2000);
            counter.count = 0;
            return arrived;
        };

        c.prepare(q);
        // Preparation may itself have posted a message. It is delivered and forgotten here,
        // otherwise the first wait below could succeed without the change under test.
        grs_test::pumpMessages(20);
        counter.count = 0;
        // If a default changed, the row would no longer switch from one value to the other, so it
        // stops here.
        ASSERT_EQ(c.read(q), c.from);

        c.change(q);
        EXPECT_EQ(c.read(q), c.to);
        // Checked before any message is pumped: whatever depends on the setting has to follow
        // within the call itself and not through the change message.
        EXPECT_TRUE(c.consistent(q));
        EXPECT_TRUE(messageArrives());
        // Comparing the whole list checks the name and also that there is exactly one step.
        EXPECT_EQ(steps.getUndoDescriptions(), juce::StringArray(c.stepName));

        // The same value again is no step.
        c.change(q);
        EXPECT_EQ(steps.getUndoDescriptions().size(), 1);

        ASSERT_TRUE(steps.undo());
        EXPECT_EQ(c.read(q), c.from);
        EXPECT_TRUE(c.consistent(q));
        EXPECT_TRUE(messageArrives());

        ASSERT_TRUE(steps.redo());
        EXPECT_EQ(c.read(q), c.to);
        EXPECT_TRUE(c.consistent(q));
        EXPECT_TRUE(messageArrives());
        // The name has to survive the trip through the redo side of the history.
        EXPECT_EQ(steps.getUndoDescription(), c.stepName);

        // The counter is declared after `q` and is destroyed first, so it has to leave the
        // broadcaster before the round ends.
        q.getSettingsBroadcaster().removeChangeListener(&counter);
    }
}

TEST_F(SettingsUndo, OversamplingIsClampedAndItsLatencyReachesTheHostOnEveryChange)
{
    // Sets the starting index without a step, then passes it on to the stage and the host. The
    // undo below therefore has to land on 2 and not on the default 0.
    p.getSettings().setOversamplingIndex(2);
    p.updateLatencyCompensation();
    const int latencyAt2 = p.getLatencySamples();
    EXPECT_EQ(latencyAt2, oversamplerLatency(2));

    p.setOversamplingIndexWithUndo(7);
    // The index runs from 0 to 4, so 7 is stored as 4, which is 16x.
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 4);
    EXPECT_EQ(p.getLatencySamples(), oversamplerLatency(4));
    // If both factors had the same latency, the checks after undo and redo could not tell whether
    // it was updated.
    EXPECT_NE(p.getLatencySamples(), latencyAt2);
    EXPECT_EQ(history().getUndoDescription(), "Change Oversampling");

    ASSERT_TRUE(history().undo());
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 2);
    // The undo has to reach the audio stage as well as the stored setting.
    EXPECT_EQ(ProcessorProbe::oversamplingStage(p)->getRequestedFactorIndex(), 2);
    EXPECT_EQ(p.getLatencySamples(), latencyAt2);

    ASSERT_TRUE(history().redo());
    EXPECT_EQ(p.getLatencySamples(), oversamplerLatency(4));

    // At 4 already, 7 clamps to the same index: nothing happens.
    dropPendingChangeMessages();
    p.setOversamplingIndexWithUndo(7);
    EXPECT_EQ(history().getUndoDescriptions().size(), 1);
    EXPECT_TRUE(history().canUndo() && ! history().canRedo());
    // Success here means waiting out the full time, hence a shorter limit than where a message is
    // expected.
    EXPECT_FALSE(grs_test::pumpUntil([this] { return changes.count > 0; }, 100));

    // Below the range clamps to 1x.
    p.setOversamplingIndexWithUndo(-3);
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 0);
    // At 1x nothing is filtered for oversampling, so no latency may remain from the earlier
    // factor.
    EXPECT_EQ(p.getLatencySamples(), 0);
}

TEST_F(SettingsUndo, LinkingRecordsTheGainSumAndUndoingAnUnlinkRecordsItAgain)
{
    // Gains are normalised values here, so the sum to be recorded is about 0.9. The check reads
    // both gains back, so it holds even if a parameter rounds what it is given.
    parameter(ids::kInputGain).setValueNotifyingHost(0.6f);
    parameter(ids::kOutputGain).setValueNotifyingHost(0.3f);
    p.setGainLinkEnabledWithUndo(true);
    EXPECT_FLOAT_EQ(ProcessorProbe::gainLinkSum(p),
                    parameter(ids::kInputGain).getValue() + parameter(ids::kOutputGain).getValue());
    const float linkedSum = ProcessorProbe::gainLinkSum(p);

    p.setGainLinkEnabledWithUndo(false);
    EXPECT_FLOAT_EQ(ProcessorProbe::gainLinkSum(p), linkedSum) << "unlinking keeps the sum";

    // Unlinked, the gains move independently; turning the link back on keeps their new sum.
    parameter(ids::kInputGain).setValueNotifyingHost(0.2f);
    // The sum is now about 0.45. Had the undo brought back the old 0.9, moving the input to 0.3
    // would throw the output up to 0.6; with the new sum it goes to 0.15.
    parameter(ids::kOutputGain).setValueNotifyingHost(0.25f);
    ASSERT_TRUE(history().undo());
    EXPECT_TRUE(p.getSettings().gainLink.load());
    EXPECT_FLOAT_EQ(ProcessorProbe::gainLinkSum(p),
                    parameter(ids::kInputGain).getValue() + parameter(ids::kOutputGain).getValue());

    // So the next input move keeps the output where the sum puts it, without a jump.
    const float output = parameter(ids::kOutputGain).getValue();
    const float input = parameter(ids::kInputGain).getValue();
    parameter(ids::kInputGain).setValueNotifyingHost(input + 0.1f);
    // The tolerance is wider than a plain float comparison because the linked output is computed
    // and then stored as a parameter value.
    EXPECT_NEAR(parameter(ids::kOutputGain).getValue(), output - 0.1f, 1e-4f);
}

//==============================================================================
// Mixer mode.

TEST_F(SettingsUndo, ScanToBlendTurnsTheScanPositionIntoLaneLevels)
{
    struct Case
    {
        int lanes;
        float scanPosition;
        std::vector<double> expected;
    };
    // The position is spread over the gaps between lanes. With 5 lanes, 0.625 times 4 is 2.5,
    // halfway between lanes 2 and 3, so each gets 0.5. With 2 lanes, 0.25 leaves 0.75 on the
    // first. At 1.0 the last lane has no neighbour to share with, and a single lane gets full
    // level wherever the position is.
    const Case cases[] {
        { 5, 0.625f, { 0.0, 0.0, 0.5, 0.5, 0.0 } },
        { 5, 0.0f, { 1.0, 0.0, 0.0, 0.0, 0.0 } },
        { 5, 1.0f, { 0.0, 0.0, 0.0, 0.0, 1.0 } },
        { 2, 0.25f, { 0.75, 0.25 } },
        { 1, 0.4f, { 1.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.lanes) + " lanes at " + juce::String(c.scanPosition));
        PluginAudioProcessor q;
        auto& m = q.getLaneMixer();
        while (m.getNumLanes() > c.lanes)
            m.removeLane(m.getNumLanes() - 1);
        std::vector<double> before;
        for (int i = 0; i < c.lanes; ++i)
        {
            // Each lane gets a different level, so an undo that mixed up lanes would show.
            m.setLaneAmplitude(i, 0.1 * (i + 1));
            before.push_back(0.1 * (i + 1));
        }
        q.getValueTreeState().getParameter(ids::kMorph)->setValueNotifyingHost(c.scanPosition);
        // The call without undo puts the mixer in Scan and leaves the history empty for the step
        // under test.
        q.setMixerMode(MixerMode::Scan);
        // The position was set through the morph parameter. If it had not reached the mixer, the
        // expected levels would mean nothing.
        ASSERT_DOUBLE_EQ(m.getScanPosition(), c.scanPosition);

        std::vector<MixerMode> reported;
        // Registered after the setup, so only the switch under test and its undo and redo are
        // reported.
        q.setOnMixerModeChanged([&reported](MixerMode mode) { reported.push_back(mode); });
        const auto version = m.getVersion();
        q.setMixerModeWithUndo(MixerMode::Blend);
        EXPECT_EQ(m.getMixerMode(), MixerMode::Blend);
        std::vector<double> levels;
        for (int i = 0; i < c.lanes; ++i)
            levels.push_back(m.getLaneAmplitude(i));
        expectLevels(levels, c.expected, "switched");
        EXPECT_GT(m.getVersion(), version);
        EXPECT_EQ(q.getUndoManager().getUndoDescriptions(), juce::StringArray("Change Mixer Mode"));
        EXPECT_FALSE(reported.empty());
        // Only the last report counts, so further reports on the way are allowed.
        EXPECT_EQ(reported.back(), MixerMode::Blend);

        ASSERT_TRUE(q.getUndoManager().undo());
        EXPECT_EQ(m.getMixerMode(), MixerMode::Scan);
        EXPECT_EQ(reported.back(), MixerMode::Scan);
        levels.clear();
        for (int i = 0; i < c.lanes; ++i)
            levels.push_back(m.getLaneAmplitude(i));
        // The switch overwrote the lane levels, so the step has to carry the old ones as well as
        // the old mode.
        expectLevels(levels, before, "undone");

        ASSERT_TRUE(q.getUndoManager().redo());
        EXPECT_EQ(m.getMixerMode(), MixerMode::Blend);
        levels.clear();
        for (int i = 0; i < c.lanes; ++i)
            levels.push_back(m.getLaneAmplitude(i));
        expectLevels(levels, c.expected, "redone");
        // The callback refers to `reported`, which is destroyed before `q`, so it is removed
        // first.
        q.setOnMixerModeChanged(nullptr);
    }
}

TEST_F(SettingsUndo, SeriesSetsEveryLaneToHalfAndTheSameModeIsNoStep)
{
    keepLanes(4);
    // No lane starts at 0.5, and both ends of the range are present, so a lane that was skipped
    // would be noticed.
    const std::vector<double> before { 0.9, 0.0, 0.3, 1.0 };
    setAmplitudes(before);

    p.setMixerModeWithUndo(MixerMode::Series);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Series);
    expectLevels(amplitudes(), { 0.5, 0.5, 0.5, 0.5 }, "series");

    p.setMixerModeWithUndo(MixerMode::Series);
    // Still a single entry: asking for the current mode again must not add a second one.
    EXPECT_EQ(history().getUndoDescriptions(), juce::StringArray("Change Mixer Mode"));

    // Series to Scan keeps the levels: the step still brings back the Series ones.
    p.setMixerModeWithUndo(MixerMode::Scan);
    expectLevels(amplitudes(), { 0.5, 0.5, 0.5, 0.5 }, "scan");
    EXPECT_EQ(history().getUndoDescriptions().size(), 2);

    ASSERT_TRUE(history().undo());
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Series);
    // The second undo has to restore more than the mode: Blend comes back with the uneven levels
    // from before the first step.
    ASSERT_TRUE(history().undo());
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Blend);
    expectLevels(amplitudes(), before, "both undone");
}

TEST_F(SettingsUndo, AMixerModeStepSurvivesALaneCountChangedByAnotherStep)
{
    keepLanes(3);
    setAmplitudes({ 0.2, 0.4, 0.6 });
    p.setMixerModeWithUndo(MixerMode::Series);
    keepLanes(2); // fewer lanes than the step kept levels for

    ASSERT_TRUE(history().undo());
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Blend);
    // The step kept three levels but only two lanes remain. The first two are restored and the
    // third is left out; the redo then does the same with its three halves.
    expectLevels(amplitudes(), { 0.2, 0.4 }, "undone");
    ASSERT_TRUE(history().redo());
    expectLevels(amplitudes(), { 0.5, 0.5 }, "redone");
}

//==============================================================================
// Knob drags.

TEST_F(SettingsUndo, AParameterStepNeedsAKnownParameterAndAChangedValue)
{
    struct Case
    {
        const char* what;
        const char* id;
        float oldValue;
        float newValue;
    };
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The next float above 0.5 is only about 0.00000006 away, so near values count as equal.
    // 1.0e-39 is below the smallest normal float, where a purely relative comparison with 0 would
    // see a difference. Infinity minus itself is not a number, so equal infinities cannot be
    // recognised by their difference.
    const Case noStep[] {
        { "equal", ids::kInputGain, 0.5f, 0.5f },
        { "one float step apart", ids::kInputGain, 0.5f, std::nextafter(0.5f, 1.0f) },
        { "both tiny", ids::kInputGain, 0.0f, 1.0e-39f },
        { "equal infinities", ids::kInputGain, inf, inf },
        { "unknown id", "noSuchParameter", 0.2f, 0.8f },
    };
    for (const auto& c : noStep)
    {
        p.pushApvtsParamUndo(c.id, c.oldValue, c.newValue, "Adjust Something");
        // The history stays empty through the whole loop, so the first row named in a failure is
        // the one that recorded a step.
        EXPECT_FALSE(history().canUndo()) << c.what;
    }
    // A refused step must not leave its name behind either.
    EXPECT_TRUE(p.getUndoCoordinator().lastActionName.isEmpty());

    // The smallest difference tried here that has to count as a real move.
    p.pushApvtsParamUndo(ids::kInputGain, 0.5f, 0.5001f, "Adjust Input Gain");
    EXPECT_EQ(history().getUndoDescriptions(), juce::StringArray("Adjust Input Gain"));
    EXPECT_EQ(p.getUndoCoordinator().lastActionName, "Adjust Input Gain");
    // Inverting the current value guarantees a change, so a step is recorded. It shows that the
    // last action name also follows settings steps and not just knob drags.
    p.setDCBlockingEnabledWithUndo(! p.getSettings().dcBlocking.load());
    EXPECT_EQ(p.getUndoCoordinator().lastActionName, history().getUndoDescription());
}

TEST_F(SettingsUndo, UndoAndRedoOfAKnobDragReachTheHostAsParameterChanges)
{
    auto& input = parameter(ids::kInputGain);
    input.setValueNotifyingHost(0.7f); // the drag itself
    // Forgets the report of the drag, so what is found below comes from recording the step, its
    // undo or its redo.
    host.changes.clear();

    p.pushApvtsParamUndo(ids::kInputGain, 0.5f, 0.7f, "Adjust Input Gain");
    EXPECT_EQ(history().getUndoDescription(), "Adjust Input Gain");
    // The parameter already holds the new value when the step is recorded, and recording must
    // leave it there.
    EXPECT_FLOAT_EQ(input.getValue(), 0.7f);

    ASSERT_TRUE(history().undo());
    EXPECT_FLOAT_EQ(input.getValue(), 0.5f);
    // Reading the last entry needs at least one, so an empty list ends the test here.
    ASSERT_FALSE(host.changes.empty());
    EXPECT_EQ(host.changes.back().first, input.getParameterIndex());
    EXPECT_FLOAT_EQ(host.changes.back().second, 0.5f);

    ASSERT_TRUE(history().redo());
    EXPECT_FLOAT_EQ(input.getValue(), 0.7f);
    EXPECT_EQ(host.changes.back().first, input.getParameterIndex());
    // The list is not cleared between undo and redo. Its last value was 0.5, so finding 0.7 proves
    // that the redo sent a report of its own.
    EXPECT_FLOAT_EQ(host.changes.back().second, 0.7f);
}

//==============================================================================
// The initial preset.

TEST_F(SettingsUndo, InitPresetBringsBackTheInitialPresetAndOneUndoBringsBackEverything)
{
    // Everything below is set directly or through calls that record no step. That keeps the
    // history empty, so the reset can be checked as its only entry.
    auto& controller = p.getController();
    // A state far from the initial preset.
    keepLanes(6);
    mixer().setLaneAmplitude(0, 0.33);
    mixer().setLaneAmplitude(4, 0.9);
    controller.selectLane(3);
    controller.getGridSnap().gridSize = 0.125;
    controller.getGridSnap().snapEnabled = true;
    auto brush = controller.getBrushService().getConfig();
    brush.radius = 12;
    controller.getBrushService().setConfig(brush);
    controller.setCurrentPresetPath("/curves/Mine.tfunc");
    p.setPresetPath("/presets/Mine.grspreset");
    parameter(ids::kInputGain).setValueNotifyingHost(0.8f);
    parameter(ids::kDryWetMix).setValueNotifyingHost(0.25f);
    p.getSettings().setOversamplingIndex(2);
    p.updateLatencyCompensation();
    p.getSettings().dcBlocking = false;
    p.getSettings().hysteresis = true;
    p.getSettings().autoNormalize = true;
    p.applyOverflowMode(OverflowMode::Soft);
    p.setEditingMode(3);
    p.getPluginPresetManager().currentArtist = "Someone";
    p.getPluginPresetManager().currentDescription = "Something";
    // Taken before the reset, with six lanes. The comparison after the undo therefore checks the
    // lane count too.
    const auto levelsBefore = amplitudes();
    int restored = 0;
    // Counts how often the listener is told that the curves were replaced: once for the reset and
    // once more for its undo.
    p.setOnTransferFunctionRestored([&restored] { ++restored; });

    p.initPreset();

    EXPECT_EQ(history().getUndoDescriptions(), juce::StringArray("Initialize Preset"));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(mixer().getNumLanes(), dsp_core::LaneMixer::kNumDefaultLanes);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Blend);
    // -1 stands for no selected lane.
    EXPECT_EQ(controller.getSelectedLane(), -1);
    EXPECT_EQ(p.getEditingMode(), static_cast<int>(EditingTool::Harmonic));
    EXPECT_TRUE(p.getPresetPath().isEmpty());
    EXPECT_TRUE(controller.getCurrentPresetPath().isEmpty());
    EXPECT_EQ(controller.getGridSnap().gridSize, 0.25);
    EXPECT_FALSE(controller.getGridSnap().snapEnabled);
    // Compared with a default-constructed configuration, so the test follows the default radius if
    // it changes.
    EXPECT_EQ(controller.getBrushService().getConfig().radius,
              transfer_function_editor::Services::BrushConfig {}.radius);
    for (const char* id : { ids::kInputGain, ids::kDryWetMix })
        EXPECT_FLOAT_EQ(parameter(id).getValue(), parameter(id).getDefaultValue()) << id;
    EXPECT_FALSE(p.getSettings().hysteresis.load());
    EXPECT_EQ(p.getSettings().overflowMode.load(), OverflowMode::Hard);
    // Hard overflow is mode 0 with the soft clip off. Both are checked because Soft had been
    // applied to the mixer before, not just stored in the settings.
    EXPECT_EQ(mixer().getExtrapolationMode(), 0);
    EXPECT_FALSE(mixer().isSoftClipEnabled());
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 0);
    EXPECT_EQ(p.getLatencySamples(), 0);
    EXPECT_TRUE(p.getSettings().dcBlocking.load());
    EXPECT_TRUE(p.getSettings().autoNormalize.load()) << "auto normalise is not reset";
    EXPECT_TRUE(p.getPluginPresetManager().currentArtist.isEmpty());
    EXPECT_TRUE(p.getPluginPresetManager().currentDescription.isEmpty());

    ASSERT_TRUE(history().undo());
    EXPECT_EQ(restored, 2);
    expectLevels(amplitudes(), levelsBefore, "lanes after undo");
    EXPECT_EQ(controller.getSelectedLane(), 3);
    EXPECT_EQ(controller.getGridSnap().gridSize, 0.125);
    EXPECT_TRUE(controller.getGridSnap().snapEnabled);
    EXPECT_EQ(controller.getBrushService().getConfig().radius, 12);
    EXPECT_EQ(controller.getCurrentPresetPath(), "/curves/Mine.tfunc");
    EXPECT_EQ(p.getPresetPath(), "/presets/Mine.grspreset");
    EXPECT_NEAR(parameter(ids::kInputGain).getValue(), 0.8f, 1e-6f);
    EXPECT_NEAR(parameter(ids::kDryWetMix).getValue(), 0.25f, 1e-6f);
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 2);
    // Restoring the index is not enough: the host has to be told the latency of 4x again.
    EXPECT_EQ(p.getLatencySamples(), oversamplerLatency(2));
    EXPECT_FALSE(p.getSettings().dcBlocking.load());
    EXPECT_EQ(p.getSettings().overflowMode.load(), OverflowMode::Soft);
    EXPECT_TRUE(mixer().isSoftClipEnabled());
    // It was on before the reset and the undo leaves it off, whereas the DC block and overflow
    // mode above do return to their earlier values.
    EXPECT_FALSE(p.getSettings().hysteresis.load()) << "hysteresis is no part of the whole-state step";
    EXPECT_TRUE(history().canRedo());
    // The setup left no steps, so one undo has to empty the undo side completely.
    EXPECT_FALSE(history().canUndo());

    // A redo has to reapply the whole reset, including the lane count, the selection and the
    // paths.
    ASSERT_TRUE(history().redo());
    EXPECT_EQ(mixer().getNumLanes(), dsp_core::LaneMixer::kNumDefaultLanes);
    EXPECT_EQ(controller.getSelectedLane(), -1);
    EXPECT_TRUE(p.getPresetPath().isEmpty());
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 0);
    EXPECT_FLOAT_EQ(parameter(ids::kInputGain).getValue(), parameter(ids::kInputGain).getDefaultValue());
}

TEST_F(SettingsUndo, ASecondInitPresetRecordsNothing)
{
    p.initPreset();
    ASSERT_EQ(history().getUndoDescriptions().size(), 1);
    // The state already matches the initial preset, so there is no difference to record.
    p.initPreset();
    EXPECT_EQ(history().getUndoDescriptions(), juce::StringArray("Initialize Preset"));

    // The empty transaction it began is not recorded either: the next step stands alone.
    p.setDCBlockingEnabledWithUndo(false);
    // The list runs from the newest step to the oldest.
    EXPECT_EQ(history().getUndoDescriptions(), juce::StringArray({ "Disable DC Block", "Initialize Preset" }));
}

TEST_F(SettingsUndo, InitPresetTellsTheEditorInOrderAndReselectsNoLane)
{
    auto& controller = p.getController();
    controller.getGridSnap().snapEnabled = true;
    std::vector<std::string> events;
    // These start with values the reset must not produce, so an event that never arrives cannot
    // pass the checks on its contents.
    tfe::events::LaneSelectionChanged selection { 99, 99 };
    tfe::events::SettingsChanged settings { true, 0.0, true };
    std::vector<double> harmonics;
    int laneCount = 0;
    // Declared after the variables the handlers write to, so the tokens are destroyed before them.
    std::vector<tfe::SubscriptionToken> tokens;
    tokens.push_back(controller.subscribeLaneSelectionChanged([&](const auto& e) {
        events.push_back("selection");
        selection = e;
    }));
    // The text carries the event's value, so comparing the list below checks order and content
    // together.
    tokens.push_back(controller.subscribeSplineChanged(
        [&](const auto& e) { events.push_back(e.splineMode ? "spline on" : "spline off"); }));
    tokens.push_back(controller.subscribeHarmonicsChanged([&](const auto& e) {
        events.push_back("harmonics");
        harmonics = e.laneAmplitudes;
    }));
    tokens.push_back(controller.subscribeSettingsChanged([&](const auto& e) {
        events.push_back("settings");
        settings = e;
    }));
    tokens.push_back(controller.subscribePresetChanged(
        [&](const auto& e) { events.push_back("preset " + e.presetPath.toStdString()); }));
    tokens.push_back(controller.subscribeLaneCountChanged([&](const auto& e) {
        events.push_back("count");
        laneCount = e.laneCount;
    }));
    tokens.push_back(controller.subscribeUndoStateChanged(
        [&](const auto& e) { events.push_back(std::string("undo ") + (e.canUndo ? "yes" : "no")); }));

    p.initPreset();
    // The whole list is compared, so an extra or repeated event fails as much as a wrong order.
    // The preset entry ends in a space because the path is empty. The undo state comes last and
    // already says yes, as the step is recorded by then.
    EXPECT_EQ(events, (std::vector<std::string> { "selection", "spline off", "harmonics", "settings", "preset ",
                                                  "count", "undo yes" }));
    EXPECT_EQ(selection.laneIndex, -1);
    // With no lane selected, id 0 goes along with index -1.
    EXPECT_EQ(selection.laneId, 0);
    EXPECT_FALSE(settings.snapEnabled);
    EXPECT_EQ(settings.gridSize, 0.25);
    EXPECT_FALSE(settings.oddSymmetry) << "no lane is selected";
    // One amplitude for each lane of the new set, whatever the number was before.
    EXPECT_EQ(harmonics.size(), (size_t) dsp_core::LaneMixer::kNumDefaultLanes);
    EXPECT_EQ(laneCount, dsp_core::LaneMixer::kNumDefaultLanes);
}

TEST_F(SettingsUndo, InitPresetPutsAnOpenEditorInTheHarmonicTool)
{
    struct Case
    {
        EditingTool current;
        bool transition;
    };
    // From Spline the tool has to be switched once. In Harmonic there is nothing to switch, but
    // the tool must be refreshed because the lanes it shows were replaced.
    for (const Case c : { Case { EditingTool::Spline, true }, Case { EditingTool::Harmonic, false } })
    {
        PluginAudioProcessor q;
        RecordingTools tools;
        tools.mode = c.current;
        q.getController().setToolCoordinator(&tools);

        q.initPreset();
        EXPECT_EQ(tools.mode, EditingTool::Harmonic);
        EXPECT_EQ(tools.transitions.size(), c.transition ? 1u : 0u);
        // The refresh is demanded only where no transition took place; after a transition any
        // count is accepted.
        EXPECT_GE(tools.refreshes, c.transition ? 0 : 1);
        EXPECT_EQ(q.getController().captureSnapshot().editingMode, static_cast<int>(EditingTool::Harmonic));

        // Undo puts the editor back in the tool it was in.
        ASSERT_TRUE(q.getUndoManager().undo());
        // The step remembers the tool that was active before the reset, so the Spline case has to
        // switch back while the Harmonic case stays put.
        EXPECT_EQ(tools.mode, c.current);
        // `tools` is destroyed before `q`, so the controller has to let go of the pointer first.
        q.getController().setToolCoordinator(nullptr);
    }
}

TEST_F(SettingsUndo, InitPresetKeepsAnActiveGainLinkOnTheResetGains)
{
    parameter(ids::kInputGain).setValueNotifyingHost(0.7f);
    parameter(ids::kOutputGain).setValueNotifyingHost(0.6f);
    p.setGainLinkEnabledWithUndo(true);
    // The link starts from a sum of about 1.3, clearly different from the 1.0 expected after the
    // reset.
    ASSERT_FLOAT_EQ(ProcessorProbe::gainLinkSum(p),
                    parameter(ids::kInputGain).getValue() + parameter(ids::kOutputGain).getValue());

    p.initPreset();
    EXPECT_TRUE(p.getSettings().gainLink.load()) << "gain link is not reset";
    EXPECT_FLOAT_EQ(parameter(ids::kInputGain).getValue(), 0.5f);
    EXPECT_FLOAT_EQ(parameter(ids::kOutputGain).getValue(), 0.5f);
    // The sum has to be taken again from the reset gains. With the old 1.3, raising the input to
    // 0.6 would push the output up to 0.7; with 1.0 it goes down to 0.4.
    EXPECT_FLOAT_EQ(ProcessorProbe::gainLinkSum(p), 1.0f);

    // Raising the input now lowers the output by the same amount, from where it is.
    parameter(ids::kInputGain).setValueNotifyingHost(0.6f);
    EXPECT_NEAR(parameter(ids::kOutputGain).getValue(), 0.4f, 1e-4f);
}
