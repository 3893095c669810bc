/*
 * Checks that the controller can save the lanes and editor settings in a snapshot value and later
 * write them back. A snapshot carries ids for stored curve tables instead of the tables, so a
 * restore depends on the content store that the capture filled. The tests mostly change the mixer
 * directly, restore, and then compare the mixer, a second capture, the log of announced events or
 * the calls made on the tool coordinator. A restore also posts work to the message loop, which has
 * to run before the controller goes away.
 */
#include "editor_model/controllers/CurveEditorController.h"
#include "editor_model/fixtures/EventLog.h"
#include "editor_model/fixtures/RecordingToolCoordinator.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

using transfer_function_editor::ContentStore;
using transfer_function_editor::EditingTool;
using transfer_function_editor::Snapshot;
using transfer_function_editor::Controllers::CurveEditorController;
using dsp_core::LaneContentType;
using Lines = std::vector<std::string>;

namespace
{
constexpr auto kUndoRedo = plugin_core::ApplyReason::UndoRedo;

// Computes each point from the mixer's own table position, so the same frequency gives the same
// doubles each time. The tests rely on this when they compare tables and content ids exactly,
// without a tolerance.
std::vector<double> wave(double frequency)
{
    std::vector<double> t(16384);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = 0.9 * std::sin(frequency * dsp_core::LaneMixer::tablePosition(static_cast<int>(i)));
    return t;
}

class SnapshotFixture : public testing::Test
{
protected:
    // The body runs before the members are destroyed, so a call posted by a restore can still run
    // while the controller exists.
    ~SnapshotFixture() override { grs_test::pumpMessages(5); }

    // Removes from the end, so the remaining lanes keep their index and id. It works on the mixer
    // directly and bypasses the controller, which lets a test create a state that the next restore
    // has to reconcile.
    void setLaneCount(int n)
    {
        while (mixer.getNumLanes() > n)
            mixer.removeLane(mixer.getNumLanes() - 1);
        while (mixer.getNumLanes() < n)
            mixer.addLane();
    }

    // Marking the lane as drawn matters for capture: its table goes into the store, whereas a lane
    // with a harmonic number is saved without one.
    void drawLane(int lane, double frequency)
    {
        mixer.setLaneCurveData(lane, wave(frequency));
        mixer.setLaneContentType(lane, LaneContentType::Drawn);
    }

    // The declaration order is needed: the controller is built from the mixer, the undo manager
    // and the store, and the log from the controller. Reverse destruction then removes each user
    // before what it uses.
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    ContentStore store;
    CurveEditorController controller { mixer, &undo, nullptr, nullptr, &store };
    editor_model_test::EventLog log { controller };
    editor_model_test::RecordingToolCoordinator coordinator;
};
} // namespace

TEST_F(SnapshotFixture, CaptureRecordsTheLanesAndTheEditorState)
{
    // Lane 2 gets a different number for each of its depths, its amplitude and its strength, so
    // two fields mixed up in the capture cannot go unnoticed.
    drawLane(2, 3.0);
    mixer.setLaneAmplitude(2, 0.4);
    mixer.setLaneBlendDepth(2, -0.3);
    mixer.setLaneModulationDepth(2, 0, 0.2);
    mixer.setLaneModulationDepth(2, 1, -0.1);
    mixer.setLaneEquationText(2, "sin(3x)");
    mixer.setLanePresetSourcePath(2, "/p/a.tfunc");
    mixer.setLaneOddSymmetryEnabled(2, false);
    mixer.getLane(2)->harmonicStrength = 0.7;
    mixer.setLaneCustomName(2, "Not captured");
    controller.selectLane(2);
    controller.getGridSnap().snapEnabled = true;
    controller.getGridSnap().gridSize = 0.125;
    controller.getBrushService().setBrushSize(transfer_function_editor::Services::BrushSize::Large);
    controller.setCurrentPresetPath("/p/current.tfunc");
    controller.setToolCoordinator(&coordinator);
    coordinator.mode = EditingTool::Equation;
    mixer.setMixerMode(dsp_core::LaneMixer::MixerMode::Scan);

    // Read just before the capture, as a lower bound for a timestamp that cannot be predicted
    // exactly.
    const auto before = juce::Time::getCurrentTime().toMilliseconds();
    const Snapshot s = controller.captureSnapshot();

    EXPECT_GE(s.timestampMs, before);
    EXPECT_EQ(s.numLanes, 10);
    ASSERT_EQ(s.lanes.size(), 10u);
    ASSERT_EQ(s.laneAmplitudes.size(), 10u);
    EXPECT_DOUBLE_EQ(s.laneAmplitudes[0], 1.0);
    EXPECT_DOUBLE_EQ(s.laneAmplitudes[2], 0.4);
    EXPECT_EQ(s.selectedLane, 2);
    EXPECT_EQ(s.selectedEquationText, juce::String("sin(3x)"));
    // Enums are kept as plain integers: the equation tool is 3 here, the scan mixer mode below is
    // 1, and the drawn content type is 1.
    EXPECT_EQ(s.editingMode, 3);
    EXPECT_TRUE(s.snapEnabled);
    EXPECT_DOUBLE_EQ(s.gridSize, 0.125);
    EXPECT_EQ(s.brushConfig.radius, 64);
    EXPECT_EQ(s.presetPath, juce::String("/p/current.tfunc"));
    EXPECT_EQ(s.mixerMode, 1);
    // One more than the largest lane id in use, which is 9 for the ten initial lanes.
    EXPECT_EQ(s.nextLaneId, 10);
    EXPECT_TRUE(s.actionName.isEmpty());

    const auto& lane = s.lanes[2];
    EXPECT_EQ(lane.laneId, 2);
    EXPECT_EQ(lane.contentType, 1);
    EXPECT_EQ(lane.contentId, ContentStore::computeContentId(wave(3.0)));
    EXPECT_DOUBLE_EQ(lane.blendDepth, -0.3);
    EXPECT_DOUBLE_EQ(lane.modulationDepth1, 0.2);
    EXPECT_DOUBLE_EQ(lane.modulationDepth2, -0.1);
    EXPECT_DOUBLE_EQ(lane.harmonicStrength, 0.7);
    EXPECT_EQ(lane.equationText, juce::String("sin(3x)"));
    EXPECT_EQ(lane.presetSourcePath, juce::String("/p/a.tfunc"));
    EXPECT_FALSE(lane.oddSymmetryEnabled);

    // Harmonic lanes with a number are rebuilt, not stored; lane 0 is always interned.
    EXPECT_EQ(s.lanes[0].contentId, 0u);
    // An id of 0 means that no table is referenced and the curve has to be rebuilt from the
    // harmonic description.
    EXPECT_EQ(s.lanes[5].contentId, 0u);
    EXPECT_NE(s.firstLaneContentId, 0u);
    EXPECT_NE(store.lookup(s.firstLaneContentId), nullptr);
    EXPECT_EQ(*store.lookup(lane.contentId), wave(3.0));
}

TEST_F(SnapshotFixture, WithoutCoordinatorTheEditingModeIsPaintAndTheGetterGivesTheMixerMode)
{
    bool getterCalled = false;
    EXPECT_EQ(controller.captureSnapshot().editingMode, 0);
    // Once set, the getter decides. The mixer itself was not switched to Series, so the value 2
    // can only come from here.
    controller.mixerModeGetter = [&] {
        getterCalled = true;
        return dsp_core::LaneMixer::MixerMode::Series;
    };
    EXPECT_EQ(controller.captureSnapshot().mixerMode, 2);
    EXPECT_TRUE(getterCalled);
}

TEST_F(SnapshotFixture, NextLaneIdComparesIdsAsUnsigned)
{
    // The next id is the largest id plus one, so 41 gives 42 although the other lanes have small
    // ids.
    mixer.getLane(3)->laneId = 41;
    EXPECT_EQ(controller.captureSnapshot().nextLaneId, 42);
    // Adding one gives 0xFFFFFFFC, which read back as a signed int is -4. A signed comparison
    // would have kept 41 as the largest and returned 42 again.
    mixer.getLane(4)->laneId = -5; // 0xFFFFFFFB as unsigned is the largest
    EXPECT_EQ(controller.captureSnapshot().nextLaneId, -4);
}

TEST_F(SnapshotFixture, TwoCapturesOfAnUnchangedStateAreEqual)
{
    drawLane(4, 2.0);
    const auto a = controller.captureSnapshot();
    // Makes the two timestamps differ, which shows that snapshot equality leaves the timestamp
    // out.
    juce::Thread::sleep(2);
    const auto b = controller.captureSnapshot();
    EXPECT_NE(a.timestampMs, b.timestampMs);
    EXPECT_EQ(a, b);
    // Each capture interns the lane's table again, so the store counts two uses of the one id.
    EXPECT_EQ(store.getUseCount(a.lanes[4].contentId), 2);
}

TEST_F(SnapshotFixture, RestoreRoundTripBringsBackTablesAndDescriptions)
{
    drawLane(3, 5.0);
    mixer.setLaneAmplitude(3, 0.6);
    // Fills fields beyond the position, such as the tangent, the gesture samples and the home
    // position, so a restore that kept only x and y would fail below.
    dsp_core::SplineAnchor anchor;
    anchor.x = 0.25;
    anchor.y = -0.5;
    anchor.tangent = 1.5;
    anchor.hasCustomTangent = true;
    anchor.gesture.samples = { { 0.0, 0.0 }, { 0.2, 0.1 } };
    anchor.homeX = 0.2;
    mixer.setLaneSplineAnchors(3, { anchor });
    mixer.setLaneEquationText(3, "x^3");
    mixer.fillLaneWithHarmonic(6, 0, 1.0); // the tanh curve: stored, not rebuilt
    controller.selectLane(3);
    const auto saved = controller.captureSnapshot();
    const auto tableBefore = mixer.getLane(3)->curve;
    const auto tanhBefore = mixer.getLane(6)->curve;
    EXPECT_NE(saved.lanes[6].contentId, 0u);

    // Change everything the snapshot covers.
    drawLane(3, 9.0);
    mixer.setLaneAmplitude(3, 0.0);
    mixer.setLaneSplineAnchors(3, {});
    mixer.setLaneEquationText(3, "");
    mixer.setLaneBlendDepth(5, 0.9);
    mixer.fillLaneWithHarmonic(6, 4, 0.5);
    mixer.fillLaneWithHarmonic(7, 3, -0.5);
    controller.selectLane(0);
    controller.getGridSnap().gridSize = 0.0625;
    controller.getBrushService().getConfig().sigma = 0.9;
    // Guards the test itself: if the edits above did not show up in a capture, the equality after
    // the restore would prove nothing.
    ASSERT_NE(controller.captureSnapshot(), saved);

    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(controller.captureSnapshot(), saved);
    // The snapshots compare ids, so the actual curves are compared as well, bit for bit for both
    // the drawn and the tanh lane.
    EXPECT_EQ(mixer.getLane(3)->curve, tableBefore);
    EXPECT_EQ(mixer.getLane(6)->curve, tanhBefore);
    ASSERT_EQ(mixer.getLane(3)->splineAnchors.size(), 1u);
    const auto& restored = mixer.getLane(3)->splineAnchors[0];
    EXPECT_DOUBLE_EQ(restored.tangent, 1.5); // anchors come back complete
    EXPECT_TRUE(restored.hasCustomTangent);
    EXPECT_EQ(restored.gesture.samples.size(), 2u);
    EXPECT_DOUBLE_EQ(restored.homeX, 0.2);
    EXPECT_EQ(controller.getSelectedLane(), 3);
    EXPECT_DOUBLE_EQ(controller.getGridSnap().gridSize, 0.25);
    EXPECT_DOUBLE_EQ(controller.getBrushService().getConfig().sigma, 0.4);
}

TEST_F(SnapshotFixture, HarmonicLaneIsRebuiltFromItsNumberAndStrength)
{
    mixer.fillLaneWithHarmonic(2, 3, 0.5);
    const auto expected = mixer.getLane(2)->curve;
    const auto saved = controller.captureSnapshot();
    EXPECT_EQ(saved.lanes[2].contentId, 0u);
    EXPECT_EQ(saved.lanes[2].harmonicNumber, 3);

    // Overwrites both the table and the content type. As the saved id is 0, the restore has to
    // compute the third harmonic at strength 0.5 again, with exactly the same values as before.
    drawLane(2, 4.0);
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(mixer.getLane(2)->curve, expected);
    EXPECT_EQ(mixer.getLane(2)->contentType, LaneContentType::Harmonic);
    EXPECT_DOUBLE_EQ(mixer.getLane(2)->harmonicStrength, 0.5);
}

TEST_F(SnapshotFixture, UnknownContentIdLeavesTheTableUnchanged)
{
    drawLane(2, 4.0);
    auto s = controller.captureSnapshot();
    s.lanes[2].contentId = 12345; // not in the store
    // Gives the lane a table that differs from the captured one, so keeping wave(7.0) can be told
    // apart from both a successful restore and a cleared table.
    drawLane(2, 7.0);
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_EQ(mixer.getLane(2)->curve, wave(7.0));
}

TEST_F(SnapshotFixture, RestoreAdjustsTheLaneCount)
{
    setLaneCount(4);
    // Lane i gets frequency 1 + i, so each lane has its own table and lane 3 holds wave(4.0).
    for (int i = 0; i < 4; ++i)
        drawLane(i, 1.0 + i);
    const auto four = controller.captureSnapshot();

    // Onto seven lanes: the last three go.
    setLaneCount(7);
    const int idOfLane3 = mixer.getLane(3)->laneId;
    controller.restoreSnapshot(four, kUndoRedo);
    EXPECT_EQ(mixer.getNumLanes(), 4);
    EXPECT_EQ(mixer.getLane(3)->laneId, idOfLane3);
    EXPECT_EQ(mixer.getLane(3)->curve, wave(4.0));

    // Onto two lanes: two are appended before the records are applied.
    setLaneCount(2);
    // The two appended lanes must take the ids, and the curves, from the records rather than keep
    // the ids they were created with.
    controller.restoreSnapshot(four, kUndoRedo);
    ASSERT_EQ(mixer.getNumLanes(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mixer.getLane(i)->laneId, four.lanes[static_cast<size_t>(i)].laneId);
        EXPECT_EQ(mixer.getLane(i)->curve, wave(1.0 + i));
    }
    EXPECT_EQ(controller.captureSnapshot(), four);
}

TEST_F(SnapshotFixture, RestorePublishesTheLaneChangesAsOneChange)
{
    drawLane(2, 4.0);
    mixer.setLaneAmplitude(2, 0.3);
    const auto saved = controller.captureSnapshot();
    drawLane(2, 6.0);
    mixer.setLaneAmplitude(2, 0.9);
    mixer.setLaneBlendDepth(4, 0.0);
    // The snapshot has ten lanes, so this restore removes two lanes and rewrites the others, which
    // would notify many times if each step were published separately.
    setLaneCount(12);

    int changes = 0;
    // Installed after the setup, so that only the restore is counted.
    mixer.setOnChange([&] { ++changes; });
    const auto version = mixer.getVersion();
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(changes, 1);
    EXPECT_GT(mixer.getVersion(), version);
    // The callback refers to a local counter, while the mixer lives on until the fixture is
    // destroyed, so it has to be detached here.
    mixer.setOnChange(nullptr);
}

TEST_F(SnapshotFixture, RestoreKeepsLaneIdsUniqueForLaterLanes)
{
    controller.addLane(0); // lane id 10
    const auto withCopy = controller.captureSnapshot();
    EXPECT_EQ(withCopy.nextLaneId, 11);
    // With the counter at 5, a lane added later would receive an id that is already taken. The
    // restore has to lift it to at least 11, past the copy's id of 10.
    mixer.setNextLaneId(5); // e.g. an older state put a lower counter back
    controller.restoreSnapshot(withCopy, kUndoRedo);
    EXPECT_GE(mixer.getNextLaneId(), 11);
}

TEST_F(SnapshotFixture, RestoreAnnouncesInOrder)
{
    controller.selectLane(2);
    const auto saved = controller.captureSnapshot();
    // The selection and the preset path are changed on purpose, because a restore announces them
    // only if they differ from the current state.
    controller.selectLane(4);
    controller.setCurrentPresetPath("/x.tfunc");
    log.clear();

    controller.restoreSnapshot(saved, kUndoRedo);
    // The first six events concern the whole editor and come before the ones for single lanes. The
    // list must hold at least six lines for this range to be valid.
    Lines head(log.lines.begin(), log.lines.begin() + 6);
    EXPECT_EQ(head,
              (Lines { "Harmonics 10", "Spline 0 0", "Settings 0 0.25 1", "Equation ", "Preset ", "Selection 2 2" }));
    EXPECT_TRUE(log.with("Count").empty()); // same lanes, same ids
    EXPECT_EQ(log.with("Amplitude").size(), 10u);
    EXPECT_EQ(log.with("BlendDepth").size(), 10u);
    EXPECT_EQ(log.with("ModDepth").size(), 20u);
    // Each of the ten lanes adds four lines: one amplitude, one blend depth and two modulation
    // depths, which makes 40. Lane 0 fills positions 6 to 9.
    EXPECT_EQ(log.lines.size(), 6u + 40u);
    EXPECT_EQ(log.lines[6], "Amplitude 0 0 1");
    EXPECT_EQ(log.lines[7], "BlendDepth 0 0 0");
    EXPECT_EQ(log.lines[8], "ModDepth 0 0 0 0");
    EXPECT_EQ(log.lines[9], "ModDepth 0 0 1 0");
}

TEST_F(SnapshotFixture, RestoreSkipsSelectionAndPresetEventsWhenUnchanged)
{
    controller.setCurrentPresetPath("/same.tfunc");
    const auto saved = controller.captureSnapshot();
    // Gives the restore something to change, so the two missing events are not just the result of
    // a restore without work.
    drawLane(1, 2.0);
    log.clear();
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_TRUE(log.with("Selection").empty());
    EXPECT_TRUE(log.with("Preset").empty());
}

TEST_F(SnapshotFixture, RestoreAnnouncesALaneCountOrIdChange)
{
    const auto saved = controller.captureSnapshot();
    // The lane count alone would not reveal this change. The ids have to be compared too, and one
    // event covers all the lanes.
    mixer.getLane(9)->laneId = 99; // same count, different ids
    log.clear();
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(log.with("Count"), (Lines { "Count 10" }));

    setLaneCount(8);
    log.clear();
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(log.with("Count"), (Lines { "Count 10" }));
}

TEST_F(SnapshotFixture, RestoreInSplineModeAnnouncesTheSelectedAnchors)
{
    dsp_core::SplineAnchor a, b;
    a.x = -0.5;
    b.x = 0.5;
    mixer.setLaneSplineAnchors(1, { a, b });
    controller.setToolCoordinator(&coordinator);
    // The anchor event carries the two anchors only in this mode. In the order test above, which
    // has no coordinator, the same event reads "Spline 0 0".
    coordinator.mode = EditingTool::Spline;
    const auto saved = controller.captureSnapshot();
    log.clear();
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(log.with("Spline"), (Lines { "Spline 1 2" }));
}

TEST_F(SnapshotFixture, RestoreRefreshesOrSwitchesTheTool)
{
    controller.setToolCoordinator(&coordinator);
    coordinator.mode = EditingTool::Harmonic;
    const auto harmonic = controller.captureSnapshot();

    // The mode already matches the snapshot, so the current tool is told to refresh and no
    // transition takes place.
    controller.restoreSnapshot(harmonic, kUndoRedo);
    EXPECT_EQ(coordinator.calls, (Lines { "refresh" }));

    // Moves the coordinator away from the saved mode without going through the controller, so the
    // restore has to switch back.
    coordinator.mode = EditingTool::Paint;
    coordinator.calls.clear();
    controller.restoreSnapshot(harmonic, kUndoRedo);
    EXPECT_EQ(coordinator.calls, (Lines { "transition:1" }));
    EXPECT_EQ(coordinator.mode, EditingTool::Harmonic);
}

TEST_F(SnapshotFixture, ToolsActivatedDuringARestoreSeeTheRestoredState)
{
    drawLane(2, 3.0);
    const auto saved = controller.captureSnapshot();
    drawLane(2, 8.0);
    controller.setToolCoordinator(&coordinator);
    Snapshot seenByTool;
    // The hook takes its own capture in the middle of the restore. If the tool were activated
    // before the lanes were written, it would record the id of wave(8.0) instead of the saved one.
    coordinator.onActivate = [&] { seenByTool = controller.captureSnapshot(); };
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_EQ(seenByTool.lanes[2].contentId, saved.lanes[2].contentId);
}

TEST_F(SnapshotFixture, MixerModeIsRestoredOnlyThroughTheSetter)
{
    auto s = controller.captureSnapshot();
    s.mixerMode = 2;
    // Without a setter the saved mode is not applied, and the restore does not touch the mixer's
    // own mode instead.
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_EQ(mixer.getMixerMode(), dsp_core::LaneMixer::MixerMode::Blend);

    std::vector<int> modes;
    controller.mixerModeSetter = [&](dsp_core::LaneMixer::MixerMode m) {
        modes.push_back(static_cast<int>(m));
        // The setter has to apply the mode really, since the second restore compares against the
        // mixer's current mode to decide that no call is needed.
        mixer.setMixerMode(m);
    };
    controller.restoreSnapshot(s, kUndoRedo);
    controller.restoreSnapshot(s, kUndoRedo); // already that mode: not called again
    EXPECT_EQ(modes, (std::vector<int> { 2 }));
}

TEST_F(SnapshotFixture, CustomNamesTravelWithTheLanesAndAmplitudesInTheirOwnList)
{
    mixer.setLaneCustomName(2, "Keep me");
    auto s = controller.captureSnapshot();
    // Edits only the separate amplitude list. The restored 0.75 shows that this list, and not the
    // lane record, decides the amplitude.
    s.laneAmplitudes[2] = 0.75;
    mixer.setLaneCustomName(2, "Renamed later");
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_EQ(mixer.getLane(2)->customName, juce::String("Keep me"));
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.75);
}

TEST_F(SnapshotFixture, RestoringFlagLastsUntilThePostedCallRuns)
{
    const auto saved = controller.captureSnapshot();
    bool seenDuringHandler = false;
    // The token must stay alive until the restore has run. The handler is called during the
    // restore and reads the flag at that moment.
    auto token = controller.subscribeHarmonicsChanged(
        [&](const tfe::events::HarmonicsChanged&) { seenDuringHandler = controller.isRestoringSnapshot(); });
    controller.restoreSnapshot(saved, kUndoRedo);
    EXPECT_TRUE(seenDuringHandler);
    // The flag outlasts the restore call itself and is cleared by a posted call, so it stays set
    // until the message loop runs.
    EXPECT_TRUE(controller.isRestoringSnapshot());
    EXPECT_TRUE(grs_test::pumpUntil([&] { return ! controller.isRestoringSnapshot(); }));
}

TEST_F(SnapshotFixture, BlendDepthIsClampedOnRestore)
{
    auto s = controller.captureSnapshot();
    // Put into the snapshot by hand: 3.0 is beyond the upper limit, and the mixer must end up with
    // 1.0.
    s.lanes[3].blendDepth = 3.0;
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_DOUBLE_EQ(mixer.getLaneBlendDepth(3), 1.0);
}

TEST_F(SnapshotFixture, OddSymmetryListenersHearWhenTheSelectionMovesToADifferentFlag)
{
    struct Listener : CurveEditorController::SymmetrySettingsListener
    {
        int calls = 0;
        void oddSymmetrySettingsChanged() override { ++calls; }
    } listener;
    controller.addSymmetryListener(&listener);
    mixer.setLaneOddSymmetryEnabled(4, false);

    auto s = controller.captureSnapshot();
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_EQ(listener.calls, 0);

    s.selectedLane = 4; // lane 1 is odd-symmetric, lane 4 is not
    // The selection moves from lane 1 to lane 4, and the two lanes differ in their flag, which
    // causes exactly one call.
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_EQ(listener.calls, 1);

    // The flags are compared after the lanes are restored: a changed flag on the same
    // selected lane reaches the panels through the settings event instead.
    s.lanes[4].oddSymmetryEnabled = true;
    // Lane 4 is already selected, so both sides of the comparison read its restored flag and the
    // listener count stays at 1.
    log.clear();
    controller.restoreSnapshot(s, kUndoRedo);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(log.with("Settings"), (Lines { "Settings 0 0.25 1" }));
    // The listener is a local object and the controller belongs to the fixture, so it must be
    // unregistered before this scope ends.
    controller.removeSymmetryListener(&listener);
}
