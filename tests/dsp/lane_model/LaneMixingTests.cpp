/*
 * Checks how LaneMixer combines its lanes into one table by weighted sum, scan position or series
 * chain, against values worked out by hand. The fixture loads known curves and weights, passes a
 * pre-filled buffer to the chosen compute method and returns it. Expected values include the final
 * scaling to peak 1, so they divide by the peak of the raw mix. Later tests feed NaN, infinite and
 * undersized input, and the last two cover the structure lock that keeps a mix apart from
 * structural edits on another thread.
 */
#include "dsp/LaneMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using dsp_core::Lane;
using dsp_core::LaneMixer;

namespace
{
constexpr int N = LaneMixer::kCurveSize;

dsp_core::SplineAnchor anchorAt(double ax, double ay)
{
    dsp_core::SplineAnchor a;
    a.x = ax;
    a.y = ay;
    return a;
}
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Input value at table index i: index 0 gives -1 and index 16383 gives 1. No sample falls on 0,
// because indices 8191 and 8192 give about -0.000061 and +0.000061.
double x(int i)
{
    return 2.0 * i / 16383.0 - 1.0;
}

std::vector<double> table(const std::function<double(double)>& f)
{
    std::vector<double> t(N);
    for (int i = 0; i < N; ++i)
        t[static_cast<std::size_t>(i)] = f(x(i));
    return t;
}

// std::max keeps p when v is NaN, so a NaN sample does not show in the peak; test allFinite first.
double peakOf(const std::vector<double>& t)
{
    double p = 0.0;
    for (double v : t)
        p = std::max(p, std::abs(v));
    return p;
}

bool allFinite(const std::vector<double>& t)
{
    return std::all_of(t.begin(), t.end(), [](double v) { return std::isfinite(v); });
}

// A mixer whose lanes are given curves and weights; all other weights zero.
class MixingTest : public ::testing::Test
{
protected:
    // Needs at least one amplitude per curve. Blend depths are zeroed because the default lanes
    // carry non-zero ones. Modulation depths stay at their default of zero, so a lane's weight is
    // its amplitude until a test adds more.
    void useLanes(const std::vector<std::vector<double>>& curves, const std::vector<double>& amplitudes)
    {
        mixer.setNumLanes(static_cast<int>(curves.size()));
        for (int i = 0; i < static_cast<int>(curves.size()); ++i)
        {
            mixer.setLaneCurveData(i, curves[static_cast<std::size_t>(i)]);
            mixer.setLaneBlendDepth(i, 0.0);
            mixer.setLaneAmplitude(i, amplitudes[static_cast<std::size_t>(i)]);
        }
    }

    // Leaves lane i in the mix without samples. The curve is cleared directly, because
    // setLaneCurveData pads short input to a full table and cannot leave it empty.
    void emptyLane(int i)
    {
        LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.getLane(i)->curve.clear();
    }

    std::vector<double> sum() { return run(&LaneMixer::computeSum); }
    std::vector<double> scan() { return run(&LaneMixer::computeScan); }
    std::vector<double> series() { return run(&LaneMixer::computeSeries); }

    std::vector<double> run(void (LaneMixer::*op)(double*, int) const)
    {
        // The value 123 makes an unwritten sample stand out, since normalised output stays within
        // ±1.
        std::vector<double> out(N, 123.0);
        (mixer.*op)(out.data(), N);
        return out;
    }

    LaneMixer mixer;
};
} // namespace

TEST_F(MixingTest, BlendOfTheDefaultLanesIsTheIdentity)
{
    const auto out = sum();
    for (int i : { 0, 5, 8191, N - 1 })
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], x(i), 1e-12);
}

// A weight of 1e-12 counts as none. If it took part, dividing by the tiny peak would raise that
// lane to full level.
TEST_F(MixingTest, BlendWithNoPositiveWeightIsSilent)
{
    useLanes({ table([](double v) { return v; }), table([](double v) { return v * v; }) }, { 1e-12, -0.5 });
    const auto out = sum();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == 0.0; }));
}

TEST_F(MixingTest, BlendNormalisesASingleLaneBackToPeakOne)
{
    useLanes({ table([](double v) { return v; }) }, { 0.3 });
    const auto out = sum();
    for (int i : { 0, 1000, 8192, N - 1 })
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], x(i), 1e-12);
}

// Were lane 1 subtracted, the table would be (x - 0.5) / 1.5 and end at 1/3, not 1. Lane 2 has
// full weight but no samples, so it adds neither signal nor peak.
TEST_F(MixingTest, BlendIgnoresNegativeWeightsAndEmptyLanes)
{
    useLanes(
        { table([](double v) { return v; }), table([](double) { return 1.0; }), table([](double) { return 1.0; }) },
        { 1.0, -0.5, 1.0 });
    emptyLane(2);
    const auto out = sum();
    for (int i : { 0, 4000, N - 1 })
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], x(i), 1e-12);
}

// A weight is blend depth × blend amount + amplitude + modulation depth × modulation value. Lane 0
// gets 0.5 × 1.0 = 0.5 and lane 1 gets 0.1 + 1.0 × 0.3 = 0.4, so the peak is 0.9.
TEST_F(MixingTest, BlendWeightsAddBlendAndModulation)
{
    const auto a = table([](double v) { return v; });
    const auto b = table([](double v) { return v * v * v; });
    useLanes({ a, b }, { 0.0, 0.1 });
    mixer.setLaneBlendDepth(0, 0.5);
    mixer.setBlendAmount(1.0);
    mixer.setLaneModulationDepth(1, 1, 1.0);
    mixer.setModulationValue(1, 0.3);
    const double wa = 0.5;
    const double wb = 0.4;
    const auto out = sum();
    const double peak = wa + wb; // both curves peak at x = ±1
    for (int i : { 0, 3000, 9000, N - 1 })
        EXPECT_NEAR(out[static_cast<std::size_t>(i)],
                    (wa * a[static_cast<std::size_t>(i)] + wb * b[static_cast<std::size_t>(i)]) / peak, 1e-12);
}

// The position is stretched over the lanes as p = position × (lanes - 1), and the fraction of p is
// the upper lane's share. Position 0.25 with three lanes gives p = 0.5 and the raw mix 0.45 +
// 0.5x, which peaks at 0.95 where x = 1. The amplitudes are all 0, so a scan that used weights
// would be silent.
TEST_F(MixingTest, ScanCrossfadesNeighbouringLanes)
{
    const auto a = table([](double) { return 0.9; });
    const auto b = table([](double v) { return v; });
    const auto c = table([](double v) { return -v; });
    useLanes({ a, b, c }, { 0, 0, 0 });

    struct Case
    {
        double position;
        std::function<double(int)> expected;
    };
    const Case cases[] = {
        { 0.0, [](int) { return 1.0; } },     // lane 0 alone, normalised
        { 1.0, [](int i) { return -x(i); } }, // last lane alone
        { 0.5, [](int i) { return x(i); } },  // p = 1: lane 1 alone
        // p = 1.5: lanes 1 and 2 half and half cancel to silence (no normalisation).
        { 0.75, [](int) { return 0.0; } },
        { 0.25, [](int i) { return (0.45 + 0.5 * x(i)) / 0.95; } }, // p = 0.5 between lanes 0 and 1
    };
    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.position);
        mixer.setScanPosition(cs.position);
        const auto out = scan();
        for (int i : { 0, 2000, 8192, N - 1 })
            EXPECT_NEAR(out[static_cast<std::size_t>(i)], cs.expected(i), 1e-12) << i;
    }
}

TEST_F(MixingTest, ScanWithThreeLanesAtThreeQuarters)
{
    const auto b = table([](double v) { return 0.5 * v; });
    const auto c = table([](double v) { return 0.25 * v * v * v; });
    useLanes({ table([](double) { return 1.0; }), b, c }, { 0, 0, 0 });
    mixer.setScanPosition(0.75);
    const auto out = scan();
    const double peak = 0.5 * 0.5 + 0.5 * 0.25;
    for (int i : { 0, 7000, N - 1 })
        EXPECT_NEAR(out[static_cast<std::size_t>(i)],
                    (0.5 * b[static_cast<std::size_t>(i)] + 0.5 * c[static_cast<std::size_t>(i)]) / peak, 1e-12);
}

TEST_F(MixingTest, ScanIgnoresWeights)
{
    useLanes({ table([](double v) { return v; }), table([](double v) { return v * v; }) }, { 0.0, 0.0 });
    const auto before = scan();
    mixer.setLaneAmplitude(0, 0.7);
    mixer.setLaneAmplitude(1, -3.0);
    EXPECT_EQ(scan(), before);
}

// With one lane, lanes - 1 is 0, so each position lands on lane 0 and there is no upper neighbour
// to read.
TEST_F(MixingTest, ScanOfOneLaneCopiesAndNormalisesIt)
{
    useLanes({ table([](double v) { return 0.5 * v; }) }, { 0.0 });
    for (double position : { 0.0, 0.3, 1.0 })
    {
        mixer.setScanPosition(position);
        const auto out = scan();
        EXPECT_NEAR(out[0], -1.0, 1e-12);
        EXPECT_NEAR(out[N - 1], 1.0, 1e-12);
    }
}

// Lane 1 is the upper neighbour at p = 0.5, so the scan must read it as silence and not index into
// a table without samples.
TEST_F(MixingTest, ScanCountsMissingSamplesAsZero)
{
    useLanes({ table([](double v) { return v; }), table([](double v) { return v; }) }, { 0, 0 });
    emptyLane(1);
    mixer.setScanPosition(0.5);
    const auto out = scan();
    EXPECT_NEAR(out[0], -1.0, 1e-12); // 0.5 × x, normalised
    EXPECT_NEAR(out[N - 1], 1.0, 1e-12);
}

// In series mode the weight sets the drive on a lane's input: 0 gives 1/4, 0.5 gives 1 and 1 gives
// 4, and weights outside 0 to 1 are held at the ends. A driven value beyond ±1 reads the table's
// end. At index 6000, x is about -0.27, the lookup lands at about -1.07 and the result is -1.
TEST_F(MixingTest, SeriesOfOneIdentityLane)
{
    const auto identity = table([](double v) { return v; });
    struct Case
    {
        double weight;
        std::function<double(double)> expected;
    };
    const Case cases[] = {
        { 0.5, [](double v) { return v; } },                              // drive 1
        { 1.0, [](double v) { return std::clamp(4.0 * v, -1.0, 1.0); } }, // drive 4, hard clip
        { 3.0, [](double v) { return std::clamp(4.0 * v, -1.0, 1.0); } }, // drive limited to 4
        { 0.0, [](double v) { return v; } },                              // drive 1/4, normalised back
        { -2.0, [](double v) { return v; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        useLanes({ identity }, { c.weight });
        const auto out = series();
        for (int i : { 0, 1000, 6000, 8192, 10000, N - 1 })
            EXPECT_NEAR(out[static_cast<std::size_t>(i)], c.expected(x(i)), 1e-9) << i;
    }
}

TEST_F(MixingTest, SeriesChainsLanesInOrder)
{
    useLanes({ table([](double v) { return v * v; }), table([](double v) { return 0.5 * v; }) }, { 0.5, 0.5 });
    const auto out = series();
    // x -> x² -> x²/2, normalised to peak 1: x².
    for (int i : { 0, 3000, 9000, N - 1 })
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], x(i) * x(i), 1e-6);
}

// A series passes an empty lane's input straight on, whereas a scan reads such a lane as zeros.
TEST_F(MixingTest, SeriesWithEveryLaneEmptyIsTheUnnormalisedIdentity)
{
    useLanes({ table([](double v) { return v; }), table([](double v) { return v; }) }, { 0.5, 0.5 });
    emptyLane(0);
    emptyLane(1);
    const auto out = series();
    for (int i = 0; i < N; i += 997)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], x(i));
}

// The weights and position make the three modes differ: the sum is x, the scan is x² and the
// series clips. Modes 7 and -1 lie outside the enum and must fall back to the sum, not leave the
// buffer unwritten.
TEST_F(MixingTest, ComputeMixFollowsTheMode)
{
    useLanes({ table([](double v) { return v; }), table([](double v) { return v * v; }) }, { 1.0, 0.0 });
    mixer.setScanPosition(1.0);
    const struct
    {
        int mode;
        void (LaneMixer::*op)(double*, int) const;
    } cases[] = {
        { 0, &LaneMixer::computeSum }, { 1, &LaneMixer::computeScan }, { 2, &LaneMixer::computeSeries },
        { 7, &LaneMixer::computeSum }, { -1, &LaneMixer::computeSum },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        mixer.setMixerMode(static_cast<LaneMixer::MixerMode>(c.mode));
        std::vector<double> viaMix(N);
        mixer.computeMix(viaMix.data(), N);
        EXPECT_EQ(viaMix, run(c.op));
    }
}

// ---- Non-finite input never reaches the table ----------------------------------------------------------

TEST_F(MixingTest, NonFiniteWeightsAndSamplesGiveFiniteTables)
{
    struct Case
    {
        const char* name;
        std::function<void(LaneMixer&)> setup;
    };
    // The lane weight and scan setters let NaN through, and the sample cases write to the curve
    // directly, so the compute methods themselves have to cope. In the last case 1e308 × 10
    // overflows to infinity.
    const Case cases[] = {
        { "NaN amplitude", [](LaneMixer& m) { m.setLaneAmplitude(1, kNaN); } },
        { "infinite amplitude", [](LaneMixer& m) { m.setLaneAmplitude(1, kInf); } },
        { "negative infinite amplitude", [](LaneMixer& m) { m.setLaneAmplitude(0, -kInf); } },
        { "NaN blend depth", [](LaneMixer& m) {
              m.setLaneBlendDepth(1, kNaN);
              m.setBlendAmount(0.5);
          } },
        { "NaN modulation value", [](LaneMixer& m) {
              m.setLaneModulationDepth(1, 0, 1.0);
              m.setModulationValue(0, kNaN);
          } },
        { "NaN scan position", [](LaneMixer& m) { m.setScanPosition(kNaN); } },
        { "NaN sample", [](LaneMixer& m) { m.getLane(1)->curve[5000] = kNaN; } },
        { "infinite sample", [](LaneMixer& m) { m.getLane(0)->curve[100] = kInf; } },
        { "huge samples", [](LaneMixer& m) {
              std::fill(m.getLane(0)->curve.begin(), m.getLane(0)->curve.end(), 1e308);
              m.setLaneAmplitude(0, 10.0);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LaneMixer m;
        m.setNumLanes(2);
        c.setup(m);
        for (auto op : { &LaneMixer::computeSum, &LaneMixer::computeScan, &LaneMixer::computeSeries })
        {
            std::vector<double> out(N);
            (m.*op)(out.data(), N);
            ASSERT_TRUE(allFinite(out));
            EXPECT_LE(peakOf(out), 1.0 + 1e-12);
        }
    }
}

TEST_F(MixingTest, NaNScanPositionReadsAsZero)
{
    useLanes({ table([](double v) { return v; }), table([](double v) { return -v; }) }, { 0, 0 });
    mixer.setScanPosition(kNaN);
    const auto out = scan();
    EXPECT_NEAR(out[0], -1.0, 1e-12);
}

// Input 0 lies midway between samples 8191 and 8192, so reading 0.5 there depends on
// interpolation. The peak of 1.5 comes from lane 1 at x = 1.
TEST_F(MixingTest, SeriesLookupOfANaNValueReadsTheCentre)
{
    auto first = table([](double v) { return v; });
    first[10] = kNaN;
    useLanes({ first, table([](double v) { return v + 0.5; }) }, { 0.5, 0.5 });
    const auto out = series();
    ASSERT_TRUE(allFinite(out));
    // Sample 10 went NaN in lane 0; lane 1 looks it up at 0, giving 0.5 (then normalised by 1.5).
    EXPECT_NEAR(out[10], 0.5 / 1.5, 1e-6);
}

// A length below kCurveSize is answered with zeros over that length, not with part of a table. A
// null buffer must be ignored even when the length claims a full table.
TEST_F(MixingTest, ABufferSmallerThanATableIsZeroedNotOverrun)
{
    for (auto op :
         { &LaneMixer::computeSum, &LaneMixer::computeScan, &LaneMixer::computeSeries, &LaneMixer::computeMix })
    {
        std::vector<double> out(100, 7.0);
        (mixer.*op)(out.data(), 100);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == 0.0; }));
        (mixer.*op)(nullptr, N);
    }
}

// ---- The renderer mixes while the message thread edits -------------------------------------------------

TEST(LaneMixerConcurrency, MixingUnderTheStructureLockWhileLanesChange)
{
    // The renderer takes the structure lock for each mix, while the automation thread and this one
    // call setters without taking it themselves. Add no early return before the joins, because
    // destroying a joinable std::thread calls std::terminate.
    LaneMixer mixer;
    std::atomic<bool> stop { false };
    std::atomic<int> mixes { 0 };
    std::atomic<bool> sawNonFinite { false };

    std::thread renderer([&] {
        std::vector<double> out(N);
        while (! stop.load())
        {
            {
                std::lock_guard<LaneMixer::StructureLock> lock(mixer.getStructureLock());
                mixer.computeMix(out.data(), N);
            }
            if (! allFinite(out))
                sawNonFinite = true;
            ++mixes;
        }
    });
    std::thread automation([&] {
        for (int i = 0; ! stop.load(); ++i)
            mixer.setLaneAmplitude(i % 5, (i % 100) * 0.01);
    });

    const std::vector<double> samples(N, 0.25);
    // Each round adds a lane and every third removes one, a gain of 33 or 34 lanes before the
    // reset at rounds 49, 99, 149 and 199. The count therefore stays below the limit of 100.
    for (int round = 0; round < 200; ++round)
    {
        const int added = mixer.addLane(0);
        if (added >= 0)
            mixer.setLaneCurveData(added, samples);
        mixer.setLaneSplineAnchors(0, { anchorAt(-1.0, -1.0), anchorAt(1.0, 1.0) });
        mixer.setLaneEquationText(1, "x*" + juce::String(round));
        mixer.setMixerMode(static_cast<LaneMixer::MixerMode>(round % 3));
        if (round % 3 == 0)
            mixer.removeLane(round % mixer.getNumLanes());
        if (round % 50 == 49)
            mixer.withStructuralEdit([&] {
                mixer.initializeDefaults();
                mixer.addLane(0); // nested structural edit on the same thread
            });
    }
    // Makes sure the renderer has really mixed before it is stopped; otherwise the edits could
    // finish first and nothing would have been exercised.
    while (mixes.load() < 10)
        std::this_thread::yield();
    stop = true;
    renderer.join();
    automation.join();

    EXPECT_FALSE(sawNonFinite.load());
    EXPECT_GE(mixer.getNumLanes(), 1);
    EXPECT_LE(mixer.getNumLanes(), 100);
}

TEST(LaneMixerConcurrency, StructuralEditHoldsOffOtherThreads)
{
    LaneMixer mixer;
    LaneMixer::ScopedStructuralEdit edit(mixer);
    // Starts as true, so the check passes only if the other thread ran and was refused. It needs
    // no atomic, because join orders the write before the read.
    bool otherGotLock = true;
    std::thread other([&] {
        otherGotLock = mixer.getStructureLock().try_lock();
        if (otherGotLock)
            mixer.getStructureLock().unlock();
    });
    other.join();
    EXPECT_FALSE(otherGotLock);
    EXPECT_EQ(mixer.addLane(0), 10); // the holder itself may still edit
}
