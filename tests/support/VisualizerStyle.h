#pragma once

// The curve editor's visualiser style, as the curve-editor panel fills it from the current
// design tokens, for the visualiser's tests, gallery pages and benchmark.

#include "ui_core/CurveEditorVisualizerStyle.h"
#include "ui_core/DesignTokens.h"

namespace grs_test::token_styles
{
inline ui_core::WaveformVisualizerStyle curveEditorVisualizer(bool glowEnabled = false, float glowIntensity = 0.716f)
{
    return ui_core::curveEditorVisualizerStyle(glowEnabled, glowIntensity);
}
} // namespace grs_test::token_styles
