#pragma once

#include "dsp/Lane.h"
#include "dsp/SplineFitConfig.h"
#include "dsp/services/SplineFitResult.h"

#include <vector>

namespace dsp_core::Services
{
// Tangent rules for spline anchors and the fit of a sampled curve to a short anchor list.
// Stateless; every function may run on any thread.
class SplineFitter
{
public:
    struct Sample
    {
        double x = 0.0;
        double y = 0.0;
    };

    // Writes every anchor's tangent by the rule config.tangentAlgorithm names (1 Fritsch-Carlson,
    // 2 Akima, 3 finite difference, anything else PCHIP). Custom-tangent flags are not consulted.
    static void computeTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config);

    // The four rules. Each reads only minTangent and maxTangent of the config and does nothing
    // for fewer than two anchors.
    static void computePCHIPTangentsImpl(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config);
    static void computeFritschCarlsonTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config);
    static void computeAkimaTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config);
    static void computeFiniteDifferenceTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config);

    // Fits count samples, sample j at x = xMin + j (xMax - xMin) / (count - 1).
    static SplineFitResult fitCurve(const double* samples, int count, double xMin, double xMax,
                                    const SplineFitConfig& config);

    static void sortByX(std::vector<Sample>& samples);

    // The initial anchors of a fit: at the fit samples nearest to the given input indices
    // (or the first and last fit sample when there are none), sorted, without near repeats.
    static std::vector<SplineAnchor> initializeAnchorsFromIndices(const std::vector<Sample>& samples, int count,
                                                                  double xMin, double xMax,
                                                                  const std::vector<int>& indices);
};
} // namespace dsp_core::Services
