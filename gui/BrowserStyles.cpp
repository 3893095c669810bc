#include "gui/BrowserStyles.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/Typography.h"
#include "ui_core/WidgetPainting.h"

namespace Gui::BrowserStyle
{
ui_core::TextButtonStyle neutralDarkButton()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& field = DesignTokens::Theme::field();
    const auto& subtle = DesignTokens::Theme::button().subtle;
    const auto& o = DesignTokens::Semantic::opacity();
    const auto role = ui_core::typography::make(DesignTokens::Typography::button());

    ui_core::TextButtonStyle s;
    s.font = role.font;
    s.justification = juce::Justification::centred;
    s.upperCase = role.flag != 0;
    s.textColour = subtle.textColour;
    s.textHoverColour = subtle.textHoverColour;
    s.textDownColour = c.textHighlight;
    s.textDisabledColour = c.textDisabled;
    s.textToggledColour = c.textAccent;
    s.backgroundColour = s.backgroundHoverColour = s.backgroundDownColour = s.backgroundToggledColour = field
                                                                                                            .background;
    s.borderColour = field.outline;
    s.borderHoverColour = c.borderHover;
    s.borderDownColour = c.borderStrong;
    s.borderToggledColour = s.focusRingColour = field.focusedOutline;
    s.backgroundAlpha = o.buttonRest;
    s.hoverAlpha = o.buttonHover;
    s.downAlpha = o.buttonDown;
    s.toggledAlpha = o.buttonToggled;
    s.toggledHoverAlpha = o.buttonToggledHover;
    s.toggledDownAlpha = o.buttonToggledDown;
    s.cornerRadius = 8.0f;
    s.paddingX = subtle.paddingX;
    s.paddingY = subtle.paddingY;
    s.minWidth = subtle.minWidth;
    s.height = subtle.height;
    s.showFocusRing = true;
    return s;
}

ui_core::TextEditorStyle standardEditor()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& field = DesignTokens::Theme::field();
    ui_core::TextEditorStyle s;
    s.font = bodyFont();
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
    s.backgroundAlpha = DesignTokens::Semantic::opacity().buttonRest;
    s.highlightAlpha = 0.3f;
    s.outlineAlpha = 0.7f;
    s.focusedOutlineAlpha = 0.9f;
    s.shadowAlpha = 0.5f;
    s.cornerRadius = DesignTokens::Semantic::shape().radiusControl;
    s.leftIndent = 8;
    s.topIndent = 4;
    s.height = 28;
    s.multiLine = false;
    s.readOnly = false;
    return s;
}

ui_core::ComboBoxPopupStyle neutralDarkPopup()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& field = DesignTokens::Theme::field();
    const auto& o = DesignTokens::Semantic::opacity();
    ui_core::ComboBoxPopupStyle s;
    s.font = bodyFont();
    s.backgroundColour = c.surfaceTrack;
    s.borderColour = field.outline;
    s.textColour = c.textPrimary;
    s.highlightedTextColour = c.textAccent;
    s.pressedTextColour = DesignTokens::Theme::button().subtle.textColour;
    s.disabledTextColour = c.textDisabled;
    s.faintBorderColour = s.borderColour.withMultipliedAlpha(0.2f);
    s.highlightedBackgroundColour = field.background.withAlpha(juce::jlimit(0.0f, 1.0f, o.controlHover));
    s.pressedBackgroundColour = field.background.withAlpha(juce::jlimit(0.0f, 1.0f, o.controlActive));
    s.softBorderColour = s.borderColour.withAlpha(juce::jmax(0.05f, s.borderColour.getFloatAlpha() * 0.4f));
    s.cornerRadius = DesignTokens::Semantic::shape().radiusControl;
    s.itemPaddingX = DesignTokens::Semantic::space().padding;
    s.itemPaddingY = DesignTokens::Semantic::space().gap;
    s.borderSize = 1;
    return s;
}

std::unique_ptr<ui_core::TextButton> makeNeutralDarkButton(const juce::String& name, const juce::String& text)
{
    auto button = std::make_unique<ui_core::TextButton>(name);
    button->setStyle(neutralDarkButton());
    if (text.isNotEmpty())
    {
        button->setText(text);
        button->setTooltip(text);
    }
    return button;
}

juce::Font bodyFont()
{
    return ui_core::typography::make(DesignTokens::Typography::body()).font;
}

juce::Font bodySmallFont()
{
    return ui_core::typography::make(DesignTokens::Typography::body_small()).font;
}

juce::Colour paintFlatButton(juce::Graphics& g, juce::Rectangle<int> bounds, bool hovered)
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& field = DesignTokens::Theme::field();
    const auto& o = DesignTokens::Semantic::opacity();
    const auto radius = DesignTokens::Semantic::shape().radiusControl;

    g.setColour(field.background.withAlpha(hovered ? o.controlHover : o.controlRest));
    g.fillRoundedRectangle(bounds.toFloat(), radius);
    ui_core::painting::strokeOutline(g, bounds.withZeroOrigin(), hovered ? c.borderHover : field.outline, radius);
    return hovered ? c.textHighlight : c.textPrimary;
}
} // namespace Gui::BrowserStyle
