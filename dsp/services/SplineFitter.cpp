/*
 * Fits a sampled curve with few spline anchors by greedy refinement. fitCurve() starts from the
 * extrema that CurveFeatureDetector reports, builds a denser list of fit samples, and keeps adding
 * anchors where the spline misses that list most, until the error is tolerable or the anchor
 * budget is spent. For a curve judged odd, anchors can be added as mirrored pairs. Samples and
 * anchors must stay ascending in x throughout, because the lookups are binary searches and the
 * error scan walks both lists in step.
 */
#include "dsp/services/SplineFitter.h"

#include "dsp/services/CurveFeatureDetector.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SymmetryAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace dsp_core::Services
{
namespace
{
// Fit samples no further than this from the first x of their run are merged into one.
constexpr double kMergeDistance = 1e-6;
// Anchors no further apart than this count as being at the same place.
constexpr double kAnchorDistance = 1e-9;

// Orders by x; NaN sorts first so that the order stays strict and weak.
bool lessX(const SplineFitter::Sample& a, const SplineFitter::Sample& b) noexcept
{
    if (std::isnan(a.x))
        return ! std::isnan(b.x);
    if (std::isnan(b.x))
        return false;
    return a.x < b.x;
}

bool lessAnchorX(const SplineAnchor& a, const SplineAnchor& b) noexcept
{
    // Goes through lessX so that anchors follow the same NaN rule as samples.
    return lessX({ a.x, a.y }, { b.x, b.y });
}

// Index of the sample nearest to x in x-sorted samples (the first of equally near ones).
std::size_t nearestSample(const std::vector<SplineFitter::Sample>& samples, double x)
{
    const auto it = std::lower_bound(samples.begin(), samples.end(), x,
                                     [](const SplineFitter::Sample& s, double v) { return s.x < v; });
    // The two early returns handle x at or before the first sample and beyond the last; after them
    // k is at least 1, which k - 1 below relies on.
    if (it == samples.begin())
        return 0;
    if (it == samples.end())
        return samples.size() - 1;
    const auto k = static_cast<std::size_t>(it - samples.begin());
    // Walk back over equal x so that the first of equally near samples wins.
    std::size_t left = k - 1;
    while (left > 0 && samples[left - 1].x == samples[left].x)
        --left;
    // A tie goes to the left: with samples at 0 and 1, x = 0.5 picks the one at 0.
    return std::abs(samples[left].x - x) <= std::abs(samples[k].x - x) ? left : k;
}

bool hasAnchorAt(const std::vector<SplineAnchor>& anchors, double x)
{
    // Starting the search at x - kAnchorDistance finds the first anchor that could match on either
    // side. If that one is too far right, so are all later ones, and a single comparison decides.
    const auto it = std::lower_bound(anchors.begin(), anchors.end(), x - kAnchorDistance,
                                     [](const SplineAnchor& a, double v) { return a.x < v; });
    return it != anchors.end() && std::abs(it->x - x) <= kAnchorDistance;
}

void insertAnchor(std::vector<SplineAnchor>& anchors, double x, double y)
{
    // Inserting at the lower bound keeps the list sorted without another sort. The new anchor has
    // only a position; its tangent comes from the next computeTangents() call.
    const auto it = std::lower_bound(anchors.begin(), anchors.end(), x,
                                     [](const SplineAnchor& a, double v) { return a.x < v; });
    SplineAnchor anchor;
    anchor.x = x;
    anchor.y = y;
    anchors.insert(it, anchor);
}

double catmullRom(const double* v, int n, double u)
{
    const int last = n - 1;
    // u is a fractional index and n must be at least 1. Neighbour indices are clamped, so the end
    // values repeat past the ends. With n = 5 and u = 2.5 the four points are v[1] to v[4] and t =
    // 0.5, which weights them -1/16, 9/16, 9/16 and -1/16.
    const int i = std::clamp(static_cast<int>(std::floor(u)), 0, last);
    const double t = u - i;
    const double p0 = v[std::max(i - 1, 0)];
    const double p1 = v[i];
    const double p2 = v[std::min(i + 1, last)];
    const double p3 = v[std::min(i + 2, last)];
    return 0.5
           * (2.0 * p1 + (p2 - p0) * t + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t
              + (3.0 * p1 - p0 - 3.0 * p2 + p3) * t * t * t);
}

// The input samples with a Catmull-Rom midpoint after each but the last, sorted, merged
// and (optionally) smoothed; x and y clamped to [-1, 1].
std::vector<SplineFitter::Sample> buildFitSamples(const double* v, int n, double xMin, double xMax, bool monotonic)
{
    std::vector<SplineFitter::Sample> samples;
    if (n <= 0)
        return samples;
    if (n == 1)
    {
        // One sample spans no range, so it is given a fixed position; fitCurve() later refuses a
        // list this short.
        samples.push_back({ -1.0, v[0] });
    }
    else
    {
        // n samples and n - 1 midpoints: 5 inputs give 9 entries.
        samples.reserve(2 * static_cast<std::size_t>(n) - 1);
        const double span = xMax - xMin;
        const auto positionOf = [&](int j) { return xMin + j * span / static_cast<double>(n - 1); };
        for (int j = 0; j < n; ++j)
        {
            const double xj = positionOf(j);
            samples.push_back({ xj, v[j] });
            if (j == n - 1)
                break;
            const double xm = (xj + positionOf(j + 1)) / 2.0;
            // Converts the midpoint back to a fractional index, about j + 0.5 in a regular range.
            // When xMax equals xMin this divides by zero, which the next check catches.
            double u = (xm - xMin) / span * (n - 1);
            if (! std::isfinite(u))
                u = j + 0.5; // a degenerate range: the midpoint between the two indices
            samples.push_back({ xm, catmullRom(v, n, u) });
        }
    }

    SplineFitter::sortByX(samples);

    // Merge runs of (nearly) equal x into their mean.
    std::vector<SplineFitter::Sample> merged;
    merged.reserve(samples.size());
    for (std::size_t k = 0; k < samples.size();)
    {
        const double runX = samples[k].x;
        double sumX = 0.0, sumY = 0.0;
        std::size_t end = k;
        // Distance is measured from the run's first x and not from the previous sample, so a long
        // chain of close samples cannot merge into one.
        while (end < samples.size() && std::abs(samples[end].x - runX) <= kMergeDistance)
        {
            sumX += samples[end].x;
            sumY += samples[end].y;
            ++end;
        }
        // Guarantees progress: with end == k the run length would be 0 and the outer loop would
        // never advance.
        if (end == k)
            end = k + 1, sumX = samples[k].x, sumY = samples[k].y; // a NaN x forms its own run
        const auto runLength = static_cast<double>(end - k);
        merged.push_back({ sumX / runLength, sumY / runLength });
        k = end;
    }

    if (monotonic && merged.size() >= 2)
    {
        for (std::size_t k = 1; k < merged.size(); ++k)
        {
            // A falling pair is replaced by its mean, so 0.4 followed by 0.2 becomes 0.3 and 0.3.
            // The next comparison already uses the updated value.
            if (merged[k].y < merged[k - 1].y)
            {
                const double mean = (merged[k].y + merged[k - 1].y) / 2.0;
                merged[k].y = mean;
                merged[k - 1].y = mean;
            }
        }
    }

    for (auto& s : merged)
    {
        s.x = std::clamp(s.x, -1.0, 1.0);
        // Needed even for input within the range, since the interpolation can overshoot: two
        // neighbours at 1 between zeros give a midpoint of 1.125.
        s.y = std::clamp(s.y, -1.0, 1.0);
    }
    return merged;
}

SplineFitResult failure(const char* message)
{
    SplineFitResult result;
    result.message = message;
    return result;
}
} // namespace

void SplineFitter::sortByX(std::vector<Sample>& samples)
{
    std::sort(samples.begin(), samples.end(), lessX);
}

std::vector<SplineAnchor> SplineFitter::initializeAnchorsFromIndices(const std::vector<Sample>& samples, int count,
                                                                     double xMin, double xMax,
                                                                     const std::vector<int>& indices)
{
    std::vector<SplineAnchor> anchors;
    if (samples.empty())
        return anchors;

    auto anchorAt = [](const Sample& s) {
        SplineAnchor a;
        a.x = s.x;
        a.y = s.y;
        return a;
    };

    // Without feature indices, as when detection is disabled, the fit starts from the two
    // outermost samples.
    if (indices.empty())
    {
        anchors.push_back(anchorAt(samples.front()));
        anchors.push_back(anchorAt(samples.back()));
    }
    else
    {
        anchors.reserve(indices.size());
        for (const int index : indices)
        {
            // The indices count the original input, not the denser fit list, so each is turned
            // into a position first: index 2 of 5 over [-1, 1] gives x = 0.
            const double target = count < 2 ? -1.0 : xMin + index * (xMax - xMin) / static_cast<double>(count - 1);
            anchors.push_back(anchorAt(samples[nearestSample(samples, target)]));
        }
    }

    // Several indices can land on the same sample. Sorting puts such anchors side by side, and the
    // loop below keeps the first of each close group.
    std::sort(anchors.begin(), anchors.end(), lessAnchorX);
    std::vector<SplineAnchor> kept;
    kept.reserve(anchors.size());
    for (const auto& a : anchors)
        if (kept.empty() || ! (std::abs(a.x - kept.back().x) <= kAnchorDistance))
            kept.push_back(a);
    return kept;
}

SplineFitResult SplineFitter::fitCurve(const double* samples, int count, double xMin, double xMax,
                                       const SplineFitConfig& config)
{
    // A null pointer is handled as empty input and ends in the "No samples to fit" failure.
    if (samples == nullptr)
        count = 0;
    const int n = count;

    // 1. Features: the curve's extrema as anchor candidates.
    std::vector<int> featureIndices;
    if (config.featureDetection.enabled && n > 0)
    {
        // Features may take at most 70 percent of the anchors, which leaves the rest to the
        // refinement: maxAnchors = 24 gives 16. A nonzero maxFeatures can lower this but not raise
        // it.
        int budget = static_cast<int>(config.maxAnchors * 0.7);
        if (config.featureDetection.maxFeatures != 0 && config.featureDetection.maxFeatures <= budget)
            budget = config.featureDetection.maxFeatures;
        featureIndices = CurveFeatureDetector::detectFeatures(samples, n, xMin, xMax, config.featureDetection, budget)
                             .featureIndices;
    }

    // 2. Fit samples.
    const auto fit = buildFitSamples(samples, n, xMin, xMax, config.enforceMonotonic);
    if (fit.empty())
        return failure("No samples to fit");
    if (fit.size() < 2)
        return failure("Need at least 2 samples");

    // evaluateBatch() needs ascending positions, which holds because the fit samples are sorted
    // and clamping keeps their order. Each evaluateAll() call overwrites `curve`, so its values
    // belong to the anchors of the latest call only.
    std::vector<double> fitX(fit.size());
    for (std::size_t k = 0; k < fit.size(); ++k)
        fitX[k] = fit[k].x;
    std::vector<double> curve(fit.size());
    auto evaluateAll = [&](const std::vector<SplineAnchor>& anchors) {
        // The same values as SplineEvaluator::evaluate at each sample, in one sweep.
        SplineEvaluator::evaluateBatch(anchors, fitX.data(), curve.data(), static_cast<int>(fit.size()));
    };

    // 3. Initial anchors.
    auto anchors = initializeAnchorsFromIndices(fit, n, xMin, xMax, featureIndices);

    // 4. Preparation.
    const long long remaining = static_cast<long long>(config.maxAnchors) - static_cast<long long>(anchors.size());
    double minY = fit.front().y, maxY = fit.front().y;
    for (const auto& s : fit)
    {
        minY = std::min(minY, s.y);
        maxY = std::max(maxY, s.y);
    }
    // The tolerance below is a share of this height, so flat and tall curves are judged by the
    // same relative measure.
    const double range = maxY - minY;

    bool oddMode = false;
    // Symmetry is measured only in mode 0; otherwise oddMode stays false and anchors are added one
    // at a time. The analysis sees the raw input, before merging, smoothing and clamping.
    if (config.symmetryMode == 0 && n > 0)
    {
        SymmetryAnalyzer::Config symmetry;
        symmetry.strongThreshold = 0.99;
        symmetry.weakThreshold = 0.9;
        symmetry.sampleCount = 128;
        const std::vector<double> input(samples, samples + n);
        oddMode = SymmetryAnalyzer::analyzeOddSymmetry(input, symmetry).score >= config.symmetryThreshold;
    }

    // 5. Greedy refinement: add an anchor at the sample of largest error until the error
    //    is within a tolerance that grows with the anchor count.
    for (long long step = 0; step < remaining; ++step)
    {
        // Has to run in each round before the evaluation, because the anchors inserted in the
        // previous round do not have their tangents yet.
        computeTangents(anchors, config);

        double worstError = 0.0;
        std::size_t worst = 0;
        bool found = false;
        if (anchors.size() >= 2)
        {
            evaluateAll(anchors);
            std::size_t nextAnchor = 0;
            for (std::size_t k = 0; k < fit.size(); ++k)
            {
                const double x = fit[k].x;
                // Both lists ascend in x, so nextAnchor only ever moves forward and one pass
                // covers them. Samples that already carry an anchor are skipped, since no second
                // one can go there.
                while (nextAnchor < anchors.size() && anchors[nextAnchor].x < x - kAnchorDistance)
                    ++nextAnchor;
                if (nextAnchor < anchors.size() && std::abs(anchors[nextAnchor].x - x) <= kAnchorDistance)
                    continue;
                const double error = std::abs(fit[k].y - curve[k]);
                // The found flag lets the first free sample set the starting value, even if its
                // error is 0.
                if (! found || error > worstError)
                {
                    worstError = error;
                    worst = k;
                    found = true;
                }
            }
        }

        double tolerance = range * 0.01;
        if (config.maxAnchors > 0)
        {
            // With a range of 2 and maxAnchors = 10, two anchors give a tolerance of 0.02 * 2.6 =
            // 0.052 and ten give 0.02 * 9 = 0.18, so each further anchor has to correct a larger
            // error.
            const double ratio = static_cast<double>(anchors.size()) / config.maxAnchors;
            tolerance *= ratio < 1.0 ? 1.0 + 8.0 * ratio : 9.0;
        }
        // The negated comparison also ends the loop when the error is NaN.
        if (! found || ! (worstError > tolerance))
            break;

        const Sample& w = fit[worst];
        if (! oddMode)
        {
            if (hasAnchorAt(anchors, w.x))
                break;
            insertAnchor(anchors, w.x, w.y);
            continue;
        }

        // In an odd curve (x, y) has its partner at (-x, -y); the fit sample nearest to -x stands
        // in for it.
        const Sample& mirror = fit[nearestSample(fit, -w.x)];
        // The mirrored place is already taken, so only this side is added and no pair is formed.
        if (hasAnchorAt(anchors, mirror.x))
        {
            if (hasAnchorAt(anchors, w.x))
                break;
            insertAnchor(anchors, w.x, w.y);
            continue;
        }
        if (hasAnchorAt(anchors, w.x))
            break;
        // The spline already meets the partner within half the tolerance, so one anchor is enough.
        // Nothing has been inserted in this round yet, so the tangents still match the anchors
        // here.
        if (std::abs(mirror.y - SplineEvaluator::evaluate(anchors, mirror.x)) <= tolerance * 0.5)
        {
            insertAnchor(anchors, w.x, w.y);
            continue;
        }
        // Both anchors get the same magnitude, which makes the pair exactly odd in y: 0.6 and -0.5
        // become 0.55 and -0.55.
        const double a = (w.y - mirror.y) / 2.0;
        insertAnchor(anchors, w.x, a);
        insertAnchor(anchors, mirror.x, -a);
        ++step; // a mirrored pair spends two steps
    }

    // 6. Result.
    computeTangents(anchors, config);
    if (anchors.empty())
        return failure("Greedy fit failed to produce anchors");

    // Evaluated again because `curve` may date from before the last insertion. The errors below
    // cover every fit sample, including those that carry an anchor.
    evaluateAll(anchors);
    double maxError = 0.0, sumError = 0.0;
    for (std::size_t k = 0; k < fit.size(); ++k)
    {
        const double error = std::abs(fit[k].y - curve[k]);
        maxError = std::max(maxError, error);
        sumError += error;
    }

    SplineFitResult result;
    result.success = true;
    result.anchors = std::move(anchors);
    // Read from result.anchors, because the local list has just been moved from.
    result.anchorCount = static_cast<std::int32_t>(result.anchors.size());
    result.maxError = maxError;
    // At least two fit samples are certain here, so the division is by a nonzero count.
    result.meanError = sumError / static_cast<double>(fit.size());
    result.message = "Fitted " + juce::String(result.anchorCount) + " anchors, max error: " + juce::String(maxError, 4);
    return result;
}
} // namespace dsp_core::Services
