// Widget factories: the ids, short texts, sizes and tooltips the settings panel and the
// lane mixer rely on, the ranges of the knob and fader, and their typed-value entry. Widths
// are measured with the presets' own fonts here, never pinned.
#include "ui_core/WidgetFactories.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/RolePresets.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

#include <cmath>

namespace
{
class WidgetFactoriesTest : public grs_test::ScreenTest
{
};

// Rounds the fractional text width up, so a width of 17.2 counts as 18. The width checks below add
// whole-pixel padding to this result and compare for equality, so rounding down here would make
// them one pixel short.
int measured(const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil(font.getStringWidthFloat(text));
}

// One expected row of a combo. An empty shortText stands for an option that has no abbreviation of
// its own.
struct Option
{
    juce::String text, shortText;
    int id;
};

void expectOptions(const ui_core::InlineComboBox& combo, const std::vector<Option>& expected)
{
    const auto& options = combo.getOptions();
    // The sizes must match before the loop, which indexes options by the length of expected. A
    // failure here leaves this helper but not the calling test, which goes on to its width and
    // tooltip checks.
    ASSERT_EQ(options.size(), expected.size()) << combo.getLabel();
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(options[i].text, expected[i].text) << i;
        EXPECT_EQ(options[i].shortText, expected[i].shortText) << i;
        EXPECT_EQ(options[i].id, expected[i].id) << i;
    }
}

TEST_F(WidgetFactoriesTest, OversamplingCombo)
{
    const auto combo = InlineComboBoxFactory::makeOversamplingCombo();
    // The style is fetched from the role again, so a change to the preset's fonts or padding moves
    // the expected width along with it.
    const auto style = InlineComboBoxRoles::Minimal();
    EXPECT_EQ(combo->getLabel(), "OS");
    EXPECT_EQ(combo->getStyle(), style);
    // The ids count the rows from 1 and are not the factors themselves: 8x has id 4 and 16x has id
    // 5.
    expectOptions(*combo, { { "1x", "", 1 }, { "2x", "", 2 }, { "4x", "", 3 }, { "8x", "", 4 }, { "16x", "", 5 } });
    // The wider of the upper-cased label and the widest option, six pixels to spare.
    const auto width = juce::jmax(measured(style.labelFont, "OS"), measured(style.valueFont, "16x"))
                       + 2 * style.paddingX + 6;
    EXPECT_EQ(combo->getWidth(), width);
    EXPECT_EQ(combo->getHeight(), 40);
    EXPECT_EQ(combo->getTooltip(), "Oversampling: Increase internal sampling rate to mitigate aliasing artifacts.");
}

TEST_F(WidgetFactoriesTest, ClipCombo)
{
    const auto combo = InlineComboBoxFactory::makeClipCombo();
    const auto style = InlineComboBoxRoles::Minimal();
    // The label is kept in mixed case, although the width below is measured from "CLIP".
    EXPECT_EQ(combo->getLabel(), "Clip");
    EXPECT_EQ(combo->getStyle(), style);
    // The ids are the overflow modes (Hard 0 .. Surge 4) plus one.
    expectOptions(*combo, { { "Hard", "", 1 },
                            { "Soft", "", 2 },
                            { "Linear", "Lin", 3 },
                            { "Mirror", "Mir", 4 },
                            { "Surge", "Sur", 5 } });
    // Only the upper-cased label is measured.
    EXPECT_EQ(combo->getWidth(), measured(style.labelFont, "CLIP") + 2 * style.paddingX);
    EXPECT_EQ(combo->getHeight(), 40);
    // Adjacent literals join into one string, so the whole tooltip is compared, line breaks
    // included. After the heading, the modes come in the same order as the options above.
    EXPECT_EQ(combo->getTooltip(),
              "Clipping/extrapolation behavior for signals exceeding the transfer function range.\n"
              "Hard: Hard clamp at table edges.\n"
              "Soft: Soft clip input before waveshaping.\n"
              "Linear: Extrapolate beyond table edges using edge slope.\n"
              "Mirror: Reflect the curve back at table edges.\n"
              "Surge: Linear extrapolation that decays to clamp over ~50ms.");
}

TEST_F(WidgetFactoriesTest, ModulatorChip)
{
    const auto chip = ModSourceChipFactory::makeModulatorChip("Mod 1", "Click to configure modulator.");
    const auto style = ModSourceChipRoles::Default();
    // The chip carries two separate texts: the button text is the name passed in, while the text
    // member starts as "Off".
    EXPECT_EQ(chip->getButtonText(), "Mod 1");
    EXPECT_EQ(chip->text, "Off");
    EXPECT_EQ(chip->getTooltip(), "Click to configure modulator.");
    EXPECT_EQ(chip->getStyle(), style);

    // The highlighted style differs only in the three accent fields.
    const auto accent = DesignTokens::Semantic::color().accentSecondary;
    // Starting from a copy of the default style makes the comparison cover the whole record, so a
    // change in a fourth field fails the test too.
    auto highlighted = style;
    highlighted.secondaryActiveTextColour = accent;
    highlighted.barFillActiveColour = accent;
    highlighted.barBorderActiveColour = accent.withAlpha(0.72f);
    EXPECT_EQ(chip->getHighlightedStyle(), highlighted);

    // The caption font sets "ENV" and "LFO" narrower than 40 px: the chip is 40 + 2 x 6 wide.
    const auto widest = juce::jmax(measured(style.labelFont, "ENV"), measured(style.labelFont, "LFO"));
    // The fixed 52 below holds while both words stay under the 40 px minimum. If a font change
    // made one wider, the test stops here rather than at a puzzling width.
    ASSERT_LT(widest, 40);
    EXPECT_EQ(chip->getWidth(), 52);
    EXPECT_EQ(chip->getHeight(), 40);
}

TEST_F(WidgetFactoriesTest, NeutralDarkButton)
{
    const auto button = TextButtonFactory::makeNeutralDarkButton("saveBtn", "Save");
    EXPECT_EQ(button->getName(), "saveBtn");
    EXPECT_EQ(button->getText(), "Save");
    EXPECT_EQ(button->getTooltip(), "Save");
    EXPECT_EQ(button->getStyle(), TextButtonRoles::NeutralDark());

    // The tooltip follows the text, so an empty text has to give an empty tooltip and not fall
    // back to the component name.
    const auto bare = TextButtonFactory::makeNeutralDarkButton("blankBtn", {});
    EXPECT_EQ(bare->getText(), "");
    EXPECT_EQ(bare->getTooltip(), "");
}

// The typed-value entry look of the knob and fader factories.
void expectEntryLook(ui_core::SliderTextEntry& entry)
{
    const auto& c = DesignTokens::Semantic::color();
    EXPECT_EQ(entry.font, ui_core::FontCatalog::fontOf(ui_core::FontCatalog::monoRegular(), 13.0f));
    EXPECT_EQ(entry.textColour, c.textAccent);
    EXPECT_EQ(entry.caretColour, c.accentSecondary);
    EXPECT_EQ(entry.backgroundColour, c.surfaceTrack.withAlpha(0.85f));
    EXPECT_EQ(entry.cornerRadius, 6.0f);
}

TEST_F(WidgetFactoriesTest, AccentSlider)
{
    const auto slider = VerticalSliderFactory::makeAccentSlider();
    EXPECT_EQ(slider->getTooltip(), "amount");
    EXPECT_EQ(slider->getMinimum(), 0.0);
    EXPECT_EQ(slider->getMaximum(), 1.0);
    // An interval of 0 means that values are not snapped to steps, and a skew factor of 1 spreads
    // the range evenly, so half of the travel is 0.5.
    EXPECT_EQ(slider->getInterval(), 0.0);
    EXPECT_EQ(slider->getSkewFactor(), 1.0);
    EXPECT_EQ(slider->getSliderStyle(), juce::Slider::LinearVertical);
    const auto& style = slider->getStyle();
    const auto& c = DesignTokens::Semantic::color();
    EXPECT_EQ(style.fillColour, c.accent.withAlpha(0.72f));
    EXPECT_EQ(style.fillHoverColour, c.accentHover.withAlpha(0.88f));
    EXPECT_EQ(style.outlineDragColour, c.interactiveBright);
    // Tests for alpha 0 whatever the RGB part, so no particular colour is pinned.
    EXPECT_TRUE(style.trackColour.isTransparent());
    EXPECT_TRUE(style.caption.isEmpty());
    expectEntryLook(slider->getTextEntry());
}

TEST_F(WidgetFactoriesTest, GainKnobTakesTypedDecibelsWithinItsRange)
{
    const auto knob = Rotary3DKnobFactory::makeGainDb();
    EXPECT_EQ(knob->getStyle(), Rotary3DRoles::Accent());
    EXPECT_EQ(knob->getMinimum(), -24.0);
    EXPECT_EQ(knob->getMaximum(), 24.0);
    EXPECT_EQ(knob->getInterval(), 0.01);
    EXPECT_EQ(knob->getSkewFactor(), 1.0);
    EXPECT_EQ(knob->getValue(), 0.0);
    expectEntryLook(knob->getTextEntry());

    // Typing a value needs real clicks and keyboard focus, so the knob has to sit in a window.
    grs_test::TestWindow window;
    window.add(*knob, { 60, 60, 40, 40 });
    // 12.346 snaps to the 0.01 interval as 12.35, 30 and -99 are held at the ends 24 and -24, and
    // -3.5 passes unchanged. The first row spells out std::pair because the list's element type is
    // deduced from it; the other rows convert to that type.
    for (const auto& [typed, expected] :
         { std::pair { "12.346", 12.35 }, { "30", 24.0 }, { "-99", -24.0 }, { "-3.5", -3.5 } })
    {
        window.click(*knob);
        window.click(*knob); // a double-click
        // The entry must be open before its editor is dereferenced in the next steps.
        ASSERT_TRUE(knob->getTextEntry().isActive()) << typed;
        // Return goes to whichever component has the focus, so the test waits until the editor
        // itself has it. The false argument leaves focused children out.
        ASSERT_TRUE(grs_test::pumpUntil([&] { return knob->getTextEntry().getEditor()->hasKeyboardFocus(false); }));
        knob->getTextEntry().getEditor()->setText(typed);
        window.key(juce::KeyPress(juce::KeyPress::returnKey));
        // The value is read after the entry has closed, when the typed text has been taken over.
        ASSERT_TRUE(grs_test::pumpUntil([&] { return ! knob->getTextEntry().isActive(); }));
        // Snapping is floating-point arithmetic, so the result may differ from the literal 12.35
        // in its last bits.
        EXPECT_NEAR(knob->getValue(), expected, 1e-9) << typed;
        grs_test::letMouseTimePass(500); // the next click pair must not join the last one
    }
}
} // namespace
