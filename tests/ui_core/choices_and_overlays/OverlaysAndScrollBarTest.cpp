// The error overlay's card, the tooltip line's scroll cycle and the thin scroll bars.
#include "ui_core/CustomScrollBarLookAndFeel.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/TooltipDisplayPanel.h"

#include "support/MessagePump.h"
#include "support/Screen.h"
#include "support/XDisplay.h"

#include <cmath>

namespace
{
using grs_test::near;

// Checks three widgets, each by its own route. The error card is painted into a snapshot and
// measured along the middle row and column. The tooltip panel has its timer stopped and is stepped
// by calling timerCallback, so one call is one tick and the scroll position can be predicted
// exactly. The scroll bar look draws straight into small images with the hover and press flags
// passed in. Tests that click or move the pointer need a real window, and pointer moves must be
// pumped through before the panel is ticked.
class OverlaysTest : public grs_test::ScreenTest
{
};

// The card's extent along the middle row and column of a snapshot.
juce::Rectangle<int> cardBounds(const juce::Image& image, juce::Colour card)
{
    // -1 stands for not found. The first match fixes left or top and later ones only move right or
    // bottom, so text inside the card leaves no gap in the result.
    int left = -1, right = -1, top = -1, bottom = -1;
    const int midY = image.getHeight() / 2, midX = image.getWidth() / 2;
    for (int x = 0; x < image.getWidth(); ++x)
        if (near(image.getPixelAt(x, midY), card, 6))
            right = x, left = left < 0 ? x : left;
    for (int y = 0; y < image.getHeight(); ++y)
        if (near(image.getPixelAt(midX, y), card, 6))
            bottom = y, top = top < 0 ? y : top;
    // The far edges are exclusive, hence the + 1: columns 16 to 215 give a width of 200.
    return left < 0 ? juce::Rectangle<int>()
                    : juce::Rectangle<int>::leftTopRightBottom(left, top, right + 1, bottom + 1);
}

TEST_F(OverlaysTest, ErrorCardWidthStaysWithin200And420)
{
    ui_core::ErrorOverlayPanel overlay;
    // Without rounding and with the border in the card's own colour, the measured extent is the
    // whole card.
    overlay.cornerRadius = 0.0f;
    overlay.borderWidth = 0.0f;
    overlay.cardBorderColour = overlay.cardColour;
    struct Case
    {
        int width, expected;
    };
    // The card may overflow an area narrower than 200 px; it is centred either way.
    for (const auto& c :
         { Case { 150, 150 }, Case { 232, 200 }, Case { 300, 268 }, Case { 452, 420 }, Case { 900, 420 } })
    {
        // The expected width is the area less 32 px, held between 200 and 420: 300 gives 268, and
        // 900 gives 868, cut to 420. At 150 the card is 200 wide, but the snapshot can show only
        // 150 of it.
        overlay.setSize(c.width, 200);
        const auto card = cardBounds(grs_test::snapshot(overlay), overlay.cardColour);
        EXPECT_EQ(card.getWidth(), c.expected) << c.width;
        EXPECT_NEAR(card.getCentreX(), c.width / 2, 1) << c.width;
        // With both texts empty the title gap is left out too.
        EXPECT_EQ(card.getHeight(), 2 * overlay.padding) << "empty title and message";
    }

    // With a title and a wrapped message the card grows by both and the gap.
    overlay.setSize(452, 400);
    overlay.title = "Invalid Expression";
    overlay.message = "Undefined symbol: 'q' near position 4 of the expression, which has to be a function of x alone.";
    overlay.titleFont = ui_core::FontCatalog::fontOf(ui_core::FontCatalog::nunitoSemiBold(), 17.12f);
    overlay.messageFont = ui_core::FontCatalog::fontOf(ui_core::FontCatalog::nunitoRegular(), 12.84f);
    const auto card = cardBounds(grs_test::snapshot(overlay), overlay.cardColour);
    juce::GlyphArrangement titleGlyphs;
    titleGlyphs.addLineOfText(overlay.titleFont, overlay.title, 0.0f, 0.0f);
    // The height of the title's own glyph box, rounded up to whole pixels.
    const auto titleHeight = (int) std::ceil(titleGlyphs.getBoundingBox(0, -1, true).getHeight());
    // The right side allows for a single message line; the wrapped message needs more, so the card
    // must be strictly taller.
    EXPECT_GT(card.getHeight(),
              2 * overlay.padding + titleHeight + overlay.titleGap + (int) overlay.messageFont.getHeight());
}

TEST_F(OverlaysTest, AnyPressDismissesWhenAssigned)
{
    grs_test::TestWindow window(300, 200);
    ui_core::ErrorOverlayPanel overlay;
    window.add(overlay, { 0, 0, 300, 200 });
    // With onDismiss empty the press must not try to call it.
    window.click(overlay, juce::ModifierKeys::rightButtonModifier); // nothing assigned: nothing happens
    int dismissals = 0;
    overlay.onDismiss = [&] { ++dismissals; };
    window.click(overlay);
    window.click(overlay, juce::ModifierKeys::rightButtonModifier);
    window.click(overlay, juce::ModifierKeys::middleButtonModifier);
    // Four clicks but three dismissals: the first came before onDismiss was assigned.
    EXPECT_EQ(dismissals, 3);
}

TEST_F(OverlaysTest, TooltipScrollCycle)
{
    ui_core::TooltipDisplayPanel panel;
    panel.stopTimer(); // ticks are driven here
    panel.font = ui_core::FontCatalog::fontOf(ui_core::FontCatalog::nunitoMedium(), 14.0f);
    const juce::String text = "Oversampling factor of the whole stage chain";
    const auto textWidth = panel.font.getStringWidthFloat(text);
    // A line 10 px too short (the width is whole pixels, the overflow within (9, 10]).
    panel.setSize((int) std::ceil(textWidth) + 2 * panel.padding - 10, 20);
    panel.textProvider = [&] { return text; };

    // The first tick only takes in the text; scrolling starts on the next one, even though the
    // line is already too long.
    panel.timerCallback();
    EXPECT_EQ(panel.text, text);
    EXPECT_FALSE(panel.scrolling);
    EXPECT_EQ(panel.getTimerInterval(), 100);

    const auto tick = [&](int n) {
        for (int i = 0; i < n; ++i)
            panel.timerCallback();
    };
    // This tick counts towards the start pause of 60, so 59 more bring pauseTicks to 0.
    tick(1);
    EXPECT_TRUE(panel.scrolling);
    EXPECT_EQ(panel.getTimerInterval(), 33);
    tick(59);
    EXPECT_EQ(panel.scrollOffset, 0.0f) << "still in the start pause";
    EXPECT_EQ(panel.pauseTicks, 0);
    tick(9);
    // One pixel per tick; whole steps are exact in a float, so a plain equality holds.
    EXPECT_EQ(panel.scrollOffset, 9.0f);
    tick(1);
    // The tenth step stops at the overflow instead of at 10: an overflow of 9.4 would end at 9.4.
    const auto overflow = textWidth - (float) (panel.getWidth() - 2 * panel.padding);
    EXPECT_FLOAT_EQ(panel.scrollOffset, overflow) << "the end after 60 + 10 ticks";
    EXPECT_EQ(panel.pauseTicks, 60);
    tick(59);
    EXPECT_FLOAT_EQ(panel.scrollOffset, overflow) << "waits at the end";
    tick(1);
    EXPECT_EQ(panel.scrollOffset, 0.0f) << "back to the start";
    // The jump back refills the pause, so the next round also starts with a wait.
    EXPECT_EQ(panel.pauseTicks, 60);

    // A text that fits stops the cycle at once.
    panel.setSize(2000, 20);
    tick(1);
    EXPECT_FALSE(panel.scrolling);
    EXPECT_EQ(panel.getTimerInterval(), 100);

    // A new text restarts from idle.
    panel.setSize(60, 20);
    // At 60 px the text overflows again, and three ticks set the panel scrolling, so that the new
    // text has a state to reset.
    tick(3);
    panel.textProvider = [] { return juce::String("Another long status text"); };
    tick(1);
    EXPECT_EQ(panel.text, "Another long status text");
    EXPECT_FALSE(panel.scrolling);
    EXPECT_EQ(panel.scrollOffset, 0.0f);
}

TEST_F(OverlaysTest, TooltipTextFromProviderOrUnderTheMouse)
{
    grs_test::TestWindow window(300, 100);
    juce::Component group;
    // A bare component with a tooltip, to stand above plainChild, which is not a tooltip client
    // itself.
    struct TippedGroup : juce::Component, juce::SettableTooltipClient
    {
    } tippedGroup;
    juce::Component plainChild;
    juce::TextButton tipped("tipped"), untipped("untipped");
    tipped.setTooltip("Under the mouse");
    tippedGroup.setTooltip("The group's");
    window.add(tipped, { 0, 0, 100, 100 });
    window.add(untipped, { 100, 0, 100, 100 });
    window.add(tippedGroup, { 200, 0, 100, 100 });
    tippedGroup.addAndMakeVisible(plainChild);
    plainChild.setBounds(10, 10, 50, 50);

    ui_core::TooltipDisplayPanel panel;
    panel.stopTimer();
    panel.setSize(400, 20);
    panel.root = &window.content();
    juce::String provided;
    panel.textProvider = [&] { return provided; };

    // The test moves the real pointer, so its position is kept and restored at the end.
    const auto restPointer = juce::Desktop::getMousePosition();
    const auto textAt = [&](juce::Component& c, juce::Point<int> local) {
        const auto screen = c.localPointToGlobal(local);
        grs_test::warpPointer(screen.x, screen.y);
        // The panel takes the pointer from the mouse events the warp brings.
        grs_test::pumpUntil([&] { return ui_core::TooltipDisplayPanel::pointerOnScreen() == screen; }, 1000);
        // The panel's timer is stopped, so the text changes only through this call, and it must
        // come after the new pointer position has arrived.
        panel.timerCallback();
        return panel.text;
    };

    provided = "From the provider";
    EXPECT_EQ(textAt(tipped, { 50, 50 }), "From the provider");
    // An empty provider text hands over to the component under the mouse; before, the provider won
    // although the pointer was on the same button.
    provided = {};
    EXPECT_EQ(textAt(tipped, { 50, 50 }), "Under the mouse");
    EXPECT_EQ(textAt(plainChild, { 5, 5 }), "The group's"); // the nearest client above
    EXPECT_EQ(textAt(untipped, { 50, 50 }), "");            // a client with no tooltip stops the search
    EXPECT_EQ(textAt(tipped, { 50, 150 }), "");             // outside the root
    // Without a root nothing is looked up under the mouse, even at a spot that gave a tooltip
    // before.
    panel.root = nullptr;
    EXPECT_EQ(textAt(tipped, { 50, 50 }), "");
    grs_test::warpPointer(restPointer.x, restPointer.y);
}

TEST_F(OverlaysTest, TooltipPaintsCentredTextAndBackground)
{
    ui_core::TooltipDisplayPanel panel;
    panel.stopTimer();
    panel.setSize(300, 20);
    panel.textColour = juce::Colour(0xffff0000);
    panel.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 16.0f);
    panel.text = "Short";
    auto image = grs_test::snapshot(panel);
    // Far left of the centred text, so this is the panel's default background.
    EXPECT_TRUE(near(image.getPixelAt(2, 10), juce::Colour(0xff1a1a1a)));
    int minX = 1000, maxX = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 300; ++x)
            if (near(image.getPixelAt(x, y), panel.textColour, 60))
                minX = juce::jmin(minX, x), maxX = juce::jmax(maxX, x);
    // The middle of the leftmost and rightmost text pixels is compared with 150, half of the 300
    // px width.
    EXPECT_NEAR((minX + maxX) / 2.0, 150.0, 3.0);

    // Rounded mode draws the border; square mode never does.
    panel.text = {};
    panel.borderColour = juce::Colour(0xff00ff00);
    panel.borderWidth = 2.0f;
    EXPECT_FALSE(near(grs_test::snapshot(panel).getPixelAt(150, 0), panel.borderColour));
    // A radius above 0 is what switches the border on; its width and colour were already set for
    // the square snapshot.
    panel.cornerRadius = 4.0f;
    EXPECT_TRUE(near(grs_test::snapshot(panel).getPixelAt(150, 0), panel.borderColour, 10));
}

TEST_F(OverlaysTest, ScrollBarLook)
{
    ui_core::CustomScrollBarLookAndFeel look;
    look.scrollbarWidth = 8.9f;
    // The width is cut to whole pixels, not rounded: 8.9 gives 8.
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 8);
    look.scrollbarWidth = 8.0f;
    EXPECT_EQ(look.getDefaultScrollbarWidth(), 8);

    look.thumbColour = juce::Colour(0xffff0000);
    look.thumbHoverColour = juce::Colour(0xff00ff00);
    look.thumbDownColour = juce::Colour(0xff0000ff);
    look.trackColour = {};
    look.trackHoverColour = juce::Colour(0xffffff00);
    juce::ScrollBar bar(true);
    struct Case
    {
        bool over, down;
        juce::Colour thumb, track;
    };
    // Down beats over for the thumb, while the track follows over alone and ignores the press.
    const Case cases[] = {
        { false, false, look.thumbColour, {} },
        { true, false, look.thumbHoverColour, look.trackHoverColour },
        { false, true, look.thumbDownColour, {} },
        { true, true, look.thumbDownColour, look.trackHoverColour },
    };
    for (const auto& c : cases)
    {
        juce::Image image(juce::Image::ARGB, 8, 100, true);
        juce::Graphics g(image);
        // The thumb starts at 20 and is 30 long, so it covers y 20 to 49: the sample at 35 hits it
        // and the one at 80 hits the bare track.
        look.drawScrollbar(g, bar, 0, 0, 8, 100, true, 20, 30, c.over, c.down);
        EXPECT_TRUE(near(image.getPixelAt(4, 35), c.thumb)) << c.over << c.down;
        EXPECT_EQ(image.getPixelAt(4, 80), c.track) << c.over << c.down; // transparent: the content shows
    }
    juce::Image horizontal(juce::Image::ARGB, 100, 8, true);
    juce::Graphics g(horizontal);
    // The false argument sets the direction, although the bar passed in is vertical. The thumb now
    // covers x 50 to 69.
    look.drawScrollbar(g, bar, 0, 0, 100, 8, false, 50, 20, false, false);
    EXPECT_TRUE(near(horizontal.getPixelAt(60, 4), look.thumbColour));
    EXPECT_EQ(horizontal.getPixelAt(20, 4).getAlpha(), 0);
}
} // namespace
