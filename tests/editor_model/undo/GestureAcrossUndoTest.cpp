// An undo never splits an open gesture: the gesture is committed first under the name its
// owner gave, a restore leaves no gesture open, and a lane's name is part of the states an
// undo step goes back to.
#include "editor_model/controllers/CurveEditorController.h"
#include "editor_model/fixtures/EventLog.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using transfer_function_editor::Controllers::CurveEditorController;
using Lines = std::vector<std::string>;

namespace
{
class GestureAcrossUndo : public testing::Test
{
public:
    ~GestureAcrossUndo() override { grs_test::pumpMessages(5); }

    Lines history() const
    {
        Lines names;
        for (const auto& n : undo.getUndoDescriptions())
            names.push_back(n.toStdString());
        return names;
    }

    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
};
} // namespace

TEST_F(GestureAcrossUndo, AnOpenGestureIsCommittedUnderItsOwnersName)
{
    // Nothing open: nothing recorded.
    controller.commitOpenGesture();
    EXPECT_TRUE(history().empty());

    controller.perform("Set", [this] { mixer.setLaneAmplitude(2, 0.5); });
    controller.beginGesture("Nudge Anchors");
    mixer.setLaneAmplitude(3, 0.25);
    controller.commitOpenGesture();
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(history(), (Lines { "Nudge Anchors", "Set" }));

    // The owner's own commit afterwards finds it closed and adds nothing.
    mixer.setLaneAmplitude(4, 0.75);
    controller.commitGesture("Nudge Anchors");
    EXPECT_EQ(history(), (Lines { "Nudge Anchors", "Set" }));

    // An open gesture that changed nothing leaves no step.
    controller.beginGesture("Drag Anchor");
    controller.commitOpenGesture();
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(GestureAcrossUndo, ARestoreLeavesNoGestureOpenAndTheRedoListWhole)
{
    controller.perform("A", [this] { mixer.setLaneAmplitude(2, 0.5); });
    controller.perform("B", [this] { mixer.setLaneAmplitude(3, 0.5); });
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.canRedo());

    // A gesture opened and still open when a restore (a host's undo, a preset load) lands.
    controller.beginGesture();
    mixer.setLaneAmplitude(5, 0.5);
    controller.restoreSnapshot(controller.captureSnapshot(), plugin_core::ApplyReason::UndoRedo);
    EXPECT_FALSE(controller.isGestureActive());

    // Its owner's late commit or cancel changes nothing: no phantom step, the redo list stays.
    mixer.setLaneAmplitude(6, 0.5);
    controller.commitGesture("Drag Anchor");
    controller.cancelGesture();
    EXPECT_EQ(history(), (Lines { "A" }));
    EXPECT_TRUE(undo.canRedo());
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(6), 0.5);
}

TEST_F(GestureAcrossUndo, ARenameIsOneStepThatUndoAndRedoFollow)
{
    editor_model_test::EventLog log { controller };
    const auto original = mixer.getLane(2)->customName;
    const auto neighbour = mixer.getLane(1)->customName;
    controller.setLaneCustomName(2, "bass");
    EXPECT_EQ(history(), (Lines { "Rename Lane" }));
    EXPECT_EQ(mixer.getLane(2)->customName, "bass");

    controller.setLaneCustomName(2, "bass"); // the same name: no step
    EXPECT_EQ(history().size(), 1u);
    controller.setLaneCustomName(2, {});
    EXPECT_EQ(history(), (Lines { "Rename Lane", "Rename Lane" }));
    EXPECT_EQ(mixer.getLane(2)->customName, "");

    log.clear();
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(mixer.getLane(2)->customName, "bass");
    EXPECT_EQ(log.with("Renamed"), (Lines { "Renamed 2 bass" }));
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(mixer.getLane(2)->customName, original);
    ASSERT_TRUE(undo.redo());
    EXPECT_EQ(mixer.getLane(2)->customName, "bass");

    // Other lanes' names are kept through every step.
    EXPECT_EQ(mixer.getLane(1)->customName, neighbour);
}
