/*
 * Turns design tokens into widget looks in two ways. Some functions build a style struct and
 * return it by value for the caller to hand to a widget; the others write straight into the fields
 * of a panel or look-and-feel the caller owns. Nothing is stored between calls and no widget is
 * registered, so a theme change shows only once the caller runs the function again and applies the
 * result. Colours come from the tokens, while a number of sizes and alphas are fixed here and stay
 * the same under any theme.
 */
#pragma once

// Widget styles filled from the current design tokens, the way an owner styles its widgets,
// for the gallery and the widget benchmark (which restyles with them after a theme change).
// Each call reads the token records again, so after a theme change it returns the new colours.

#include "ui_core/CustomScrollBarLookAndFeel.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/Typography.h"

namespace grs_test::token_styles
{
// Mixes two token levels: the subtle button record gives the resting text colour, the untoggled
// backgrounds, the radius and the padding, and the semantic colours give the borders and the
// remaining text states.
inline ui_core::TextButtonStyle textButton()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& subtle = DesignTokens::Theme::button().subtle;
    const auto& o = DesignTokens::Semantic::opacity();
    ui_core::TextButtonStyle s;
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 13.0f);
    s.textColour = subtle.textColour;
    s.textHoverColour = c.textHighlight;
    s.textDownColour = c.textAccent;
    s.textDisabledColour = c.textDisabled;
    s.textToggledColour = c.textAccent;
    s.backgroundColour = subtle.backgroundColour;
    s.backgroundHoverColour = subtle.backgroundHoverColour;
    s.backgroundDownColour = subtle.backgroundDownColour;
    s.backgroundToggledColour = c.interactive;
    s.borderColour = c.borderStrong;
    s.borderHoverColour = c.borderHover;
    s.borderDownColour = c.accent;
    s.borderToggledColour = c.accent;
    s.backgroundAlpha = o.buttonRest;
    s.hoverAlpha = o.buttonHover;
    s.downAlpha = o.buttonDown;
    // The untoggled alphas above follow the opacity tokens, but these are constants that rise by
    // 0.1 from rest to hover to down. A change to the opacity tokens therefore leaves the toggled
    // look as it was.
    s.toggledAlpha = 0.25f;
    s.toggledHoverAlpha = 0.35f;
    s.toggledDownAlpha = 0.45f;
    s.cornerRadius = subtle.cornerRadius;
    s.paddingX = subtle.paddingX;
    s.paddingY = subtle.paddingY;
    return s;
}

// Sets no resting background, only hover and down ones; what shows at rest is left to the style's
// own initial values.
inline ui_core::IconButtonStyle iconButton()
{
    const auto& c = DesignTokens::Semantic::color();
    ui_core::IconButtonStyle s;
    s.iconColour = c.icon;
    s.iconHoverColour = c.iconActive;
    s.iconDownColour = DesignTokens::Theme::icon().activePressed;
    s.iconDisabledColour = c.textDisabled;
    s.iconToggledColour = c.interactiveSecondary;
    s.backgroundHoverColour = c.iconBackgroundHover;
    // Same colour as for hover, so in the fill only the alpha tells a press from a hover: 0.8
    // against 0.6.
    s.backgroundDownColour = c.iconBackgroundHover;
    s.toggledBorderColour = c.accentSecondary;
    s.focusRingColour = c.accent;
    s.hoverAlpha = 0.6f;
    s.downAlpha = 0.8f;
    s.cornerRadius = DesignTokens::Theme::icon().cornerRadius;
    s.padding = 3;
    s.iconSize = 18;
    return s;
}

inline ui_core::MultiLayerLogoButtonStyle logo()
{
    using DesignTokens::Scale::neutral;
    using DesignTokens::Scale::primary;
    ui_core::MultiLayerLogoButtonStyle s;
    s.logoSize = 54;
    s.padding = 2;
    s.cornerRadius = 6.0f;
    // Both lists hold six colours and must stay equally long and in the same order. Compared by
    // position, counting from 0: entries 0 and 3 go from neutral 8 to 9 on hover, 1 and 5 change
    // to a primary shade, and 2 and 4 keep neutral 0.
    s.layerColours = { neutral(8), neutral(8), neutral(0), neutral(8), neutral(0), neutral(8) };
    s.layerHoverColours = { neutral(9), primary(10), neutral(0), neutral(9), neutral(0), primary(6) };
    return s;
}

// The capitals are a flag in the style, so callers need not change the text itself.
inline ui_core::TextLabelStyle caption()
{
    const auto& c = DesignTokens::Semantic::color();
    ui_core::TextLabelStyle s;
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f);
    s.upperCase = true;
    s.textColour = c.textSecondary;
    s.textDisabledColour = c.textDisabled;
    s.minHeight = 14;
    return s;
}

inline ui_core::TextEditorStyle textEditor()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& f = DesignTokens::Theme::field();
    ui_core::TextEditorStyle s;
    // Font and size both come from the body typography token, unlike the button and caption fonts,
    // whose sizes are written out here.
    s.font = ui_core::typography::make(DesignTokens::Typography::body()).font;
    s.textColour = f.text;
    s.mutedTextColour = c.textSecondary;
    s.dimTextColour = f.dimText;
    s.highlightColour = f.selection;
    s.caretColour = c.accent;
    s.backgroundColour = f.background;
    s.outlineColour = f.outline;
    s.focusedOutlineColour = f.focusedOutline;
    s.shadowColour = f.shadow;
    s.backgroundAlpha = DesignTokens::Semantic::opacity().controlActive;
    s.cornerRadius = DesignTokens::Semantic::shape().radiusControl;
    return s;
}

// Also used by inlineCombo, so a change here alters the list that its combo box opens.
inline ui_core::ComboBoxPopupStyle popup()
{
    const auto& c = DesignTokens::Semantic::color();
    ui_core::ComboBoxPopupStyle s;
    s.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 13.0f);
    s.backgroundColour = c.surfaceTrack;
    s.borderColour = c.borderStrong;
    s.textColour = c.textPrimary;
    s.highlightedTextColour = c.textHighlight;
    s.pressedTextColour = c.textAccent;
    s.disabledTextColour = c.textDisabled;
    // withAlpha replaces the accent's own alpha instead of scaling it. The highlighted and pressed
    // rows share one hue and differ by 0.3 against 0.45.
    s.highlightedBackgroundColour = c.accent.withAlpha(0.3f);
    s.pressedBackgroundColour = c.accent.withAlpha(0.45f);
    return s;
}

inline ui_core::InlineComboBoxStyle inlineCombo()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& combo = DesignTokens::Theme::combo();
    ui_core::InlineComboBoxStyle s;
    // Same weight and size as the popup's font, so a value looks alike in the closed box and in
    // the open list; change the two together.
    s.valueFont = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 13.0f);
    s.labelFont = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f);
    s.labelColour = c.textSecondary;
    s.valueColour = c.accent;
    s.hoverFillColour = combo.hoverFill;
    s.hoverFillAlpha = combo.hoverFillAlpha;
    s.hoverOutlineColour = combo.hoverOutline;
    s.hoverOutlineAlpha = combo.hoverOutlineAlpha;
    s.hoverOutlineThickness = combo.outlineThickness;
    s.cornerRadius = combo.cornerRadius;
    s.paddingX = DesignTokens::Semantic::space().xs;
    s.paddingY = DesignTokens::Semantic::space().xs;
    // Built afresh from the tokens in the same call, so box and list cannot end up with colours
    // from different themes.
    s.popup = popup();
    return s;
}

// Only assigns fields: it asks for no layout or repaint, although the border width, gap and fonts
// can affect both.
inline void errorOverlay(ui_core::ErrorOverlayPanel& overlay)
{
    const auto& c = DesignTokens::Semantic::color();
    overlay.backdropColour = c.surfaceInset.withAlpha(0.6f);
    overlay.cardColour = c.surface;
    overlay.cardBorderColour = c.borderSubtle;
    overlay.titleColour = c.textPrimary;
    overlay.messageColour = c.textSecondary;
    overlay.cornerRadius = DesignTokens::Semantic::shape().radiusDialog;
    overlay.borderWidth = DesignTokens::Semantic::thickness().hairline;
    overlay.titleGap = DesignTokens::Semantic::space().gap;
    overlay.titleFont = ui_core::typography::make(DesignTokens::Typography::heading_medium()).font;
    overlay.messageFont = ui_core::typography::make(DesignTokens::Typography::body_small()).font;
}

// Takes its background from the text field record, so recolouring fields recolours tooltips too.
// The corners are square whatever the shape tokens say.
inline void tooltip(ui_core::TooltipDisplayPanel& panel)
{
    panel.backgroundColour = DesignTokens::Theme::field().background;
    panel.textColour = DesignTokens::Semantic::color().textSecondary;
    panel.font = ui_core::FontCatalog::fontOf(ui_core::FontCatalog::nunitoMedium(), 13.0f);
    panel.padding = DesignTokens::Semantic::space().sm;
    panel.cornerRadius = 0.0f;
}

// The thumb keeps one accent hue and grows more opaque as it is used: 0.25 at rest, 0.4 on hover,
// 0.6 when pressed.
inline void scrollBar(ui_core::CustomScrollBarLookAndFeel& look)
{
    const auto accent = DesignTokens::Semantic::color().accent;
    look.thumbColour = accent.withAlpha(0.25f);
    look.thumbHoverColour = accent.withAlpha(0.4f);
    look.thumbDownColour = accent.withAlpha(0.6f);
    // A default colour is fully transparent, so the track stays invisible until the hover colour,
    // at 5 percent opacity, takes over.
    look.trackColour = {};
    look.trackHoverColour = DesignTokens::Semantic::color().textPrimary.withAlpha(0.05f);
    look.scrollbarWidth = 8.0f;
    look.thumbCornerRadius = 2.0f;
}
} // namespace grs_test::token_styles
