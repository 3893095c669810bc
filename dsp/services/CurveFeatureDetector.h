#pragma once

#include "dsp/FeatureDetectionConfig.h"

#include <cstdint>
#include <vector>

namespace dsp_core::Services
{
// Finds the local extrema of a sampled curve: the candidate anchors of a spline fit.
class CurveFeatureDetector
{
public:
    struct Feature
    {
        std::int32_t index = 0; // sample index
        double importance = 0.0;
    };

    struct FeatureResult
    {
        std::vector<std::int32_t> candidateIndices; // every detected extremum, in detection order
        std::vector<std::int32_t> featureIndices;   // chosen indices, ascending, unique, with both ends
    };

    // Slope at a sample: one-sided at the ends, central elsewhere. count must be at least 2.
    static double estimateDerivative(const double* samples, int count, double xMin, double xMax, int index);

    // Detects the extrema of count samples over [xMin, xMax] and chooses at most budget
    // feature indices (both ends included). Empty when count <= 0.
    static FeatureResult detectFeatures(const double* samples, int count, double xMin, double xMax,
                                        const FeatureDetectionConfig& config, int budget);

    // Appends the most important features to result.featureIndices (which holds the two end
    // indices already) so that at most budget indices result, then sorts and removes repeats.
    static void prioritizeFeatures(const FeatureDetectionConfig& config, int budget, FeatureResult& result,
                                   std::vector<Feature>& features);
};
} // namespace dsp_core::Services
