/*
 * Checks operations on transfer-function tables, a one-dimensional noise function and an
 * odd-symmetry score against results worked out by hand. A table of n samples spans x from -1 to
 * 1, with sample i at 2i / (n - 1) - 1. The normalise, filter, remap and align calls change the
 * table in place, so tests copy the input first or build a second reference; the crossing, noise
 * and symmetry calls return a result instead. Tests share two table builders and no mutable state,
 * so their order does not matter.
 */
#include "dsp/services/PerlinNoiseService.h"
#include "dsp/services/SymmetryAnalyzer.h"
#include "dsp/services/TransferFunctionOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using dsp_core::Services::PerlinNoiseService;
using dsp_core::Services::SymmetryAnalyzer;
using dsp_core::Services::TransferFunctionOperations;

namespace
{
// Even, so no sample sits exactly at x = 0; the two middle ones lie at -1/16383 and 1/16383.
constexpr int N = 16384;

// Samples f at n evenly spaced points including both ends: n = 5 gives x = -1, -0.5, 0, 0.5, 1.
// One sample is taken at x = 0, which avoids dividing by n - 1 = 0, and n = 0 gives an empty
// table.
std::vector<double> table(int n, const std::function<double(double)>& f)
{
    std::vector<double> t(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        t[static_cast<std::size_t>(i)] = f(n > 1 ? 2.0 * i / (n - 1) - 1.0 : 0.0);
    return t;
}

std::vector<double> identity(int n = N)
{
    return table(n, [](double x) { return x; });
}
} // namespace

// ---- normalize ------------------------------------------------------------------------------------

TEST(Normalize, ScalesOnlyAudibleTables)
{
    struct Case
    {
        const char* name;
        std::vector<double> input;
        std::vector<double> expected;
    };
    // The peak is the largest absolute value, and samples are divided by it, so signs survive: a
    // peak of 2 turns 0.5 into 0.25. The limit of 1e-10 itself still scales; below it the table
    // stays as it is, which also keeps silence from being divided by zero.
    const Case cases[] = {
        { "peak 2 halves", { 0.5, -2.0, 1.0 }, { 0.25, -1.0, 0.5 } },
        { "peak below 1e-10 unchanged", { 5e-11, -2e-11 }, { 5e-11, -2e-11 } },
        { "peak exactly 1e-10 scales", { 1e-10, 0.0 }, { 1.0, 0.0 } },
        { "silence unchanged", { 0.0, 0.0 }, { 0.0, 0.0 } },
        { "empty", {}, {} },
        { "small peak grows", { 0.25, -0.125 }, { 1.0, -0.5 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto t = c.input;
        TransferFunctionOperations::normalize(t);
        ASSERT_EQ(t.size(), c.expected.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_DOUBLE_EQ(t[i], c.expected[i]);
    }
}

TEST(Normalize, InfinitePeakLeavesTheTableAlone)
{
    // Dividing by an infinite peak would turn the 1.0 into 0 and the infinity into NaN.
    std::vector<double> t { 1.0, std::numeric_limits<double>::infinity() };
    TransferFunctionOperations::normalize(t);
    EXPECT_EQ(t[0], 1.0);
}

// ---- applyBoxFilter -----------------------------------------------------------------------------------

TEST(BoxFilter, IdentityIsUnchangedIncludingTheEnds)
{
    // The mean of a straight line over a centred window is its middle value. Near the ends this
    // holds only if the line is continued past the table; repeating the last sample would pull the
    // ends inwards. The step of 2/16383 is far below the slope limit tested next.
    auto t = identity();
    TransferFunctionOperations::applyBoxFilter(t, 100);
    const auto ref = identity();
    for (int i = 0; i < N; ++i)
        ASSERT_NEAR(t[static_cast<std::size_t>(i)], ref[static_cast<std::size_t>(i)], 1e-9) << i;
}

TEST(BoxFilter, EndSlopeIsLimited)
{
    // Last two samples differ by 0.5: the extension continues with slope 0.1 only.
    std::vector<double> t { 0.0, 0.0, 0.0, 0.0, 0.5 };
    TransferFunctionOperations::applyBoxFilter(t, 1);
    // out[4] = (v3 + v4 + v(5)) / 3 with v(5) = 0.5 + 0.1
    EXPECT_NEAR(t[4], (0.0 + 0.5 + 0.6) / 3.0, 1e-12);
    // The mean of 0, 0 and 0.5 is 1/6. Sample 4 above was still averaged with the old 0.0 of
    // sample 3, so means must come from the unfiltered values, not from results already written.
    EXPECT_NEAR(t[3], 0.5 / 3.0, 1e-12);
    EXPECT_NEAR(t[0], 0.0, 1e-12);
}

TEST(BoxFilter, RadiusCases)
{
    struct Case
    {
        const char* name;
        std::vector<double> input;
        int radius;
        std::vector<double> expected;
    };
    // Radius 0 averages a single sample, which leaves just the clamp to [-1, 1]. A one-sample
    // table is returned before that clamp, so its 5.0 survives. In the radius 50 row the last mean
    // is (0.05 + 0.1 + 0.15) / 3 = 0.1, with 0.15 taken from the continued line.
    const Case cases[] = {
        { "radius 0 only clamps", { -3.0, 0.2, 4.0 }, 0, { -1.0, 0.2, 1.0 } },
        { "negative radius acts as 0", { 0.3, -0.7 }, -4, { 0.3, -0.7 } },
        // n = 3 limits the radius to 1: window of three.
        { "radius above half the table", { 0.0, 0.05, 0.1 }, 50, { 0.0, 0.05, 0.1 } },
        { "single sample unchanged", { 5.0 }, 3, { 5.0 } },
        { "empty", {}, 3, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto t = c.input;
        TransferFunctionOperations::applyBoxFilter(t, c.radius);
        ASSERT_EQ(t.size(), c.expected.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(t[i], c.expected[i], 1e-12) << i;
    }
}

TEST(BoxFilter, SmoothsAStep)
{
    std::vector<double> t(11, -1.0);
    for (int i = 6; i < 11; ++i)
        t[static_cast<std::size_t>(i)] = 1.0;
    // Radius 2 averages five samples. Around index 5 these are samples 3 to 7, three at -1 and two
    // at 1, so the result is -0.2. The ends are flat, so their continuation is flat too and they
    // keep their values.
    TransferFunctionOperations::applyBoxFilter(t, 2);
    EXPECT_NEAR(t[5], (-1.0 - 1.0 - 1.0 + 1.0 + 1.0) / 5.0, 1e-12);
    EXPECT_NEAR(t[0], -1.0, 1e-12);
    EXPECT_NEAR(t[10], 1.0, 1e-12);
}

// ---- remapWithPivot ---------------------------------------------------------------------------------------

TEST(RemapWithPivot, ShiftLeftMovesTheZeroCrossing)
{
    auto t = identity();
    // Moves what was at x = 0 to x = -0.05 and stretches the two sides to fit, so the end points
    // stay in place.
    TransferFunctionOperations::remapWithPivot(t, 0.0, -0.05);
    EXPECT_NEAR(t.front(), -1.0, 1e-12);
    EXPECT_NEAR(t.back(), 1.0, 1e-12);
    // Find the crossing.
    int cross = -1;
    // The remapped identity still rises throughout, so just one pair of neighbours goes from at
    // most 0 to above 0.
    for (int i = 0; i + 1 < N; ++i)
        if (t[static_cast<std::size_t>(i)] <= 0.0 && t[static_cast<std::size_t>(i + 1)] > 0.0)
            cross = i;
    ASSERT_GE(cross, 0);
    // The index found is the left sample of the pair, so it can be off by up to one sample
    // spacing.
    EXPECT_NEAR(2.0 * cross / (N - 1) - 1.0, -0.05, 2.0 / (N - 1));
}

TEST(RemapWithPivot, NoChangeCases)
{
    struct Case
    {
        const char* name;
        double from;
        double to;
        int size;
    };
    // Pivots are limited before they are compared: 0.97 and 0.99 both become 0.95, which means no
    // move at all. A NaN pivot must be caught early, as it would spread into the computed
    // positions.
    const Case cases[] = {
        { "both clamp to 0.95", 0.97, 0.99, N },
        { "same pivot", 0.3, 0.3, N },
        { "one sample", 0.0, 0.5, 1 },
        { "empty", 0.0, 0.5, 0 },
        { "NaN pivot", std::numeric_limits<double>::quiet_NaN(), 0.5, N },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto t = table(c.size, [](double x) { return x * x * x; });
        const auto before = t;
        TransferFunctionOperations::remapWithPivot(t, c.from, c.to);
        // An exact comparison: these cases must skip resampling altogether, since even a rounding
        // error would fail here.
        EXPECT_EQ(t, before);
    }
}

TEST(RemapWithPivot, ValueAtFromLandsAtTo)
{
    // Gives a spacing of 0.001, so x = 0.5 is exactly sample 1500 and x = -0.2 is sample 800. Both
    // pivots fall on samples, and interpolation adds no error to the 0.25 expected.
    const int n = 2001;
    auto t = table(n, [](double x) { return x * x; });
    TransferFunctionOperations::remapWithPivot(t, 0.5, -0.2);
    // Output index of x = -0.2 is 800; the value there is the old value at 0.5.
    EXPECT_NEAR(t[800], 0.25, 1e-9);
    EXPECT_NEAR(t[0], 1.0, 1e-12);
    EXPECT_NEAR(t[n - 1], 1.0, 1e-12);
}

// ---- crossingInSegment --------------------------------------------------------------------------------------

TEST(CrossingInSegment, Cases)
{
    struct Case
    {
        const char* name;
        double a;
        double b;
        std::optional<double> expectedP; // position in samples
    };
    // The position is 10 + a / (a - b): for -1 and 3 that is 10 + 1/4 = 10.25, for 2 and -2 it is
    // 10.5. A zero at either end counts as a crossing at that sample.
    const Case cases[] = {
        { "rising", -1.0, 3.0, 10.25 },
        { "falling", 2.0, -2.0, 10.5 },
        { "a is zero", 0.0, 5.0, 10.0 },
        { "b is zero", 0.5, 0.0, 11.0 },
        { "both positive", 0.5, 0.7, std::nullopt },
        { "both negative", -0.5, -0.7, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<double> t(101, 1.0);
        t[10] = c.a;
        t[11] = c.b;
        const auto r = TransferFunctionOperations::crossingInSegment(t, 10, 101);
        // Must hold before the value is read; comparing presence first also catches a crossing
        // reported where none is expected.
        ASSERT_EQ(r.has_value(), c.expectedP.has_value());
        if (r)
        {
            EXPECT_NEAR(*r, 2.0 * *c.expectedP / 100.0 - 1.0, 1e-12);
        }
    }
    // The rising case again with zeros elsewhere, as only the two segment samples may matter.
    // Position 10.25 of 100 intervals is x = 2 * 10.25 / 100 - 1 = -0.795.
    std::vector<double> t(101, 0.0);
    t[10] = -1.0;
    t[11] = 3.0;
    EXPECT_NEAR(*TransferFunctionOperations::crossingInSegment(t, 10, 101), -0.795, 1e-12);
}

TEST(CrossingInSegment, OutOfRangeGivesNone)
{
    // An all-zero table has a crossing in any valid segment, so a missing result below can come
    // only from the range check. A segment needs its right neighbour too: with 10 samples the last
    // valid start is 8.
    const std::vector<double> t(10, 0.0);
    EXPECT_FALSE(TransferFunctionOperations::crossingInSegment(t, -1, 10));
    EXPECT_FALSE(TransferFunctionOperations::crossingInSegment(t, 9, 10));
    EXPECT_FALSE(TransferFunctionOperations::crossingInSegment(t, 20, 10));
    // A size larger than the table never reads past its end.
    EXPECT_FALSE(TransferFunctionOperations::crossingInSegment(t, 9, 1000));
    EXPECT_TRUE(TransferFunctionOperations::crossingInSegment(t, 8, 10));
}

// ---- Perlin noise --------------------------------------------------------------------------------------------

TEST(PerlinNoise, ZeroAtIntegersAndBounded)
{
    for (unsigned seed : { 0u, 1u, 12345u, 0xffffffffu })
    {
        // At an integer the fraction is 0, so the left term and the blend weight are both 0 and
        // the result is exactly 0 whatever the gradients are.
        for (int k = -50; k <= 50; ++k)
            EXPECT_EQ(PerlinNoiseService::perlinNoise1D(k, seed), 0.0) << k;
        double maxAbs = 0.0;
        for (int i = 0; i < 5000; ++i)
            maxAbs = std::max(maxAbs, std::abs(PerlinNoiseService::perlinNoise1D(i * 0.0137 - 30.0, seed)));
        // Gradients lie in [-1, 1]. The largest value arises halfway between integers with
        // opposite gradients of 1 and -1: the mean of 0.5 and 0.5.
        EXPECT_LE(maxAbs, 0.5 + 1e-12);
        EXPECT_GT(maxAbs, 0.0);
    }
}

TEST(PerlinNoise, FollowsTheGradientRule)
{
    // Recomputes the expected gradient on its own, so a change to the service's hash fails here. A
    // negative index wraps to an unsigned value, and the multiplications wrap at 32 bits. Dividing
    // by the largest 32-bit value maps a hash of 0 to -1 and the largest hash to 1.
    const auto gradient = [](unsigned seed, int k) {
        std::uint32_t h = seed ^ static_cast<std::uint32_t>(k);
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        return h / 4294967295.0 * 2.0 - 1.0;
    };
    const double xs[] = { 0.25, 3.7, -1.5, -0.001 };
    for (double xv : xs)
    {
        // Floor, not truncation: -0.001 belongs to cell -1 with fraction 0.999. Truncating would
        // give cell 0 and a negative fraction.
        const int i = static_cast<int>(std::floor(xv));
        const double f = xv - i;
        const double left = gradient(7u, i) * f;
        const double right = gradient(7u, i + 1) * (f - 1.0);
        // The blend weight runs from 0 to 1 across the cell and is 0.5 in its middle.
        const double t = 6 * std::pow(f, 5) - 15 * std::pow(f, 4) + 10 * std::pow(f, 3);
        EXPECT_NEAR(PerlinNoiseService::perlinNoise1D(xv, 7u), left + t * (right - left), 1e-12) << xv;
    }
    EXPECT_NE(PerlinNoiseService::perlinNoise1D(0.5, 1u), PerlinNoiseService::perlinNoise1D(0.5, 2u));
}

TEST(PerlinNoise, NonFiniteOrHugeInputIsSilent)
{
    EXPECT_EQ(PerlinNoiseService::perlinNoise1D(std::numeric_limits<double>::quiet_NaN(), 1u), 0.0);
    EXPECT_EQ(PerlinNoiseService::perlinNoise1D(std::numeric_limits<double>::infinity(), 1u), 0.0);
    // Too large for an int cell index, so converting it would be undefined behaviour.
    EXPECT_EQ(PerlinNoiseService::perlinNoise1D(1e30, 1u), 0.0);
}

TEST(AlignZeroCrossing, Cases)
{
    struct Case
    {
        const char* name;
        std::vector<double> input;
        int expectedSize;
        std::vector<double> expected;
    };
    // The middle is size / 2, rounded down. Samples wrap round when shifted: { -1, 1, 2, 3 } moved
    // by 2 becomes { 2, 3, -1, 1 }, and then the middle is overwritten with 0. That overwrite
    // happens without a crossing too, but not when the size does not match.
    const Case cases[] = {
        { "size mismatch untouched", { 1.0, 1.0, 1.0, 1.0 }, 5, { 1.0, 1.0, 1.0, 1.0 } },
        { "no crossing: middle set to 0", { 1.0, 2.0, 3.0, 4.0 }, 4, { 1.0, 2.0, 0.0, 4.0 } },
        // Crossing between 0 and 1 (start 0); mid 2; shift 2: old 0 lands at 2.
        { "rotate to middle", { -1.0, 1.0, 2.0, 3.0 }, 4, { 2.0, 3.0, 0.0, 1.0 } },
        // Crossings start at 0 and 3; mid 2: the one at 3 is closer; shift -1.
        { "nearest crossing wins", { -1.0, 1.0, 2.0, 3.0, -4.0 }, 5, { 1.0, 2.0, 0.0, -4.0, -1.0 } },
        // Tie between starts 1 and 3 around mid 2: the first found wins.
        { "first on ties", { 5.0, 6.0, -7.0, -8.0, 9.0 }, 5, { 9.0, 5.0, 0.0, -7.0, -8.0 } },
        { "empty", {}, 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto t = c.input;
        PerlinNoiseService::alignZeroCrossing(t, c.expectedSize);
        EXPECT_EQ(t, c.expected);
    }
}

// ---- Odd symmetry ------------------------------------------------------------------------------------------

TEST(OddSymmetry, Classification)
{
    const SymmetryAnalyzer::Config config;
    // The rows below are chosen for these defaults, so a changed default should show up here
    // first.
    EXPECT_EQ(config.strongThreshold, 0.99);
    EXPECT_EQ(config.weakThreshold, 0.9);
    EXPECT_EQ(config.sampleCount, 128);

    struct Case
    {
        const char* name;
        std::vector<double> input;
        double minScore;
        double maxScore;
        int classification;
    };
    // Class 0 goes with scores from 0.99, class 1 with 0.9 to 0.99, class 2 with lower ones. x +
    // 0.5 is rejected for its middle value of 0.5; the constant 0.05 passes that limit but has
    // equal, not opposite, halves. Silence counts as perfectly odd, while two samples are too few
    // to judge even though they mirror each other.
    const Case cases[] = {
        { "identity", identity(), 0.99, 1.0, 0 },
        { "x squared", table(N, [](double x) { return x * x; }), 0.0, 0.0, 2 },
        { "cubic", table(N, [](double x) { return x * x * x; }), 0.99, 1.0, 0 },
        { "middle above 0.1", table(N, [](double x) { return x + 0.5; }), 0.0, 0.0, 2 },
        { "all zero", std::vector<double>(N, 0.0), 1.0, 1.0, 0 },
        { "constant 0.05", std::vector<double>(N, 0.05), 0.0, 0.0, 2 },
        { "two samples", { -1.0, 1.0 }, 0.0, 0.0, 2 },
        { "empty", {}, 0.0, 0.0, 2 },
        { "nearly odd", table(N, [](double x) { return x + (x > 0 ? 0.15 * std::sin(6.0 * x) : 0.0); }), 0.9, 0.99, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = SymmetryAnalyzer::analyzeOddSymmetry(c.input, config);
        // Where both bounds are equal, the score must match exactly.
        EXPECT_GE(r.score, c.minScore);
        EXPECT_LE(r.score, c.maxScore);
        EXPECT_EQ(r.classification, c.classification);
    }
}

TEST(OddSymmetry, NonFiniteTableIsNotOdd)
{
    auto t = identity();
    t[0] = std::numeric_limits<double>::quiet_NaN(); // the outermost left sample is always read
    const auto r = SymmetryAnalyzer::analyzeOddSymmetry(t, {});
    // A NaN score would make comparisons with the thresholds false, so the score has to stay
    // finite even when a sample is not.
    EXPECT_TRUE(std::isfinite(r.score));
}
