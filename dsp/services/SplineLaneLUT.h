#pragma once

#include "dsp/Lane.h"

#include <vector>

namespace dsp_core::Services
{
// Renders a spline lane at a morph value: anchors with a gesture move to their home plus
// the gesture's offset at the morph value (kept ordered by AnchorConstraintService), the
// tangents are recomputed (Fritsch-Carlson, clamp [-8, 8]) and the spline is sampled at
// tableSize positions x = 2i/(tableSize - 1) - 1. outAnchors receives the moved anchors.
// False, with both outputs untouched, when anchors is empty.
bool synthesizeSplineLaneLUT(const std::vector<SplineAnchor>& anchors, double morph, int tableSize,
                             std::vector<SplineAnchor>& outAnchors, std::vector<double>& outTable);
} // namespace dsp_core::Services
