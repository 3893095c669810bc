/*
 * Checks how a controller for lane curves edits a lane mixer, moves the selection, records undo
 * steps and announces what it did. The fixture tests make a call on the controller, then read the
 * result back from the mixer, the undo manager and two recorders: a log that keeps events as text
 * lines and a tool coordinator that keeps the calls it gets. Exact line lists pin down the order
 * of events as well as their content, so sending one more event or swapping two can break a test.
 * Tests clear the log after their setup when that setup would leave lines of its own.
 */
#include "editor_model/controllers/CurveEditorController.h"
#include "editor_model/fixtures/EventLog.h"
#include "editor_model/fixtures/RecordingToolCoordinator.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

using transfer_function_editor::EditingTool;
using transfer_function_editor::Controllers::CurveEditorController;
using dsp_core::LaneContentType;
using Lines = std::vector<std::string>;

namespace
{
// Member order matters: the controller is built from the mixer and the undo manager, and the log
// from the controller, so each must be declared after what it uses. Destruction runs in reverse,
// which takes the log down before the controller.
class ControllerFixture : public testing::Test
{
protected:
    dsp_core::LaneMixer mixer; // ten default lanes, ids 0..9
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    editor_model_test::EventLog log { controller };
    editor_model_test::RecordingToolCoordinator coordinator;

    // Works on the mixer directly rather than through the controller, so the setup leaves no undo
    // step. At most one of the two loops runs: going from ten lanes to 4 removes index 9 down to
    // 4.
    void setLaneCount(int n)
    {
        while (mixer.getNumLanes() > n)
            mixer.removeLane(mixer.getNumLanes() - 1);
        while (mixer.getNumLanes() < n)
            mixer.addLane();
    }
    // Turns a position into the id of the lane now there, which shows whether lanes have moved.
    // The lane pointer is not checked, so the index must be in range.
    int laneId(int i) const { return mixer.getLane(i)->laneId; }
};
} // namespace

TEST_F(ControllerFixture, StartsWithLaneOneSelectedAndOwnSettings)
{
    EXPECT_EQ(controller.getSelectedLane(), 1);
    EXPECT_EQ(controller.getLaneMixer(), &mixer);
    EXPECT_EQ(controller.getUndoManager(), &undo);
    EXPECT_EQ(controller.getToolCoordinator(), nullptr);
    EXPECT_FALSE(controller.isRestoringSnapshot());
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(controller.getLastPaintIndex(), -1);
    EXPECT_TRUE(controller.getCurrentPresetPath().isEmpty());
    const auto& grid = controller.getGridSnap();
    EXPECT_FALSE(grid.snapEnabled);
    EXPECT_DOUBLE_EQ(grid.gridSize, 0.25);
    EXPECT_DOUBLE_EQ(grid.fineGridSize, 0.125);
    EXPECT_DOUBLE_EQ(grid.ultraFineGridSize, 0.0625);
    EXPECT_EQ(controller.getBrushService().getBrushType(), transfer_function_editor::Services::BrushType::Standard);
    EXPECT_EQ(controller.getCurveConfig().tableSize, 16384);

    // Lane 1 is already selected, so selecting it again must send no event.
    controller.selectLane(1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ControllerFixture, UsesGivenGridSettingsAndContentStore)
{
    CurveEditorController::GridSnapSettings grid;
    transfer_function_editor::ContentStore store;
    CurveEditorController other(mixer, &undo, &grid, &coordinator, &store);
    // Addresses are compared, not values, so a controller that worked on a copy would fail. The
    // grid and the store are declared before the controller and so outlive it.
    EXPECT_EQ(&other.getGridSnap(), &grid);
    EXPECT_EQ(&other.getContentStore(), &store);
    EXPECT_EQ(other.getToolCoordinator(), &coordinator);
    // The snapshot itself is dropped; what counts is that capturing it puts tables into the store
    // the caller gave.
    other.captureSnapshot();
    EXPECT_GT(store.getNumTables(), 0u);
}

TEST_F(ControllerFixture, SelectLaneRejectsOutOfRangeIndices)
{
    // With ten lanes, 0 to 9 are valid and -1 means no selection, so -2 and 10 are the nearest
    // values that must be refused.
    for (int index : { -2, 10, 11, 1000 })
    {
        controller.selectLane(index);
        EXPECT_EQ(controller.getSelectedLane(), 1) << index;
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ControllerFixture, SelectLaneEmitsTheSelectionWithItsId)
{
    // The default ids equal the indices. Changing this one to 44 makes the two numbers in the
    // event differ, so a mix-up of index and id would show.
    mixer.getLane(4)->laneId = 44;
    controller.selectLane(4);
    EXPECT_EQ(controller.getSelectedLane(), 4);
    EXPECT_EQ(log.lines, (Lines { "Selection 4 44" }));
}

TEST_F(ControllerFixture, SelectNoneRefreshesTheToolWithoutSwitching)
{
    controller.setToolCoordinator(&coordinator);
    coordinator.mode = EditingTool::Harmonic;
    controller.selectLane(-1);
    EXPECT_EQ(controller.getSelectedLane(), -1);
    EXPECT_EQ(coordinator.calls, (Lines { "refresh" }));
    // With no lane selected the id is sent as 0, which is also the id of a real lane, so a
    // listener has to tell the cases apart by the index -1.
    EXPECT_EQ(log.lines, (Lines { "Selection -1 0" }));
}

TEST_F(ControllerFixture, SelectingALaneBringsItsToolForward)
{
    struct Case
    {
        LaneContentType type;
        EditingTool current;
        Lines calls;
    };
    // When the lane's tool is already current, as in the second row, a refresh takes the place of
    // the transition, which gives two refreshes in all. The last row passes the content type 9 by
    // a cast and gets the same tool as a drawn lane.
    const Case cases[] = {
        { LaneContentType::Drawn, EditingTool::Harmonic, { "transition:0", "refresh" } },
        { LaneContentType::Harmonic, EditingTool::Harmonic, { "refresh", "refresh" } },
        { LaneContentType::Spline, EditingTool::Paint, { "transition:2", "refresh" } },
        { LaneContentType::Equation, EditingTool::Paint, { "transition:3", "refresh" } },
        { LaneContentType::CurvePreset, EditingTool::Paint, { "transition:4", "refresh" } },
        { static_cast<LaneContentType>(9), EditingTool::Harmonic, { "transition:0", "refresh" } },
    };
    controller.setToolCoordinator(&coordinator);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Moving away first is needed because lane 3 is still selected from the previous case, and
        // selecting it again would do nothing. This move also reaches the coordinator, so its
        // calls are cleared before the one under test.
        controller.selectLane(0);
        mixer.setLaneContentType(3, c.type);
        coordinator.mode = c.current;
        coordinator.calls.clear();
        controller.selectLane(3);
        EXPECT_EQ(coordinator.calls, c.calls);
    }
}

TEST_F(ControllerFixture, EditingModeForLaneIndexPastTheLanesIsHarmonic)
{
    mixer.setLaneContentType(0, LaneContentType::Drawn);
    EXPECT_EQ(controller.getEditingModeForLane(0), EditingTool::Paint);
    // Ten is the lane count, one past the last index. Lane 0 is set to drawn above so that its
    // answer differs from this fallback.
    EXPECT_EQ(controller.getEditingModeForLane(10), EditingTool::Harmonic);
}

TEST_F(ControllerFixture, WeightSettersStoreClampedAndAnnounceAsPassed)
{
    controller.setLaneBlendDepth(2, 1.7);
    EXPECT_DOUBLE_EQ(mixer.getLaneBlendDepth(2), 1.0);
    controller.setLaneModulationDepth(3, 1, -4.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(3, 1), -1.0);
    controller.setLaneAmplitude(4, 2.5); // amplitudes are not clamped
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(4), 2.5);
    // Events carry the value the caller passed, not the stored one: the mixer holds 1.0 where the
    // event says 1.7. A listener that needs the value in effect must read it from the mixer.
    EXPECT_EQ(log.lines, (Lines { "BlendDepth 2 2 1.7", "ModDepth 3 3 1 -4", "Amplitude 4 4 2.5" }));
    EXPECT_FALSE(undo.canUndo()); // the weight setters record no step
}

TEST_F(ControllerFixture, WeightSettersIgnoreBadIndicesAndSlots)
{
    controller.setLaneBlendDepth(-1, 0.5);
    controller.setLaneBlendDepth(10, 0.5);
    controller.setLaneAmplitude(-3, 0.5);
    controller.setLaneAmplitude(10, 0.5);
    controller.setLaneModulationDepth(2, 2, 0.5);
    controller.setLaneModulationDepth(2, -1, 0.5);
    controller.setLaneModulationDepth(10, 0, 0.5);
    EXPECT_TRUE(log.lines.empty());
    // Slots 0 and 1 exist. Had slot -1 been clamped to 0 instead of refused, this depth would now
    // be 0.5.
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(2, 0), 0.0);
}

TEST_F(ControllerFixture, RenamingTakesEffectAsOneStep)
{
    controller.setLaneCustomName(2, "Bright");
    EXPECT_EQ(mixer.getLane(2)->customName, juce::String("Bright"));
    // The undo event comes before the rename event, so the step is already announced when a
    // listener hears of the new name.
    EXPECT_EQ(log.lines, (Lines { "UndoState 10 Rename Lane|", "Renamed 2 Bright" }));
    EXPECT_EQ(undo.getUndoDescription(), "Rename Lane");

    controller.setLaneCustomName(10, "Nope");
    // The two lines are those of the first rename: a bad index adds neither an undo event nor a
    // rename event.
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(ControllerFixture, RemoveLaneMovesTheSelection)
{
    struct Case
    {
        int selected, removed, selectedAfter;
    };
    // Removing a lane below the selection moves it down by one (5 to 4), and removing one above
    // leaves it alone. Removing the selected lane selects the one below, except at index 0, where
    // there is none. No selection stays no selection.
    const Case cases[] = {
        { 0, 0, 0 }, // the former lane 1 is now lane 0
        { 5, 3, 4 }, { 3, 5, 3 }, { 4, 4, 3 }, { -1, 2, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.removed);
        // A new mixer for each case means each removal starts from ten lanes, which the count of 9
        // relies on.
        dsp_core::LaneMixer m;
        CurveEditorController ctl(m, &undo);
        ctl.selectLane(c.selected);
        ctl.removeLane(c.removed);
        EXPECT_EQ(ctl.getSelectedLane(), c.selectedAfter);
        EXPECT_EQ(m.getNumLanes(), 9);
    }
}

TEST_F(ControllerFixture, RemoveLaneEditsModelRecordsStepAndAnnounces)
{
    controller.selectLane(5);
    log.clear();
    std::vector<int> counts;
    controller.laneCountCallback = [&](int n) { counts.push_back(n); };

    controller.removeLane(3);
    EXPECT_EQ(mixer.getNumLanes(), 9);
    EXPECT_EQ(laneId(3), 4);
    EXPECT_EQ(counts, (std::vector<int> { 9 }));
    EXPECT_EQ(log.with("Removed"), (Lines { "Removed 3 3 4" }));
    // Only the last three lines are compared for order. The selection comes last, when the lane is
    // gone and the count announced; index 4 with id 5 is the same lane that was at index 5 before.
    const auto tail = Lines(log.lines.end() - 3, log.lines.end());
    EXPECT_EQ(tail, (Lines { "Removed 3 3 4", "Count 9", "Selection 4 5" }));
    EXPECT_EQ(undo.getUndoDescription(), juce::String("Remove Lane"));

    // Undo is called on the manager, not the controller, so the recorded step itself has to bring
    // back the lane, its id and the earlier selection.
    undo.undo();
    EXPECT_EQ(mixer.getNumLanes(), 10);
    EXPECT_EQ(laneId(3), 3);
    EXPECT_EQ(controller.getSelectedLane(), 5);
}

TEST_F(ControllerFixture, RemoveLaneRefusesTheOnlyLaneAndBadIndices)
{
    controller.removeLane(10);
    controller.removeLane(-1);
    setLaneCount(1);
    // Index 0 is valid here, so the refusal can only come from this being the last lane left.
    controller.removeLane(0);
    EXPECT_EQ(mixer.getNumLanes(), 1);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ControllerFixture, RemoveLaneFollowsTheNewSelectionWithTheTool)
{
    mixer.setLaneContentType(2, LaneContentType::Drawn);
    controller.selectLane(3);
    // The coordinator is attached after the selection is made, so its list holds just the calls
    // caused by the removal.
    controller.setToolCoordinator(&coordinator);
    coordinator.mode = EditingTool::Harmonic;
    controller.removeLane(3); // lane 2 (drawn) becomes selected
    EXPECT_EQ(controller.getSelectedLane(), 2);
    EXPECT_EQ(coordinator.calls, (Lines { "transition:0", "refresh" }));
}

// Gives the source lane distinct values, duplicates it, and compares the copy field by field. The
// copy goes in at index 3, right after its source, takes the next free id, 20, and becomes the
// selected lane.
TEST_F(ControllerFixture, DuplicateLaneCopiesSelectsAndKeepsTheScanLane)
{
    setLaneCount(4);
    mixer.setScanPosition(0.5);
    mixer.setNextLaneId(20);
    auto& source = *mixer.getLane(2);
    mixer.setLaneAmplitude(2, 0.7);
    mixer.setLaneBlendDepth(2, 0.3);
    mixer.setLaneModulationDepth(2, 1, -0.2);
    mixer.setLaneCurveData(2, std::vector<double>(16384, 0.125));
    mixer.setLaneContentType(2, LaneContentType::Drawn);
    mixer.setLaneEquationText(2, "tanh(3x)");
    mixer.setLaneCustomName(2, "Source");
    dsp_core::SplineAnchor anchor;
    anchor.x = 0.5;
    // Samples nested inside the anchor show that the copy reaches down to the gesture, not just to
    // the anchor's own position.
    anchor.gesture.samples = { { 0.0, 0.0 }, { 0.1, 0.1 } };
    mixer.setLaneSplineAnchors(2, { anchor });
    const int sourceId = source.laneId;
    std::vector<double> scanReports;
    controller.onScanPositionChanged = [&](double p) { scanReports.push_back(p); };
    log.clear();

    controller.addLane(2);

    ASSERT_EQ(mixer.getNumLanes(), 5);
    // The scan position is a fraction of the span from first to last lane. With four lanes 0.5
    // means 0.5 * 3 = 1.5; with five, the same spot is 1.5 / 4 = 0.375. Without this change the
    // scan would slide to other lanes.
    EXPECT_DOUBLE_EQ(mixer.getScanPosition(), 0.375);
    EXPECT_EQ(scanReports, (std::vector<double> { 0.375 }));
    const auto& copy = *mixer.getLane(3);
    EXPECT_EQ(copy.laneId, 20);
    EXPECT_EQ(mixer.getNextLaneId(), 21);
    // Amplitude is the exception among the copied settings: the source has 0.7, but the copy
    // starts at 0.
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneBlendDepth(3), 0.3);
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(3, 1), -0.2);
    EXPECT_EQ(copy.curve, mixer.getLane(2)->curve);
    EXPECT_EQ(copy.contentType, LaneContentType::Drawn);
    EXPECT_EQ(copy.equationText, juce::String("tanh(3x)"));
    EXPECT_EQ(copy.customName, juce::String("Source"));
    ASSERT_EQ(copy.splineAnchors.size(), 1u);
    EXPECT_EQ(copy.splineAnchors[0].gesture.samples.size(), 2u);
    EXPECT_EQ(mixer.getLane(2)->laneId, sourceId);
    EXPECT_EQ(laneId(4), 3); // the former lane 3 moved up
    EXPECT_EQ(controller.getSelectedLane(), 3);

    const auto tail = Lines(log.lines.end() - 3, log.lines.end());
    EXPECT_EQ(tail, (Lines { "Added 3 20", "Count 5", "Selection 3 20" }));
    EXPECT_EQ(undo.getUndoDescription(), juce::String("Duplicate Lane"));
}

TEST_F(ControllerFixture, DuplicateWithNegativeSourceCopiesTheLastLane)
{
    controller.addLane(-1);
    ASSERT_EQ(mixer.getNumLanes(), 11);
    // A source of -1 stands for the last lane, index 9, so the copy lands at index 10 and carries
    // that lane's harmonic number.
    EXPECT_EQ(mixer.getLane(10)->harmonicNumber, 19);
    EXPECT_EQ(controller.getSelectedLane(), 10);
}

TEST_F(ControllerFixture, DuplicateScanPositionTable)
{
    struct Case
    {
        int lanes, source;
        double scan, expected;
    };
    // The scan in lane units is scan * (lanes - 1), and the copy goes in at source + 1. If the
    // rounded-up scan reaches that index, one is added; the result is then divided by the new
    // span. Second row: 1.5 + 1 = 2.5, and 2.5 / 4 = 0.625. Third row: 3 / 4 = 0.75. One lane has
    // a span of zero, so nothing can be rescaled.
    const Case cases[] = {
        { 4, 2, 0.5, 0.375 }, // ceil(1.5) = 2 < 3: the lane under the scan stays below
        { 4, 0, 0.5, 0.625 }, // ceil(1.5) = 2 >= 1: shifted past the copy
        { 4, 3, 1.0, 0.75 },  // ceil(3) = 3 < 4: stays on the last old lane
        { 1, 0, 0.3, 0.3 },   // a single lane leaves the position alone
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        dsp_core::LaneMixer m;
        CurveEditorController ctl(m, &undo);
        while (m.getNumLanes() > c.lanes)
            m.removeLane(m.getNumLanes() - 1);
        // Set after the lanes are cut down, because the fraction has its meaning only against the
        // final lane count.
        m.setScanPosition(c.scan);
        ctl.addLane(c.source);
        EXPECT_DOUBLE_EQ(m.getScanPosition(), c.expected);
    }
}

TEST_F(ControllerFixture, DuplicateAtOneHundredLanesDoesNothing)
{
    setLaneCount(100);
    log.clear();
    // Source 3 is valid, so it is the limit of one hundred lanes that stops the call, before any
    // event or undo step.
    controller.addLane(3);
    EXPECT_EQ(mixer.getNumLanes(), 100);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ControllerFixture, DuplicateOfABadSourceDoesNothing)
{
    // Only negative sources are tried here as the last lane in another test; an index past the end
    // is refused instead.
    controller.addLane(10);
    EXPECT_EQ(mixer.getNumLanes(), 10);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ControllerFixture, DuplicateFollowsTheCopyWithTheTool)
{
    mixer.setLaneContentType(4, LaneContentType::Equation);
    controller.setToolCoordinator(&coordinator);
    controller.addLane(4);
    // The tool follows the content type of the copy, so the type must be copied before the new
    // selection looks up its tool.
    EXPECT_EQ(coordinator.calls, (Lines { "transition:3", "refresh" }));
}

TEST_F(ControllerFixture, SoloRecordsOneStepAndAnnouncesTheAmplitudes)
{
    setLaneCount(3);
    undo.clearUndoHistory();
    log.clear();
    controller.soloLane(1);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(0), 0.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(1), 1.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.0);
    EXPECT_EQ(log.lines, (Lines { "Harmonics 3", "UndoState 10 Solo Lane|" }));
    EXPECT_EQ(log.lastAmplitudes, (std::vector<double> { 0.0, 1.0, 0.0 }));

    log.clear();
    // Lane 1 is already soloed, so the amplitudes would not change and the call must leave no
    // event and no step.
    controller.soloLane(1);
    EXPECT_TRUE(log.lines.empty());
    // JUCE counts the actions performed since the current transaction was opened, so zero means
    // none have been added to it.
    EXPECT_EQ(undo.getNumActionsInCurrentTransaction(), 0);
    undo.undo();
    EXPECT_FALSE(undo.canUndo()); // only one step was recorded
}

TEST_F(ControllerFixture, ClearingDestinations)
{
    mixer.setLaneModulationDepth(2, 0, 0.5);
    mixer.setLaneModulationDepth(3, 1, 0.5);

    controller.clearAllLaneModulationDepths(5); // no such slot: nothing
    EXPECT_FALSE(undo.canUndo());

    controller.clearAllLaneModulationDepths(0);
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(2, 0), 0.0);
    // Clearing one slot covers all lanes but must leave the other slot as it was.
    EXPECT_DOUBLE_EQ(mixer.getLaneModulationDepth(3, 1), 0.5);
    EXPECT_EQ(undo.getUndoDescription(), juce::String("Clear All Modulation Destinations"));

    controller.clearAllMorphDestinations();
    for (int i = 0; i < mixer.getNumLanes(); ++i)
        EXPECT_DOUBLE_EQ(mixer.getLaneBlendDepth(i), 0.0);
    EXPECT_EQ(undo.getUndoDescription(), juce::String("Clear All Morph Destinations"));

    controller.clearAllMorphDestinations(); // nothing left to clear: no step
    // One undo must reach back past the real clear. If the empty second clear had recorded a step,
    // this would remove that one and the description would still name the morph destinations.
    undo.undo();
    EXPECT_EQ(undo.getUndoDescription(), juce::String("Clear All Modulation Destinations"));
    EXPECT_DOUBLE_EQ(mixer.getLaneBlendDepth(1), 1.0);
}

TEST_F(ControllerFixture, PaintHandlerPaintsTheSelectedLane)
{
    controller.selectLane(2);
    mixer.setLaneOddSymmetryEnabled(2, false);
    controller.getBrushService().setBrushSize(transfer_function_editor::Services::BrushSize::Small);
    controller.getPaintHandler().paintAt(0.5, 1.0, false);
    // Positions run from 0 to 1 across the table, so 0.5 falls on entry 8192 of 16384. Lane 2 is
    // not the default selection, so the handler has to follow the controller to paint here.
    EXPECT_DOUBLE_EQ(mixer.getLane(2)->curve[8192], 1.0);

    mixer.setLaneOddSymmetryEnabled(2, true);
    controller.getPaintHandler().paintAt(0.25, 1.0, false);
    // With odd symmetry on, a stroke is mirrored and negated: painting 1.0 at entry 4096 also
    // writes -1.0 at 16383 - 4096 = 12287.
    EXPECT_DOUBLE_EQ(mixer.getLane(2)->curve[16383 - 4096], -1.0);
}

TEST_F(ControllerFixture, ExpressionHandlerFollowsSelectionAndSharesTheMixersBasis)
{
    auto& expressions = controller.getExpressionHandler();
    controller.selectLane(6);
    EXPECT_EQ(expressions.getSelectedLane(), 6);
    EXPECT_DOUBLE_EQ(expressions.getMorphValue(), 0.0);
    EXPECT_EQ(expressions.getHarmonicLayer().maxHarmonic, 40);
    EXPECT_EQ(&expressions.getHarmonicLayer(), &mixer.getHarmonicLayer()); // one basis per process
    EXPECT_TRUE(expressions.getHarmonicLayer().basisReady);
    // The equation lookup returns null for index 0 as well as for 100, so a caller has to check
    // the pointer even with a valid lane index.
    EXPECT_EQ(expressions.getEquation(0), nullptr);
    EXPECT_EQ(expressions.getEquation(100), nullptr);
}

TEST_F(ControllerFixture, SymmetryListenersCanBeAddedAndRemoved)
{
    struct Listener : CurveEditorController::SymmetrySettingsListener
    {
        int calls = 0;
        void oddSymmetrySettingsChanged() override { ++calls; }
    } listener;
    controller.addSymmetryListener(&listener);
    // Set before the capture so that the snapshot holds it. Restoring with lane 3 selected then
    // changes the symmetry in effect, which is what calls the listener.
    mixer.setLaneOddSymmetryEnabled(3, false);
    auto s = controller.captureSnapshot();
    s.selectedLane = 3; // odd symmetry on lane 1, off on lane 3
    controller.restoreSnapshot(s, plugin_core::ApplyReason::Load);
    EXPECT_EQ(listener.calls, 1);
    // The listener is a local object and the controller outlives it, so it must be removed before
    // the test ends. The next restore switches the symmetry back and would raise the count to 2 if
    // it were still registered.
    controller.removeSymmetryListener(&listener);
    s.selectedLane = 1;
    controller.restoreSnapshot(s, plugin_core::ApplyReason::Load);
    EXPECT_EQ(listener.calls, 1);
    grs_test::pumpMessages(10);
}

TEST(ControllerLifetime, DestroyingTheControllerBeforeThePostedClearIsSafe)
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    // Held by a pointer so that the test can destroy the controller while a message is still
    // waiting.
    auto controller = std::make_unique<CurveEditorController>(mixer, &undo);
    controller->restoreSnapshot(controller->captureSnapshot(), plugin_core::ApplyReason::UndoRedo);
    // The flag stays set after the restore returns, because the clear is posted to the message
    // queue and has not run yet.
    EXPECT_TRUE(controller->isRestoringSnapshot());
    controller.reset();
    // Runs the waiting clear with the controller gone. No value is left to compare; the test
    // passes if handling the message gets through without touching the destroyed object.
    grs_test::pumpMessages(20);
}
