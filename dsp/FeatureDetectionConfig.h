#pragma once

#include <cstdint>

namespace dsp_core
{
// Feature detection of a spline fit: which local extrema of the fitted curve become
// initial anchors.
struct FeatureDetectionConfig
{
    bool enabled = true;
    double minProminence = 0.001;      // fraction of the value range an extremum must stand out by
    std::int32_t maxFeatures = 100;    // 0: only the anchor budget limits the features
    double derivativeThreshold = 1e-6; // slopes at or below this count as flat
    bool useProminence = false;        // rank by prominence instead of distance from the mid value
};
} // namespace dsp_core
