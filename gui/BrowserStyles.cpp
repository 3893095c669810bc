/*
 * Looks up fonts and colours in the design tokens at each call and keeps nothing between calls.
 * The button painter draws no text: its caller draws the label in the returned colour, which
 * follows the same hovered flag as the fill and the outline.
 */
#include "gui/BrowserStyles.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/Typography.h"
#include "ui_core/WidgetPainting.h"

namespace Gui::BrowserStyle
{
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

    // Hovering changes only the opacity of the fill; its base colour stays the same.
    g.setColour(field.background.withAlpha(hovered ? o.controlHover : o.controlRest));
    g.fillRoundedRectangle(bounds.toFloat(), radius);
    ui_core::painting::strokeOutline(g, bounds.withZeroOrigin(), hovered ? c.borderHover : field.outline, radius);
    return hovered ? c.textHighlight : c.textPrimary;
}
} // namespace Gui::BrowserStyle
