/*
 * Checks single stages of curve fitting on inputs small enough to work out by hand. The detector's
 * slope estimate, feature budget and prominence filter come first, then the fitter's choice of
 * starting anchors and its ordering by x. The stages are called directly as static functions on
 * data built inside each test, so no state passes between tests.
 */
#include "dsp/FeatureDetectionConfig.h"
#include "dsp/services/CurveFeatureDetector.h"
#include "dsp/services/SplineFitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using dsp_core::FeatureDetectionConfig;
using dsp_core::Services::CurveFeatureDetector;
using dsp_core::Services::SplineFitter;

// Interior indices use the central difference over two spacings, and the ends use a one-sided
// difference over one. Index 0 therefore gives -1.5, although the true slope of x^2 there is -2.
TEST(FitStages, EstimateDerivative)
{
    // Samples of x^2 over [-1, 1] at 5 points: spacing 0.5.
    const double v[] = { 1.0, 0.25, 0.0, 0.25, 1.0 };
    struct Case
    {
        int index;
        double expected;
    };
    for (const auto& c : { Case { 0, (0.25 - 1.0) / 0.5 }, Case { 1, (0.0 - 1.0) / 1.0 }, Case { 2, 0.0 },
                           Case { 3, (1.0 - 0.0) / 1.0 }, Case { 4, (1.0 - 0.25) / 0.5 } })
        EXPECT_DOUBLE_EQ(CurveFeatureDetector::estimateDerivative(v, 5, -1.0, 1.0, c.index), c.expected)
            << "index " << c.index;
}

// The budget includes the two ends already in featureIndices. Budget 4 leaves two slots, so 7
// (0.9) and 5 (0.5) win and 3 (0.1) is dropped. The result is ascending whatever order the
// candidates came in.
TEST(FitStages, PrioritizeFeaturesKeepsTheMostImportant)
{
    struct Case
    {
        const char* what;
        int budget;
        std::vector<int> expected;
    };
    const std::vector<Case> cases {
        { "everything fits", 10, { 0, 3, 5, 7, 9 } },
        { "exact fit", 5, { 0, 3, 5, 7, 9 } },
        { "two of three", 4, { 0, 5, 7, 9 } },
        { "one of three", 3, { 0, 7, 9 } },
        { "only the ends", 2, { 0, 9 } },
        { "budget one still keeps the ends", 1, { 0, 9 } },
        { "no budget takes all", 0, { 0, 3, 5, 7, 9 } },
    };
    for (const auto& c : cases)
    {
        CurveFeatureDetector::FeatureResult result;
        result.candidateIndices = { 5, 3, 7 };
        result.featureIndices = { 0, 9 };
        std::vector<CurveFeatureDetector::Feature> features { { 5, 0.5 }, { 3, 0.1 }, { 7, 0.9 } };
        CurveFeatureDetector::prioritizeFeatures(FeatureDetectionConfig {}, c.budget, result, features);
        EXPECT_EQ(result.featureIndices, c.expected) << c.what;
    }
}

TEST(FitStages, ProminenceRejectsSmallRipples)
{
    // A sharp, lopsided peak at x = 0 on a floor with a tiny ripple: prominence compares an
    // extremum with the samples a few steps around it, so only the peak stands out.
    std::vector<double> v(2001);
    for (int i = 0; i < 2001; ++i)
    {
        const double x = -1.0 + i / 1000.0;
        const double peak = x <= 0.0 ? std::max(0.0, 1.0 + 5.0 * x) : std::max(0.0, 1.0 - 20.0 * x);
        v[static_cast<std::size_t>(i)] = peak + 1e-6 * std::sin(200.0 * x);
    }
    // The two runs differ only in useProminence, so a drop in the candidate count can come only
    // from that switch.
    FeatureDetectionConfig byDistance;
    const auto all = CurveFeatureDetector::detectFeatures(v.data(), 2001, -1.0, 1.0, byDistance, 89);
    FeatureDetectionConfig byProminence;
    byProminence.useProminence = true;
    const auto prominent = CurveFeatureDetector::detectFeatures(v.data(), 2001, -1.0, 1.0, byProminence, 89);
    EXPECT_GT(all.candidateIndices.size(), prominent.candidateIndices.size());
    ASSERT_FALSE(prominent.candidateIndices.empty());
    bool peakFound = false;
    // Index 1000 is x = 0, and two samples either way allow 0.002 in x.
    for (const int i : prominent.candidateIndices)
        peakFound |= std::abs(i - 1000) <= 2;
    EXPECT_TRUE(peakFound);
}

TEST(FitStages, InitialAnchorsAtTheNearestSamples)
{
    std::vector<SplineFitter::Sample> samples;
    for (int k = 0; k <= 8; ++k)
        samples.push_back({ -1.0 + k * 0.25, k * 0.1 });

    // An empty index list falls back to the two ends of the domain.
    const auto ends = SplineFitter::initializeAnchorsFromIndices(samples, 5, -1.0, 1.0, {});
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].x, -1.0);
    EXPECT_EQ(ends[1].x, 1.0);

    // Input index 2 of 5 lies at x = 0; index 1 at -0.5. Repeats collapse into one anchor.
    const auto chosen = SplineFitter::initializeAnchorsFromIndices(samples, 5, -1.0, 1.0, { 2, 1, 2, 4 });
    // The list does not name index 0, and no anchor is added at x = -1: a list with entries is
    // taken as given.
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0].x, -0.5);
    EXPECT_EQ(chosen[1].x, 0.0);
    EXPECT_EQ(chosen[2].x, 1.0);
    // The sample at x = 0 is k = 4, hence y = 0.4.
    EXPECT_NEAR(chosen[1].y, 0.4, 1e-12);

    // Fewer than two input samples: every target is x = -1.
    const auto single = SplineFitter::initializeAnchorsFromIndices(samples, 1, -1.0, 1.0, { 0 });
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].x, -1.0);
}

TEST(FitStages, SortByX)
{
    // Each y marks a sample's starting place, which shows that x and y travel together.
    std::vector<SplineFitter::Sample> samples { { 0.5, 1 }, { -0.5, 2 }, { 0.0, 3 }, { -1.0, 4 } };
    SplineFitter::sortByX(samples);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].y, 4);
    EXPECT_EQ(samples[1].y, 2);
    EXPECT_EQ(samples[2].y, 3);
    EXPECT_EQ(samples[3].y, 1);
}
