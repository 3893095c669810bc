/*
 * Fills style records for parts of the editor window from the design tokens plus some fixed
 * numbers. The functions returning a record build it fresh and keep no copy, so after a theme
 * change the caller has to fetch it again and hand it to its widget. applyStatusLineLook works
 * differently: it writes straight into a live panel and asks it to redraw. Parts that should not
 * show get zero alpha or zero width, while their colours are still filled in.
 */
#include "editor/EditorStyles.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/TooltipDisplayPanel.h"

namespace editor_styles
{
ui_core::HorizontalStripStyle topStrip()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();
    ui_core::HorizontalStripStyle s;
    s.background = c.at(0);
    s.backgroundAlpha = 1.0f;
    s.border = c.at(18);
    s.borderAlpha = 0.3f;
    s.borderThickness = 1.0f;
    s.cornerRadius = DesignTokens::Theme::panel().frame.cornerRadius;
    s.shadowAlpha = 0.06f;
    s.shadowOffsetY = 1;
    s.shadowRadius = 3;
    s.gap = space.xs;
    s.paddingX = space.gutter;
    s.paddingY = space.xs;
    // Zero alpha keeps the divider hidden. The white comes from no token, so raising the alpha
    // alone would show a line that ignores the theme.
    s.divider = juce::Colours::white;
    s.dividerAlpha = 0.0f;
    s.dividerThickness = 1.0f;
    s.dividerInset = 0.25f;
    return s;
}

ui_core::PresetPanelStyle presetBar()
{
    const auto& c = DesignTokens::Semantic::color();
    ui_core::PresetPanelStyle s;
    // Same colour index as topStrip(); change both together or the bar stands out from the strip.
    s.backgroundColour = c.at(0);
    s.backgroundAlpha = 1.0f;
    s.borderColour = c.at(18);
    s.borderAlpha = 0.0f;
    s.borderWidth = 1.0f;
    // A fixed radius: unlike topStrip() and curvePanel(), this card does not follow the panel
    // radius of the theme.
    s.cornerRadius = 6.0f;
    s.shadowAlpha = 0.06f;
    s.shadowOffsetY = 1;
    s.shadowRadius = 3;
    s.saveColumnWidth = 28;
    s.gap = DesignTokens::Semantic::space().xs;
    return s;
}

ui_core::HorizontalStripStyle settingsStrip()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();
    ui_core::HorizontalStripStyle s;
    s.background = c.at(1);
    s.backgroundAlpha = 0.0f;
    s.border = c.at(18);
    s.borderAlpha = 0.0f;
    s.borderThickness = 0.0f;
    s.cornerRadius = 0.0f;
    s.shadowAlpha = 0.0f;
    s.shadowOffsetY = 0;
    s.shadowRadius = 0;
    // Gap and side padding match topStrip(), so both strips space their items alike; no vertical
    // padding is taken from the strip's height.
    s.gap = space.xs;
    s.paddingX = space.gutter;
    s.paddingY = 0;
    s.divider = juce::Colours::white;
    s.dividerAlpha = 0.0f;
    s.dividerThickness = 1.0f;
    s.dividerInset = 0.0f;
    return s;
}

void applyStatusLineLook(ui_core::TooltipDisplayPanel& panel)
{
    const auto& field = DesignTokens::Theme::field();
    panel.textColour = DesignTokens::Scale::neutral(6);
    panel.font = ui_core::FontCatalog::fontOf(ui_core::FontCatalog::nunitoMedium(), 16.05f, 0.05f);
    panel.padding = DesignTokens::Semantic::space().padding;
    panel.cornerRadius = 0.0f;
    panel.backgroundColour = field.background;
    panel.backgroundAlpha = 0.0f;
    panel.borderColour = field.outline;
    panel.borderWidth = 0.0f;
    // The look is set through plain field assignments, so one repaint is requested after the last
    // of them.
    panel.repaint();
}

ui_core::TransferFunctionPanelStyle curvePanel()
{
    const auto& c = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();
    ui_core::TransferFunctionPanelStyle s;
    s.backgroundColour = c.at(1);
    s.backgroundAlpha = 1.0f;
    s.cornerRadius = DesignTokens::Theme::panel().frame.cornerRadius;
    s.shadowAlpha = 0.06f;
    s.shadowOffsetY = 1;
    s.shadowRadius = 3;
    s.margin = space.xxs;
    s.plotTopGap = 0;
    s.mixerHeight = 115;
    s.mixerCompactHeight = 70;
    return s;
}
} // namespace editor_styles
