/*
 * Runs whole fits through SplineFitter::fitCurve and checks what comes back: success, message,
 * anchors and errors. Most tests sample a known function evenly over the domain, fit it, and
 * compare the anchors with facts known from the function, such as its ends, extrema or symmetry.
 * The configuration is the main lever: where a test needs to isolate one step, it switches off
 * feature detection or the monotonic pass, or cuts the anchor limit to two. Anchors are indexed
 * only after success or the count has been asserted, or after an earlier fit of the same samples
 * passed those checks.
 */
#include "dsp/SplineFitConfig.h"
#include "dsp/services/CurveFeatureDetector.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using dsp_core::SplineFitConfig;
using dsp_core::Services::SplineEvaluator;
using dsp_core::Services::SplineFitter;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Both ends are included: the last index lands on xMax because the step divides by count - 1. That
// needs a count of at least 2, since a single sample would compute 0 / 0.
std::vector<double> sampled(int count, const std::function<double(double)>& f, double xMin = -1.0, double xMax = 1.0)
{
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j)
        v[static_cast<std::size_t>(j)] = f(xMin + j * (xMax - xMin) / (count - 1));
    return v;
}

// Equal neighbours count as sorted; only a step backwards in x fails.
bool isSortedByX(const std::vector<dsp_core::SplineAnchor>& anchors)
{
    for (std::size_t i = 1; i < anchors.size(); ++i)
        if (anchors[i].x < anchors[i - 1].x)
            return false;
    return true;
}

bool hasAnchorNear(const std::vector<dsp_core::SplineAnchor>& anchors, double x, double within)
{
    for (const auto& a : anchors)
        if (std::abs(a.x - x) <= within)
            return true;
    return false;
}
} // namespace

// A failed fit must leave every numeric field at zero and the anchor list empty, so callers can
// read the result without first testing success. A missing buffer is reported like a missing
// count, even when the count claims 10 samples.
TEST(SplineFit, FailuresReturnNoAnchors)
{
    const double one[] = { 0.5 };
    struct Case
    {
        const char* what;
        const double* samples;
        int count;
        const char* message;
    };
    for (const auto& c :
         { Case { "no samples", one, 0, "No samples to fit" }, Case { "negative count", one, -3, "No samples to fit" },
           Case { "no buffer", nullptr, 10, "No samples to fit" },
           Case { "one sample", one, 1, "Need at least 2 samples" } })
    {
        const auto result = SplineFitter::fitCurve(c.samples, c.count, -1.0, 1.0, SplineFitConfig {});
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.message, juce::String(c.message)) << c.what;
        EXPECT_TRUE(result.anchors.empty()) << c.what;
        EXPECT_EQ(result.anchorCount, 0) << c.what;
        EXPECT_EQ(result.maxError, 0.0) << c.what;
        EXPECT_EQ(result.meanError, 0.0) << c.what;
    }
}

TEST(SplineFit, StraightAndFlatCurvesNeedOnlyTheEnds)
{
    struct Case
    {
        const char* what;
        std::function<double(double)> f;
        int count;
    };
    // The Catmull-Rom midpoints next to the ends deviate from a line by a few millionths
    // at 16384 samples: within any tolerance, and written as 0.0000.
    for (const auto& c : { Case { "rising line", [](double x) { return 0.8 * x; }, 16384 },
                           Case { "constant", [](double) { return 0.3; }, 16384 },
                           Case { "constant zero", [](double) { return 0.0; }, 513 } })
    {
        const auto samples = sampled(c.count, c.f);
        const auto result = SplineFitter::fitCurve(samples.data(), c.count, -1.0, 1.0, SplineFitConfig {});
        ASSERT_TRUE(result.success) << c.what;
        ASSERT_EQ(result.anchorCount, 2) << c.what;
        // The message prints the error with four decimals, so anything below 0.00005 reads as
        // 0.0000. The separate bound of 1e-5 on maxError is tighter than the text can show.
        EXPECT_EQ(result.message, juce::String("Fitted 2 anchors, max error: 0.0000")) << c.what;
        EXPECT_DOUBLE_EQ(result.anchors[0].x, -1.0) << c.what;
        EXPECT_DOUBLE_EQ(result.anchors[1].x, 1.0) << c.what;
        EXPECT_NEAR(result.anchors[0].y, c.f(-1.0), 1e-12) << c.what;
        EXPECT_NEAR(result.maxError, 0.0, 1e-5) << c.what;
    }
}

TEST(SplineFit, TanhIsRefinedUntilTheErrorIsWithinTolerance)
{
    const auto samples = sampled(16384, [](double x) { return std::tanh(2.0 * x); });
    SplineFitConfig config;
    const auto result = SplineFitter::fitCurve(samples.data(), 16384, -1.0, 1.0, config);
    ASSERT_TRUE(result.success);
    EXPECT_GT(result.anchorCount, 2);
    // Staying below the limit shows that the tolerance ended the refinement, not the anchor
    // budget.
    EXPECT_LT(result.anchorCount, config.maxAnchors);
    EXPECT_EQ(result.anchorCount, static_cast<int>(result.anchors.size()));
    EXPECT_TRUE(isSortedByX(result.anchors));
    EXPECT_DOUBLE_EQ(result.anchors.front().x, -1.0);
    EXPECT_DOUBLE_EQ(result.anchors.back().x, 1.0);

    // The refinement stopped at the tolerance of the final anchor count.
    const double range = 2.0 * std::tanh(2.0);
    // The tolerance starts at 1% of the value range and grows with the anchor count. Here the
    // range is about 1.928, so the base is about 0.0193; at an eighth of maxAnchors it has doubled
    // to about 0.0386. The leading 8.0 keeps the ratio in floating point.
    const double tolerance = range * 0.01 * (1.0 + 8.0 * result.anchorCount / config.maxAnchors);
    EXPECT_LE(result.maxError, tolerance);
    EXPECT_LE(result.meanError, result.maxError);
    EXPECT_TRUE(result.message.startsWith("Fitted " + juce::String(result.anchorCount) + " anchors, max error: "));
    EXPECT_EQ(result.message.fromLastOccurrenceOf(": ", false, false), juce::String(result.maxError, 4));

    for (const auto& a : result.anchors)
    {
        EXPECT_FALSE(a.hasCustomTangent);
        EXPECT_TRUE(a.gesture.samples.empty());
        EXPECT_EQ(a.homeX, 0.0);
        EXPECT_EQ(a.homeY, 0.0);
    }

    // The tangents are those of the configured rule.
    auto expected = result.anchors;
    // The copy keeps the fitted positions, so running the rule again must give exactly the same
    // tangents. A difference would mean that an anchor moved after its tangent was computed, or
    // that another rule was used.
    SplineFitter::computeTangents(expected, config);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(result.anchors[i].tangent, expected[i].tangent);
}

TEST(SplineFit, OddSymmetricInputGetsMirroredAnchors)
{
    const auto samples = sampled(16384, [](double x) { return std::tanh(2.0 * x); });

    SplineFitConfig detect;
    const auto odd = SplineFitter::fitCurve(samples.data(), 16384, -1.0, 1.0, detect);
    ASSERT_TRUE(odd.success);
    // 16384 inputs densify to 32767 fit samples, which leaves 32766 gaps over a width of 2. The
    // factor 1.5 below accepts a mirror that is one fit sample off but rejects one that is two
    // off.
    const double spacing = 2.0 / 32766.0; // fit samples lie half a table step apart
    // An anchor at x = 0 passes as its own mirror.
    for (const auto& a : odd.anchors)
        EXPECT_TRUE(hasAnchorNear(odd.anchors, -a.x, 1.5 * spacing)) << "no mirror for x = " << a.x;

    SplineFitConfig never;
    never.symmetryMode = 1;
    const auto plain = SplineFitter::fitCurve(samples.data(), 16384, -1.0, 1.0, never);
    ASSERT_TRUE(plain.success);
    EXPECT_TRUE(isSortedByX(plain.anchors));
}

TEST(SplineFit, ExtremaBecomeInitialAnchors)
{
    // sin(3 pi x) has six interior peaks and valleys at x = +-1/6, +-1/2, +-5/6.
    const auto samples = sampled(16384, [](double x) { return std::sin(3.0 * kPi * x); });
    SplineFitConfig config;
    const auto features = dsp_core::Services::CurveFeatureDetector::detectFeatures(samples.data(), 16384, -1.0, 1.0,
                                                                                   config.featureDetection, 89);
    ASSERT_EQ(features.candidateIndices.size(), 6u);
    // The eight features are the six extrema plus the first and last index, which are features but
    // not candidates.
    ASSERT_EQ(features.featureIndices.size(), 8u);
    EXPECT_EQ(features.featureIndices.front(), 0);
    EXPECT_EQ(features.featureIndices.back(), 16383);

    const auto result = SplineFitter::fitCurve(samples.data(), 16384, -1.0, 1.0, config);
    ASSERT_TRUE(result.success);
    // One step of the input table. Extrema rarely fall exactly on a sample, so the search allows
    // two steps on each side.
    const double step = 2.0 / 16383.0;
    for (const double x : { -5.0 / 6, -0.5, -1.0 / 6, 1.0 / 6, 0.5, 5.0 / 6 })
        EXPECT_TRUE(hasAnchorNear(result.anchors, x, 2.0 * step)) << "x = " << x;
}

// The pass works left to right and reuses what it has just written: 0.3 and 0.2 become 0.25 twice,
// then 0.25 and 0.1 become 0.175 twice. A single pass over separate pairs would not give these
// numbers.
TEST(SplineFit, MonotonicPassAveragesFallingPairs)
{
    // Two samples 0.3 and 0.1 densify to 0.3, 0.2, 0.1, which the pass turns into
    // 0.25, 0.175, 0.175; without features and with two anchors those are the ends.
    const double samples[] = { 0.3, 0.1 };
    SplineFitConfig config;
    config.maxAnchors = 2;
    config.featureDetection.enabled = false;
    const auto result = SplineFitter::fitCurve(samples, 2, -1.0, 1.0, config);
    ASSERT_TRUE(result.success);
    ASSERT_EQ(result.anchorCount, 2);
    EXPECT_NEAR(result.anchors[0].y, 0.25, 1e-12);
    EXPECT_NEAR(result.anchors[1].y, 0.175, 1e-12);
    // The line between the ends misses the middle sample by 0.0375.
    EXPECT_NEAR(result.maxError, 0.0375, 1e-12);
    // The error is measured against the averaged samples, not the raw input. At the middle the
    // line gives 0.2125 against 0.175, and the two ends are exact, so the mean is 0.0375 / 3.
    EXPECT_NEAR(result.meanError, 0.0125, 1e-12);

    // Without the pass the ends keep their raw values.
    config.enforceMonotonic = false;
    const auto raw = SplineFitter::fitCurve(samples, 2, -1.0, 1.0, config);
    EXPECT_NEAR(raw.anchors[0].y, 0.3, 1e-12);
    EXPECT_NEAR(raw.anchors[1].y, 0.1, 1e-12);
}

// Running out of anchors is not a failure: the fit succeeds and reports its large error. The
// monotonic pass is off because this curve both rises and falls, and averaging would change the
// samples to be fitted.
TEST(SplineFit, AnchorBudgetOfTwoKeepsTheEnds)
{
    const auto samples = sampled(4096, [](double x) { return std::sin(5.0 * x) * 0.9; });
    SplineFitConfig config;
    config.maxAnchors = 2;
    config.featureDetection.enabled = false;
    config.enforceMonotonic = false;
    const auto result = SplineFitter::fitCurve(samples.data(), 4096, -1.0, 1.0, config);
    ASSERT_TRUE(result.success);
    ASSERT_EQ(result.anchorCount, 2);
    EXPECT_DOUBLE_EQ(result.anchors[0].x, -1.0);
    EXPECT_DOUBLE_EQ(result.anchors[1].x, 1.0);
    EXPECT_GT(result.maxError, 0.1);
}

TEST(SplineFit, NegativeHalfOfAnOddLane)
{
    // The controller fits only x in [-1, 0] of an odd-symmetric lane.
    const auto samples = sampled(
        8192, [](double x) { return std::tanh(3.0 * x); }, -1.0, 0.0);
    SplineFitConfig config;
    const auto result = SplineFitter::fitCurve(samples.data(), 8192, -1.0, 0.0, config);
    ASSERT_TRUE(result.success);
    EXPECT_DOUBLE_EQ(result.anchors.front().x, -1.0);
    // The last anchor must sit at the end of the given domain, 0, not at the usual 1.
    EXPECT_NEAR(result.anchors.back().x, 0.0, 1e-12);
    // These positions need not be anchors, so this checks the curve between them as well; 0.2 is a
    // coarse bound on its shape.
    for (const double x : { -0.9, -0.5, -0.2, -0.05 })
        EXPECT_NEAR(SplineEvaluator::evaluate(result.anchors, x), std::tanh(3.0 * x), 0.2) << x;
}
