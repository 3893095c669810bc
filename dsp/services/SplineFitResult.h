#pragma once

#include "dsp/Lane.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace dsp_core::Services
{
// The outcome of SplineFitter::fitCurve. All numbers are 0 and anchors empty on failure.
struct SplineFitResult
{
    bool success = false;
    std::vector<SplineAnchor> anchors; // sorted by x; no custom tangents, no gestures, home (0, 0)
    double maxError = 0.0;             // largest |y - spline(x)| over the fit samples
    std::int32_t anchorCount = 0;
    juce::String message;   // the outcome in words
    double meanError = 0.0; // mean |y - spline(x)| over the fit samples
};
} // namespace dsp_core::Services
