#include "dsp/HysteresisProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using dsp_core::HysteresisProcessor;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586;

HysteresisProcessor preparedModel(double reversibility, double rate = kRate)
{
    HysteresisProcessor p;
    p.setReversibilityTarget(reversibility);
    p.prepare(rate);
    return p;
}

// Output while the input rises through 0 minus the output while it falls through 0 on a
// settled sine: the opening of the loop.
double loopOpening(HysteresisProcessor& p, double amplitude, double hz = 100.0)
{
    const int period = (int) (kRate / hz);
    double rising = 0.0, falling = 0.0;
    for (int i = 0; i < period * 20; ++i)
    {
        const double y = p.process(amplitude * std::sin(kTwoPi * (double) i / (double) period));
        if (i >= period * 19)
        {
            const int k = i % period;
            if (k == 0)
                rising = y;
            if (k == period / 2)
                falling = y;
        }
    }
    return falling - rising;
}
} // namespace

TEST(HysteresisProcessor, PrepareSetsModelConstants)
{
    HysteresisProcessor p;
    EXPECT_EQ(p.a, 0.25);
    EXPECT_EQ(p.k, 0.47875);
    EXPECT_EQ(p.msOverA, 4.0);
    p.setReversibilityTarget(0.515);
    p.prepare(96000.0);
    EXPECT_EQ(p.Ms, 1.0);
    EXPECT_EQ(p.a, 1.0);
    EXPECT_EQ(p.scale, 1.0);
    EXPECT_EQ(p.msOverA, 1.0);
    EXPECT_EQ(p.k, 0.4);
    EXPECT_DOUBLE_EQ(p.T, 1.0 / 96000.0);
    EXPECT_EQ(p.M, 0.0);
    EXPECT_EQ(p.H, 0.0);
    EXPECT_EQ(p.cSmoother.getCurrentValue(), 0.515); // jumps to the target
}

TEST(HysteresisProcessor, ReversibilityRampsOverTenMilliseconds)
{
    auto p = preparedModel(0.98);
    p.setReversibilityTarget(0.05);
    for (int i = 0; i < 240; ++i)
        p.process(0.1);
    EXPECT_NEAR(p.getReversibility(), (0.98 + 0.05) / 2.0, 1e-9);
    for (int i = 0; i < 240; ++i)
        p.process(0.1);
    EXPECT_DOUBLE_EQ(p.getReversibility(), 0.05);
}

TEST(HysteresisProcessor, LoopWidensAsReversibilityFalls)
{
    // The same sine through a narrow and a wide loop (with the Langevin curve and with
    // a tanh table stand-in).
    for (bool withCurve : { false, true })
    {
        auto narrow = preparedModel(0.98);
        auto wide = preparedModel(0.05);
        if (withCurve)
            for (auto* p : { &narrow, &wide })
            {
                p->setAnhysteretic([](double u) { return std::tanh(u); });
                p->setAnhystereticDerivative([](double u) {
                    const double t = std::tanh(u);
                    return 1.0 - t * t;
                });
            }
        const double narrowOpening = loopOpening(narrow, 0.8);
        const double wideOpening = loopOpening(wide, 0.8);
        EXPECT_GT(wideOpening, 0.0) << (withCurve ? "tanh" : "Langevin");
        EXPECT_GT(wideOpening, 2.0 * std::abs(narrowOpening)) << (withCurve ? "tanh" : "Langevin");
    }
}

TEST(HysteresisProcessor, DerivativeFallsBackToCentralDifference)
{
    // With only the curve installed, the slope is its central difference: the same loop
    // as with the exact derivative, up to the difference's error.
    auto exact = preparedModel(0.3);
    auto estimated = preparedModel(0.3);
    for (auto* p : { &exact, &estimated })
        p->setAnhysteretic([](double u) { return std::tanh(u); });
    exact.setAnhystereticDerivative([](double u) {
        const double t = std::tanh(u);
        return 1.0 - t * t;
    });
    EXPECT_FALSE(estimated.hasAnhystereticDerivative());
    for (int i = 0; i < 4800; ++i)
    {
        const double x = 0.7 * std::sin(kTwoPi * i / 480.0);
        ASSERT_NEAR(exact.process(x), estimated.process(x), 1e-6) << "sample " << i;
    }
}

TEST(HysteresisProcessor, ProcessWithMatchesInstalledFunctions)
{
    struct Tanh
    {
        double value(double u) const noexcept { return std::tanh(u); }
        double slope(double u) const noexcept
        {
            const double t = std::tanh(u);
            return 1.0 - t * t;
        }
    };
    auto viaFunctions = preparedModel(0.2);
    auto direct = preparedModel(0.2);
    viaFunctions.setAnhysteretic([](double u) { return Tanh {}.value(u); });
    viaFunctions.setAnhystereticDerivative([](double u) { return Tanh {}.slope(u); });
    for (int i = 0; i < 2000; ++i)
    {
        const double x = 1.3 * std::sin(kTwoPi * i / 300.0);
        ASSERT_EQ(viaFunctions.process(x), direct.processWith(x, Tanh {}));
    }
}

TEST(HysteresisProcessor, NonFiniteInputOutputsZeroAndRestarts)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (double v : bad)
    {
        auto p = preparedModel(0.3);
        for (int i = 0; i < 500; ++i)
            p.process(0.6 * std::sin(kTwoPi * i / 100.0));
        EXPECT_NE(p.M, 0.0);

        EXPECT_EQ(p.process(v), 0.0);
        EXPECT_EQ(p.M, 0.0);
        EXPECT_EQ(p.H, 0.0);

        // The next finite sample is processed as by a model at rest (same smoothed c).
        auto fresh = preparedModel(0.3);
        fresh.delta = p.delta;
        EXPECT_EQ(p.process(0.25), fresh.process(0.25));
        EXPECT_TRUE(std::isfinite(p.M));
    }
}

TEST(HysteresisProcessor, OutputIsBoundedAndDivergenceRestarts)
{
    // A curve far steeper than any table makes the integration blow up; the model
    // answers 0 and starts again instead of passing the fault on.
    auto p = preparedModel(0.05);
    p.setAnhysteretic([](double u) { return 1.0e6 * u; });
    p.setAnhystereticDerivative([](double) { return 1.0e6; });
    bool sawRestart = false;
    for (int i = 0; i < 1000; ++i)
    {
        const double y = p.process(5.0 * std::sin(kTwoPi * i / 50.0));
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_LE(std::abs(y), HysteresisProcessor::kOutputLimit);
        ASSERT_LE(std::abs(p.M), HysteresisProcessor::kMaxMagnetisation);
        sawRestart = sawRestart || (y == 0.0 && p.M == 0.0 && i > 0);
    }
    EXPECT_TRUE(sawRestart);
}

TEST(HysteresisProcessor, InputIsLimitedToTenUnits)
{
    auto p = preparedModel(0.5);
    for (int i = 0; i <= 4800; ++i)
        p.process(20.0 * i / 4800.0);
    EXPECT_EQ(p.H, 10.0);
    for (int i = 0; i <= 9600; ++i)
        p.process(20.0 - 40.0 * i / 9600.0);
    EXPECT_EQ(p.H, -10.0);
    EXPECT_TRUE(std::isfinite(p.M));
}

TEST(HysteresisProcessor, VanishingDenominatorsAreGuarded)
{
    // A slope of 1 / (alpha × c × msOverA) zeroes the denominator; the rate is then 0.
    auto p = preparedModel(0.5);
    p.c = 0.5;
    const double critical = 1.0 / (HysteresisProcessor::kAlpha * 0.5 * 1.0);
    p.setAnhysteretic([](double) { return 0.0; });
    p.setAnhystereticDerivative([critical](double) { return critical; });
    EXPECT_EQ(p.dMdt(0.0, 0.1, 100.0, 1.0), 0.0);

    // With c = 1 and Mdiff = 0 the irreversible denominator vanishes: only the reversible
    // term remains.
    auto q = preparedModel(1.0);
    q.c = 1.0;
    q.setAnhysteretic([](double) { return 0.0; });
    q.setAnhystereticDerivative([](double) { return 0.5; });
    const double expected = (1.0 * 1.0 * 100.0 * 0.5) / (1.0 - HysteresisProcessor::kAlpha * 0.5);
    EXPECT_DOUBLE_EQ(q.dMdt(0.0, 0.0, 100.0, 1.0), expected);
}
