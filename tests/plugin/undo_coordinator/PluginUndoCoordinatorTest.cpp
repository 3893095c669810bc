// The plug-in's one undo history: composite snapshots of the whole plug-in state, the
// commands that whole-state loads, curve presets and settings push, and the history limit.
// A real processor is the harness: it wires the coordinator to its controller, parameters,
// settings and lane mixer exactly as a host sees it.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <vector>

using grs_test::ProcessorProbe;

namespace
{
namespace ids = plugin_core::param_ids;
using Composite = plugin_undo::PluginUndoCoordinator::CompositeSnapshot;
using plugin_core::ApplyReason;

// Drives a real processor through state changes and checks what snapshots, commands and the undo
// history make of them. Most tests follow one path: set a state, capture it, change the state,
// capture again, wrap both snapshots in a command, perform it, then undo and redo while reading
// the live values back. The processor owns the coordinator, and the coordinator's undo manager is
// the history that the tests and the controller share. Whoever captures a snapshot fills in its
// preset path before building the command, and the live state must already match the second
// snapshot when the first perform is skipped.
struct UndoCoordinator : ::testing::Test
{
    UndoCoordinator()
    {
        // Counts finished restores, so a test can show that one ran exactly once or, for a skipped
        // perform, not at all.
        p.setOnTransferFunctionRestored([this] { ++restoredCount; });
    }

    plugin_undo::PluginUndoCoordinator& coordinator() { return p.getUndoCoordinator(); }
    juce::UndoManager& history() { return coordinator().undoManager; }
    dsp_core::LaneMixer& mixer() { return p.getLaneMixer(); }

    // Reads the normalised value, 0 to 1, not the one in the parameter's own range. The id must
    // exist, since getParameter returns null for an unknown one.
    float parameterValue(const char* id) { return p.getValueTreeState().getParameter(id)->getValue(); }
    void setParameter(const char* id, float normalised)
    {
        p.getValueTreeState().getParameter(id)->setValueNotifyingHost(normalised);
    }

    // The settings a composite holds, and the hysteresis flag it does not.
    struct Settings
    {
        // An index into the oversampling factors, 0 to 4 in these tests, not the factor itself.
        int oversampling;
        bool dcBlocking;
        OverflowMode overflow;
        bool gainLink;
        bool autoNormalize;
        bool hysteresis;
    };

    void applySettings(const Settings& s)
    {
        p.getSettings().setOversamplingIndex(s.oversampling);
        p.updateLatencyCompensation();
        p.getSettings().dcBlocking = s.dcBlocking;
        p.getSettings().gainLink = s.gainLink;
        p.getSettings().autoNormalize = s.autoNormalize;
        p.getSettings().hysteresis = s.hysteresis;
        // Goes through the processor instead of a plain store like the flags above, because
        // expectSettings looks for the mode in two places: the settings and the mixer's table
        // edges.
        p.applyOverflowMode(s.overflow);
    }

    void expectSettings(const Settings& s, const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(p.getSettings().oversamplingIndex.load(), s.oversampling);
        // The stored index and the factor requested from the audio stage are separate values, so a
        // restore that wrote only the setting would pass the line above and fail here.
        EXPECT_EQ(ProcessorProbe::oversamplingStage(p)->getRequestedFactorIndex(), s.oversampling)
            << "the audio path follows";
        EXPECT_EQ(p.getSettings().dcBlocking.load(), s.dcBlocking);
        EXPECT_EQ(p.getSettings().overflowMode.load(), s.overflow);
        EXPECT_EQ(p.getSettings().gainLink.load(), s.gainLink);
        EXPECT_EQ(p.getSettings().autoNormalize.load(), s.autoNormalize);
        EXPECT_EQ(p.getSettings().hysteresis.load(), s.hysteresis);
        // The expected edges are derived from the overflow mode, so Settings needs no fields for
        // them and the mixer is checked against the same mapping for each mode.
        const auto table = tableModeFor(s.overflow);
        EXPECT_EQ(mixer().getExtrapolationMode(), table.extrapolationMode);
        EXPECT_EQ(mixer().isSoftClipEnabled(), table.softClipEnabled);
    }

    PluginAudioProcessor p;
    // Starts at zero in each test, as googletest builds a new fixture, and with it a new
    // processor, for every one.
    int restoredCount = 0;
};

// The state a whole-preset load moves between: lane 0's level, the input gain, the settings.
struct PluginState
{
    double lane0;
    // Normalised, as setParameter takes it.
    float inputGain;
    UndoCoordinator::Settings settings;
};
} // namespace

TEST_F(UndoCoordinator, StartsWithAnEmptyHistoryAndTheProcessorsControllerUnderMain)
{
    EXPECT_FALSE(history().canUndo());
    EXPECT_FALSE(history().canRedo());
    ASSERT_EQ(coordinator().controllers.size(), 1u);
    const auto& main = coordinator().controllers.at("main");
    // Compares addresses: the entry must refer to the processor's own controller and content
    // store, not to equal copies, or a restore would reach the wrong objects.
    EXPECT_EQ(main.controller, &p.getController());
    EXPECT_EQ(main.contentStore, ProcessorProbe::contentStore(p).get());
    EXPECT_EQ(p.getController().getUndoManager(), &history());
}

TEST_F(UndoCoordinator, CapturesEveryControllerWithParametersSettingsAndMixerMode)
{
    // Each value set here differs from that of a fresh processor (index 0, DC blocking on, Hard,
    // both flags off), so a capture that returned defaults would fail.
    p.getSettings().setOversamplingIndex(3);
    p.getSettings().dcBlocking = false;
    p.applyOverflowMode(OverflowMode::Surge);
    p.getSettings().gainLink = true;
    p.getSettings().autoNormalize = true;
    setParameter(ids::kInputGain, 0.75f);

    const auto composite = coordinator().captureCompositeSnapshot();
    ASSERT_EQ(composite.controllerSnapshots.count("main"), 1u);
    // The second snapshot is a fair reference only because nothing changed since the composite was
    // taken.
    EXPECT_TRUE(composite.controllerSnapshots.at("main") == p.getController().captureSnapshot());
    EXPECT_TRUE(composite.hasSettings);
    EXPECT_EQ(composite.settings.oversamplingIndex.load(), 3);
    EXPECT_FALSE(composite.settings.dcBlocking.load());
    EXPECT_EQ(composite.settings.overflowMode.load(), OverflowMode::Surge);
    EXPECT_TRUE(composite.settings.gainLink.load());
    EXPECT_TRUE(composite.settings.autoNormalize.load());
    EXPECT_TRUE(composite.hasMixerMode);
    EXPECT_EQ(composite.mixerMode, static_cast<int>(mixer().getMixerMode()));
    EXPECT_TRUE(composite.presetPath.isEmpty()) << "the caller fills it in";
    EXPECT_TRUE(composite.actionName.isEmpty());
    EXPECT_GT(composite.timestampMs, 0);

    // A deep copy: later parameter changes do not reach it.
    ASSERT_TRUE(composite.parameters.isValid());
    setParameter(ids::kInputGain, 0.25f);
    const auto input = composite.parameters.getChildWithProperty("id", ids::kInputGain);
    // The parameter tree stores values in the parameter's own range, so the normalised 0.75 is
    // converted before the comparison. A tree shared with the live state would show the value for
    // 0.25 instead.
    EXPECT_FLOAT_EQ(static_cast<float>(input.getProperty("value")),
                    p.getValueTreeState().getParameterRange(ids::kInputGain).convertFrom0to1(0.75f));
}

TEST_F(UndoCoordinator, CompositesDifferingOnlyInParametersSettingsOrHysteresisCompareEqual)
{
    auto before = coordinator().captureCompositeSnapshot();
    before.presetPath = "/presets/A.grspreset";
    before.actionName = "Before Plugin Preset Load";

    // What a load changes that the comparison leaves out.
    setParameter(ids::kInputGain, 0.9f);
    p.getSettings().hysteresis = true;
    p.getSettings().setOversamplingIndex(2);
    p.getSettings().dcBlocking = false;
    auto after = coordinator().captureCompositeSnapshot();
    // The path takes part in the comparison and has to match. The action names are left different
    // to show that they do not count.
    after.presetPath = before.presetPath;
    after.actionName = "Plugin Preset Load";
    // Equality therefore cannot tell whether a load changed anything: two composites with the same
    // lanes, path and mixer mode are equal even if their parameters or settings differ.
    EXPECT_TRUE(before == after);

    struct Case
    {
        const char* what;
        std::function<void(Composite&)> change;
    };
    const Case cases[] {
        { "preset path", [](Composite& c) { c.presetPath = "/presets/B.grspreset"; } },
        { "preset path case", [](Composite& c) { c.presetPath = "/presets/a.grspreset"; } },
        { "mixer mode", [](Composite& c) { c.mixerMode = 2; } },
        { "a lane level", [](Composite& c) { c.controllerSnapshots["main"].laneAmplitudes[0] += 0.25; } },
        { "a second controller", [](Composite& c) { c.controllerSnapshots["other"] = c.controllerSnapshots["main"]; } },
        { "a controller under another name",
          [](Composite& c) {
        // Copied before the erase, while the source entry still exists. The map ends with one
        // entry again, so only the name differs from the original.
        c.controllerSnapshots["other"] = c.controllerSnapshots["main"];
        c.controllerSnapshots.erase("main");
         } },
        };
    for (const auto& c : cases)
    {
        // Each case starts from a new copy of a composite equal to before, so its single change
        // alone must make the two unequal.
        auto changed = after;
        c.change(changed);
        EXPECT_FALSE(before == changed) << c.what;
        EXPECT_TRUE(before != changed) << c.what;
    }
}

TEST_F(UndoCoordinator, UndoAndRedoOfALoadRestoreFiveSettingsAndTheTableEdgesButNotHysteresis)
{
    // Every overflow mode on one side of the load, so each edge mode and soft clip is restored.
    const OverflowMode modes[] { OverflowMode::Hard, OverflowMode::Soft, OverflowMode::Linear, OverflowMode::Mirror,
                                 OverflowMode::Surge };
    for (const auto mode : modes)
    {
        SCOPED_TRACE(static_cast<int>(mode));
        // The two states differ in every field, so a value that is not restored shows up on one
        // side. The one exception is the overflow mode in the pass where mode is Soft as well.
        const PluginState a { 0.8, 0.3f, { 1, true, OverflowMode::Soft, false, false, false } };
        const PluginState b { 0.2, 0.6f, { 4, false, mode, true, true, true } };

        mixer().setLaneAmplitude(0, a.lane0);
        setParameter(ids::kInputGain, a.inputGain);
        applySettings(a.settings);
        p.setPresetPath("/presets/A.grspreset");

        // Opens the transaction that the later perform joins. Undo and redo move by whole
        // transactions.
        history().beginNewTransaction("Load Preset");
        auto before = coordinator().captureCompositeSnapshot();
        before.presetPath = p.getPresetPath();

        mixer().setLaneAmplitude(0, b.lane0);
        setParameter(ids::kInputGain, b.inputGain);
        applySettings(b.settings);
        p.setPresetPath("/presets/B.grspreset");
        auto after = coordinator().captureCompositeSnapshot();
        after.presetPath = p.getPresetPath();

        // The history takes ownership of the command. The final true skips the restore on the
        // first perform, because the live state is already b.
        history().perform(new plugin_undo::CompositeSnapshotCommand(coordinator(), before, after, "Load Preset", true));
        ASSERT_TRUE(history().undo());
        EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(0), a.lane0);
        EXPECT_FLOAT_EQ(parameterValue(ids::kInputGain), a.inputGain);
        EXPECT_EQ(p.getPresetPath(), "/presets/A.grspreset") << "through onCompositeRestored";
        auto undone = a.settings;
        undone.hysteresis = b.settings.hysteresis; // not part of a composite: stays as the load set it
        expectSettings(undone, "after undo");

        ASSERT_TRUE(history().redo());
        EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(0), b.lane0);
        EXPECT_FLOAT_EQ(parameterValue(ids::kInputGain), b.inputGain);
        EXPECT_EQ(p.getPresetPath(), "/presets/B.grspreset");
        // Hysteresis matches b only because nothing has written it since
        // applySettings(b.settings); the redo does not bring it back.
        expectSettings(b.settings, "after redo");

        // Each mode starts with an empty history, so undo cannot reach a step of the previous
        // pass.
        history().clearUndoHistory();
    }
}

TEST_F(UndoCoordinator, ACompositeRestoreSkipsUnregisteredControllersAndRestoresEverythingElse)
{
    mixer().setLaneAmplitude(2, 0.7);
    setParameter(ids::kInputGain, 0.4f);
    applySettings({ 2, false, OverflowMode::Mirror, true, true, false });
    auto composite = coordinator().captureCompositeSnapshot();
    composite.presetPath = "/presets/Kept.grspreset";
    auto stray = composite.controllerSnapshots.at("main");
    // All lanes at zero with the size kept: if this snapshot were applied to the main controller,
    // lane 2 would read 0 instead of 0.7.
    stray.laneAmplitudes.assign(stray.laneAmplitudes.size(), 0.0);
    composite.controllerSnapshots["side panel"] = stray;

    mixer().setLaneAmplitude(2, 0.1);
    setParameter(ids::kInputGain, 0.9f);
    // Every setting a composite holds moves away from the captured one. Hysteresis is false both
    // times, since a restore would not put it back.
    applySettings({ 0, true, OverflowMode::Hard, false, false, false });
    // A fresh processor is not in Series, so the captured mode really has to be restored.
    p.setMixerMode(dsp_core::LaneMixer::MixerMode::Series);

    coordinator().restoreCompositeSnapshot(composite, ApplyReason::UndoRedo);
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(2), 0.7) << "main restored, not the stray snapshot";
    EXPECT_FLOAT_EQ(parameterValue(ids::kInputGain), 0.4f);
    expectSettings({ 2, false, OverflowMode::Mirror, true, true, false }, "restored");
    EXPECT_EQ(static_cast<int>(mixer().getMixerMode()), composite.mixerMode);
    EXPECT_EQ(p.getPresetPath(), "/presets/Kept.grspreset");
    // One callback for the whole restore, not one per controller snapshot.
    EXPECT_EQ(restoredCount, 1);
}

TEST_F(UndoCoordinator, ACompositeWithoutSettingsOrMixerModeLeavesThemAlone)
{
    auto composite = coordinator().captureCompositeSnapshot();
    composite.hasSettings = false;
    composite.hasMixerMode = false;
    // The values behind the cleared flags are set to something other than the live state, so a
    // restore that ignored the flags would change what is checked below.
    composite.settings.setOversamplingIndex(4);
    composite.settings.overflowMode = OverflowMode::Mirror;
    composite.mixerMode = static_cast<int>(dsp_core::LaneMixer::MixerMode::Series);
    composite.parameters = {}; // invalid: the parameters stay too
    setParameter(ids::kInputGain, 0.2f);

    coordinator().restoreCompositeSnapshot(composite, ApplyReason::Load);
    expectSettings({ 0, true, OverflowMode::Hard, false, false, false }, "untouched");
    EXPECT_NE(mixer().getMixerMode(), dsp_core::LaneMixer::MixerMode::Series);
    EXPECT_FLOAT_EQ(parameterValue(ids::kInputGain), 0.2f);
    EXPECT_EQ(restoredCount, 1) << "the restore still ends with the callback";
}

TEST_F(UndoCoordinator, ASkippedFirstPerformChangesNothingThenUndoGivesBeforeAndRedoAfter)
{
    mixer().setLaneAmplitude(0, 0.9);
    auto before = coordinator().captureCompositeSnapshot();
    before.presetPath = "/presets/Old.grspreset";
    mixer().setLaneAmplitude(0, 0.3);
    auto after = coordinator().captureCompositeSnapshot();
    after.presetPath = "/presets/New.grspreset";
    p.setPresetPath("/presets/New.grspreset");

    // Move the live state away from both, so a perform that restored anything would show.
    mixer().setLaneAmplitude(0, 0.55);
    // Read after the last lane write, so the later comparison covers the perform alone.
    const auto version = mixer().getVersion();

    history().beginNewTransaction("Load Preset");
    auto* command = new plugin_undo::CompositeSnapshotCommand(coordinator(), before, after, "Load Preset", true);
    // The size is read while the test still owns the command. It counts towards the history limit,
    // so a composite with more controllers would use up more of it.
    EXPECT_EQ(command->getSizeInUnits(), 1) << "one controller snapshot";
    ASSERT_TRUE(history().perform(command));
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(0), 0.55);
    EXPECT_EQ(mixer().getVersion(), version);
    EXPECT_EQ(restoredCount, 0);
    EXPECT_EQ(history().getUndoDescription(), "Load Preset");

    ASSERT_TRUE(history().undo());
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(0), 0.9);
    EXPECT_EQ(p.getPresetPath(), "/presets/Old.grspreset");
    // Redo calls perform on the same command again, so the skip must be spent by the first call.
    // If it stayed on, lane 0 would remain at 0.9.
    ASSERT_TRUE(history().redo());
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(0), 0.3);
    EXPECT_EQ(p.getPresetPath(), "/presets/New.grspreset");
    // One restore for the undo and one for the redo.
    EXPECT_EQ(restoredCount, 2);

    // Without the skip, the very first perform restores after.
    mixer().setLaneAmplitude(0, 0.55);
    history().beginNewTransaction("Apply");
    history().perform(new plugin_undo::CompositeSnapshotCommand(coordinator(), before, after, "Apply", false));
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(0), 0.3);
}

TEST_F(UndoCoordinator, APresetSnapshotCommandInstallsItsPathEvenOnTheSkippedFirstPerform)
{
    auto& controller = p.getController();
    controller.setCurrentPresetPath("/curves/Old.tfunc");
    const auto before = controller.captureSnapshot();
    mixer().setLaneAmplitude(1, 0.15);
    const auto after = controller.captureSnapshot();

    std::vector<juce::String> applied;
    history().beginNewTransaction("Load Curve Preset");
    history().perform(
        new Commands::PresetSnapshotCommand(controller, before, after, "/curves/Old.tfunc", "/curves/New.tfunc",
                                            [&applied](const juce::String& path) { applied.push_back(path); }));
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(1), 0.15) << "the skipped perform restores nothing";
    // Both snapshots were taken while the old path was current, so the new one can only come from
    // the command's own path argument.
    EXPECT_EQ(controller.getCurrentPresetPath(), "/curves/New.tfunc");
    EXPECT_EQ(applied, (std::vector<juce::String> { "/curves/New.tfunc" }));

    ASSERT_TRUE(history().undo());
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(1), before.laneAmplitudes[1]);
    EXPECT_EQ(controller.getCurrentPresetPath(), "/curves/Old.tfunc");
    ASSERT_TRUE(history().redo());
    EXPECT_DOUBLE_EQ(mixer().getLaneAmplitude(1), 0.15);
    EXPECT_EQ(controller.getCurrentPresetPath(), "/curves/New.tfunc");
    EXPECT_EQ(applied, (std::vector<juce::String> { "/curves/New.tfunc", "/curves/Old.tfunc", "/curves/New.tfunc" }));

    // An empty callback is skipped.
    Commands::PresetSnapshotCommand silent(controller, before, after, "/a.tfunc", "/b.tfunc", {});
    // Called directly, without the history, on a local command. Calling an empty std::function
    // would throw, so the command has to test it first.
    EXPECT_TRUE(silent.perform());
    EXPECT_EQ(controller.getCurrentPresetPath(), "/b.tfunc");
    EXPECT_TRUE(silent.undo());
    EXPECT_EQ(controller.getCurrentPresetPath(), "/a.tfunc");
}

TEST_F(UndoCoordinator, ASettingsCommandRunsItsFunctionsEveryTimeAndAnEmptyOneDoesNothing)
{
    std::vector<int> calls;
    Commands::PluginSettingsCommand both(
        "Both", [&calls](bool) { calls.push_back(1); }, [&calls](bool) { calls.push_back(-1); });
    // Performed twice in a row: unlike a composite command built with the skip, this one runs its
    // function on the first call too.
    EXPECT_TRUE(both.perform());
    EXPECT_TRUE(both.perform());
    EXPECT_TRUE(both.undo());
    EXPECT_EQ(calls, (std::vector<int> { 1, 1, -1 }));
    EXPECT_EQ(both.getSizeInUnits(), 1);
    EXPECT_EQ(both.getName(), "Both");

    const auto version = mixer().getVersion();
    Commands::PluginSettingsCommand empty("Nothing", {}, {});
    // Doing nothing must still report success. The undo manager does not keep an action whose
    // perform returns false, and it clears its history when an undo fails.
    EXPECT_TRUE(empty.perform());
    EXPECT_TRUE(empty.undo());

    // Through the history too: the step is kept and both directions succeed.
    history().beginNewTransaction("Nothing");
    EXPECT_TRUE(history().perform(new Commands::PluginSettingsCommand("Nothing", {}, {})));
    EXPECT_EQ(history().getUndoDescription(), "Nothing");
    EXPECT_TRUE(history().undo());
    EXPECT_TRUE(history().redo());
    EXPECT_EQ(mixer().getVersion(), version);
    expectSettings({ 0, true, OverflowMode::Hard, false, false, false }, "untouched");
}

TEST_F(UndoCoordinator, TheFiftyFirstOneUnitTransactionPushesTheOldestOut)
{
    constexpr int kKept = transfer_function_editor::kUndoUnitsToKeep;
    // The oldest transaction is dropped only while both limits are exceeded. With one unit per
    // step, 51 steps make 51 units in 51 transactions, over 50 on both counts, so exactly one
    // goes.
    static_assert(kKept == 50 && transfer_function_editor::kUndoMinTransactions == 50);

    for (int i = 1; i <= kKept; ++i)
    {
        // Without a new transaction for each step, all the commands would gather in a single one
        // and none could be dropped separately.
        history().beginNewTransaction("Step " + juce::String(i));
        history().perform(new Commands::PluginSettingsCommand("Step " + juce::String(i), {}, {}));
    }
    EXPECT_EQ(history().getUndoDescriptions().size(), kKept);
    // Descriptions run from newest to oldest, so index 49 is the first step.
    EXPECT_EQ(history().getUndoDescriptions()[kKept - 1], "Step 1");

    // A composite with the one controller counts one unit like any other step.
    history().beginNewTransaction("Step 51");
    // The same state serves as before and after, as only the command's size matters here.
    const auto state = coordinator().captureCompositeSnapshot();
    history().perform(new plugin_undo::CompositeSnapshotCommand(coordinator(), state, state, "Step 51", true));

    const auto descriptions = history().getUndoDescriptions();
    EXPECT_EQ(descriptions.size(), kKept);
    EXPECT_EQ(descriptions[0], "Step 51");
    // Step 1 has gone, and the units stored fall from 51 back to 50.
    EXPECT_EQ(descriptions[kKept - 1], "Step 2");
    EXPECT_EQ(history().getNumberOfUnitsTakenUpByStoredCommands(), kKept);
}
