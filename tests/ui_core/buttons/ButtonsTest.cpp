// The three buttons paint every state from their style records: which fill, caption,
// icon copy and outline each state takes, and that restyling with an equal record costs
// nothing. States are painted into images and sampled.
#include "ui_core/FontCatalog.h"
#include "ui_core/IconButton.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/TextButton.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

#include <IconData.h>
#include <cmath>

namespace
{
using grs_test::near;
using grs_test::pixel;

// Paints buttons off screen by calling paintButton with chosen over and down flags, then samples
// single pixels or counts pixels near a colour. Enabled and toggled state is set on the button
// first, because only over and down are arguments. The two style builders give fields colours that
// can be told apart, and the case tables pair a state with the colours expected in it. The repaint
// and focus tests need a real window and a pumped message loop instead, and there the probe's
// counter shows whether a paint arrived.
template <typename Button>
struct Probe : Button
{
    using Button::Button;
    using Button::paintButton;

    void paint(juce::Graphics& g) override
    {
        // Counts only paints that come through the component; paintState calls paintButton
        // directly and leaves the counter alone.
        ++paints;
        Button::paint(g);
    }

    int paints = 0;
};

template <typename Button>
juce::Image paintState(Probe<Button>& button, bool over, bool down)
{
    // The last argument clears the image, so a pixel the button leaves alone reads alpha 0 and a
    // translucent fill keeps its own alpha. The button needs its size before this.
    juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g(image);
    button.paintButton(g, over, down);
    return image;
}

// One distinct, opaque colour per style field, so a sampled pixel names the field.
ui_core::TextButtonStyle distinctTextStyle()
{
    ui_core::TextButtonStyle s;
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 22.0f); // embedded: no system font needed
    s.textColour = juce::Colour(0xffff0000);
    s.textHoverColour = juce::Colour(0xff00ff00);
    s.textDownColour = juce::Colour(0xff0000ff);
    s.textDisabledColour = juce::Colour(0xffffff00);
    s.textToggledColour = juce::Colour(0xffff00ff);
    s.backgroundColour = juce::Colour(0xff203040);
    s.backgroundHoverColour = juce::Colour(0xff204020);
    s.backgroundDownColour = juce::Colour(0xff402020);
    s.backgroundToggledColour = juce::Colour(0xff404020);
    s.borderColour = juce::Colour(0xff00ffff);
    s.borderHoverColour = juce::Colour(0xff808000);
    s.borderDownColour = juce::Colour(0xff800080);
    s.borderToggledColour = juce::Colour(0xff008080);
    s.backgroundAlpha = 1.0f;
    s.hoverAlpha = 1.0f;
    s.downAlpha = 1.0f;
    // The toggled states share one background colour, so the alphas 0.4, 0.6 and 0.8 are what
    // tells plain, hover and down apart.
    s.toggledAlpha = 0.4f;
    s.toggledHoverAlpha = 0.6f;
    s.toggledDownAlpha = 0.8f;
    s.cornerRadius = 4.0f;
    return s;
}

class ButtonsTest : public grs_test::ScreenTest
{
};

TEST_F(ButtonsTest, TextButtonStatePrecedence)
{
    Probe<ui_core::TextButton> button("caption");
    button.setSize(160, 40);
    auto style = distinctTextStyle();
    button.setStyle(style);
    button.setText("MMMM");

    struct Case
    {
        const char* name;
        bool enabled, toggled, over, down;
        juce::Colour fill;
        float fillAlpha;
        juce::Colour caption, border;
    };
    // A reference, so the later change to style.textToggledColour shows through s too; the table
    // and allCaptions hold copies and keep the first colours.
    const auto& s = style;
    // While enabled, down beats toggled for caption and border, but the fill stays the toggled one
    // and only its alpha moves. Disabled takes over fill and caption whatever else is set, yet the
    // border still follows down or toggled.
    const Case cases[] = {
        { "normal", true, false, false, false, s.backgroundColour, 1.0f, s.textColour, s.borderColour },
        { "hover", true, false, true, false, s.backgroundHoverColour, 1.0f, s.textHoverColour, s.borderHoverColour },
        { "down", true, false, true, true, s.backgroundDownColour, 1.0f, s.textDownColour, s.borderDownColour },
        { "toggled", true, true, false, false, s.backgroundToggledColour, 0.4f, s.textToggledColour,
          s.borderToggledColour },
        { "toggled hover", true, true, true, false, s.backgroundToggledColour, 0.6f, s.textToggledColour,
          s.borderToggledColour },
        { "toggled down", true, true, true, true, s.backgroundToggledColour, 0.8f, s.textDownColour,
          s.borderDownColour },
        { "disabled", false, false, false, false, s.backgroundColour, 1.0f, s.textDisabledColour, s.borderColour },
        { "disabled down", false, false, true, true, s.backgroundColour, 1.0f, s.textDisabledColour,
          s.borderDownColour },
        { "disabled toggled hover", false, true, true, false, s.backgroundColour, 1.0f, s.textDisabledColour,
          s.borderToggledColour },
    };
    const juce::Colour allCaptions[] = { s.textColour, s.textHoverColour, s.textDownColour, s.textDisabledColour,
                                         s.textToggledColour };

    for (const auto& c : cases)
    {
        button.setEnabled(c.enabled);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        const auto image = paintState(button, c.over, c.down);

        // Below the border, right of the 4 px corner and above the caption area, which starts at y
        // 6, so only the fill is sampled.
        const auto fill = pixel(image, 20, 3);
        // Colour and alpha are checked apart: the table colours are opaque, so the sample is made
        // opaque before comparing. A toggled fill of 0.4 is 102 of 255.
        EXPECT_TRUE(near(fill.withAlpha((juce::uint8) 255), c.fill))
            << c.name << " fill " << fill.toDisplayString(true);
        EXPECT_NEAR(fill.getFloatAlpha(), c.fillAlpha, 0.02f) << c.name;
        EXPECT_TRUE(near(pixel(image, 0, 20), c.border))
            << c.name << " border " << pixel(image, 0, 20).toDisplayString(true);
        // Inset from the edges to keep border pixels out of the counts.
        const auto textArea = juce::Rectangle<int>(10, 6, 140, 28);
        for (auto caption : allCaptions)
        {
            // Each state is checked against all five caption colours: its own must cover more than
            // 10 pixels and the other four none, so a caption painted twice in different colours
            // fails.
            const auto found = grs_test::countNear(image, textArea, caption, 40);
            if (caption == c.caption)
                EXPECT_GT(found, 10) << c.name << " caption " << caption.toDisplayString(true);
            else
                EXPECT_EQ(found, 0) << c.name << " stray caption " << caption.toDisplayString(true);
        }
    }

    // A toggled caption colour with alpha 0 gives way to the normal caption, also under the mouse.
    style.textToggledColour = juce::Colour(0x00ff00ff);
    button.setStyle(style);
    button.setEnabled(true);
    button.setToggleState(true, juce::dontSendNotification);
    const auto image = paintState(button, true, false);
    EXPECT_GT(grs_test::countNear(image, { 10, 6, 140, 28 }, s.textColour, 40), 10);
    EXPECT_EQ(grs_test::countNear(image, { 10, 6, 140, 28 }, s.textHoverColour, 40), 0);
}

TEST_F(ButtonsTest, CaptionIsOnlyWhatSetTextSet)
{
    Probe<ui_core::TextButton> button("saveBtn");
    button.setSize(120, 32);
    auto style = distinctTextStyle();
    button.setStyle(style);
    // The constructor argument is the component name and must not turn into a caption.
    EXPECT_EQ(button.getName(), "saveBtn");
    EXPECT_TRUE(button.getText().isEmpty());
    EXPECT_EQ(grs_test::countNear(paintState(button, false, false), { 10, 6, 100, 20 }, style.textColour, 40), 0);

    // A caption far wider than the button stays on one line, never squeezed.
    button.setText("A caption much wider than the button can show");
    const auto image = paintState(button, false, false);
    // Rows 0 to 4 and 27 to 31 must stay free of caption pixels. Only 22 rows remain between them,
    // enough for one line of the 22 px font but not for two.
    EXPECT_EQ(grs_test::countNear(image, { 0, 0, 120, 5 }, style.textColour, 40), 0);
    EXPECT_EQ(grs_test::countNear(image, { 0, 27, 120, 5 }, style.textColour, 40), 0);
}

TEST_F(ButtonsTest, EqualStyleOrTextRepaintsNothing)
{
    grs_test::TestWindow window(300, 120);
    Probe<ui_core::TextButton> text("text");
    Probe<ui_core::IconButton> icon("icon");
    Probe<ui_core::MultiLayerLogoButton> logo("logo");
    window.add(text, { 10, 10, 120, 32 });
    window.add(icon, { 140, 10, 32, 32 });
    window.add(logo, { 180, 10, 58, 58 });
    icon.setSVG(IconData::menu_svg);
    text.setText("Save");
    text.setStyle(distinctTextStyle());
    // The first paints must be over before counting starts, or a late one would look like a
    // repaint caused by an equal style.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return text.paints > 0 && icon.paints > 0 && logo.paints > 0; }));
    grs_test::pumpMessages(50);

    const auto settle = [&] {
        // The counters are zeroed before the wait, so a round is quiet only if nothing painted in
        // this wait or in the one after the setters.
        text.paints = icon.paints = logo.paints = 0;
        grs_test::pumpMessages(80);
    };
    // Other test programs' windows on the same display may expose this one now and then, so
    // a quiet round is looked for among a few; an equal style that repainted would spoil each.
    bool quietRound = false;
    for (int round = 0; round < 5 && ! quietRound; ++round)
    {
        settle();
        // A newly built record with the same values, so equality has to come from the fields and
        // not from being the same object.
        text.setStyle(distinctTextStyle());
        text.setText("Save");
        icon.setStyle(icon.getStyle());
        logo.setStyle(logo.getStyle());
        grs_test::pumpMessages(80);
        quietRound = text.paints == 0 && icon.paints == 0 && logo.paints == 0;
    }
    EXPECT_TRUE(quietRound);

    // A NaN never compares equal: such a record is always applied.
    auto nanStyle = distinctTextStyle();
    nanStyle.hoverAlpha = std::nanf("");
    text.setStyle(nanStyle);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return text.paints > 0; }));
    settle();
    // The first NaN record also differs from the finite one before it; only this second call, with
    // the very same record, shows that NaN defeats the comparison.
    text.setStyle(nanStyle);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return text.paints > 0; }));

    settle();
    // A copy with one field changed has to repaint, which also shows that the quiet round was not
    // due to painting having stopped.
    auto iconStyle = icon.getStyle();
    iconStyle.iconColour = juce::Colours::orange;
    icon.setStyle(iconStyle);
    EXPECT_TRUE(grs_test::pumpUntil([&] { return icon.paints > 0; }));
}

// A 24-unit drawing: a black square in the middle, a red bar at the top.
constexpr const char*
    kTwoColourIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
  <rect x="0" y="0" width="24" height="24" fill="none" stroke="none"/>
  <rect x="6" y="8" width="12" height="12" fill="#000000"/>
  <rect x="6" y="1" width="12" height="4" fill="#ff0000"/>
</svg>)";

ui_core::IconButtonStyle distinctIconStyle()
{
    ui_core::IconButtonStyle s;
    s.iconColour = juce::Colour(0xff00ff00);
    s.iconHoverColour = juce::Colour(0xff0000ff);
    s.iconDownColour = juce::Colour(0xffffff00);
    s.iconDisabledColour = juce::Colour(0xff808080);
    s.iconToggledColour = juce::Colour(0xffff00ff);
    s.backgroundColour = juce::Colour(0xff203040);
    s.backgroundHoverColour = juce::Colour(0xff204020);
    s.backgroundDownColour = juce::Colour(0xff402020);
    s.hoverAlpha = 1.0f;
    s.downAlpha = 0.5f;
    s.focusRingColour = juce::Colour(0xff00ffff);
    s.toggledBorderColour = juce::Colour(0xffffffff);
    s.cornerRadius = 2.0f;
    // 24 px of icon and 4 px on each side fill the 32 px button, so drawing unit n falls on pixel
    // n + 4. The black square covers x 10 to 21 and y 12 to 23, the red bar y 5 to 8.
    s.padding = 4;
    s.iconSize = 24;
    return s;
}

TEST_F(ButtonsTest, IconButtonStatesAndTint)
{
    Probe<ui_core::IconButton> button("icon");
    button.setSize(32, 32);
    auto style = distinctIconStyle();
    button.setStyle(style);
    button.setSVG(kTwoColourIcon);
    ASSERT_TRUE(button.hasIcon());

    struct Case
    {
        const char* name;
        bool enabled, toggled, over, down;
        juce::Colour fill, icon;
        bool outline;
    };
    const auto& s = style;
    // Unlike the text button's caption, a toggled icon keeps its toggled colour while down.
    // Disabled beats toggled for the icon and drops the fill, but the toggled outline stays.
    const Case cases[] = {
        { "normal", true, false, false, false, s.backgroundColour, s.iconColour, false },
        { "hover", true, false, true, false, s.backgroundHoverColour, s.iconHoverColour, false },
        { "down", true, false, true, true, s.backgroundDownColour.withAlpha(0.5f), s.iconDownColour, false },
        { "toggled", true, true, false, false, s.backgroundColour, s.iconToggledColour, true },
        { "toggled down", true, true, true, true, s.backgroundDownColour.withAlpha(0.5f), s.iconToggledColour, true },
        { "disabled", false, false, true, false, juce::Colour(), s.iconDisabledColour, false },
        { "disabled toggled", false, true, false, false, juce::Colour(), s.iconDisabledColour, true },
    };
    for (const auto& c : cases)
    {
        button.setEnabled(c.enabled);
        button.setToggleState(c.toggled, juce::dontSendNotification);
        const auto image = paintState(button, c.over, c.down);
        // x 3 lies between the outline at the left edge and the icon, which starts at x 4.
        const auto fill = pixel(image, 3, 16);
        EXPECT_TRUE(near(fill, c.fill)) << c.name << " fill " << fill.toDisplayString(true);
        // Opaque black took the state's tint; the red bar kept its colour.
        EXPECT_TRUE(near(pixel(image, 16, 20), c.icon))
            << c.name << " icon " << pixel(image, 16, 20).toDisplayString(true);
        EXPECT_TRUE(near(pixel(image, 16, 7), juce::Colour(0xffff0000))) << c.name;
        // Compared as a bool, so a state without an outline fails if one is drawn.
        EXPECT_EQ(near(pixel(image, 0, 16), s.toggledBorderColour), c.outline) << c.name;
    }

    // A transparent toggled tint hides the icon; the background still follows hover.
    style.iconToggledColour = {};
    button.setStyle(style);
    button.setEnabled(true);
    button.setToggleState(true, juce::dontSendNotification);
    const auto hidden = paintState(button, true, false);
    // The background shows where the black square would be: a transparent tint does not fall back
    // to the normal one, as the text button's toggled caption does.
    EXPECT_TRUE(near(pixel(hidden, 16, 20), s.backgroundHoverColour));
}

TEST_F(ButtonsTest, UnparsableSvgClearsTheIcon)
{
    Probe<ui_core::IconButton> button("icon");
    button.setSize(32, 32);
    button.setStyle(distinctIconStyle());
    // The cast gives the list a single element type; a bare nullptr would not deduce as const
    // char*.
    for (const char* bad : { "not xml at all", "", "  ", static_cast<const char*>(nullptr) })
    {
        // A valid icon goes in before each bad input, so that hasIcon turning false proves the bad
        // input cleared it.
        button.setSVG(kTwoColourIcon);
        ASSERT_TRUE(button.hasIcon());
        button.setSVG(bad);
        EXPECT_FALSE(button.hasIcon());
        const auto image = paintState(button, false, false);
        EXPECT_TRUE(near(pixel(image, 16, 20), distinctIconStyle().backgroundColour)) << (bad ? bad : "null");
        EXPECT_TRUE(near(pixel(image, 16, 7), distinctIconStyle().backgroundColour));
    }
    // Both helpers report failure through a null result, so callers have to check it.
    EXPECT_EQ(ui_core::IconButton::createDrawableFromSVG("no <svg> here"), nullptr);
    EXPECT_EQ(ui_core::IconButton::tintedCopy(nullptr, juce::Colours::red), nullptr);
}

TEST_F(ButtonsTest, FocusRingOnlyWhenAskedAndFocused)
{
    grs_test::TestWindow window(200, 100);
    Probe<ui_core::IconButton> button("icon");
    window.add(button, { 10, 10, 32, 32 });
    auto style = distinctIconStyle();
    style.showFocusRing = true;
    button.setStyle(style);
    button.setSVG(kTwoColourIcon);
    button.setWantsKeyboardFocus(true);
    // paintState reads the real focus state, so the button has to sit in a window that gives it
    // keyboard focus.
    ASSERT_TRUE(window.focus(button));
    EXPECT_TRUE(near(pixel(paintState(button, false, false), 0, 16), style.focusRingColour));
    style.showFocusRing = false;
    button.setStyle(style);
    // Nothing has moved the focus, so only the changed flag can have removed the ring.
    EXPECT_FALSE(near(pixel(paintState(button, false, false), 0, 16), style.focusRingColour));
}

TEST_F(ButtonsTest, IconSizeZeroKeepsTheLayout)
{
    Probe<ui_core::IconButton> button("icon");
    button.setSize(32, 32);
    auto style = distinctIconStyle();
    button.setStyle(style);
    button.setSVG(kTwoColourIcon);
    const auto before = paintState(button, false, false);
    style.iconSize = 0;
    style.iconColour = juce::Colour(0xff00ff01); // a change, so the caches are rebuilt
    button.setStyle(style);
    button.setSize(64, 64);
    // The new copies keep the transform they were made with: the untransformed drawing.
    const auto after = paintState(button, false, false);
    EXPECT_TRUE(near(pixel(before, 16, 20), juce::Colour(0xff00ff00)));
    // Untransformed, pixels and drawing units agree: (12, 14) is inside the black square, which
    // spans x 6 to 17 and y 8 to 19. Before, the same square was shifted by the 4 px padding.
    EXPECT_TRUE(near(pixel(after, 12, 14), juce::Colour(0xff00ff01)));
}

TEST_F(ButtonsTest, LogoLayersHoverBackdropAndPress)
{
    Probe<ui_core::MultiLayerLogoButton> logo("logo");
    logo.setSize(58, 58);
    const char* layerTexts[] = { IconData::logolayer1_svg, IconData::logolayer2_svg, IconData::logolayer3_svg,
                                 IconData::logolayer4_svg, IconData::logolayer5_svg, IconData::logolayer6_svg };
    for (size_t k = 0; k < 6; ++k)
    {
        logo.layers[k] = ui_core::IconButton::createDrawableFromSVG(layerTexts[k]);
        ASSERT_NE(logo.layers[k], nullptr) << k;
    }
    ui_core::MultiLayerLogoButtonStyle style;
    // 54 px of logo and 2 px on each side fill the 58 px button.
    style.logoSize = 54;
    style.padding = 2;
    style.cornerRadius = 6.0f;
    style.layerColours = { juce::Colour(0xffd0d0d0), juce::Colour(0xffd0d0d0), juce::Colour(0xff101010),
                           juce::Colour(0xffd0d0d0), juce::Colour(0xff101010), juce::Colour(0xffd0d0d0) };
    style.layerHoverColours = style.layerColours;
    // Only this entry differs from the resting colours, so a pixel that changes under the mouse
    // shows layers[1].
    style.layerHoverColours[1] = juce::Colour(0xffff8080);
    logo.setStyle(style);

    const auto rest = paintState(logo, false, false);
    const auto pressed = paintState(logo, false, true);
    const auto hover = paintState(logo, true, false);
    // Plate rim at the left edge, dark face inside, transparent corners.
    EXPECT_TRUE(near(pixel(rest, 29, 29 - 25), juce::Colour(0xffd0d0d0), 8));
    EXPECT_TRUE(near(pixel(rest, 20, 20), juce::Colour(0xff101010), 8));
    EXPECT_EQ(pixel(rest, 1, 1).getAlpha(), 0);
    EXPECT_TRUE(near(pixel(hover, 29, 29 - 25), juce::Colour(0xffff8080), 8));
    // A press without hover must change nothing. Every third pixel each way gives 20 by 20
    // samples, and the first difference ends the test.
    for (int y = 0; y < 58; y += 3)
        for (int x = 0; x < 58; x += 3)
            ASSERT_EQ(pixel(rest, x, y), pixel(pressed, x, y)) << x << "," << y;

    // No backdrop while its alpha is 0; one under the mouse once it is above.
    EXPECT_EQ(pixel(hover, 1, 1).getAlpha(), 0);
    style.hoverBackdropColour = juce::Colour(0xff3050a0);
    style.hoverBackdropAlpha = 0.5f;
    logo.setStyle(style);
    // Even with a 6 px corner this sample is covered: its centre (2.5, 2.5) lies about 4.95 px
    // from the arc's centre (6, 6).
    EXPECT_TRUE(near(pixel(paintState(logo, true, false), 2, 2), juce::Colour(0xff3050a0).withAlpha(0.5f)));
    EXPECT_EQ(pixel(paintState(logo, false, false), 2, 2).getAlpha(), 0);
}
} // namespace
