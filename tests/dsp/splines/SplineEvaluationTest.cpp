/*
 * Checks that the two ways of reading a spline, one position at a time and in a batch, give the
 * same values and behave at the edges. Known positions are worked out by hand first, then random
 * sorted anchors compare the two paths over a full table of positions, and last a badly ordered
 * list must still give finite numbers. Evaluation takes the tangents as stored in the anchors, so
 * they have to be set or computed before the call.
 */
#include "dsp/SplineFitConfig.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using dsp_core::SplineAnchor;
using dsp_core::Services::SplineEvaluator;

namespace
{
SplineAnchor anchor(double x, double y, double tangent = 0.0)
{
    SplineAnchor a;
    a.x = x;
    a.y = y;
    a.tangent = tangent;
    return a;
}

// The positions ascend evenly from -1 to 1 with both ends included, which is why the divisor is
// 16383 and not 16384.
std::vector<double> tablePositions()
{
    std::vector<double> xs(16384);
    for (int i = 0; i < 16384; ++i)
        xs[static_cast<std::size_t>(i)] = 2.0 * i / 16383.0 - 1.0;
    return xs;
}
} // namespace

TEST(SplineEvaluation, ValuesAtKnownPositions)
{
    // The end anchors have unequal heights and the first has a slope of 1.0. A position outside
    // therefore shows that the end value is held, not continued along the tangent: -0.9 gives
    // -0.2.
    const std::vector<SplineAnchor> three { anchor(-0.5, -0.2, 1.0), anchor(0.0, 0.3, 0.5), anchor(0.5, 0.9, 0.0) };
    const std::vector<SplineAnchor> line { anchor(0.0, 0.0, 1.0), anchor(1.0, 1.0, 1.0) };
    // With zero tangents and a width of 1, the cubic reduces to 3t^2 - 2t^3. At t = 0.25 that is
    // 0.1875 - 0.03125 = 0.15625, well below the straight line's 0.25.
    const std::vector<SplineAnchor> flatEnds { anchor(0.0, 0.0, 0.0), anchor(1.0, 1.0, 0.0) };
    // The two anchors at x = 0 form a segment of no width. The lookup settles on the segment to
    // its left, which ends at 0.5, and so never divides by that width.
    const std::vector<SplineAnchor> repeatedX { anchor(-1.0, 0.0), anchor(0.0, 0.5), anchor(0.0, 0.8),
                                                anchor(1.0, 1.0) };
    struct Case
    {
        const char* what;
        std::vector<SplineAnchor> anchors;
        double x;
        double expected;
    };
    const std::vector<Case> cases {
        { "no anchors", {}, 0.3, 0.0 },
        { "one anchor", { anchor(0.1, 0.7) }, -0.9, 0.7 },
        { "left of the first anchor", three, -0.9, -0.2 },
        { "at the first anchor", three, -0.5, -0.2 },
        { "right of the last anchor", three, 0.75, 0.9 },
        { "at an interior anchor", three, 0.0, 0.3 },
        { "at the last anchor", three, 0.5, 0.9 },
        { "line with matching tangents", line, 0.25, 0.25 },
        { "flat tangents at the midpoint", flatEnds, 0.5, 0.5 },
        { "flat tangents at a quarter", flatEnds, 0.25, 0.15625 },
        { "at a repeated x: the left anchor of the pair", repeatedX, 0.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(SplineEvaluator::evaluate(c.anchors, c.x), c.expected, 1e-12) << c.what;
        // The starting value differs from every expected result, so an output left unwritten
        // fails.
        double out = -123.0;
        SplineEvaluator::evaluateBatch(c.anchors, &c.x, &out, 1);
        EXPECT_NEAR(out, c.expected, 1e-12) << c.what << " (batch)";
    }
}

TEST(SplineEvaluation, BatchWithFewerThanTwoAnchorsFillsTheOutput)
{
    const auto xs = tablePositions();
    std::vector<double> out(xs.size(), -5.0);
    SplineEvaluator::evaluateBatch({}, xs.data(), out.data(), static_cast<int>(xs.size()));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == 0.0; }));

    // The buffer still holds the zeros of the call before, so finding -0.4 everywhere proves that
    // each entry was written again.
    SplineEvaluator::evaluateBatch({ anchor(0.3, -0.4) }, xs.data(), out.data(), static_cast<int>(xs.size()));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == -0.4; }));
}

TEST(SplineEvaluation, BatchAgreesWithEvaluateOnRandomSortedAnchors)
{
    // The fixed seed repeats the same anchors on every run with the same standard library, so a
    // failing trial can be reproduced.
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The lower bound of 2 also guarantees that xs[1] exists when a repeated x is forced below.
    std::uniform_int_distribution<int> anchorCount(2, 128);
    std::uniform_int_distribution<int> algorithm(0, 3);

    auto positions = tablePositions();
    // Some positions beyond both ends, still in ascending order.
    positions.insert(positions.begin(), { -1.5, -1.2 });
    positions.insert(positions.end(), { 1.1, 1.7 });

    for (int trial = 0; trial < 60; ++trial)
    {
        const int n = anchorCount(rng);
        std::vector<double> xs(static_cast<std::size_t>(n));
        for (auto& x : xs)
            x = unit(rng);
        if (trial % 3 == 0)
            xs[1] = xs[0]; // a zero-width segment
        // Sorting comes after the duplication, which brings the equal values side by side. The
        // anchors are then built in ascending x, as tangents and evaluation expect.
        std::sort(xs.begin(), xs.end());

        std::vector<SplineAnchor> anchors;
        for (const double x : xs)
            anchors.push_back(anchor(x, unit(rng)));
        dsp_core::SplineFitConfig config;
        config.tangentAlgorithm = algorithm(rng);
        // Each trial draws one of four tangent rules, so agreement between the two paths does not
        // rest on the shape that one rule produces.
        dsp_core::Services::SplineFitter::computeTangents(anchors, config);

        std::vector<double> batch(positions.size());
        SplineEvaluator::evaluateBatch(anchors, positions.data(), batch.data(), static_cast<int>(positions.size()));
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            // The first mismatch ends the test, since one faulty trial could otherwise report
            // thousands of positions.
            ASSERT_NEAR(batch[i], SplineEvaluator::evaluate(anchors, positions[i]), 1e-12)
                << "trial " << trial << ", position " << positions[i];
        }
    }
}

TEST(SplineEvaluation, UnsortedAnchorsStayInBounds)
{
    // Nothing sorts: a damaged list gives some value, but never reads outside the list.
    const std::vector<SplineAnchor> unsorted { anchor(0.5, 1.0), anchor(-0.5, 0.0), anchor(0.9, 0.2),
                                               anchor(-0.9, 0.4) };
    const auto xs = tablePositions();
    // Starts as NaN, so a position the batch skipped shows as well as one it got wrong.
    std::vector<double> out(xs.size(), std::numeric_limits<double>::quiet_NaN());
    SplineEvaluator::evaluateBatch(unsorted, xs.data(), out.data(), static_cast<int>(xs.size()));
    // Only finiteness is required, since no particular value is right for anchors out of order.
    // The check rejects infinities as well as the NaN filled in above.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(std::isfinite(out[i])) << "position " << xs[i];
    for (const double x : { -1.0, -0.3, 0.0, 0.7, 1.0 })
        EXPECT_TRUE(std::isfinite(SplineEvaluator::evaluate(unsorted, x))) << x;
}
