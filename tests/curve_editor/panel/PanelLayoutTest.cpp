/*
 * Checks how the panel divides its height between the mixer, the tool area, the resize handle and
 * the plot. The stack is driven by the mixer and tool area heights: selecting a lane or switching
 * the mixer mode animates them through timerCallback, a handle drag changes the mixer height
 * directly, and resized turns them into bounds. Expected positions are exact pixels for the
 * bench's panel of 900 by 700, so a changed margin or height shifts several of them at once. Tests
 * call timerCallback by hand to stop partway through an animation and settle to reach its end.
 */
#include "PanelBench.h"

#include <gtest/gtest.h>

namespace
{
using namespace curve_editor_test;

class PanelLayout : public PanelBench
{
protected:
    Bounds mixerBounds() { return panel->getLaneMixerPanel().getBounds(); }
    Bounds toolBounds() { return panel->getEditorPanel().getBounds(); }
    Bounds handleBounds() { return panel->getResizeHandle().getBounds(); }
    Bounds plotBounds() { return panel->getVisualizer().getBounds(); }
};

TEST_F(PanelLayout, NoLaneGivesTheMixerItsHeightAndThePlotTheRest)
{
    // With margins of 2 the width is 900 - 4 = 896. The mixer ends at 2 + 115 = 117, the handle
    // takes 6 to reach 123, and the plot gets the remaining 577 across the full width.
    EXPECT_EQ(mixerBounds(), Bounds(2, 2, 896, 115));
    EXPECT_FALSE(panel->getEditorPanel().isVisible());
    EXPECT_EQ(handleBounds(), Bounds(2, 117, 896, 6));
    EXPECT_TRUE(panel->getResizeHandle().isVisible());
    EXPECT_EQ(plotBounds(), Bounds(0, 123, 900, 577));
}

TEST_F(PanelLayout, SelectingALaneOpensTheToolAreaOverTwelveTicksAndDeselectingRestoresTheMixer)
{
    int layoutCalls = 0;
    panel->onLayoutChanged = [&] { ++layoutCalls; };
    controller.selectLane(0);
    ASSERT_TRUE(panel->isLayoutAnimating());
    int previousMixer = panel->mixerPanelHeight, previousTool = panel->toolAreaHeight;
    for (int tick = 1; tick <= 12; ++tick)
    {
        // Ticks are run by hand so that the heights can be compared after each one. They must move
        // in one direction, and the twelfth tick has to end the animation.
        panel->timerCallback();
        EXPECT_LE(panel->mixerPanelHeight, previousMixer) << tick;
        EXPECT_GE(panel->toolAreaHeight, previousTool) << tick;
        previousMixer = panel->mixerPanelHeight;
        previousTool = panel->toolAreaHeight;
        EXPECT_EQ(panel->isLayoutAnimating(), tick < 12) << tick;
    }
    EXPECT_EQ(layoutCalls, 12);
    EXPECT_EQ(panel->mixerPanelHeight, 70); // max(115 - 62, compact 70)
    EXPECT_EQ(panel->toolAreaHeight, 62);   // xs 4 + margin 2 + 56
    EXPECT_EQ(mixerBounds(), Bounds(2, 2, 896, 70));
    EXPECT_TRUE(panel->getEditorPanel().isVisible());
    // The top is 2 + 70 + 4 = 76. The area ends at 132, and a margin of 2 puts the handle at 134.
    EXPECT_EQ(toolBounds(), Bounds(2, 76, 896, 56));
    EXPECT_EQ(handleBounds(), Bounds(2, 134, 896, 6));
    // The mixer cannot shrink by the full 62 because of its compact height, so the plot gives up
    // the other 17 pixels: its top moves from 123 to 140.
    EXPECT_EQ(plotBounds(), Bounds(0, 140, 900, 560));

    // Another lane while one is selected: nothing moves.
    controller.selectLane(3);
    EXPECT_FALSE(panel->isLayoutAnimating());

    controller.selectLane(-1);
    settle();
    EXPECT_EQ(panel->mixerPanelHeight, 115);
    EXPECT_EQ(panel->toolAreaHeight, 0);
    EXPECT_EQ(mixerBounds(), Bounds(2, 2, 896, 115));
    EXPECT_FALSE(panel->getEditorPanel().isVisible());
}

TEST_F(PanelLayout, ATinyToolAreaHidesTheEditorPanelButKeepsTheHandle)
{
    struct Case
    {
        int toolArea;
        bool shown;
    };
    // The content is toolArea - xs 4 - margin 2; more than 7 pixels shows it.
    for (const auto c :
         { Case { 13, false }, Case { 14, true }, Case { 1, false }, Case { 0, false }, Case { -1, false } })
    {
        // Sets the height directly and lays out once, without the animation. At 13 the content is
        // 13 - 6 = 7 and stays hidden, at 14 it is 8 and shows.
        panel->toolAreaHeight = c.toolArea;
        panel->resized();
        EXPECT_EQ(panel->getEditorPanel().isVisible(), c.shown) << c.toolArea;
        // The handle starts at 117 with no tool area and moves down by its height, even when the
        // content is too small to show. A negative height counts as 0.
        EXPECT_EQ(handleBounds().getY(), 117 + std::max(0, c.toolArea)) << c.toolArea;
        EXPECT_TRUE(panel->getResizeHandle().isVisible()) << c.toolArea;
    }
}

TEST_F(PanelLayout, HandleDragsClampAtTheCompactHeightTheFloorAndTheLimit)
{
    auto& handle = panel->getResizeHandle();
    const juce::Point<float> grip { 450.0f, 3.0f };
    // Presses, moves and releases relative to the handle, which has moved with the mixer since the
    // last drag, so dy is the wanted change in mixer height.
    const auto drag = [&](float dy) {
        grs_test::mouseAt(*window, handle, grip, true);
        grs_test::mouseAt(*window, handle, grip.translated(0.0f, dy), true);
        grs_test::mouseAt(*window, handle, grip.translated(0.0f, dy), false);
    };
    int layoutCalls = 0;
    panel->onLayoutChanged = [&] { ++layoutCalls; };

    drag(-30.0f);
    // 115 - 30 = 85. The next drag would give 85 - 200 and stops at the compact height of 70.
    EXPECT_EQ(panel->mixerPanelHeight, 85);
    drag(-200.0f);
    EXPECT_EQ(panel->mixerPanelHeight, 70);
    // The floor is now above the current height of 70, so even an upward drag lifts the mixer to
    // 90.
    panel->mixerHeightFloor = 90;
    drag(-10.0f);
    EXPECT_EQ(panel->mixerPanelHeight, 90);
    drag(2000.0f);
    EXPECT_EQ(panel->mixerPanelHeight, panel->getMixerLimit());
    // The division is in integers: 569 / 4 is 142, and 688 - 142 - 4 = 542.
    EXPECT_EQ(panel->getMixerLimit(), 542); // A = 688: 688 - (688 - 119) / 4 - 4
    EXPECT_EQ(mixerBounds().getHeight(), 542);
    const int calls = layoutCalls;
    drag(5.0f); // already at the limit: nothing happens
    EXPECT_EQ(layoutCalls, calls);
}

TEST_F(PanelLayout, AHandlePressFinishesARunningAnimationAndLeavesTheToolAreaToTheMixer)
{
    controller.selectLane(0);
    // One tick leaves the animation partway, so the final heights below come from the press and
    // not from the timer.
    panel->timerCallback();
    ASSERT_TRUE(panel->isLayoutAnimating());
    int layoutCalls = 0;
    panel->onLayoutChanged = [&] { ++layoutCalls; };
    grs_test::mouseAt(*window, panel->getResizeHandle(), { 450.0f, 3.0f }, true);
    grs_test::mouseAt(*window, panel->getResizeHandle(), { 450.0f, 3.0f }, false);
    EXPECT_FALSE(panel->isLayoutAnimating());
    EXPECT_EQ(panel->mixerPanelHeight, 70);
    EXPECT_EQ(panel->toolAreaHeight, 62);
    // Laid out at the end, and the owner told once, without a drag.
    EXPECT_EQ(mixerBounds(), Bounds(2, 2, 896, 70));
    EXPECT_EQ(toolBounds(), Bounds(2, 76, 896, 56));
    EXPECT_EQ(layoutCalls, 1);
    controller.selectLane(-1);
    settle();
    EXPECT_EQ(panel->mixerPanelHeight, 132); // 70 + 62: no saved height after the press
}

TEST_F(PanelLayout, TheMixerFollowsScanModeAndTheFloor)
{
    auto& mixerPanel = panel->getLaneMixerPanel();
    mixerPanel.setMixerModeFromExternal(1);
    settle();
    EXPECT_EQ(panel->mixerPanelHeight, 70);
    // Raising the floor moves nothing until the next mode change. Mode 0 wants 115, which is above
    // it, while mode 1 wants 70 and is held at 100.
    panel->mixerHeightFloor = 100;
    mixerPanel.setMixerModeFromExternal(0);
    settle();
    EXPECT_EQ(panel->mixerPanelHeight, 115);
    mixerPanel.setMixerModeFromExternal(1);
    settle();
    EXPECT_EQ(panel->mixerPanelHeight, 100);
}

TEST_F(PanelLayout, TheBackgroundIsDrawnOnceAndReusedUntilTheStyleChanges)
{
    auto style = editorPanelStyle();
    style.backgroundColour = juce::Colour(0xff203040);
    style.shadowAlpha = 0.0f;
    panel->setStyle(style);
    const auto first = grs_test::snapshot(*panel);
    // The row at y = 119 lies in the handle strip, between the mixer that ends at 117 and the plot
    // that starts at 123, so the panel's background shows there.
    EXPECT_TRUE(grs_test::near(grs_test::pixel(first, 100, 119), juce::Colour(0xff203040)));
    style.backgroundColour = juce::Colour(0xff405060);
    panel->setStyle(style);
    // A cached background that setStyle did not drop would still give the first colour here.
    const auto second = grs_test::snapshot(*panel);
    EXPECT_TRUE(grs_test::near(grs_test::pixel(second, 100, 119), juce::Colour(0xff405060)));
}
} // namespace
