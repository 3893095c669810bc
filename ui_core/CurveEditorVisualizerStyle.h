#pragma once

#include "ui_core/WaveformVisualizer.h"

namespace ui_core
{
// The curve plot's style in the curve editor, filled from the current design tokens: a call
// after a theme change gives the new colours. Glow follows the theme's switch and intensity.
WaveformVisualizerStyle curveEditorVisualizerStyle(bool glowEnabled = false, float glowIntensity = 0.716f);
} // namespace ui_core
