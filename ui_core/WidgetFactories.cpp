/*
 * Each factory creates a widget, gives it a role preset or a style filled from the design tokens,
 * then sets its range, options, size or tooltip and hands ownership to the caller through a
 * unique_ptr. Styling comes before sizing, because the combo and chip widths are computed from the
 * fonts and padding of the style the widget then holds. Helpers shared by several factories keep
 * the typed-value entries and the combos alike. Token values are read during the call, so styling
 * has to be applied again to pick up later token changes.
 */
#include "ui_core/WidgetFactories.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/Typography.h"

#include <cmath>

namespace
{
namespace Semantic = DesignTokens::Semantic;

// Rounds up so that a fractional text width never loses its last partial pixel: 20.2 gives 21,
// while 20.0 stays 20.
int ceilWidth(const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil(font.getStringWidthFloat(text));
}

// The typed-value entry of the knob and fader factories.
void styleTextEntry(ui_core::SliderTextEntry& entry)
{
    // Writes straight into the entry owned by the widget, so no setter call follows. Only these
    // five fields change; the others keep what they had.
    const auto& c = Semantic::color();
    entry.font = ui_core::typography::make(DesignTokens::Typography::mono_body()).font;
    entry.textColour = c.textAccent;
    entry.caretColour = c.accentSecondary;
    entry.backgroundColour = c.surfaceTrack.withAlpha(0.85f);
    entry.cornerRadius = Semantic::shape().radiusControl;
}

// Holds bare pointers and copies no text, so the strings must outlive the addOption calls; the
// string literals used here do.
struct ComboOption
{
    const char* text;
    int id;
    const char* shortText;
};

std::unique_ptr<ui_core::InlineComboBox> makeMinimalCombo(const juce::String& label,
                                                          std::initializer_list<ComboOption> options)
{
    auto combo = std::make_unique<ui_core::InlineComboBox>(label);
    combo->setStyle(InlineComboBoxRoles::Minimal());
    // Options are added in list order, and each id comes from the list, not from the position.
    for (const auto& option : options)
        combo->addOption(option.text, option.id, option.shortText);
    return combo;
}
} // namespace

std::unique_ptr<ui_core::TextButton> TextButtonFactory::makeNeutralDarkButton(const juce::String& name,
                                                                              const juce::String& text)
{
    auto button = std::make_unique<ui_core::TextButton>(name);
    button->setStyle(TextButtonRoles::NeutralDark());
    // With an empty text, both the caption and the tooltip stay as the new button had them.
    if (text.isNotEmpty())
    {
        button->setText(text);
        button->setTooltip(text);
    }
    return button;
}

std::unique_ptr<ui_core::Rotary3DKnob> Rotary3DKnobFactory::makeGainDb()
{
    auto knob = std::make_unique<ui_core::Rotary3DKnob>();
    knob->setStyle(Rotary3DRoles::Accent());
    // setRange keeps the skew of the previous range and clamps the value into the new one.
    knob->setRange(-24.0, 24.0, 0.01);
    styleTypedValueEntry(*knob);
    return knob;
}

void Rotary3DKnobFactory::styleTypedValueEntry(ui_core::Rotary3DKnob& knob)
{
    styleTextEntry(knob.getTextEntry());
}

std::unique_ptr<ui_core::VerticalSlider> VerticalSliderFactory::makeAccentSlider()
{
    const auto& c = Semantic::color();
    // Starts from the style's defaults, so a field not assigned below keeps its default value.
    ui_core::VerticalSliderStyle style;
    style.outlineColour = c.interactiveHover;
    style.outlineHoverColour = c.interactivePressed;
    style.outlineDragColour = c.interactiveBright;
    style.outlineDisabledColour = c.textDisabled;
    // withAlpha replaces the token's own alpha. The fill grows more solid from rest (0.72) through
    // hover (0.88) to drag (1.0), and drops to 0.3 when disabled.
    style.fillColour = c.accent.withAlpha(0.72f);
    style.fillHoverColour = c.accentHover.withAlpha(0.88f);
    style.fillDragColour = c.accentPressed.withAlpha(1.0f);
    style.fillDisabledColour = c.textDisabled.withAlpha(0.3f);
    style.trackColour = juce::Colour(0x00000000);
    style.focusRingColour = c.interactiveMuted;
    style.outlineThickness = Semantic::thickness().hairline;
    style.inset = 1;
    style.cornerRadius = Semantic::shape().radiusControl;
    style.trackPadding = (float) Semantic::space().xxs;
    style.showFocusRing = false;
    style.caption = {};
    style.captionColour = c.textSecondary;
    style.captionHoverColour = c.textPrimary;
    style.captionDragColour = c.textHighlight;
    style.captionOffsetY = 3;

    auto slider = std::make_unique<ui_core::VerticalSlider>();
    slider->setStyle(style);
    slider->setRange(0.0, 1.0, 0.0);
    // Set after the range, since setRange carries over the earlier skew; a factor of 1 makes the
    // travel linear, so halfway is 0.5.
    slider->setSkewFactor(1.0, false);
    slider->setTooltip("amount");
    styleTextEntry(slider->getTextEntry());
    return slider;
}

std::unique_ptr<ui_core::InlineComboBox> InlineComboBoxFactory::makeOversamplingCombo()
{
    auto combo = makeMinimalCombo(
        "OS", { { "1x", 1, "" }, { "2x", 2, "" }, { "4x", 3, "" }, { "8x", 4, "" }, { "16x", 5, "" } });
    const auto& style = combo->getStyle();
    // The wider of the label and "16x" decides the width. If they round up to 18 and 21 with a
    // paddingX of 4, the result is 21 + 8 + 6 = 35. A longer option text would have to be measured
    // here too.
    const auto width = juce::jmax(ceilWidth(style.labelFont, combo->getLabel().toUpperCase()),
                                  ceilWidth(style.valueFont, "16x"))
                       + 2 * style.paddingX + 6;
    combo->setSize(width, 40);
    combo->setTooltip("Oversampling: Increase internal sampling rate to mitigate aliasing artifacts.");
    return combo;
}

std::unique_ptr<ui_core::InlineComboBox> InlineComboBoxFactory::makeClipCombo()
{
    auto combo = makeMinimalCombo("Clip", { { "Hard", 1, "" },
                                            { "Soft", 2, "" },
                                            { "Linear", 3, "Lin" },
                                            { "Mirror", 4, "Mir" },
                                            { "Surge", 5, "Sur" } });
    // The font and padding come from the preset that makeMinimalCombo has already applied. The
    // label is measured in upper case, as "CLIP".
    const auto& style = combo->getStyle();
    // Only the label is measured: the box shows the short texts.
    combo->setSize(ceilWidth(style.labelFont, combo->getLabel().toUpperCase()) + 2 * style.paddingX, 40);
    combo->setTooltip("Clipping/extrapolation behavior for signals exceeding the transfer function range.\n"
                      "Hard: Hard clamp at table edges.\n"
                      "Soft: Soft clip input before waveshaping.\n"
                      "Linear: Extrapolate beyond table edges using edge slope.\n"
                      "Mirror: Reflect the curve back at table edges.\n"
                      "Surge: Linear extrapolation that decays to clamp over ~50ms.");
    return combo;
}

void ModSourceChipFactory::applyModulatorChipStyles(ui_core::ModSourceChip& chip)
{
    const auto style = ModSourceChipRoles::Default();
    chip.setStyle(style);

    const auto accent = Semantic::color().accentSecondary;
    // Begins as a copy of the plain style, so the two differ only in the three fields set below
    // and a preset change reaches both.
    auto highlighted = style;
    highlighted.secondaryActiveTextColour = accent;
    highlighted.barFillActiveColour = accent;
    highlighted.barBorderActiveColour = accent.withAlpha(0.72f);
    chip.setHighlightedStyle(highlighted);
}

std::unique_ptr<ui_core::ModSourceChip> ModSourceChipFactory::makeModulatorChip(const juce::String& name,
                                                                                const juce::String& tooltip)
{
    auto chip = std::make_unique<ui_core::ModSourceChip>(name);
    chip->text = "Off";
    applyModulatorChipStyles(*chip);
    // Read after the styles are applied, so the measurement uses the preset's label font and
    // padding.
    const auto& style = chip->getStyle();
    const auto w = juce::jmax(ceilWidth(style.labelFont, "ENV"), ceilWidth(style.labelFont, "LFO"));
    // The text area is at least 40 wide before padding. With a paddingX of 4, a measured 27 gives
    // 40 + 8 = 48, and a measured 45 gives 53.
    chip->setSize(juce::jmax(40, w) + 2 * style.paddingX, 40);
    chip->setTooltip(tooltip);
    return chip;
}
