#pragma once

// The looks that owners in later layers give the widgets without a role preset (the
// equation tool its error overlay, the editor its tooltip line, the lane mixer its scroll
// bars), filled from the current design tokens, for the gallery and the widget benchmark.
// Each call reads the token records again, so after a theme change it gives the new colours.

#include "ui_core/CustomScrollBarLookAndFeel.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/TooltipDisplayPanel.h"
#include "ui_core/Typography.h"

namespace grs_test::owner_looks
{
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

inline void tooltip(ui_core::TooltipDisplayPanel& panel)
{
    panel.backgroundColour = DesignTokens::Theme::field().background;
    panel.textColour = DesignTokens::Semantic::color().textSecondary;
    panel.font = ui_core::FontCatalog::fontOf(ui_core::FontCatalog::nunitoMedium(), 13.0f);
    panel.padding = DesignTokens::Semantic::space().sm;
    panel.cornerRadius = 0.0f;
}

inline void scrollBar(ui_core::CustomScrollBarLookAndFeel& look)
{
    const auto accent = DesignTokens::Semantic::color().accent;
    look.thumbColour = accent.withAlpha(0.25f);
    look.thumbHoverColour = accent.withAlpha(0.4f);
    look.thumbDownColour = accent.withAlpha(0.6f);
    look.trackColour = {};
    look.trackHoverColour = DesignTokens::Semantic::color().textPrimary.withAlpha(0.05f);
    look.scrollbarWidth = 8.0f;
    look.thumbCornerRadius = 2.0f;
}
} // namespace grs_test::owner_looks
