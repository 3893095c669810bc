/*
 * Drives the LFO stage with silent blocks and checks the control value it leaves in an atomic
 * after a block. That value belongs to the end of the block: the phase has by then advanced by the
 * block's length or been derived from the host position. When running free, the phase carries over
 * between runs, so expected values depend on the order and length of earlier runs. The waveform
 * and sync length calculations are also checked directly through static functions.
 */
#include "dsp/audio_pipeline/LfoStage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

using dsp_core::audio_pipeline::LfoStage;

namespace
{
struct LfoFixture
{
    // At 48 kHz a 480-sample block lasts 0.01 s, which many expected values build on. Tests that
    // leave rateHz alone rely on the default rate of 1 Hz.
    LfoFixture()
    {
        lfo.prepareToPlay(48000.0, 480, 2);
        lfo.active = true;
    }

    double run(int samples)
    {
        juce::AudioBuffer<double> block(2, samples);
        block.clear();
        lfo.process(block);
        return out;
    }

    // Declared before lfo, which is given its address: members are destroyed in reverse order, so
    // the target outlives the stage. The start value -1 lies outside the 0 to 1 range of the
    // shapes, so a run that wrote nothing would show.
    std::atomic<double> out { -1.0 };
    LfoStage lfo { &out };
};
} // namespace

TEST(LfoStage, SawAtOneHertzStepsByBlock)
{
    LfoFixture f;
    f.lfo.shape = LfoStage::kShapeSaw;
    for (int b = 1; b <= 150; ++b)
    {
        const double expected = std::fmod(b * 0.01, 1.0);
        // Block 100 expects 0, but rounding may leave the phase just below 1. The plain difference
        // is then almost 1, so the smaller of it and its complement is taken, which is the
        // distance around the cycle.
        const double got = f.run(480);
        // Near the wrap the accumulated phase may sit either side of 1.
        EXPECT_NEAR(std::min(std::abs(got - expected), 1.0 - std::abs(got - expected)), 0.0, 1e-9) << "block " << b;
    }
}

TEST(LfoStage, ShapesOverOneCycle)
{
    struct Case
    {
        int shape;
        double phase;
        double value;
    };
    // The last row passes a shape number outside the known ones, which must give 0 just like Off.
    // The square at 0.5 pins the switch point: the low half starts exactly there.
    const Case cases[] = {
        { LfoStage::kShapeSin, 0.0, 0.5 },     { LfoStage::kShapeSin, 0.25, 1.0 },
        { LfoStage::kShapeSin, 0.75, 0.0 },    { LfoStage::kShapeTri, 0.0, 0.0 },
        { LfoStage::kShapeTri, 0.25, 0.5 },    { LfoStage::kShapeTri, 0.5, 1.0 },
        { LfoStage::kShapeSaw, 0.3, 0.3 },     { LfoStage::kShapeSquare, 0.49, 1.0 },
        { LfoStage::kShapeSquare, 0.5, 0.0 },  { LfoStage::kShapeRandom, 0.0, 0.5 },
        { LfoStage::kShapeRandom, 0.25, 0.5 }, // the noise is 0 at its lattice points
        { LfoStage::kShapeOff, 0.3, 0.0 },     { 9, 0.3, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(LfoStage::evaluateShape(c.shape, c.phase, LfoStage::kDefaultSeed), c.value, 1e-12)
            << "shape " << c.shape << " at " << c.phase;
}

TEST(LfoStage, RandomShapeStaysInRangeAndFollowsSeed)
{
    bool differs = false;
    for (int i = 0; i < 1000; ++i)
    {
        const double p = i / 1000.0;
        const double v = LfoStage::evaluateShape(LfoStage::kShapeRandom, p, LfoStage::kDefaultSeed);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
        EXPECT_EQ(v, LfoStage::evaluateShape(LfoStage::kShapeRandom, p, LfoStage::kDefaultSeed));
        // One differing point is enough: the noise is 0 at its lattice points, so two seeds may
        // agree at some phases.
        differs = differs || v != LfoStage::evaluateShape(LfoStage::kShapeRandom, p, 12345u);
    }
    EXPECT_TRUE(differs);
}

TEST(LfoStage, SyncLengths)
{
    struct Case
    {
        int division, flavor;
        double quarters;
    };
    // Divisions 0 to 6 double from 0.25 up to 16 quarters, and a number outside that range falls
    // back to 1. Flavour 1 multiplies by 2/3 and flavour 2 by 1.5, so division 4 with flavour 2 is
    // 4 * 1.5 = 6.
    const Case cases[] = {
        { 0, 0, 0.25 }, { 1, 0, 0.5 },  { 2, 0, 1.0 }, { 3, 0, 2.0 },  { 4, 0, 4.0 },
        { 5, 0, 8.0 },  { 6, 0, 16.0 }, { 7, 0, 1.0 }, { -1, 0, 1.0 }, { 2, 1, 0.6666666666666666 },
        { 4, 2, 6.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LfoStage::syncLengthQuarters(c.division, c.flavor), c.quarters)
            << "division " << c.division << " flavour " << c.flavor;
}

// Tempo sync with the host playing reads the phase from the host position at the
// block's last sample.
struct HostCase
{
    const char* name;
    int shape;
    int division;
    int flavor;
    double ppq;
    int samples;
    double expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of HostCase. It makes failures show the case name.
void PrintTo(const HostCase& c, std::ostream* os)
{
    *os << c.name;
}

class LfoHostSync : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(LfoHostSync, PhaseFollowsHostPosition)
{
    const auto& p = GetParam();
    LfoFixture f;
    f.lfo.units = LfoStage::kUnitsBpm;
    f.lfo.hostPlaying = true;
    f.lfo.bpm = 120.0;
    f.lfo.shape = p.shape;
    f.lfo.division = p.division;
    f.lfo.flavor = p.flavor;
    f.lfo.ppqPosition = p.ppq;
    f.lfo.phase = 0.9; // ignored while the host plays
    EXPECT_NEAR(f.run(p.samples), p.expected, 1e-9);
}

// The phase is the fractional part of position divided by sync length: barSaw gives 3.25 / 4 =
// 0.8125, and tripletEighth 0.5 / (1/3) = 1.5, hence 0.5. In a one-sample block the last sample
// sits at ppq itself. A position before zero wraps upwards, from -0.25 to 0.75. The names become
// test names, so they must be unique and without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, LfoHostSync,
                         ::testing::Values(HostCase { "quarterSin", LfoStage::kShapeSin, 2, 0, 0.5, 1, 0.5 },
                                           HostCase { "quarterSquare", LfoStage::kShapeSquare, 2, 0, 0.5, 1, 0.0 },
                                           HostCase { "barSaw", LfoStage::kShapeSaw, 4, 0, 3.25, 1, 0.8125 },
                                           // 481 samples at 120 BPM and 48 kHz move the position by 0.02 quarters.
                                           HostCase { "blockEnd", LfoStage::kShapeSaw, 2, 0, 0.25, 481, 0.27 },
                                           HostCase { "tripletEighth", LfoStage::kShapeSaw, 1, 1, 0.5, 1, 0.5 },
                                           HostCase { "dottedQuarter", LfoStage::kShapeSaw, 2, 2, 2.0, 1,
                                                      2.0 / 1.5 - 1.0 },
                                           HostCase { "negativePosition", LfoStage::kShapeSaw, 2, 0, -0.25, 1, 0.75 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LfoStage, TempoSyncWithoutTransportRunsFree)
{
    struct Case
    {
        int division, flavor;
        double bpm;
        int samples;
        double expected;
    };
    // The rate in Hz is bpm / 60 / quarters, and the phase is that times samples / 48000: the
    // first row gives 2 * 0.125 = 0.25. These blocks are far longer than the 480 samples given to
    // prepareToPlay and still count in full.
    const Case cases[] = {
        { 2, 0, 120.0, 6000, 0.25 },  // a quarter at 120 BPM is 2 Hz
        { 4, 0, 120.0, 24000, 0.25 }, // a bar lasts 2 s
        { 2, 1, 120.0, 4000, 0.25 },  // triplet quarter: 3 Hz
        { 2, 0, 90.0, 8000, 0.25 },   // 1.5 Hz
    };
    for (const auto& c : cases)
    {
        LfoFixture f;
        f.lfo.shape = LfoStage::kShapeSaw;
        f.lfo.units = LfoStage::kUnitsBpm;
        f.lfo.bpm = c.bpm;
        f.lfo.division = c.division;
        f.lfo.flavor = c.flavor;
        EXPECT_NEAR(f.run(c.samples), c.expected, 1e-9) << c.division << "/" << c.flavor << " at " << c.bpm;
    }
}

TEST(LfoStage, ZeroTempoFallsBackToFreeRate)
{
    LfoFixture f;
    f.lfo.shape = LfoStage::kShapeSaw;
    f.lfo.units = LfoStage::kUnitsBpm;
    f.lfo.bpm = 0.0;
    f.lfo.rateHz = 10.0;
    // A tempo of 0 gives no usable rate, so rateHz takes over even in BPM units: 1200 samples are
    // 0.025 s, a quarter cycle at 10 Hz.
    EXPECT_NEAR(f.run(1200), 0.25, 1e-9);
}

TEST(LfoStage, PhaseOffsetShiftsTheShape)
{
    LfoFixture f;
    f.lfo.shape = LfoStage::kShapeSaw;
    f.lfo.phaseOffset = 0.25;
    // The offset shifts the output and leaves the running phase alone, which keeps gaining 0.01
    // per block. The sum wraps into one cycle: 0.02 - 0.5 = -0.48 becomes 0.52, and 0.03 + 1.75 =
    // 1.78 becomes 0.78.
    EXPECT_NEAR(f.run(480), 0.26, 1e-9);
    f.lfo.phaseOffset = -0.5;
    EXPECT_NEAR(f.run(480), 0.52, 1e-9);
    f.lfo.phaseOffset = 1.75;
    EXPECT_NEAR(f.run(480), 0.78, 1e-9);
}

TEST(LfoStage, NegativeRateFreezesPhase)
{
    LfoFixture f;
    f.lfo.shape = LfoStage::kShapeSaw;
    f.run(4800);
    const double frozen = f.lfo.phase;
    f.lfo.rateHz = -3.0;
    for (int b = 0; b < 5; ++b)
        EXPECT_DOUBLE_EQ(f.run(480), frozen);
}

TEST(LfoStage, OffOrInactiveOutputsZeroAndStandsStill)
{
    LfoFixture f;
    f.lfo.shape = LfoStage::kShapeSaw;
    // Moves the phase away from 0 first, so that standing still can be told from being reset.
    f.run(4800);
    const double phase = f.lfo.phase;

    f.lfo.active = false;
    EXPECT_EQ(f.run(480), 0.0);
    EXPECT_EQ(f.lfo.phase, phase);

    f.lfo.active = true;
    f.lfo.shape = LfoStage::kShapeOff;
    EXPECT_EQ(f.run(480), 0.0);
    EXPECT_EQ(f.lfo.phase, phase);
}

TEST(LfoStage, NonFiniteSettingsNeverReachTheOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double rateHz, bpm, ppq, offset;
        int units;
        bool playing;
    };
    const Case cases[] = {
        { "nanRate", nan, 120.0, 0.0, 0.0, LfoStage::kUnitsHz, false },
        { "infRate", inf, 120.0, 0.0, 0.0, LfoStage::kUnitsHz, false },
        { "infTempo", 1.0, inf, 0.0, 0.0, LfoStage::kUnitsBpm, false },
        { "nanPosition", 1.0, 120.0, nan, 0.0, LfoStage::kUnitsBpm, true },
        { "nanOffset", 1.0, 120.0, 0.0, nan, LfoStage::kUnitsHz, false },
    };
    for (const auto& c : cases)
    {
        for (int shape = LfoStage::kShapeSin; shape <= LfoStage::kShapeRandom; ++shape)
        {
            LfoFixture f;
            f.lfo.shape = shape;
            f.lfo.rateHz = c.rateHz;
            f.lfo.bpm = c.bpm;
            f.lfo.ppqPosition = c.ppq;
            f.lfo.phaseOffset = c.offset;
            f.lfo.units = c.units;
            f.lfo.hostPlaying = c.playing;
            // Several blocks, because the phase carries over: a NaN that entered it in the first
            // would surface in the next ones.
            for (int b = 0; b < 3; ++b)
            {
                const double v = f.run(480);
                ASSERT_TRUE(std::isfinite(v)) << c.name << " shape " << shape;
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 1.0);
            }
            // Sane settings afterwards run normally again.
            f.lfo.rateHz = 1.0;
            f.lfo.bpm = 120.0;
            f.lfo.ppqPosition = 0.0;
            f.lfo.phaseOffset = 0.0;
            EXPECT_TRUE(std::isfinite(f.lfo.phase));
        }
    }
}

TEST(LfoStage, PrepareAndReset)
{
    std::atomic<double> out { 0.7 };
    LfoStage lfo(&out);
    // A sample rate of 0 is replaced by 48000 instead of being stored.
    lfo.prepareToPlay(0.0, 512, 2);
    EXPECT_EQ(lfo.sampleRate, 48000.0);
    lfo.prepareToPlay(96000.0, 512, 2);
    EXPECT_EQ(lfo.sampleRate, 96000.0);
    lfo.phase = 0.4;
    lfo.reset();
    EXPECT_EQ(lfo.phase, 0.0);
    EXPECT_EQ(out, 0.0);
    EXPECT_EQ(lfo.getName(), "Lfo");
    EXPECT_EQ(lfo.getLatencySamples(), 0);
}
