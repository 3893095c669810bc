/*
 * Builds the whole plot style in one pass and returns it by value. Colours, snap alphas and anchor
 * sizes come from the design tokens, the other sizes and switches are constants set here, and the
 * caller decides only the glow's switch and intensity.
 */
#include "ui_core/CurveEditorVisualizerStyle.h"

#include "ui_core/DesignTokens.h"

namespace ui_core
{
WaveformVisualizerStyle curveEditorVisualizerStyle(bool glowEnabled, float glowIntensity)
{
    // Both references point at shared records that a later token call may refill, so fetch them
    // anew on each call.
    const auto& v = DesignTokens::Theme::visualization();
    const auto& c = DesignTokens::Semantic::color();
    WaveformVisualizerStyle s;
    s.curveColour = v.curve;
    s.hotCoreColour = v.hotCore;
    s.laneCurveColour = v.laneCurve;
    s.laneHotCoreColour = v.laneHotCore;
    s.gridColour = v.grid;
    s.crosshairColour = v.crosshair;
    s.snapMinorColour = v.snapMinor;
    s.snapMajorColour = v.snapMajor;
    s.snapCentreColour = v.snapCentre;
    s.snapBorderColour = v.snapBorder;
    s.snapMinorAlpha = v.snapMinorAlpha;
    s.snapMajorAlpha = v.snapMajorAlpha;
    s.snapCentreAlpha = v.snapCentreAlpha;
    s.snapBorderAlpha = v.snapBorderAlpha;
    s.snapMinorWidth = s.snapMajorWidth = s.snapCentreWidth = s.snapBorderThickness = 1.0f;
    s.curveWidth = 2.0f;
    s.gridThickness = 1.0f;
    s.cornerRadius = 6.0f;
    s.backgroundColour = c.surfaceInset;
    s.boundaryFadeColour = c.background;
    // One token sets both side paddings and the shadow depth, so the three change together.
    s.paddingLeft = s.paddingRight = s.insetShadowDepth = (float) DesignTokens::Semantic::space().padding;
    s.paddingTop = s.paddingBottom = 0.0f;
    s.glowEnabled = glowEnabled;
    s.glowIntensity = glowIntensity;
    s.glowRadiusScale = 1.0f;
    s.glowRadius = 24.0f;
    s.hotCoreWidth = 1.0f;
    s.laneCurveWidth = 1.75f;
    s.laneCurveAlpha = 0.7f;
    s.gridVisible = false;
    s.gridDivisions = 8;
    s.snapGridVisible = true;
    s.snapMajorEvery = 2;
    s.boundaryFadeVisible = s.insetShadowVisible = true;
    s.insetShadowAlpha = 0.5f;
    s.levelHighlightColour = DesignTokens::Scale::primary(10);
    s.anchorFillColour = DesignTokens::Scale::neutral(10);
    s.anchorOutlineColour = DesignTokens::Scale::neutral(0);
    s.anchorOutlineThickness = 0.0f;
    // Anchor and halo scale with the same token, which keeps the halo at 1.5 times the anchor: a
    // size of 4 gives 5 and 7.5. The hit radius stays fixed.
    s.anchorRadius = 1.25f * v.anchorSize;
    s.anchorHaloRadius = 1.875f * v.anchorSize;
    s.anchorHitRadius = 7.0f;
    s.anchorHaloColour = DesignTokens::Scale::neutral(6);
    s.anchorHaloAlpha = 0.4f;
    s.anchorHaloSelectedAlpha = 0.8f;
    s.anchorAccentColour = v.anchorAccent;
    return s;
}
} // namespace ui_core
