/*
 * Fills the style structs of the tools' buttons, number boxes, text fields and switch from the
 * design tokens, mixed with fixed sizes and alphas. Nothing is cached, so a widget follows a token
 * change only when a style is fetched and set again. The two icon presets start from one shared
 * helper and then override single fields, so their own assignments must come after that call.
 */
#include "curve_editor/ToolStyles.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/Typography.h"

namespace transfer_function_editor::tool_styles
{
namespace
{
const DesignTokens::Semantic::Colors& colours()
{
    return DesignTokens::Semantic::color();
}

// The fields the icon presets share, with the fills and alphas of one button block.
ui_core::IconButtonStyle iconOn(const DesignTokens::Theme::ButtonVariant& block)
{
    const auto& c = colours();
    ui_core::IconButtonStyle s;
    s.iconColour = c.icon;
    s.iconDownColour = c.iconBackground;
    s.iconDisabledColour = c.iconBackgroundHover;
    // Fully transparent at rest, so an untoggled button shows just its icon until it is hovered or
    // pressed.
    s.backgroundColour = juce::Colour(0x00000000);
    s.backgroundHoverColour = block.backgroundHoverColour;
    s.backgroundDownColour = block.backgroundDownColour;
    // The block's resting fill serves as the toggled fill here, because the resting state of an
    // icon button has none.
    s.backgroundToggledColour = block.backgroundColour;
    s.focusRingColour = c.interactive;
    s.iconToggledColour = c.accentSecondary;
    s.hoverAlpha = block.hoverAlpha;
    s.downAlpha = block.downAlpha;
    s.toggledAlpha = block.toggledAlpha;
    s.toggledHoverAlpha = block.toggledHoverAlpha;
    s.toggledDownAlpha = block.toggledDownAlpha;
    s.cornerRadius = DesignTokens::Theme::icon().cornerRadius;
    // Both icon presets inherit this, so the ring colour set above has no visible effect until a
    // caller turns the ring on.
    s.showFocusRing = false;
    return s;
}
} // namespace

// The path spans 12 by 6 units, and the view box is 13 by 7, starting half a unit up and to the
// left. That half unit on each side leaves room for half of the stroke of width 1 and its round
// caps, which would otherwise be cut off.
const char* const kChevronUpSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="6" viewBox="5.5 8.5 13 7" fill="none" )"
    R"(stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M6 15 L12 9 L18 15"/></svg>)";
// Uses the same view box with the two heights exchanged, so both chevrons cover the same area and
// line up when paired.
const char* const kChevronDownSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="6" viewBox="5.5 8.5 13 7" fill="none" )"
    R"(stroke="#000000" stroke-width="1" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M6 9 L12 15 L18 9"/></svg>)";

// Takes the ghost button block and differs from the other preset in its accent hover colour and a
// visible toggled border. With no padding, the whole button area is left to the 15 unit icon.
ui_core::IconButtonStyle microIcon()
{
    auto s = iconOn(DesignTokens::Theme::button().ghost);
    s.iconHoverColour = colours().accentSecondary;
    s.toggledBorderColour = colours().interactiveSecondary;
    s.padding = 0;
    s.iconSize = 15;
    return s;
}

ui_core::IconButtonStyle subtleIcon()
{
    auto s = iconOn(DesignTokens::Theme::button().subtle);
    s.iconHoverColour = colours().icon;
    s.toggledBorderColour = juce::Colour(0x00000000);
    // Overrides the alpha taken from the subtle block, so a toggled button at rest shows no fill
    // and is told apart by its icon colour. The toggled hover and down alphas still come from the
    // block.
    s.toggledAlpha = 0.0f;
    s.padding = 2;
    s.iconSize = 20;
    return s;
}

ui_core::NumberBoxStyle numberBox()
{
    const auto& c = colours();
    ui_core::NumberBoxStyle s;
    s.valueFont = ui_core::FontCatalog::mono(ui_core::FontWeight::Regular, 15.0f);
    s.labelFont = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f);
    s.justification = juce::Justification::centred;
    s.labelColour = c.textSecondary;
    s.valueColour = c.accentSecondary;
    s.editTextColour = c.textHighlight;
    s.labelGap = 2;
    s.backgroundColour = juce::Colour(0x00000000);
    s.backgroundAlpha = 0.0f;
    s.backgroundHoverColour = c.surfaceRaised;
    // The fill grows stronger with the interaction: 0 at rest, 0.3 under the mouse, 0.5 while
    // dragging and 0.8 while editing. Editing also changes to the plain background colour, so that
    // typed text stands out.
    s.hoverAlpha = 0.3f;
    s.backgroundDragColour = c.surfaceRaised;
    s.dragAlpha = 0.5f;
    s.backgroundEditColour = c.background;
    s.editAlpha = 0.8f;
    s.borderColour = juce::Colour(0x00000000);
    s.borderAlpha = 0.0f;
    // The border follows the same steps: none at rest, a subtle one at 0.6 when active and the
    // accent colour at 0.8 while editing.
    s.borderActiveColour = c.borderSubtle;
    s.borderActiveAlpha = 0.6f;
    s.borderEditColour = c.accentSecondary;
    s.borderEditAlpha = 0.8f;
    s.borderThickness = 1.0f;
    s.cornerRadius = 4.0f;
    s.paddingX = s.paddingY = DesignTokens::Semantic::space().xxs;
    s.dragSensitivity = 4.0f;
    s.suffix = {};
    return s;
}

ui_core::TextButtonStyle presetNameButton()
{
    const auto& c = colours();
    const auto& field = DesignTokens::Theme::field();
    const auto& subtle = DesignTokens::Theme::button().subtle;
    const auto& o = DesignTokens::Semantic::opacity();
    ui_core::TextButtonStyle s;
    s.font = ui_core::typography::make(DesignTokens::Typography::button()).font;
    s.justification = juce::Justification::centred;
    s.textColour = subtle.textColour;
    s.textHoverColour = subtle.textHoverColour;
    s.textDownColour = c.textHighlight;
    s.textDisabledColour = c.textDisabled;
    s.textToggledColour = c.textAccent;
    // One fill colour serves all four states, so the fill differs between them just by the alphas
    // below. The borders and the text carry the changes of colour.
    s.backgroundColour = s.backgroundHoverColour = s.backgroundDownColour = s.backgroundToggledColour = field
                                                                                                            .background;
    s.borderColour = field.outline;
    s.borderHoverColour = c.borderHover;
    s.borderDownColour = c.borderStrong;
    s.borderToggledColour = c.interactiveSecondary;
    s.focusRingColour = c.interactiveSecondary;
    s.backgroundAlpha = o.buttonRest;
    s.hoverAlpha = o.buttonHover;
    s.downAlpha = o.buttonDown;
    s.toggledAlpha = o.buttonToggled;
    s.toggledHoverAlpha = o.buttonToggledHover;
    s.toggledDownAlpha = o.buttonToggledDown;
    s.cornerRadius = 8.0f;
    s.paddingX = 16;
    s.paddingY = 8;
    s.minWidth = 72;
    s.height = 32;
    // Unlike the icon presets, this button shows keyboard focus.
    s.showFocusRing = true;
    return s;
}

ui_core::TextEditorStyle textField()
{
    const auto& c = colours();
    const auto& field = DesignTokens::Theme::field();
    ui_core::TextEditorStyle s;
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
    // The same field colour and resting opacity as the preset name button, so the two look alike
    // when they stand side by side.
    s.backgroundAlpha = DesignTokens::Semantic::opacity().buttonRest;
    s.highlightAlpha = 0.3f;
    s.outlineAlpha = 0.7f;
    // Focus raises the outline from 0.7 to 0.9 in addition to changing its colour.
    s.focusedOutlineAlpha = 0.9f;
    s.shadowAlpha = 0.5f;
    s.cornerRadius = DesignTokens::Semantic::shape().radiusControl;
    s.leftIndent = 8;
    s.topIndent = 4;
    s.height = 28;
    return s;
}

ui_core::InlineToggleButtonStyle normaliseSwitch()
{
    const auto& c = colours();
    const auto& combo = DesignTokens::Theme::combo();
    ui_core::InlineToggleButtonStyle s;
    s.labelColour = c.textSecondary;
    s.switchOffColour = c.textDisabled;
    s.switchOnColour = c.accent;
    // The ring takes the colour of its switch state at 0.72 alpha, so it stays a little weaker
    // than the dot inside it.
    s.ringOffColour = c.textDisabled.withAlpha(0.72f);
    s.ringOnColour = c.accent.withAlpha(0.72f);
    s.switchSize = 10.0f;
    s.ringThickness = DesignTokens::Semantic::thickness().hairline;
    s.dotInset = (float) DesignTokens::Semantic::space().xxs;
    s.rowGap = 2;
    // Both resting backgrounds are transparent: on and off are told apart by the switch and its
    // ring, and a fill appears on hover alone.
    s.backgroundOffColour = s.backgroundOnColour = juce::Colour(0x00000000);
    s.hoverFillColour = combo.hoverFill;
    s.hoverFillAlpha = 0.6f;
    s.hoverOutlineColour = combo.hoverOutline;
    s.hoverOutlineAlpha = 0.8f;
    s.hoverOutlineThickness = 1.0f;
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 14.0f);
    s.labelFont = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f);
    s.paddingX = DesignTokens::Semantic::space().gutter;
    s.paddingY = DesignTokens::Semantic::space().xxs;
    // The hover fill, hover outline and corner radius come from the combo tokens, so the switch
    // matches the combo boxes under the mouse.
    s.cornerRadius = combo.cornerRadius;
    return s;
}
} // namespace transfer_function_editor::tool_styles
