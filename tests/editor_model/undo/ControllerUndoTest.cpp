/*
 * Checks how the controller turns edits of the lane mixer into undo steps and which events it
 * sends on the way. An edit is either passed to perform(), or made between beginGesture() and
 * commitGesture() or cancelGesture(); in both forms the state before is compared with the state
 * after, and a step is recorded only if they differ. The tests then move through the JUCE undo
 * manager and compare captured snapshots, mixer values and the lines of the event log. The fixture
 * holds one mixer, one undo manager and one controller, which share their state throughout a test.
 */
#include "editor_model/controllers/CurveEditorController.h"
#include "editor_model/controllers/TransferFunctionStateCommand.h"
#include "editor_model/fixtures/EventLog.h"
#include "editor_model/fixtures/RecordingToolCoordinator.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using transfer_function_editor::EditingTool;
using transfer_function_editor::Snapshot;
using transfer_function_editor::Controllers::CurveEditorController;
using transfer_function_editor::Controllers::TransferFunctionStateCommand;
using dsp_core::LaneContentType;
using Lines = std::vector<std::string>;

namespace
{
class UndoFixture : public testing::Test
{
public:
    // The body of a destructor runs before the members are destroyed, so messages still queued are
    // delivered while the controller, the mixer and the log exist.
    ~UndoFixture() override { grs_test::pumpMessages(5); }

    // Undo names from the newest step back to the oldest.
    Lines history() const
    {
        Lines names;
        for (const auto& n : undo.getUndoDescriptions())
            names.push_back(n.toStdString());
        return names;
    }

    void setAmplitudeStep(const juce::String& name, int lane, double value)
    {
        controller.perform(name, [this, lane, value] { mixer.setLaneAmplitude(lane, value); });
    }

    // The order of these members matters: the controller is built from the mixer and the undo
    // manager, and the log from the controller. Destruction runs in reverse, so the log goes
    // before the controller, and the controller before the two objects it was given.
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    editor_model_test::EventLog log { controller };
    editor_model_test::RecordingToolCoordinator coordinator;
};
} // namespace

TEST_F(UndoFixture, PerformRecordsNamedStepsAndAnnouncesTheUndoState)
{
    setAmplitudeStep("A", 2, 0.5);
    setAmplitudeStep("B", 3, 0.5);
    EXPECT_EQ(history(), (Lines { "B", "A" }));
    // The two digits say whether undo and redo are possible, and the names around the bar are the
    // next step to undo and the next to redo. After B is undone the line becomes "UndoState 11
    // A|B": A can be undone, B redone.
    EXPECT_EQ(log.with("UndoState"), (Lines { "UndoState 10 A|", "UndoState 10 B|" }));

    undo.undo();
    controller.notifyUndoStateChanged(); // as the editor does after undo
    EXPECT_EQ(log.with("UndoState").back(), "UndoState 11 A|B");
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.5);

    undo.redo();
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.5);
}

TEST_F(UndoFixture, UndoRestoresTheBeforeStateAndRedoTheAfterState)
{
    const auto before = controller.captureSnapshot();
    // Three changes in one perform() make one step, so a single undo must take back the curve, the
    // content type and the selection together. Selection is part of the recorded state, which is
    // why lane 1 is selected again afterwards.
    controller.perform("Draw", [this] {
        mixer.setLaneCurveData(4, std::vector<double>(16384, 0.3));
        mixer.setLaneContentType(4, LaneContentType::Drawn);
        controller.selectLane(4);
    });
    const auto after = controller.captureSnapshot();

    undo.undo();
    // Works although the two snapshots are taken at different moments, because equality ignores
    // the time stamp and the action name.
    EXPECT_EQ(controller.captureSnapshot(), before);
    EXPECT_EQ(controller.getSelectedLane(), 1);
    undo.redo();
    EXPECT_EQ(controller.captureSnapshot(), after);
    EXPECT_EQ(mixer.getLane(4)->curve[100], 0.3);
}

TEST_F(UndoFixture, PushingAStepDoesNotApplyItAgain)
{
    auto version = mixer.getVersion();
    controller.perform("Amp", [this] { mixer.setLaneAmplitude(2, 0.25); });
    // Only the edit itself published; the command's first perform restored nothing.
    EXPECT_EQ(mixer.getVersion(), version + 1);

    auto before = controller.captureSnapshot();
    auto after = before;
    after.laneAmplitudes[2] = 0.75;
    // Adding an action to a JUCE undo manager calls its perform(), although the edit has already
    // been made by then. The command therefore does nothing on its first call and restores only
    // from the second on. Here the mixer is still at 0.25 after the first call, goes to 0.75 on
    // the second and back to 0.25 on undo.
    TransferFunctionStateCommand command(controller, before, after, "Manual");
    version = mixer.getVersion();
    EXPECT_TRUE(command.perform());
    EXPECT_EQ(mixer.getVersion(), version);
    EXPECT_TRUE(command.perform()); // a redo restores after
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.75);
    EXPECT_TRUE(command.undo());
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.25);
    // With a size of one unit for each step, a limit given to the undo manager in units is a limit
    // on the number of steps.
    EXPECT_EQ(command.getSizeInUnits(), 1);
}

// Covers an empty edit and two setters given the value already in place. The outcome is judged by
// comparing states, not by whether a setter was called, so not even an UndoState line is sent.
TEST_F(UndoFixture, UnchangedStateRecordsNothingAndAnnouncesNothing)
{
    controller.perform("Nothing", [] {});
    controller.perform("Same value", [this] { mixer.setLaneAmplitude(0, 1.0); });
    controller.perform("Same name", [this] { mixer.setLaneCustomName(0, mixer.getLane(0)->customName); });
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(UndoFixture, StepsNeverCoalesce)
{
    // The steps share a name and a lane and follow each other at once, yet each stays separate:
    // the values go 0.1, 0.2, 0.3, and one undo leads to 0.2 rather than to the start.
    for (int i = 0; i < 3; ++i)
        setAmplitudeStep("Adjust Harmonics", 2, 0.1 * (i + 1));
    EXPECT_EQ(history().size(), 3u);
    undo.undo();
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.2);
}

TEST_F(UndoFixture, PerformAnnouncesWhatChanged)
{
    struct Case
    {
        const char* name;
        std::function<void(UndoFixture&)> edit;
        Lines expected; // events before the undo state
    };
    // The expected lines come in a fixed order, not in that of the edits: "several" sets the
    // preset before the grid size, but Settings is logged before Preset. A changed blend depth
    // sends no event of its own, yet it is recorded as a step and so still ends with the UndoState
    // line.
    const Case cases[] = {
        { "amplitudes", [](UndoFixture& f) { f.mixer.setLaneAmplitude(1, 0.5); }, { "Harmonics 10" } },
        { "grid", [](UndoFixture& f) { f.controller.getGridSnap().gridSize = 0.125; }, { "Settings 0 0.125 1" } },
        { "snap", [](UndoFixture& f) { f.controller.getGridSnap().snapEnabled = true; }, { "Settings 1 0.125 1" } }, // the cases build on each other
        { "equation", [](UndoFixture& f) { f.mixer.setLaneEquationText(1, "tanh(x)"); }, { "Equation tanh(x)" } },
        { "preset", [](UndoFixture& f) { f.controller.setCurrentPresetPath("/c.tfunc"); }, { "Preset /c.tfunc" } },
        { "blend depth only", [](UndoFixture& f) { f.mixer.setLaneBlendDepth(1, 0.2); }, {} },
        { "several",
          [](UndoFixture& f) {
              f.mixer.setLaneAmplitude(1, 0.25);
              f.controller.setCurrentPresetPath("/d.tfunc");
              f.controller.getGridSnap().gridSize = 0.0625;
          },
          { "Harmonics 10", "Settings 1 0.0625 1", "Preset /d.tfunc" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.clear();
        controller.perform(c.name, [&] { c.edit(*this); });
        Lines expected = c.expected;
        expected.push_back("UndoState 10 " + std::string(c.name) + "|");
        EXPECT_EQ(log.lines, expected);
    }
}

TEST_F(UndoFixture, EnteringAndLeavingSplineModeIsAnnounced)
{
    dsp_core::SplineAnchor a;
    a.x = 0.1;
    // Lane 1 is the lane selected at the start, so its three anchors are the count in "Spline 1
    // 3". Leaving the mode logs zeros, and a change between two other modes logs no Spline line.
    mixer.setLaneSplineAnchors(1, { a, a, a });
    controller.setToolCoordinator(&coordinator);

    controller.perform("Enter Spline Mode", [this] { coordinator.performModeTransitionInternal(EditingTool::Spline); });
    EXPECT_EQ(log.with("Spline"), (Lines { "Spline 1 3" }));

    log.clear();
    controller.perform("Switch to Paint Mode",
                       [this] { coordinator.performModeTransitionInternal(EditingTool::Paint); });
    EXPECT_EQ(log.with("Spline"), (Lines { "Spline 0 0" }));

    log.clear();
    controller.perform("Switch to Equation Mode",
                       [this] { coordinator.performModeTransitionInternal(EditingTool::Equation); });
    EXPECT_TRUE(log.with("Spline").empty());
    EXPECT_EQ(history(), (Lines { "Switch to Equation Mode", "Switch to Paint Mode", "Enter Spline Mode" }));

    undo.undo(); // back to Paint through the coordinator
    EXPECT_EQ(coordinator.mode, EditingTool::Paint);
}

TEST_F(UndoFixture, WithoutAnUndoManagerEditsApplyAndAnnounceButRecordNothing)
{
    CurveEditorController plain(mixer, nullptr);
    editor_model_test::EventLog plainLog(plain);
    plain.perform("Amp", [this] { mixer.setLaneAmplitude(5, 0.5); });
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(5), 0.5);
    EXPECT_EQ(plainLog.lines, (Lines { "Harmonics 10" }));

    plain.notifyUndoStateChanged();
    EXPECT_EQ(plainLog.lines.back(), "UndoState 00 |");

    plain.beginGesture();
    mixer.setLaneAmplitude(5, 0.7);
    plain.commitGesture("Drag");
    EXPECT_FALSE(plain.isGestureActive());
    // Still the Harmonics and UndoState lines from above: the commit closes the gesture but sends
    // nothing when there is no undo manager.
    EXPECT_EQ(plainLog.lines.size(), 2u);
}

TEST_F(UndoFixture, GestureBecomesOneStep)
{
    controller.selectLane(2);
    mixer.setLaneOddSymmetryEnabled(2, false);
    // Taken after the selection and the symmetry are set, so both belong to the state that undo
    // must return to, not to the step.
    const auto before = controller.captureSnapshot();

    controller.beginGesture();
    EXPECT_TRUE(controller.isGestureActive());
    auto& paint = controller.getPaintHandler();
    paint.resetLastIndex();
    paint.paintAt(0.3, 0.9, false);
    paint.paintAt(0.35, 0.9, true);
    paint.paintAt(0.4, 0.1, true);
    mixer.setLaneContentType(2, LaneContentType::Drawn);
    // Drops whatever the edits logged, so the check below sees only what the commit sends.
    log.clear();
    controller.commitGesture("Paint Stroke");

    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(history(), (Lines { "Paint Stroke" }));
    EXPECT_EQ(log.lines, (Lines { "UndoState 10 Paint Stroke|" })); // a commit announces no changes
    const auto painted = controller.captureSnapshot();

    undo.undo();
    EXPECT_EQ(controller.captureSnapshot(), before);
    undo.redo();
    EXPECT_EQ(controller.captureSnapshot(), painted);
}

TEST_F(UndoFixture, GestureThatEndsWhereItBeganRecordsNothing)
{
    controller.beginGesture();
    controller.setLaneAmplitude(3, 0.8);
    // Lane 3 starts at 0.0, so the gesture passes through 0.8 and ends in its first state. Neither
    // call records a step of its own while the gesture is open.
    controller.setLaneAmplitude(3, 0.0);
    controller.commitGesture("Adjust Harmonics");
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_TRUE(log.with("UndoState").empty());
}

TEST_F(UndoFixture, SecondBeginReplacesTheStart)
{
    controller.beginGesture();
    mixer.setLaneAmplitude(3, 0.4);
    // The start of the gesture is now the state with 0.4. The change from 0.0 to 0.4 belongs to no
    // step, so undo stops at 0.4.
    controller.beginGesture();
    mixer.setLaneAmplitude(3, 0.6);
    controller.commitGesture("Drag");
    undo.undo();
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.4);
}

TEST_F(UndoFixture, PerformInsideAGestureIsItsOwnStep)
{
    controller.beginGesture();
    mixer.setLaneAmplitude(3, 0.4);
    setAmplitudeStep("Inner", 4, 0.5);
    mixer.setLaneAmplitude(3, 0.6);
    controller.commitGesture("Outer");
    // Inner is recorded first and goes from lane 4 at 0.0 to 0.5, with lane 3 at 0.4 on both
    // sides. Outer keeps the state from beginGesture(), where both lanes are at 0.0, so undoing
    // Outer alone also takes back what Inner did.
    EXPECT_EQ(history(), (Lines { "Outer", "Inner" }));

    undo.undo(); // the gesture spans everything from its start
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(4), 0.0);
}

TEST_F(UndoFixture, CancelRestoresLanesSelectionAndEditingMode)
{
    controller.setToolCoordinator(&coordinator);
    // Set before the capture, so the start snapshot holds Harmonic. The mode is stored with the
    // coordinator, and cancelling has to set it back there as well as restore the mixer.
    coordinator.mode = EditingTool::Harmonic;
    const auto start = controller.captureSnapshot();
    controller.beginGesture();
    mixer.setLaneCurveData(1, std::vector<double>(16384, -0.2));
    mixer.setLaneContentType(1, LaneContentType::Drawn);
    controller.selectLane(4);
    coordinator.mode = EditingTool::Paint;
    log.clear();

    controller.cancelGesture();
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(controller.captureSnapshot(), start);
    EXPECT_EQ(controller.getSelectedLane(), 1);
    EXPECT_EQ(coordinator.mode, EditingTool::Harmonic);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(log.with("UndoState").empty());
    EXPECT_EQ(log.with("Selection"), (Lines { "Selection 1 1" }));
}

TEST_F(UndoFixture, CommitOrCancelWithoutAGestureDoesNothing)
{
    mixer.setLaneAmplitude(3, 0.5);
    controller.commitGesture("Stray Commit");
    controller.cancelGesture();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.5); // not rolled back to a default state
    EXPECT_EQ(mixer.getNumLanes(), 10);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(controller.isRestoringSnapshot());

    // And a finished gesture cannot be committed or cancelled twice.
    controller.beginGesture();
    mixer.setLaneAmplitude(3, 0.6);
    controller.commitGesture("Drag");
    mixer.setLaneAmplitude(3, 0.9);
    controller.commitGesture("Drag again");
    // The finished gesture started at 0.5. If its start were still held, this call would bring 0.5
    // back instead of leaving 0.9.
    controller.cancelGesture();
    EXPECT_EQ(history(), (Lines { "Drag" }));
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.9);
}

TEST_F(UndoFixture, KeepsTheLastFiftySteps)
{
    // Each step sets i / 100, so the amplitude tells which step is current. Steps 1 to 10 drop out
    // of the history, and undoing the other 50 ends at 10 / 100, the value left by step 10.
    for (int i = 1; i <= 60; ++i)
        setAmplitudeStep("Step " + juce::String(i), 2, i / 100.0);
    const auto names = history();
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names.front(), "Step 60");
    EXPECT_EQ(names.back(), "Step 11");

    int undone = 0;
    while (undo.undo())
        ++undone;
    EXPECT_EQ(undone, 50);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.10); // the state before step 11
}

TEST_F(UndoFixture, LaneOperationsUndoByName)
{
    controller.soloLane(3);
    controller.addLane(3);
    controller.removeLane(0);
    // Read after the lane edits, because the first undo has to return to the name that index 2
    // holds just before the rename.
    const auto unnamed = mixer.getLane(2)->customName;
    controller.setLaneCustomName(2, "Named");
    EXPECT_EQ(history(), (Lines { "Rename Lane", "Remove Lane", "Duplicate Lane", "Solo Lane" }));

    undo.undo();
    EXPECT_EQ(mixer.getLane(2)->customName, unnamed);
    undo.undo();
    // The lane count shows which step was undone: duplicating took it from 10 to 11 and removing
    // back to 10, so undoing the removal gives 11 and undoing the duplication 10.
    EXPECT_EQ(mixer.getNumLanes(), 11);
    undo.undo();
    EXPECT_EQ(mixer.getNumLanes(), 10);
    EXPECT_EQ(controller.getSelectedLane(), 1);
    undo.undo();
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(0), 1.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.0);
    undo.redo();
    undo.redo();
    EXPECT_EQ(mixer.getNumLanes(), 11);
    undo.redo();
    undo.redo();
    EXPECT_EQ(mixer.getLane(2)->customName, juce::String("Named"));
}

TEST_F(UndoFixture, ConstructorSetsTheHistoryLimits)
{
    // Limits of 5 would not hold 20 steps of one unit each, so finding all 20 shows that the
    // controller replaced them. The values run from 1.0 to 20.0 because a repeated value would
    // record no step.
    juce::UndoManager other(5, 5);
    CurveEditorController c(mixer, &other);
    for (int i = 0; i < 20; ++i)
        c.perform("S", [this, i] { mixer.setLaneAmplitude(7, i + 1.0); });
    EXPECT_EQ(other.getUndoDescriptions().size(), 20);
}
