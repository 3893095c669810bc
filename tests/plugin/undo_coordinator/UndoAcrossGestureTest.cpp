// The coordinator's undo and redo, the one way in for the editor and a host: an open
// curve gesture is committed first, so the user's last edit is the step undone and its
// owner's later commit records nothing that spans the undone state.
#include "plugin/PluginAudioProcessor.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct UndoAcrossGesture : ::testing::Test
{
    ~UndoAcrossGesture() override { grs_test::pumpMessages(5); }

    PluginAudioProcessor p;
    plugin_undo::PluginUndoCoordinator& coordinator = p.getUndoCoordinator();
    juce::UndoManager& history = coordinator.undoManager;
    transfer_function_editor::Controllers::CurveEditorController& controller = p.getController();
    dsp_core::LaneMixer& mixer = p.getLaneMixer();
};

TEST_F(UndoAcrossGesture, UndoCommitsTheOpenGestureAndUndoesIt)
{
    history.clearUndoHistory();
    controller.perform("Set Amount", [this] { mixer.setLaneAmplitude(2, 0.5); });
    controller.beginGesture("Drag Anchor");
    mixer.setLaneAmplitude(3, 0.25);

    ASSERT_TRUE(coordinator.undo());
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.5);
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(history.getUndoDescription(), "Set Amount");
    EXPECT_EQ(history.getRedoDescription(), "Drag Anchor");

    // The gesture's owner commits late: nothing, and the redo is still there.
    controller.commitGesture("Drag Anchor");
    ASSERT_TRUE(coordinator.redo());
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(3), 0.25);
    EXPECT_FALSE(coordinator.canRedo());
}

TEST_F(UndoAcrossGesture, AnOpenGestureAloneIsSomethingToUndo)
{
    history.clearUndoHistory();
    EXPECT_FALSE(coordinator.canUndo());
    EXPECT_FALSE(coordinator.undo());

    controller.beginGesture("Nudge Anchors");
    EXPECT_TRUE(coordinator.canUndo());
    mixer.setLaneAmplitude(4, 0.5);
    ASSERT_TRUE(coordinator.undo());
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(4), 0.0);
    EXPECT_EQ(history.getRedoDescription(), "Nudge Anchors");

    // A redo with a gesture open commits it first: a new edit, which ends the redo list.
    controller.beginGesture("Drag Anchor");
    mixer.setLaneAmplitude(5, 0.5);
    EXPECT_FALSE(coordinator.redo());
    EXPECT_EQ(history.getUndoDescription(), "Drag Anchor");
    EXPECT_FALSE(coordinator.canRedo());
}
} // namespace
