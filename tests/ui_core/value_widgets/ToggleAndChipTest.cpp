// The inline toggle and the modulation source chip: what the lower row draws (switch, bar,
// neither), the bar's fill and borrowed border, the chip's styles and its right-click.
#include "ui_core/InlineToggleButton.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
// Paints an inline toggle and a modulation source chip into images and counts or samples pixels of
// known colours to tell which parts were drawn. State is set through public fields or by clicks in
// a test window, and a new snapshot is taken after each change. Mouse hover can alter the picture,
// so the pointer is moved away before the pictures that must not show it.
class ToggleAndChipTest : public grs_test::ScreenTest
{
};

// Pure opaque colours, so far apart that a tolerance of 40 cannot take one for another.
const juce::Colour red(0xffff0000), green(0xff00ff00), blue(0xff0000ff);

TEST_F(ToggleAndChipTest, ToggleBarFillBorderAndNarrowBar)
{
    struct Case
    {
        float value;
        juce::Colour fill, border;
        int width;
        bool fillLeft, fillRight, borderDrawn;
    };
    // Values outside 0..1 act as the nearest end: -0.5 draws no fill but keeps the border, 1.5
    // fills the whole bar.
    const Case cases[] = {
        { 0.5f, red, green, 120, true, false, true },
        { -0.5f, red, green, 120, false, false, true },
        { 1.5f, red, green, 120, true, true, true },
        { 1.0f, red, {}, 120, true, true, true },      // border borrows the fill
        { 1.0f, {}, {}, 120, false, false, false },    // nothing to borrow: no border
        { 1.0f, red, green, 13, false, false, false }, // a bar under 1 px wide is not drawn
    };
    for (const auto& c : cases)
    {
        ui_core::InlineToggleButton toggle("Hyst");
        ui_core::InlineToggleButtonStyle style;
        style.showSwitch = false;
        style.showBar = true;
        // A new toggle is off, so the Off colours are the ones that show.
        style.barFillOffColour = c.fill;
        style.barBorderOffColour = c.border;
        style.barHeight = 12.0f;
        style.barBorderWidth = 2.0f;
        style.barPadding = 1.0f;
        style.barCornerRadius = 0.0f;
        // A transparent label keeps text pixels out of the counts.
        style.labelColour = {};
        style.paddingX = 6;
        toggle.setStyle(style);
        toggle.setSize(c.width, 40);
        toggle.barValue = c.value;
        const auto image = grs_test::snapshot(toggle);
        const auto rows = juce::Rectangle<int>(0, 21, c.width, 8);
        // At width 120 this samples x 10 to 49 and the next check x 80 to 109. A half-filled bar
        // ends at the middle, x 60, so only the left sample finds red.
        EXPECT_EQ(grs_test::countNear(image, rows.withWidth(c.width / 3).withX(10), red, 40) > 0, c.fillLeft)
            << c.value;
        EXPECT_EQ(grs_test::countNear(image, rows.withWidth(c.width / 4).withX(c.width - 40), red, 40) > 0, c.fillRight)
            << c.value;
        // With both colours transparent the alpha test below ends the check first, so transparent
        // pixels are not counted as a border.
        const auto borderColour = c.border.getAlpha() != 0 ? c.border : c.fill;
        // The padding of 6 and the border width of 2 put the bar's left border in columns 6 and 7.
        EXPECT_EQ(borderColour.getAlpha() != 0 && grs_test::countNear(image, { 6, 0, 2, 40 }, borderColour, 40) > 0,
                  c.borderDrawn)
            << c.value << " width " << c.width;
    }
}

TEST_F(ToggleAndChipTest, ToggleSwitchFollowsTheStateAndClickToggles)
{
    grs_test::TestWindow window;
    ui_core::InlineToggleButton toggle("DC");
    ui_core::InlineToggleButtonStyle style;
    style.switchOffColour = blue;
    style.switchOnColour = green;
    style.switchSize = 10.0f;
    toggle.setStyle(style);
    window.add(toggle, { 20, 20, 60, 40 });
    // The 6 px square lies inside the 10 px switch, so the sample misses its edges.
    const juce::Rectangle<int> dot(27, 25, 6, 6); // centre of the lower row
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(toggle), dot, blue, 40), 0);
    window.click(toggle);
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(toggle), dot, green, 40), 0);

    style.showSwitch = false; // neither switch nor bar: the lower row stays empty
    // The toggle is still on, so a switch drawn by mistake would be green and would be counted.
    toggle.setStyle(style);
    window.moveAway();
    EXPECT_EQ(grs_test::countNear(grs_test::snapshot(toggle), dot, green, 40), 0);
}

TEST_F(ToggleAndChipTest, ChipStylesRightClickAndOverlay)
{
    grs_test::TestWindow window;
    ui_core::ModSourceChip chip("Mod 1");
    chip.text = "LFO";
    ui_core::ModSourceChipStyle normal;
    normal.backgroundColour = blue;
    chip.setStyle(normal);
    // A copy that differs only in its background, so the colour read below tells which style was
    // painted.
    auto lit = normal;
    lit.backgroundColour = red;
    chip.setHighlightedStyle(lit);
    window.add(chip, { 20, 20, 52, 40 });
    // A point 2 px in from the left edge at mid-height shows the chip's background.
    EXPECT_TRUE(grs_test::near(grs_test::pixel(grs_test::snapshot(chip), 2, 20), blue));
    chip.highlighted = true;
    EXPECT_TRUE(grs_test::near(grs_test::pixel(grs_test::snapshot(chip), 2, 20), red)) << "the highlighted style shows";

    int clicks = 0;
    chip.onClick = [&] { ++clicks; };
    window.click(chip, juce::ModifierKeys::rightButtonModifier); // unassigned: nothing at all
    EXPECT_EQ(clicks, 0);
    // One entry per call, so comparing with a single true checks both that the handler ran once
    // and that its event carried the right button.
    std::vector<bool> rights;
    chip.onRightClick = [&](const juce::MouseEvent& e) { rights.push_back(e.mods.isRightButtonDown()); };
    window.click(chip, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(rights, (std::vector<bool> { true }));
    EXPECT_EQ(clicks, 0);
    window.click(chip);
    EXPECT_EQ(clicks, 1);

    // The overlay stays while the slot's panel is open, after the mouse left.
    chip.highlighted = false;
    chip.panelOpen = true;
    // With the pointer gone, hover cannot be the cause of the overlay, and only panelOpen differs
    // between the two pictures.
    window.moveAway();
    const auto withPanel = grs_test::pixel(grs_test::snapshot(chip), 2, 20);
    chip.panelOpen = false;
    const auto without = grs_test::pixel(grs_test::snapshot(chip), 2, 20);
    EXPECT_FALSE(grs_test::near(withPanel, without, 5));
    EXPECT_TRUE(grs_test::near(without, blue));
}
} // namespace
