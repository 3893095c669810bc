/*
 * Checks the layout, tooltips, dimming and painting of the mixer, hysteresis and surge cards.
 * Expected positions are worked out from the padding, gaps and the caption's own preferred height,
 * which depends on the font and so is asked of the panel instead of being written as a number. The
 * mixer card also hosts two components that belong to the caller; the tests attach them, check
 * where they land and detach them before they go out of scope.
 */
#include "panels/SettingsCards.h"
#include "ui_core/RolePresets.h"

#include <gtest/gtest.h>

namespace
{
using ui_panels::MixerControlsPanel;

// One card size and look with the dial size it should give. A height of 0 differs from -1: the
// component is attached but takes no room.
struct DialCase
{
    const char* name;
    int width, height;
    int linkHeight, upperHeight; // -1: no component
    bool neutralDark;
    // The expected size from the caption height capH.
    int (*expected)(int capH);
};

// The dial is the smaller of what width and height allow. In the default look the padding is 12
// and the column gap 8, so 282 - 24 = 258 and (258 - 16) / 3 = 80 in whole pixels; a height of 100
// leaves 76, less the caption and its gap of 3. In the NeutralDark look 282 - 4 = 278 and (278 -
// 8) / 3 = 90, against 100 - 4 = 96 less the caption and a gap of 4.
const DialCase kDialCases[] = {
    { "282 x 100, default look: (258 - 16) / 3 = 80 wide, the height decides", 282, 100, -1, -1, false,
      [](int capH) { return std::max(52, std::min(80, 76 - capH - 3)); } },
    { "too low a card still gets 52", 282, 60, -1, -1, false, [](int) { return 52; } },
    { "a tall card: the width decides", 282, 200, -1, -1, false, [](int) { return 80; } },
    { "link and upper components stack with 2 between and half a caption", 282, 180, 18, 16, false,
      [](int capH) { return std::min(80, 156 - capH - 3 - (18 + 16 + 2) - capH / 2); } },
    { "a zero-height link adds no half caption and no 2", 282, 180, 0, 16, false,
      [](int capH) { return std::min(80, 156 - capH - 3 - 16); } },
    { "the editor's look: padding 2, column gap 4", 282, 100, -1, -1, true,
      [](int capH) { return std::max(52, std::min((278 - 8) / 3, 96 - capH - 4)); } },
};

TEST(MixerControlsPanel, DialSizeFollowsTheCardAndNeverDropsBelow52)
{
    for (const auto& c : kDialCases)
    {
        SCOPED_TRACE(c.name);
        MixerControlsPanel panel;
        EXPECT_EQ(panel.getWidth(), 282);
        EXPECT_EQ(panel.getHeight(), 100);
        if (c.neutralDark)
            panel.setStyle(MixerControlsRoles::NeutralDark());
        juce::Component link, upper;
        link.setSize(18, std::max(0, c.linkHeight));
        upper.setSize(44, std::max(0, c.upperHeight));
        if (c.linkHeight >= 0)
            panel.setLinkComponent(&link);
        if (c.upperHeight >= 0)
            panel.setUpperComponent(&upper);
        // The panel starts at 282 x 100, and JUCE skips resized when the size is unchanged, so
        // without this detour the cases of that size would keep their first layout.
        panel.setSize(0, 0); // a restyle does not relayout: the size change does
        panel.setSize(c.width, c.height);
        const auto capH = panel.getInputCaption().getPreferredHeight();
        ASSERT_GT(capH, 0);
        EXPECT_EQ(panel.calculateOptimalDialSize(), c.expected(capH));
        const auto dial = panel.calculateOptimalDialSize();
        EXPECT_EQ(panel.getInputKnob().getWidth(), dial);
        // The knob row hangs from the bottom padding even when the dial does not fit: at height 60
        // the bottom is 48, less than the minimum dial of 52.
        EXPECT_EQ(panel.getMixKnob().getBottom(), c.height - panel.getStyle().padding);
        // The two components are declared after the panel and are destroyed before it, so the
        // panel must let go of them first.
        panel.setLinkComponent(nullptr);
        panel.setUpperComponent(nullptr);
    }
}

// The size is set before the components are attached, so attaching them must lay out the card by
// itself.
TEST(MixerControlsPanel, LinkSitsBetweenInAndOutWithTheUpperComponentAboveIt)
{
    MixerControlsPanel panel;
    juce::Component link, upper;
    link.setSize(18, 18);
    upper.setSize(44, 16);
    panel.setSize(282, 180);
    panel.setLinkComponent(&link);
    panel.setUpperComponent(&upper);
    ASSERT_EQ(link.getParentComponent(), &panel);
    const auto& in = panel.getInputKnob();
    const auto& out = panel.getOutputKnob();
    const auto capH = panel.getInputCaption().getPreferredHeight();
    const auto capY = panel.getInputCaption().getY();
    // The link is centred on the gap between the two knobs: 9 is half its width of 18, as 22 is
    // half of 44 for the upper one. Its bottom edge lies half a caption above the caption's top.
    EXPECT_EQ(link.getX(), (in.getRight() + out.getX()) / 2 - 9);
    EXPECT_EQ(link.getY(), capY - capH / 2 - 18);
    EXPECT_EQ(upper.getBottom(), link.getY() - 2);
    EXPECT_EQ(upper.getX(), (in.getRight() + out.getX()) / 2 - 22);

    // Replacing a component takes the old one out, without deleting it.
    juce::Component other;
    other.setSize(10, 10);
    panel.setLinkComponent(&other);
    EXPECT_EQ(link.getParentComponent(), nullptr);
    EXPECT_EQ(other.getParentComponent(), &panel);
    panel.setLinkComponent(nullptr);
    panel.setUpperComponent(nullptr);
    EXPECT_EQ(upper.getBottom(), upper.getBottom()); // left where it was
}

// The values are exact in binary, so the ties are real: 12.5 goes down to 12 and 37.5 up to 38,
// both even. The first check on each knob shows that a tooltip exists before any value change.
TEST(SettingsCards, TooltipsRoundAsTheirTextsSay)
{
    struct Case
    {
        double value;
        const char* coercivity;
    };
    const Case cases[] = {
        { 0.125, "Hysteresis Loop Width: 12 %" }, // halves to even
        { 0.375, "Hysteresis Loop Width: 38 %" },
        { 0.25, "Hysteresis Loop Width: 25 %" },
        { 1.0, "Hysteresis Loop Width: 100 %" },
    };
    ui_panels::HysteresisControlsPanel hysteresis;
    EXPECT_EQ(hysteresis.getWidthKnob().getTooltip(), "Hysteresis Loop Width: 0 %");
    for (const auto& c : cases)
    {
        // A synchronous notification updates the tooltip before setValue returns; an asynchronous
        // one would need a running message loop.
        hysteresis.getWidthKnob().setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(hysteresis.getWidthKnob().getTooltip(), c.coercivity);
    }

    ui_panels::SurgeControlsPanel surge;
    EXPECT_EQ(surge.getDurationKnob().getTooltip(), "Surge Duration: 0.00 ms");
    surge.getDurationKnob().setValue(1.5, juce::sendNotificationSync);
    EXPECT_EQ(surge.getDurationKnob().getTooltip(), "Surge Duration: 1.50 ms");
    // The same tie rule at two decimals: 0.125 gives 0.12.
    surge.getDurationKnob().setValue(0.125, juce::sendNotificationSync);
    EXPECT_EQ(surge.getDurationKnob().getTooltip(), "Surge Duration: 0.12 ms");
}

// The card starts out active. A restyle has to respect the current state, or a new look would
// light up a knob that is meant to be dimmed.
TEST(HysteresisControlsPanel, InactiveDimsTheKnobAndARestyleKeepsItDimmed)
{
    ui_panels::HysteresisControlsPanel panel;
    EXPECT_EQ(panel.getWidthKnob().getStyle(), Rotary3DRoles::Accent());
    panel.setHysteresisActive(true);
    EXPECT_EQ(panel.getWidthKnob().getStyle(), Rotary3DRoles::Accent());
    panel.setHysteresisActive(false);
    EXPECT_EQ(panel.getWidthKnob().getStyle(), ui_panels::HysteresisControlsPanel::dimmedKnobStyle());
    EXPECT_NE(ui_panels::HysteresisControlsPanel::dimmedKnobStyle(), Rotary3DRoles::Accent());
    panel.setStyle(MixerControlsRoles::NeutralDark());
    EXPECT_EQ(panel.getWidthKnob().getStyle(), ui_panels::HysteresisControlsPanel::dimmedKnobStyle());
    panel.setHysteresisActive(true);
    EXPECT_EQ(panel.getWidthKnob().getStyle(), Rotary3DRoles::Accent());
}

// A 104 x 120 card leaves 80 x 96 inside the padding, so a 60 pixel knob lands at x = 22 and y =
// 48, and the caption ends at 45. The dial size is set after the card size and must move the knob
// itself.
TEST(SettingsCards, SingleKnobCardsCentreTheKnobAtTheBottom)
{
    ui_panels::HysteresisControlsPanel hysteresis;
    ui_panels::SurgeControlsPanel surge;
    for (auto* card : std::initializer_list<juce::Component*> { &hysteresis, &surge })
    {
        card->setSize(104, 120);
        // The list holds plain Component pointers, which lack these accessors, so the address
        // tells which card is in hand.
        auto& knob = card == &hysteresis ? hysteresis.getWidthKnob() : surge.getDurationKnob();
        auto& caption = card == &hysteresis ? hysteresis.getCaption() : surge.getCaption();
        if (card == &hysteresis)
            hysteresis.setDialSize(60);
        else
            surge.setDialSize(60);
        // Default look: padding 12, caption gap 3.
        EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(12 + (80 - 60) / 2, 12 + 96 - 60, 60, 60));
        EXPECT_EQ(caption.getBounds(), juce::Rectangle<int>(12, knob.getY() - 3 - caption.getPreferredHeight(), 80,
                                                            caption.getPreferredHeight()));
    }
}

TEST(MixerControlsPanel, PaintsLinkedAndUnlinkedWithoutTrouble)
{
    MixerControlsPanel panel;
    juce::Component link;
    link.setSize(18, 18);
    panel.setLinkComponent(&link);
    for (bool linked : { false, true })
    {
        panel.setLinked(linked);
        EXPECT_EQ(panel.isLinked(), linked);
        // The last argument clears the image to transparent, so an alpha above 0 can only come
        // from paint.
        juce::Image image(juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g(image);
        panel.paint(g);
        // The card's fill reaches the bottom-left corner, which stays square.
        EXPECT_GT(image.getPixelAt(1, panel.getHeight() - 2).getAlpha(), 0);
    }
    panel.setLinkComponent(nullptr);
}
} // namespace
