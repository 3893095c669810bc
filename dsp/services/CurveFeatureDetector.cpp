/*
 * Finds extrema as sign changes between neighbouring slope estimates and thins them to a budget.
 * detectFeatures() records each accepted extremum twice, as a plain index and as a Feature with
 * its importance, seeds the result with both end indices and hands everything to
 * prioritizeFeatures(). That step takes either all candidates or the most important ones and
 * restores ascending order. Nothing is kept between calls.
 */
#include "dsp/services/CurveFeatureDetector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dsp_core::Services
{
namespace
{
// Orders by importance, highest first; NaN counts as least important so that the order
// stays strict and weak.
bool moreImportant(const CurveFeatureDetector::Feature& a, const CurveFeatureDetector::Feature& b) noexcept
{
    if (std::isnan(a.importance))
        return false;
    if (std::isnan(b.importance))
        return true;
    return a.importance > b.importance;
}
} // namespace

double CurveFeatureDetector::estimateDerivative(const double* samples, int count, double xMin, double xMax, int index)
{
    if (samples == nullptr || count < 2)
        return 0.0;
    const double dx = (xMax - xMin) / static_cast<double>(count - 1);
    if (index <= 0)
        return (samples[1] - samples[0]) / dx;
    if (index >= count - 1)
        return (samples[count - 1] - samples[count - 2]) / dx;
    return (samples[index + 1] - samples[index - 1]) / (2.0 * dx);
}

CurveFeatureDetector::FeatureResult CurveFeatureDetector::detectFeatures(const double* samples, int count, double xMin,
                                                                         double xMax,
                                                                         const FeatureDetectionConfig& config,
                                                                         int budget)
{
    FeatureResult result;
    if (samples == nullptr || count <= 0)
        return result;

    const int last = count - 1;
    const auto [loIt, hiIt] = std::minmax_element(samples, samples + count);
    const double lo = *loIt;
    const double hi = *hiIt;
    const double mid = (lo + hi) / 2.0;

    std::vector<Feature> features;
    if (last > 1)
    {
        // Half-width of the prominence window in samples: 5 up to a count of 9599, then growing
        // with the count, so 9600 gives 6 and 16000 gives 10.
        const int window = count <= 9599 ? 5 : count / 1600;
        const double threshold = config.derivativeThreshold;
        // Relative to the curve's height: a curve from -1 to 1 with a setting of 0.01 asks for a
        // prominence of 0.02.
        const double minProminence = (hi - lo) * config.minProminence;
        for (int i = 1; i < last; ++i)
        {
            const double d0 = estimateDerivative(samples, count, xMin, xMax, i - 1);
            const double d1 = estimateDerivative(samples, count, xMin, xMax, i);
            // One steep side is enough, so a sharp rise into a gentle fall still qualifies.
            const bool steep = std::abs(d0) > threshold || std::abs(d1) > threshold;
            if (! steep || ! (d0 * d1 < 0.0))
                continue;

            // Without prominence, the distance from mid-height ranks the extremum.
            double importance = std::abs(samples[i] - mid);
            if (config.useProminence)
            {
                const int from = std::max(1, i - window);
                const int to = std::min(last, i + window);
                double largest = -HUGE_VAL;
                double smallest = HUGE_VAL;
                for (int j = from; j <= to; ++j)
                {
                    if (j == i)
                        continue;
                    largest = std::max(largest, samples[j]);
                    smallest = std::min(smallest, samples[j]);
                }
                // A positive d0 means the curve rose towards i, so a maximum is measured against
                // its highest neighbour and a minimum against its lowest. A maximum of 0.8 beside
                // a highest neighbour of 0.5 scores 0.3; a higher neighbour within the window
                // makes the score negative.
                importance = d0 > 0.0 ? samples[i] - largest : smallest - samples[i];
                // Written as a negated test so that a NaN importance is dropped too.
                if (! (importance >= minProminence))
                    continue;
            }
            result.candidateIndices.push_back(i);
            features.push_back({ i, importance });
        }
    }

    result.featureIndices = { 0, last };
    prioritizeFeatures(config, budget, result, features);
    return result;
}

void CurveFeatureDetector::prioritizeFeatures(const FeatureDetectionConfig& config, int budget, FeatureResult& result,
                                              std::vector<Feature>& features)
{
    const auto candidates = static_cast<long long>(result.candidateIndices.size());
    // The 2 stands for the end indices, which count against the budget: 10 candidates with a
    // budget of 8 leave room for 6. A budget below 1 takes every candidate.
    if (budget >= 1 && candidates + 2 > budget)
    {
        std::sort(features.begin(), features.end(), moreImportant);
        const auto take = std::clamp<long long>(std::min<long long>(candidates, budget - 2), 0,
                                                static_cast<long long>(features.size()));
        for (long long k = 0; k < take; ++k)
            result.featureIndices.push_back(features[static_cast<std::size_t>(k)].index);
    }
    else
    {
        result.featureIndices.insert(result.featureIndices.end(), result.candidateIndices.begin(),
                                     result.candidateIndices.end());
    }

    auto& indices = result.featureIndices;
    std::sort(indices.begin(), indices.end());
    // A single-sample curve has index 0 as both ends, and the repeat goes here.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
}
} // namespace dsp_core::Services
