#pragma once

#include "dsp/FeatureDetectionConfig.h"

#include <cstdint>

namespace dsp_core
{
// Settings of tangent computation and spline fitting. Every creator uses these defaults.
struct SplineFitConfig
{
    enum TangentAlgorithm : std::int32_t
    {
        kPCHIP = 0,
        kFritschCarlson = 1,
        kAkima = 2,
        kFiniteDifference = 3
    };

    std::int32_t maxAnchors = 128; // anchor budget of a fit
    bool enforceMonotonic = true;  // smoothing pass over the fit samples
    double minTangent = -8.0;      // clamp of every computed tangent
    double maxTangent = 8.0;
    std::int32_t tangentAlgorithm = kFritschCarlson; // any unknown value acts as PCHIP
    std::int32_t symmetryMode = 0;                   // 0: detect odd symmetry; else never insert mirrored pairs
    double symmetryThreshold = 0.9;                  // symmetry score from which a fit treats its input as odd
    FeatureDetectionConfig featureDetection;
};
} // namespace dsp_core
