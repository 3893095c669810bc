/*
 * Builds the finished style for each control role from the shared design tokens, with fixed
 * numbers where a role needs its own. Small helpers fill the groups of fields that several roles
 * share, and each preset then sets or overrides the rest, so the order of assignments matters
 * wherever a helper and a preset write the same field. Some presets start from another preset, and
 * a change to the first carries through to the second. Styles are returned by value and nothing is
 * cached, so a control keeps the values it was given until a newly built style is set on it.
 */
#include "ui_core/RolePresets.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/Typography.h"

#include <cmath>

namespace
{
namespace Semantic = DesignTokens::Semantic;
namespace Theme = DesignTokens::Theme;
using ui_core::FontCatalog;
using ui_core::FontWeight;

// The alpha several presets give their outlines: a constant of the presets, not a token.
constexpr float kOutlineAlpha = 0.72f;
constexpr float kPi = juce::MathConstants<float>::pi;

// Gives the values of the inline toggle, the source chip and the inline combo box one weight, so a
// change here reaches all three and their presets choose only the size.
juce::Font controlValueFont(float size)
{
    return FontCatalog::ui(FontWeight::SemiBold, size);
}

// The fields every icon preset shares; the presets differ in the rest.
ui_core::IconButtonStyle iconBase()
{
    const auto& c = Semantic::color();
    ui_core::IconButtonStyle s;
    // The hover and toggled icon colours, the toggled border, the state fills and the size are not
    // set here. A preset that starts from this has to fill them in, or they keep the defaults of
    // the struct.
    s.iconColour = c.icon;
    s.iconDownColour = c.iconBackground;
    s.iconDisabledColour = c.iconBackgroundHover;
    s.backgroundColour = juce::Colour(0x00000000);
    s.focusRingColour = c.interactive;
    s.cornerRadius = Theme::icon().cornerRadius;
    s.showFocusRing = false;
    return s;
}

// The fills and the five alphas after the rest alpha of one button block.
void takeBlock(ui_core::IconButtonStyle& s, const Theme::ButtonVariant& block)
{
    s.backgroundHoverColour = block.backgroundHoverColour;
    s.backgroundDownColour = block.backgroundDownColour;
    // The toggled state borrows the block's plain background colour, so its strength comes from
    // the toggled alphas below. The style's own rest alpha is not touched.
    s.backgroundToggledColour = block.backgroundColour;
    s.hoverAlpha = block.hoverAlpha;
    s.downAlpha = block.downAlpha;
    s.toggledAlpha = block.toggledAlpha;
    s.toggledHoverAlpha = block.toggledHoverAlpha;
    s.toggledDownAlpha = block.toggledDownAlpha;
}

// Both arguments are plain ints, so swapping them compiles without a warning: padding comes first,
// then the icon size.
void setSize(ui_core::IconButtonStyle& s, int padding, int iconSize)
{
    s.padding = padding;
    s.iconSize = iconSize;
}

// The text, fill and border colours that the text-button and combo-box bodies share.
template <typename Style>
void takeFieldBody(Style& s)
{
    // The fill is the same field colour in every state, so callers need different alphas to make
    // hover, press and toggle visible. They also set the toggled text and border colours, which
    // are left out here.
    const auto& c = Semantic::color();
    const auto& field = Theme::field();
    const auto& subtle = Theme::button().subtle;
    s.textColour = subtle.textColour;
    s.textHoverColour = subtle.textHoverColour;
    s.textDownColour = c.textHighlight;
    s.textDisabledColour = c.textDisabled;
    s.backgroundColour = field.background;
    s.backgroundHoverColour = field.background;
    s.backgroundDownColour = field.background;
    s.backgroundToggledColour = field.background;
    s.borderColour = field.outline;
    s.borderHoverColour = c.borderHover;
    s.borderDownColour = c.borderStrong;
}

// The value font, hover box and paddings that the inline toggle and the chip share with the combo.
template <typename Style>
void takeComboHoverBox(Style& s)
{
    // Sets no font; each caller assigns its own. It does overwrite the corner radius and both
    // paddings, so a preset that wants other values must set them after this call.
    const auto& combo = Theme::combo();
    s.hoverFillColour = combo.hoverFill;
    s.hoverFillAlpha = combo.hoverFillAlpha;
    s.hoverOutlineColour = combo.hoverOutline;
    s.hoverOutlineAlpha = combo.hoverOutlineAlpha;
    s.hoverOutlineThickness = combo.outlineThickness;
    s.cornerRadius = combo.cornerRadius;
    s.paddingX = Semantic::space().gutter;
    s.paddingY = Semantic::space().xxs;
}
} // namespace

namespace ui_core::role_fonts
{
juce::Font caption()
{
    // The kerning factor is a share of the font height, so 0.1 at height 11 spreads the letters by
    // about 1.1 units. The control presets take their label font from here, which keeps captions
    // alike across controls.
    return FontCatalog::ui(FontWeight::Medium, 11.0f).withExtraKerningFactor(0.1f);
}
} // namespace ui_core::role_fonts

ui_core::IconButtonStyle IconRoles::NeutralMicro()
{
    const auto& c = Semantic::color();
    // NeutralMicroSecondary and NeutralCompact start from this preset, and NeutralLink does so
    // through NeutralCompact. A field changed here reaches them unless they set it again.
    auto s = iconBase();
    s.iconHoverColour = c.iconActive;
    s.iconToggledColour = c.iconActive;
    s.toggledBorderColour = c.interactive;
    takeBlock(s, Theme::button().ghost);
    setSize(s, 0, 15);
    return s;
}

ui_core::IconButtonStyle IconRoles::NeutralMicroSecondary()
{
    const auto& c = Semantic::color();
    // Only the accent colours differ from NeutralMicro; fills, alphas and size carry over
    // unchanged.
    auto s = NeutralMicro();
    s.iconHoverColour = c.accentSecondary;
    s.iconToggledColour = c.accentSecondary;
    s.toggledBorderColour = c.interactiveSecondary;
    return s;
}

ui_core::IconButtonStyle IconRoles::NeutralSubtleSecondary()
{
    const auto& c = Semantic::color();
    auto s = iconBase();
    // Hover keeps the resting icon colour, so only the fill behind the icon answers the mouse.
    s.iconHoverColour = c.icon;
    s.iconToggledColour = c.accentSecondary;
    s.toggledBorderColour = juce::Colour(0x00000000);
    // Has to come before the toggled alpha is zeroed, because it writes that field too and would
    // bring the toggled fill back.
    takeBlock(s, Theme::button().subtle);
    // No toggled fill at rest: only hover and press show one.
    s.toggledAlpha = 0.0f;
    setSize(s, 2, 20);
    return s;
}

ui_core::IconButtonStyle IconRoles::NeutralCompact()
{
    auto s = NeutralMicro();
    // Overwrites every fill and alpha that NeutralMicro took from the ghost block, so nothing of
    // that block remains; the icon colours do.
    takeBlock(s, Theme::button().subtle);
    setSize(s, 2, 20);
    return s;
}

ui_core::IconButtonStyle IconRoles::NeutralLink()
{
    auto s = NeutralCompact();
    // Differs from NeutralCompact in this colour and in the icon size, 14 instead of 20; the
    // padding is the same.
    s.iconToggledColour = Theme::icon().activePressed;
    setSize(s, 2, 14);
    return s;
}

ui_core::IconButtonStyle IconRoles::AccentAttentionSecondary()
{
    const auto& c = Semantic::color();
    auto s = iconBase();
    // Replaces the neutral icon colour that iconBase has just set. The toggled icon has the same
    // colour as the resting one, so the toggled state shows through its fill and border instead.
    s.iconColour = c.accentSecondary;
    s.iconHoverColour = c.accentSecondaryHover;
    s.iconToggledColour = c.accentSecondary;
    s.toggledBorderColour = c.interactiveSecondary;
    takeBlock(s, Theme::button().secondary);
    setSize(s, 3, 18);
    return s;
}

ui_core::TextButtonStyle TextButtonRoles::NeutralDark()
{
    const auto& c = Semantic::color();
    const auto& field = Theme::field();
    const auto& subtle = Theme::button().subtle;
    const auto& o = Semantic::opacity();
    const auto text = ui_core::typography::make(DesignTokens::Typography::button());
    ui_core::TextButtonStyle s;
    s.font = text.font;
    s.justification = juce::Justification::centred;
    // The typography entry carries a flag beside the font, and any value other than zero turns on
    // upper case.
    s.upperCase = text.flag != 0;
    takeFieldBody(s);
    s.textToggledColour = c.textAccent;
    s.borderToggledColour = field.focusedOutline;
    s.focusRingColour = field.focusedOutline;
    // These alphas are what separates the states, since takeFieldBody gave them all the same fill.
    s.backgroundAlpha = o.buttonRest;
    s.hoverAlpha = o.buttonHover;
    s.downAlpha = o.buttonDown;
    s.toggledAlpha = o.buttonToggled;
    s.toggledHoverAlpha = o.buttonToggledHover;
    s.toggledDownAlpha = o.buttonToggledDown;
    s.cornerRadius = subtle.cornerRadius;
    s.paddingX = subtle.paddingX;
    s.paddingY = subtle.paddingY;
    s.minWidth = subtle.minWidth;
    s.height = subtle.height;
    s.showFocusRing = true;
    return s;
}

ui_core::MultiLayerLogoButtonStyle MultiLayerLogoButtonRoles::KorvelPortrait(int logoSize, int padding)
{
    using DesignTokens::Scale::neutral;
    using DesignTokens::Scale::primary;
    ui_core::MultiLayerLogoButtonStyle s;
    s.logoSize = logoSize;
    s.padding = padding;
    s.cornerRadius = 6.0f;
    s.backgroundColour = juce::Colour(0x00000000);
    s.hoverBackdropColour = juce::Colour(0x00000000);
    // Zero makes the button skip the backdrop. The transparent colour would not be enough, because
    // painting replaces its alpha with this value.
    s.hoverBackdropAlpha = 0.0f;
    // Entries match the layers by index, in drawing order. The third and fifth are the same in
    // both lists, so hovering recolours only the other four.
    s.layerColours = { neutral(8), neutral(8), neutral(0), neutral(8), neutral(0), neutral(8) };
    s.layerHoverColours = { neutral(9), primary(10), neutral(0), neutral(9), neutral(0), Semantic::color().accent };
    return s;
}

ui_core::TextLabelStyle TextLabelRoles::ControlCaption()
{
    const auto& c = Semantic::color();
    ui_core::TextLabelStyle s;
    s.font = ui_core::role_fonts::caption();
    s.justification = juce::Justification::centred;
    s.upperCase = true;
    s.textColour = c.textSecondary;
    s.textDisabledColour = c.textDisabled;
    s.backgroundColour = juce::Colour(0x00000000);
    s.paddingX = 0;
    s.paddingY = 0;
    s.showFocusRing = false;
    s.focusRingColour = juce::Colour(0x00000000);
    s.focusRingThickness = 1.0f;
    // Leaves 3 units above the caption font's height of 11, as there is no vertical padding.
    s.minHeight = 14;
    return s;
}

ui_core::TextEditorStyle TextEditorRoles::Standard()
{
    const auto& c = Semantic::color();
    const auto& field = Theme::field();
    ui_core::TextEditorStyle s;
    // Only the font is used, not the upper-case flag that comes with it.
    s.font = ui_core::typography::make(DesignTokens::Typography::body()).font;
    s.justification = juce::Justification::centredLeft;
    s.textColour = field.text;
    s.mutedTextColour = c.textDisabled;
    s.dimTextColour = field.dimText;
    s.highlightColour = field.selection;
    s.caretColour = c.accentSecondary;
    s.backgroundColour = field.background;
    s.outlineColour = field.outline;
    s.focusedOutlineColour = field.focusedOutline;
    s.shadowColour = field.shadow;
    // The same field fill and resting opacity as the NeutralDark text button, so the two match
    // side by side.
    s.backgroundAlpha = Semantic::opacity().buttonRest;
    s.highlightAlpha = 0.3f;
    s.outlineAlpha = 0.7f;
    s.focusedOutlineAlpha = 0.9f;
    s.shadowAlpha = 0.5f;
    s.cornerRadius = Semantic::shape().radiusControl;
    s.leftIndent = 8;
    s.topIndent = 4;
    s.height = 28;
    s.multiLine = false;
    s.readOnly = false;
    return s;
}

ui_core::InlineToggleButtonStyle InlineToggleButtonRoles::DCCompensation()
{
    const auto& c = Semantic::color();
    ui_core::InlineToggleButtonStyle s;
    s.labelColour = c.textSecondary;
    s.switchOffColour = c.textDisabled;
    s.switchOnColour = c.accent;
    // withAlpha replaces the alpha of the token instead of scaling it, so the ring has 0.72
    // whatever the token carries.
    s.ringOffColour = c.textDisabled.withAlpha(kOutlineAlpha);
    s.ringOnColour = c.accent.withAlpha(kOutlineAlpha);
    s.switchSize = 10.0f;
    s.ringThickness = Semantic::thickness().hairline;
    s.dotInset = (float) Semantic::space().xxs;
    s.rowGap = 2;
    s.backgroundOffColour = juce::Colour(0x00000000);
    s.backgroundOnColour = juce::Colour(0x00000000);
    takeComboHoverBox(s);
    s.font = controlValueFont(14.0f);
    s.labelFont = ui_core::role_fonts::caption();
    return s;
}

ui_core::InlineToggleButtonStyle InlineToggleButtonRoles::HysteresisWithBar()
{
    const auto& c = Semantic::color();
    // Takes the hover box, fonts and label colours from DCCompensation, then hides the switch and
    // shows a bar in its place.
    auto s = DCCompensation();
    s.showSwitch = false;
    s.showBar = true;
    // Follows the inherited switch size, 10, so the bar is as tall as the switch it replaces.
    s.barHeight = s.switchSize;
    s.barBorderWidth = Semantic::thickness().hairline;
    s.barPadding = (float) Semantic::space().xxs;
    s.barCornerRadius = Semantic::shape().radiusControl;
    s.switchBarGap = Semantic::space().xs;
    s.barFillOffColour = c.textDisabled;
    s.barFillOnColour = c.accent;
    s.barBorderOffColour = c.textDisabled.withAlpha(kOutlineAlpha);
    s.barBorderOnColour = c.accent.withAlpha(kOutlineAlpha);
    s.barTrackColour = c.surfaceTrack;
    return s;
}

ui_core::ModSourceChipStyle ModSourceChipRoles::Default()
{
    const auto& c = Semantic::color();
    ui_core::ModSourceChipStyle s;
    s.labelColour = c.textSecondary;
    s.secondaryTextColour = c.textDisabled;
    s.secondaryActiveTextColour = c.accent;
    s.rowGap = 2;
    s.backgroundColour = juce::Colour(0x00000000);
    takeComboHoverBox(s);
    // One size below the 14 used by the inline toggles, and the same size as the inline combo box.
    s.typeFont = controlValueFont(13.0f);
    s.labelFont = ui_core::role_fonts::caption();
    s.showBar = true;
    // The bar repeats the measures and colours of HysteresisWithBar, but as separate assignments.
    // To keep the two bars alike, change both.
    s.barHeight = 10.0f;
    s.barBorderWidth = Semantic::thickness().hairline;
    s.barPadding = (float) Semantic::space().xxs;
    s.barCornerRadius = Semantic::shape().radiusControl;
    s.barFillColour = c.textDisabled;
    s.barFillActiveColour = c.accent;
    s.barBorderColour = c.textDisabled.withAlpha(kOutlineAlpha);
    s.barBorderActiveColour = c.accent.withAlpha(kOutlineAlpha);
    s.barTrackColour = c.surfaceTrack;
    return s;
}

ui_core::Rotary3DStyle Rotary3DRoles::Accent()
{
    const auto& c = Semantic::color();
    ui_core::Rotary3DStyle s;
    s.trackColour = c.textSecondary.withAlpha(Semantic::opacity().trackTint);
    s.valueArcColour = c.accent;
    s.trackThickness = 3.0f;
    // The arc runs from 135 to 405 degrees, a sweep of 1.5 pi or 270 degrees, which leaves a gap
    // of 90.
    s.startAngle = 0.75f * kPi;
    s.endAngle = 2.25f * kPi;
    s.pointerWidth = 2.0f;
    s.showFocusRing = false;
    s.bodyColour = c.surfaceHigh;
    s.pointerColour = c.accent;
    s.spareColour1 = c.surfaceHigh;
    s.spareColour2 = c.surfaceTrack;
    s.spareColour3 = c.textAccent;
    s.spareColour4 = c.surfaceInset;
    s.spareFactor1 = 0.14f;
    s.spareColour5 = c.textAccent;
    s.spareFactor2 = 0.22f;
    s.spareFactor3 = 0.9f;
    s.spareColour6 = c.textAccent;
    s.spareFactor4 = 8.0f;
    s.spareColour7 = c.borderHover;
    s.spareFactor5 = 1.0f;
    s.spareColour8 = c.interactive;
    s.spareColour9 = c.background;
    s.spareColour10 = c.textSecondary;
    s.spareInset = 1;
    s.spareRadius = 18.0f;
    s.spareFactor6 = 1.08f;
    s.spareColour11 = juce::Colour(0xff000000).withAlpha(0.5f);
    return s;
}

ui_core::ModDepthRingStyle ModDepthRingRoles::AccentSecondary()
{
    const auto& c = Semantic::color();
    ui_core::ModDepthRingStyle s;
    s.trackColour = c.borderStrong;
    s.trackAlpha = 0.18f;
    s.trackThickness = 2.0f;
    s.depthColour = c.accentSecondary;
    s.depthAlpha = 0.85f;
    s.depthThickness = 2.5f;
    s.thumbColour = c.accentSecondary;
    s.thumbAlpha = 1.0f;
    s.thumbRadius = 4.5f;
    s.minRadius = 22.0f;
    s.hitTolerance = 8.0f;
    // Half of 1.5 pi, so the ring covers the same 270 degrees as the Rotary3D preset. Change both
    // together or the ring no longer matches the knob's arc.
    s.halfSweep = 0.75f * kPi;
    return s;
}

ui_core::NumberBoxStyle NumberBoxRoles::NeutralDark()
{
    const auto& c = Semantic::color();
    const auto transparent = juce::Colour(0x00000000);
    ui_core::NumberBoxStyle s;
    s.valueFont = FontCatalog::mono(FontWeight::Regular, 15.0f);
    s.labelFont = ui_core::role_fonts::caption();
    s.justification = juce::Justification::centred;
    s.labelColour = c.textSecondary;
    s.valueColour = c.accent;
    s.editTextColour = c.textHighlight;
    s.labelGap = 2;
    s.backgroundColour = transparent;
    // With this and the border alpha at zero, NumberBox::paint skips both shapes, so a resting box
    // shows only its text. Hover and drag then share one fill colour and differ in strength, 0.3
    // against 0.5.
    s.backgroundAlpha = 0.0f;
    s.backgroundHoverColour = c.surfaceRaised;
    s.hoverAlpha = 0.3f;
    s.backgroundDragColour = c.surfaceRaised;
    s.dragAlpha = 0.5f;
    s.backgroundEditColour = c.background;
    s.editAlpha = 0.8f;
    s.borderColour = transparent;
    s.borderAlpha = 0.0f;
    s.borderActiveColour = c.borderSubtle;
    s.borderActiveAlpha = 0.6f;
    s.borderEditColour = c.accent;
    s.borderEditAlpha = 0.8f;
    s.borderThickness = 1.0f;
    s.cornerRadius = 4.0f;
    s.paddingX = Semantic::space().xxs;
    s.paddingY = Semantic::space().xxs;
    // Four pixels per hundredth means 400 pixels of travel for the full range, or 4000 with Shift
    // held.
    s.dragSensitivity = 4.0f;
    // Clears the default unit, so the box shows a bare number unless its owner sets a suffix or a
    // formatter.
    s.suffix = {};
    return s;
}

ui_core::InlineComboBoxStyle InlineComboBoxRoles::Minimal()
{
    const auto& c = Semantic::color();
    const auto& field = Theme::field();
    const auto& combo = Theme::combo();
    ui_core::InlineComboBoxStyle s;
    s.valueFont = controlValueFont(13.0f);
    s.labelFont = ui_core::role_fonts::caption();
    s.justification = juce::Justification::centred;
    s.labelColour = c.textSecondary;
    s.valueColour = c.accent;
    s.labelValueGap = 2;
    takeComboHoverBox(s);

    auto& p = s.popup;
    // Copied from the value font, which therefore has to be set before this point.
    p.font = s.valueFont;
    p.backgroundColour = c.surfaceTrack;
    p.borderColour = field.outline;
    p.textColour = c.textPrimary;
    p.highlightedTextColour = c.textAccent;
    p.pressedTextColour = combo.text;
    p.disabledTextColour = c.textDisabled;
    p.faintBorderColour = field.outline.withAlpha(0.2f);
    p.highlightedBackgroundColour = field.background.withAlpha(combo.hoverFillAlpha);
    // Half as strong again as the highlighted row, capped because withAlpha expects at most 1: a
    // hover alpha of 0.2 gives 0.3, while 0.8 would give 1.2 and becomes 1.
    p.pressedBackgroundColour = field.background.withAlpha(juce::jmin(1.5f * combo.hoverFillAlpha, 1.0f));
    p.softBorderColour = field.outline.withAlpha(0.4f);
    p.cornerRadius = combo.cornerRadius;
    p.itemPaddingX = combo.itemPaddingX;
    p.itemPaddingY = combo.itemPaddingY;
    p.borderSize = 1;
    return s;
}

ui_core::ComboBoxStyle ComboBoxRoles::NeutralDark()
{
    const auto& c = Semantic::color();
    const auto& field = Theme::field();
    const auto& subtle = Theme::button().subtle;
    const auto& o = Semantic::opacity();
    const auto& space = Semantic::space();
    const auto body = ui_core::typography::make(DesignTokens::Typography::body());
    ui_core::ComboBoxStyle s;
    s.font = body.font;
    s.justification = juce::Justification::centredLeft;
    s.upperCase = body.flag != 0;
    takeFieldBody(s);
    // The toggled text and border repeat their resting colours, so unlike the text button this
    // preset gives the toggled state no colours of its own.
    s.textToggledColour = subtle.textColour;
    s.dimTextColour = field.dimText;
    s.borderToggledColour = field.outline;
    s.placeholderColour = c.textDisabled.withAlpha(0.4f);
    s.arrowColour = c.icon;
    s.arrowHoverColour = c.iconActive;
    s.arrowDownColour = c.iconActive;
    s.arrowDisabledColour = c.iconBackgroundHover;
    s.backgroundAlpha = o.controlRest;
    s.hoverAlpha = o.controlHover;
    s.downAlpha = o.controlActive;
    s.disabledAlpha = o.controlRest * 0.5f;
    s.borderWidth = 1;
    s.cornerRadius = Semantic::shape().radiusControl;
    s.paddingX = space.padding;
    s.paddingY = space.gap;
    s.minWidth = Semantic::dimension().controlMinWidth;
    s.height = Semantic::dimension().controlHeight;
    // The arrow is 35 percent of the height but at least 12: a height of 40 gives 14, while 28
    // gives 9.8, rounded to 10 and raised to 12. The height must already be set.
    s.arrowSize = juce::jmax(12, (int) std::lround(0.35 * s.height));
    s.showArrow = true;

    auto& p = s.popup;
    p.font = body.font;
    p.backgroundColour = c.surfaceTrack;
    p.borderColour = field.outline;
    p.textColour = c.textPrimary;
    p.highlightedTextColour = c.textAccent;
    p.pressedTextColour = subtle.textColour;
    p.disabledTextColour = c.textDisabled;
    // Scales the outline's own alpha instead of using a fixed one as the Minimal popup does, so an
    // outline at 0.5 gives 0.1 here.
    p.faintBorderColour = p.borderColour.withAlpha(p.borderColour.getFloatAlpha() / 5.0f);
    p.highlightedBackgroundColour = field.background.withAlpha(juce::jlimit(0.0f, 1.0f, o.controlHover));
    p.pressedBackgroundColour = field.background.withAlpha(juce::jlimit(0.0f, 1.0f, o.controlActive));
    // Two fifths of the outline's alpha, but never under 0.05, so the line stays faintly visible:
    // 0.1 would give 0.04 and is raised.
    p.softBorderColour = p.borderColour.withAlpha(juce::jmax(0.05f, p.borderColour.getFloatAlpha() * 0.4f));
    p.cornerRadius = Semantic::shape().radiusControl;
    p.itemPaddingX = space.padding;
    p.itemPaddingY = space.gap;
    p.borderSize = 1;
    return s;
}

ui_core::MixerDisplayStyle MixerDisplayRoles::NeutralDark()
{
    const auto& c = Semantic::color();
    const auto& block = Theme::panel().mixerDisplay;
    ui_core::MixerDisplayStyle s;
    s.valueFont = FontCatalog::mono(FontWeight::Regular, 14.0f);
    s.labelFont = ui_core::role_fonts::caption();
    // The weight and size of the caption font without its extra letter spacing.
    s.unitFont = FontCatalog::ui(FontWeight::Medium, 11.0f);
    s.justification = juce::Justification::centred;
    s.labelColour = c.textSecondary;
    s.valueColour = c.accent;
    s.unitColour = c.accent.withAlpha(kOutlineAlpha);
    s.backgroundColour = block.background;
    s.hoverBackgroundColour = block.backgroundHover;
    s.pressedBackgroundColour = block.track;
    // No fill at rest; it appears on hover and press, with alphas taken from the block.
    s.backgroundAlpha = 0.0f;
    // The block's three metrics serve as alphas here: this one for the hover fill, the second for
    // the pressed fill and the third for the outline.
    s.hoverBackgroundAlpha = block.metric1;
    s.pressedBackgroundAlpha = block.metric2;
    s.outlineColour = block.border;
    s.hoverOutlineColour = block.borderHover;
    s.outlineAlpha = block.metric3;
    s.outlineThickness = block.borderWidth;
    s.cornerRadius = block.cornerRadius;
    s.paddingX = Semantic::space().xxs;
    s.paddingY = Semantic::space().xxs;
    return s;
}

ui_core::MixerControlsPanelStyle MixerControlsRoles::NeutralDark()
{
    const auto& c = Semantic::color();
    const auto& block = Theme::panel().mixerControls;
    ui_core::MixerControlsPanelStyle s;
    s.backgroundColour = block.background;
    // Fixed in the preset, while the border alpha comes from the block, so a change to the block's
    // tokens moves the border's strength but not the fill's.
    s.backgroundAlpha = 0.7f;
    s.borderColour = block.border;
    s.borderAlpha = block.borderAlpha;
    s.borderThickness = block.borderWidth;
    s.cornerRadius = block.cornerRadius;
    s.shadowAlpha = 0.14f;
    s.shadowOffsetY = 4;
    s.shadowRadius = 9;
    s.spare = 4;
    s.labelGap = block.spacing;
    s.padding = Semantic::space().xxs;
    s.linkThickness = 1.5f;
    s.linkCornerRadius = 6.0f;
    s.linkInset = 3.0f;
    s.linkActiveColour = c.accent;
    // An active link is drawn in full accent and an idle one in the text colour at a quarter
    // strength, so the two differ in both hue and weight.
    s.linkActiveAlpha = 1.0f;
    s.linkIdleColour = c.textPrimary;
    s.linkIdleAlpha = 0.25f;
    return s;
}

ui_core::ThemeOverlayStyle ThemeOverlayRoles::Dark()
{
    const auto& c = Semantic::color();
    // Shared by the row labels and the values, so both sides of a row have the same text size.
    const auto smallText = ui_core::typography::make(DesignTokens::Typography::body_small()).font;
    ui_core::ThemeOverlayStyle s;
    s.backdropColour = c.surfaceInset;
    s.backdropAlpha = 0.7f;
    s.panelColour = c.surface;
    s.outlineColour = c.borderSubtle;
    s.cornerRadius = Semantic::shape().radiusDialog;
    s.outlineThickness = Semantic::thickness().hairline;
    s.padding = 24;
    s.panelWidth = 320;
    s.titleColour = c.textPrimary;
    s.titleFont = ui_core::typography::make(DesignTokens::Typography::heading_medium()).font;
    s.labelColour = c.textSecondary;
    s.labelFont = smallText;
    s.valueColour = c.textPrimary;
    s.valueFont = smallText;
    s.trackColour = c.borderHover;
    s.thumbColour = c.textPrimary;
    // Equal to the swatch size below, so a swatch fills its row exactly; a larger swatch needs a
    // taller row.
    s.rowHeight = 20;
    s.rowGap = Semantic::space().sm;
    s.swatchSize = 20;
    s.swatchRadius = Semantic::shape().radiusSmall;
    // Embeds a full copy of the text-button preset, so changes to that preset show up here as
    // well. The button height below is a separate field and does not alter the height inside this
    // copy.
    s.buttonStyle = TextButtonRoles::NeutralDark();
    s.buttonHeight = 28;
    s.buttonGap = Semantic::space().xs;
    return s;
}
