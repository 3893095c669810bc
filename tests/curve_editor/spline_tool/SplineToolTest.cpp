/*
 * Works the spline tool through clicks, drags and keys and checks the lane's anchors, the
 * selection, the status messages and the names of the undo steps. splineLane sets up a lane with
 * given anchors and returns the tool, and at turns a curve point into a position on it. A drag
 * runs from press through dragTo to release and becomes one undo step, while arrow-key nudges stay
 * pending until the timer, a drag or a tool switch closes them. freshClickGap goes between clicks
 * that must not be taken for a double click.
 */
#include "curve_editor/fixtures/ToolBench.h"

#include <gmock/gmock.h>

using namespace curve_editor_test;
using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
const juce::ModifierKeys kAlt(juce::ModifierKeys::altModifier);
const juce::ModifierKeys kCtrl(juce::ModifierKeys::ctrlModifier);

class SplineToolTest : public ToolBench
{
protected:
    // Evenly spread anchors on y = x.
    static std::vector<std::pair<double, double>> diagonal(int n)
    {
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i < n; ++i)
        {
            // n must be at least 2, as n - 1 divides. For n = 6 the x values are -1, -0.6, -0.2,
            // 0.2, 0.6 and 1, and the heights are half of that.
            const double x = -1.0 + 2.0 * i / (n - 1);
            points.push_back({ x, x * 0.5 });
        }
        return points;
    }
    // Odd lane: pairs on y = x / 2 between |x| = 0.2 and 1, plus the origin when n is odd.
    static std::vector<std::pair<double, double>> oddSet(int n)
    {
        std::vector<std::pair<double, double>> points;
        const int pairs = n / 2;
        // i runs from 1, the innermost pair at 0.2, to pairs, the outermost at 1. A single pair is
        // put at 1 because the formula would divide by zero. The gap inside 0.2 leaves room for
        // anchors that tests add near the origin.
        const auto xOf = [pairs](int i) { return pairs == 1 ? 1.0 : 0.2 + 0.8 * (i - 1) / (pairs - 1); };
        // Counting down on the negative side and up on the positive one gives a list that is
        // already sorted by x.
        for (int i = pairs; i >= 1; --i)
            points.push_back({ -xOf(i), -0.5 * xOf(i) });
        if (n % 2 == 1)
            points.push_back({ 0.0, 0.0 });
        for (int i = 1; i <= pairs; ++i)
            points.push_back({ xOf(i), 0.5 * xOf(i) });
        return points;
    }

    void SetUp() override
    {
        ToolBench::SetUp();
        // Without a complete bench there may be no spline tool to attach the message callback to.
        if (IsSkipped() || HasFatalFailure())
            return;
        splineTool().onStatusMessage = [this](const juce::String& m) { messages.push_back(m.toStdString()); };
    }

    // Reads the lane and not the tool's own list, so a test using it also proves that the edit
    // arrived in the mixer. The index is not checked.
    juce::Point<double> anchorAt(int i)
    {
        return { lane().splineAnchors[(size_t) i].x, lane().splineAnchors[(size_t) i].y };
    }

    std::vector<std::string> messages;
};
} // namespace

TEST_F(SplineToolTest, FirstAnchorStaysAtTheLeftEdgeWhileItsHeightFollows)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    press(tool, at(-1, -1));
    dragTo(tool, at(-0.6, 0.3));
    // Checked with the button still down: the lane follows during the drag, not only at the
    // release.
    EXPECT_NEAR(anchorAt(0).x, -1.0, 1e-12);
    EXPECT_NEAR(anchorAt(0).y, 0.3, 1e-4);
    release(tool, at(-0.6, 0.3));
    EXPECT_THAT(undoNames(), ElementsAre("Drag Anchor"));
}

TEST_F(SplineToolTest, InteriorAnchorStopsBeforeItsNeighbourAndComesBackUnderThePointer)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    press(tool, at(-0.5, -0.5));
    dragTo(tool, at(0.8, -0.5));
    // The neighbour stands at 0.5 and a gap of 0.001 is kept, so the anchor stops at 0.499 and the
    // x values stay in ascending order.
    EXPECT_NEAR(anchorAt(1).x, 0.5 - 0.001, 1e-9);
    // The anchor is placed from the pointer, not moved on from where it was stopped; otherwise the
    // 0.301 between 0.499 and 0.8 would remain as an offset.
    dragTo(tool, at(-0.2, 0.1));
    EXPECT_NEAR(anchorAt(1).x, -0.2, 1e-4);
    EXPECT_NEAR(anchorAt(1).y, 0.1, 1e-4);
    EXPECT_EQ(tool.getContextualDragInfo(), juce::String::formatted("X: %.2f  Y: %.2f", anchorAt(1).x, anchorAt(1).y));
    release(tool, at(-0.2, 0.1));
    EXPECT_TRUE(tool.getContextualDragInfo().isEmpty());
}

TEST_F(SplineToolTest, DragStatusText)
{
    auto& tool = splineLane({ { -1, -1 }, { 0, 0 }, { 1, 1 } });
    press(tool, at(0, 0));
    dragTo(tool, at(0.25, -0.5));
    // A literal text pins down the two decimals and the spacing, independently of any formatting
    // call.
    EXPECT_EQ(tool.getContextualDragInfo(), "X: 0.25  Y: -0.50");
    release(tool, at(0.25, -0.5));
}

TEST_F(SplineToolTest, AltMovesATenthOfTheWayAndInvertsSnapping)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    controller.getGridSnap().snapEnabled = true;
    press(tool, at(-0.5, -0.5), kAlt);
    dragTo(tool, at(-0.3, -0.5), kAlt);
    // The pointer moved by 0.2, the anchor by a tenth of that: -0.5 + 0.02 = -0.48. Snapping would
    // have put it back on -0.5.
    EXPECT_NEAR(anchorAt(1).x, -0.48, 1e-4); // snapping off while Alt is held
    EXPECT_NEAR(anchorAt(1).y, -0.5, 1e-4);
    dragTo(tool, at(-0.2, -0.45)); // without Alt: on the 0.25 grid
    // At full scale the pointer's -0.2 and -0.45 go to the nearest grid lines, -0.25 and -0.5.
    EXPECT_DOUBLE_EQ(anchorAt(1).x, -0.25);
    EXPECT_DOUBLE_EQ(anchorAt(1).y, -0.5);
    release(tool, at(-0.2, -0.45));

    // The setting is now off and Alt turns snapping on: -0.25 + 0.055 = -0.195, and the nearest
    // grid line is -0.25 again.
    controller.getGridSnap().snapEnabled = false;
    freshClickGap();
    press(tool, at(-0.25, -0.5), kAlt);
    dragTo(tool, at(0.3, -0.1), kAlt); // a tenth of the way is 0.055: snapped back to -0.25
    EXPECT_DOUBLE_EQ(anchorAt(1).x, -0.25);
    release(tool, at(0.3, -0.1), kAlt);
}

TEST_F(SplineToolTest, DragStepsAreThrottled)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    press(tool, at(-0.5, -0.5));
    dragTo(tool, at(-0.4, -0.5));
    const auto after = anchorAt(1);
    // Turning the clock back puts the next event inside the minimum gap between drag steps. The
    // tool skips it, so the anchor keeps the position saved above.
    clockMs -= 5.0; // the next event only 5 ms later
    dragTo(tool, at(-0.2, -0.5));
    EXPECT_EQ(anchorAt(1), after);
    release(tool, at(-0.2, -0.5));
}

TEST_F(SplineToolTest, UndoStepNamesOfClicksAndDrags)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    click(tool, at(-0.5, -0.5));
    // A press and release without movement only selects and must leave no empty undo step.
    EXPECT_THAT(undoNames(), IsEmpty());
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1 }));

    freshClickGap();
    press(tool, at(0.5, 0.5));
    dragTo(tool, at(0.5, 0.2));
    release(tool, at(0.5, 0.2));
    EXPECT_THAT(undoNames(), ElementsAre("Drag Anchor"));

    freshClickGap();
    click(tool, at(-0.5, -0.5), kCtrl);
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1, 2 }));
    freshClickGap();
    // Pressing an anchor that is already selected keeps the whole selection. Both anchors move by
    // -0.1, so anchor 2 goes from 0.2 to 0.1.
    press(tool, at(-0.5, -0.5));
    dragTo(tool, at(-0.5, -0.6));
    release(tool, at(-0.5, -0.6));
    // The names are listed newest first.
    EXPECT_THAT(undoNames(), ElementsAre("Drag Anchors", "Drag Anchor"));
    EXPECT_NEAR(anchorAt(2).y, 0.1, 1e-4); // moved along
}

TEST_F(SplineToolTest, DoubleClicksAddAndRemoveWithinTheLimits)
{
    auto& tool = splineLane({ { -1, -1 }, { 1, 1 } });
    doubleClick(tool, at(0.2, 0.4));
    EXPECT_EQ(lane().splineAnchors.size(), 3u);
    EXPECT_THAT(undoNames(), ElementsAre("Add Anchor"));
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1 }));

    freshClickGap();
    // The same spot now holds an anchor, so the double click removes it where the first one added
    // it.
    doubleClick(tool, at(0.2, 0.4));
    EXPECT_EQ(lane().splineAnchors.size(), 2u);
    EXPECT_THAT(undoNames(), ElementsAre("Remove Anchor", "Add Anchor"));

    freshClickGap();
    // Only two anchors are left, so the removal is refused as a whole: the message appears and no
    // undo step is added.
    doubleClick(tool, at(1, 1));
    EXPECT_EQ(lane().splineAnchors.size(), 2u);
    EXPECT_THAT(messages, ElementsAre("Minimum 2 control points required"));
    EXPECT_EQ(undoNames().size(), 2u);
}

TEST_F(SplineToolTest, SixtyFourAnchorsAreTheMost)
{
    auto& tool = splineLane(diagonal(64));
    // The anchors near this x lie close to height 0, so a double click at 0.9 hits none of them
    // and asks for a new one.
    doubleClick(tool, at(0.01, 0.9));
    EXPECT_EQ(lane().splineAnchors.size(), 64u);
    EXPECT_THAT(messages, ElementsAre("Maximum 64 control points"));
    EXPECT_THAT(undoNames(), IsEmpty());
}

TEST_F(SplineToolTest, OddLanesAddAndRemovePairs)
{
    struct Case
    {
        int anchors;
        juce::Point<double> where;
        size_t expected;
        // A null step means that no undo step may appear; a null message leaves the messages
        // unchecked.
        const char* step;
        const char* message;
    };
    // Away from the origin a double click adds two anchors: 62 + 2 just reaches 64, while 63 + 2
    // would be 65, so not even one is added. At the origin an anchor is its own mirror and only
    // one is added.
    const Case cases[] = {
        { 62, { 0.013, 0.9 }, 64, "Add Anchors", nullptr },
        { 63, { 0.013, 0.9 }, 63, nullptr, "Maximum 64 control points" },
        { 62, { 0.0, 0.0 }, 63, "Add Anchor", nullptr },
    };
    for (const auto& c : cases)
    {
        messages.clear();
        // Each round expects no undo step but its own, so it relies on splineLane to begin with an
        // empty history.
        auto& tool = splineLane(oddSet(c.anchors), true);
        ASSERT_EQ(tool.anchors.size(), (size_t) c.anchors);
        doubleClick(tool, at(c.where.x, c.where.y));
        EXPECT_EQ(lane().splineAnchors.size(), c.expected) << c.anchors << " at " << c.where.x;
        if (c.step != nullptr)
            EXPECT_THAT(undoNames(), ElementsAre(c.step)) << c.anchors;
        else
            EXPECT_THAT(undoNames(), IsEmpty()) << c.anchors;
        if (c.message != nullptr)
        {
            EXPECT_THAT(messages, ElementsAre(c.message)) << c.anchors;
        }
        freshClickGap();
    }
}

TEST_F(SplineToolTest, OddLanesRemoveBothAnchorsOfAPair)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.4, -0.2 }, { 0.4, 0.2 }, { 1, 1 } }, true);
    doubleClick(tool, at(0.4, 0.2));
    EXPECT_EQ(lane().splineAnchors.size(), 2u);
    EXPECT_THAT(undoNames(), ElementsAre("Remove Anchors"));

    freshClickGap();
    // Removing the pair at -1 and 1 would leave only the origin, one anchor fewer than allowed, so
    // all three stay.
    auto& three = splineLane({ { -1, -1 }, { 0, 0 }, { 1, 1 } }, true);
    doubleClick(three, at(1, 1));
    EXPECT_EQ(lane().splineAnchors.size(), 3u);
    EXPECT_THAT(messages, ElementsAre("Minimum 2 control points required"));
}

TEST_F(SplineToolTest, DeleteKeyRemovesTheSelectionUnlessFewerThanTwoWouldRemain)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    // Key presses go to the focused component, so without focus the key checks below would say
    // nothing about the tool.
    ASSERT_TRUE(window->focus(tool));
    tool.setSelectedAnchors({ 0, 1, 2, 3 }, 0);
    // The key counts as handled even though the deletion is refused, and nothing is deleted in
    // part.
    EXPECT_TRUE(window->key(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_THAT(messages, ElementsAre("Cannot delete: minimum 2 control points required"));
    EXPECT_EQ(lane().splineAnchors.size(), 4u);

    // Removing two of four leaves exactly the minimum, so this goes through. Backspace acts like
    // Delete.
    tool.setSelectedAnchors({ 1, 2 }, 1);
    EXPECT_TRUE(window->key(juce::KeyPress(juce::KeyPress::backspaceKey)));
    EXPECT_EQ(lane().splineAnchors.size(), 2u);
    EXPECT_THAT(undoNames(), ElementsAre("Delete Anchors"));
    EXPECT_TRUE(tool.getSelectedAnchors().empty());
}

TEST_F(SplineToolTest, TenArrowPressesAreOneNudgeStep)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    ASSERT_TRUE(window->focus(tool));
    tool.setSelectedAnchors({ 1 }, 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(window->key(juce::KeyPress(juce::KeyPress::rightKey)));
    // Ten steps of 0.01 take the anchor from -0.5 to -0.4. No undo step exists yet, because the
    // nudge waits for the timer.
    EXPECT_NEAR(anchorAt(1).x, -0.4, 1e-9);
    EXPECT_THAT(undoNames(), IsEmpty());
    EXPECT_TRUE(tool.isTimerRunning());
    EXPECT_EQ(tool.getTimerInterval(), 500);
    // Called directly, so the test does not have to wait for the interval to pass.
    tool.timerCallback(); // 500 ms without an arrow key
    EXPECT_THAT(undoNames(), ElementsAre("Nudge Anchors"));
    EXPECT_FALSE(tool.isTimerRunning());

    // With Shift a press moves by 0.001, a tenth of the usual step: -0.5 becomes -0.499. It also
    // opens a second nudge, which is left pending.
    EXPECT_TRUE(window->key(juce::KeyPress(juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NEAR(anchorAt(1).y, -0.499, 1e-9);
    // A key the tool has no use for is reported as not handled.
    EXPECT_FALSE(window->key(juce::KeyPress('a')));
    // Switching tools closes a pending nudge at once.
    controller.setEditingToolForUser((int) EditingTool::Paint, "Switch to Paint");
    // The pending nudge is recorded before the switch, so undoing takes back the switch first and
    // then the nudge.
    EXPECT_THAT(undoNames(), ElementsAre("Switch to Paint", "Nudge Anchors", "Nudge Anchors"));
    EXPECT_FALSE(tool.isTimerRunning());
}

TEST_F(SplineToolTest, ADragDuringAPendingNudgeKeepsBothSteps)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    ASSERT_TRUE(window->focus(tool));
    tool.setSelectedAnchors({ 1 }, 1);
    window->key(juce::KeyPress(juce::KeyPress::rightKey));
    // The drag begins while the nudge is still open, so the nudge has to be recorded first as a
    // step of its own.
    press(tool, at(0.5, 0.5));
    dragTo(tool, at(0.5, 0.3));
    release(tool, at(0.5, 0.3));
    EXPECT_THAT(undoNames(), ElementsAre("Drag Anchor", "Nudge Anchors"));
    // The first undo takes back the drag, the second the nudge, which returns anchor 1 from -0.49
    // to -0.5.
    undo.undo();
    undo.undo();
    EXPECT_NEAR(anchorAt(1).x, -0.5, 1e-9);
}

TEST_F(SplineToolTest, BandSelectsTheSameAnchorsInBothDirections)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    // The band spans x from -0.7 to 0.7 and runs from height -0.3 to 3 px below the -1 line. Only
    // anchor 1 at (-0.5, -0.5) lies inside: the end anchors are too far out and anchor 2 is too
    // high.
    const auto a = at(-0.7, -0.3), b = at(0.7, -1.0) + juce::Point<float>(0.0f, 3.0f);
    press(tool, a);
    dragTo(tool, b);
    release(tool, b);
    const auto rightwards = tool.getSelectedAnchors();
    EXPECT_EQ(rightwards, std::set<int>({ 1 }));
    freshClickGap();
    // The same rectangle drawn from its other two corners, from right to left.
    press(tool, { b.x, a.y });
    dragTo(tool, { a.x, b.y });
    release(tool, { a.x, b.y });
    EXPECT_EQ(tool.getSelectedAnchors(), rightwards);
    EXPECT_THAT(undoNames(), IsEmpty());
}

TEST_F(SplineToolTest, CtrlTogglesShiftExtendsEscapeClearsRightClickReports)
{
    auto& tool = splineLane(diagonal(6));
    int rightClicks = 0;
    tool.onRightClick = [&](const juce::MouseEvent&) { ++rightClicks; };
    const auto p = [&](int i) { return at(tool.anchors[(size_t) i].x, tool.anchors[(size_t) i].y); };

    click(tool, p(1));
    freshClickGap();
    // Shift selects everything from the primary anchor 1 up to the clicked 4, and the primary
    // stays where it was.
    click(tool, p(4), juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 1, 2, 3, 4 }));
    EXPECT_EQ(tool.getPrimaryAnchor(), 1);
    freshClickGap();
    // Ctrl takes the primary anchor itself out of the selection, so that role passes to anchor 2,
    // one of those still selected.
    click(tool, p(1), kCtrl);
    EXPECT_EQ(tool.getSelectedAnchors(), std::set<int>({ 2, 3, 4 }));
    EXPECT_EQ(tool.getPrimaryAnchor(), 2);
    EXPECT_THAT(undoNames(), IsEmpty());

    ASSERT_TRUE(window->focus(tool));
    EXPECT_TRUE(window->key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_TRUE(tool.getSelectedAnchors().empty());
    EXPECT_FALSE(window->key(juce::KeyPress(juce::KeyPress::escapeKey))); // nothing left to clear

    freshClickGap();
    // The right button is passed on to the callback and selects nothing.
    window->click(tool, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_TRUE(tool.getSelectedAnchors().empty());
}
