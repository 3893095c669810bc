// A drag whose state is restored under it (an undo from the keyboard or the host while the
// button is held): the drag ends there, reads no anchor past the restored list and records
// nothing more. Run under AddressSanitizer, a read past the list's end fails the test.
#include "curve_editor/fixtures/ToolBench.h"

#include <gmock/gmock.h>

using namespace curve_editor_test;
using testing::ElementsAre;

namespace
{
class DragAcrossRestore : public ToolBench
{
};

TEST_F(DragAcrossRestore, ARestoreThatDropsTheDraggedAnchorEndsTheDrag)
{
    auto& tool = splineLane({ { -1, -1 }, { 1, 1 } });
    const auto twoAnchors = controller.captureSnapshot();
    mixer.setLaneSplineAnchors(controller.getSelectedLane(),
                               anchorsAt({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } }));
    coordinator->refreshActiveEditingTool();
    ASSERT_EQ(tool.anchors.size(), 4u);

    // The last anchor but one is held and moved, then the state goes back to two anchors.
    press(tool, at(0.5, 0.5));
    dragTo(tool, at(0.5, 0.2));
    ASSERT_TRUE(controller.isGestureActive());
    controller.restoreSnapshot(twoAnchors, plugin_core::ApplyReason::UndoRedo);
    EXPECT_FALSE(controller.isGestureActive());
    ASSERT_EQ(tool.anchors.size(), 2u);

    dragTo(tool, at(0.6, 0.0));
    dragTo(tool, at(0.7, -0.2));
    release(tool, at(0.7, -0.2));
    ASSERT_EQ(lane().splineAnchors.size(), 2u);
    EXPECT_DOUBLE_EQ(lane().splineAnchors[1].y, 1.0);
    EXPECT_TRUE(undoNames().empty());

    // The tool takes the next drag as usual.
    freshClickGap();
    press(tool, at(1, 1));
    dragTo(tool, at(1, 0.5));
    release(tool, at(1, 0.5));
    EXPECT_THAT(undoNames(), ElementsAre("Drag Anchor"));
    EXPECT_NEAR(lane().splineAnchors[1].y, 0.5, 1e-4);
}
} // namespace
