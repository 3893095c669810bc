/*
 * Feeds constant blocks to SurgeStage and checks how a sample beyond ±1 is let through at first
 * and then pulled onto the limit while an accumulator fills. The accumulators are kept apart by
 * channel and polarity, and they carry over from one process call to the next. Several tests
 * therefore use a first run to fill an accumulator and a second to observe its effect.
 */
#include "dsp/audio_pipeline/SurgeStage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <vector>

using dsp_core::audio_pipeline::SurgeStage;

namespace
{
// Sets the rate before the duration, since the step depends on both: 0.001 s at 48000 Hz is 48
// samples, a step of 1/48.
SurgeStage makeSurge(double rate, double durationSeconds)
{
    SurgeStage s;
    s.prepareToPlay(rate, 512, 2);
    s.setDurationSeconds(durationSeconds);
    s.enabled = true;
    return s;
}

// Runs everything as one block, even beyond the 512 samples announced in prepareToPlay. Both
// channels get the value, so the accumulators of both move, whichever channel is returned.
std::vector<double> runConstant(SurgeStage& s, double value, int samples, int channel = 0)
{
    juce::AudioBuffer<double> b(2, samples);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample(c, i, value);
    s.process(b);
    return std::vector<double>(b.getReadPointer(channel), b.getReadPointer(channel) + samples);
}

// First index from which the output stays within 1e-9 of the limit.
int settleIndex(const std::vector<double>& y, double limit)
{
    int settled = -1;
    for (int i = 0; i < (int) y.size(); ++i)
    {
        if (std::abs(y[(size_t) i] - limit) < 1e-9)
        {
            if (settled < 0)
                settled = i;
        }
        else
        {
            // Leaving the limit discards the candidate, so the result starts the last unbroken
            // run; -1 means the output ends off the limit.
            settled = -1;
        }
    }
    return settled;
}
} // namespace

TEST(SurgeStage, StepFollowsDuration)
{
    struct Case
    {
        double rate, seconds, step;
    };
    const Case cases[] = {
        { 48000.0, 0.001, 1.0 / 48.0 },
        { 96000.0, 0.002, 1.0 / 192.0 },
        { 48000.0, 0.0, 1.0 },           // no duration: immediate
        { 48000.0, 1.0 / 48000.0, 1.0 }, // one sample or less: immediate
    };
    for (const auto& c : cases)
    {
        auto s = makeSurge(c.rate, c.seconds);
        EXPECT_DOUBLE_EQ(s.step, c.step) << c.rate << " Hz, " << c.seconds << " s";
    }
    SurgeStage fresh;
    EXPECT_DOUBLE_EQ(fresh.step, 1.0 / 48.0);
    EXPECT_EQ(fresh.getName(), "Surge");
}

// An overshoot passes at first and settles onto the limit after the duration.
struct SettleCase
{
    const char* name;
    double rate;
    double seconds;
    double input;
};

// GoogleTest finds this overload by the argument's type; without it a failing case would be shown
// as raw bytes.
void PrintTo(const SettleCase& c, std::ostream* os)
{
    *os << c.name;
}

class SurgeSettling : public ::testing::TestWithParam<SettleCase>
{
};

TEST_P(SurgeSettling, OvershootSettlesAfterDuration)
{
    const auto& p = GetParam();
    auto s = makeSurge(p.rate, p.seconds);
    const int samples = (int) std::ceil(p.rate * p.seconds);
    auto y = runConstant(s, p.input, samples * 3);

    const double limit = p.input > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(y[0], p.input, 0.01 * std::abs(p.input)); // passes at first
    const int settled = settleIndex(y, limit);
    ASSERT_GE(settled, 0);
    // On the limit once the accumulator is full, clearly off it a quarter of the way there.
    EXPECT_LE(settled, samples - 1);
    // With 48 samples the index must lie from 39 to 47, so jumping to the limit early fails as
    // well.
    EXPECT_GT(settled, (int) (0.8 * samples));
    // For an input of 1.5, sample 12 of 48 must still be over 0.15 above the limit.
    EXPECT_GT(std::abs(y[(size_t) samples / 4] - limit), 0.3 * std::abs(p.input - limit));
    // The pull towards the limit is monotonic.
    for (size_t i = 1; i < y.size(); ++i)
        EXPECT_LE(std::abs(y[i]), std::abs(y[i - 1]) + 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Cases, SurgeSettling,
                         ::testing::Values(SettleCase { "oneMsAt48k", 48000.0, 0.001, 1.5 },
                                           SettleCase { "oneMsNegative", 48000.0, 0.001, -1.5 },
                                           SettleCase { "twoMsAt96k", 96000.0, 0.002, 3.0 },
                                           SettleCase { "halfMsAt768k", 768000.0, 0.0005, 1.2 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SurgeStage, SamplesWithinRangePassBitExact)
{
    auto s = makeSurge(48000.0, 0.001);
    runConstant(s, 1.5, 100); // accumulator up
    // Exactly ±1 counts as within range, so even a full accumulator must leave it untouched.
    const double values[] = { 0.5, -0.999, 1.0, -1.0, 0.0 };
    for (double v : values)
    {
        auto y = runConstant(s, v, 16);
        for (double out : y)
            EXPECT_EQ(out, v);
    }
}

TEST(SurgeStage, ReleasesAfterOvershootEnds)
{
    auto s = makeSurge(48000.0, 0.001);
    runConstant(s, 1.5, 100);
    EXPECT_DOUBLE_EQ(s.positive[0], 1.0);
    // Emptying takes the same 48 steps of 1/48 as filling.
    runConstant(s, 0.5, 48);
    EXPECT_NEAR(s.positive[0], 0.0, 1e-12);
    // The next overshoot passes again at first.
    auto y = runConstant(s, 1.5, 1);
    EXPECT_GT(y[0], 1.49);
}

TEST(SurgeStage, PolaritiesAreTrackedSeparately)
{
    auto s = makeSurge(48000.0, 0.001);
    runConstant(s, 1.5, 100);
    auto y = runConstant(s, -1.5, 1);
    EXPECT_LT(y[0], -1.49); // the negative accumulator was empty
    // A single negative sample already starts the release of the positive side.
    EXPECT_LT(s.positive[0], 1.0);
}

TEST(SurgeStage, DisabledPassesEverything)
{
    auto s = makeSurge(48000.0, 0.001);
    s.enabled = false;
    auto y = runConstant(s, 4.0, 200);
    for (double v : y)
        EXPECT_EQ(v, 4.0);
}

TEST(SurgeStage, OnlyFirstTwoChannelsAreTreated)
{
    auto s = makeSurge(48000.0, 0.001);
    juce::AudioBuffer<double> b(3, 200);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 200; ++i)
            b.setSample(c, i, 2.0);
    // The stage was prepared for two channels; the third must keep its 2.0.
    s.process(b);
    EXPECT_NEAR(b.getSample(0, 199), 1.0, 1e-9);
    EXPECT_NEAR(b.getSample(1, 199), 1.0, 1e-9);
    EXPECT_EQ(b.getSample(2, 199), 2.0);
}

TEST(SurgeStage, NonFiniteSampleLeavesAccumulatorsAlone)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (double v : bad)
    {
        // Both stages get 20 overshooting samples in total, so equal accumulators show that the
        // five bad ones in between neither filled nor released anything.
        auto reference = makeSurge(48000.0, 0.001);
        auto s = makeSurge(48000.0, 0.001);
        runConstant(reference, 1.5, 20);
        runConstant(s, 1.5, 10);
        auto y = runConstant(s, v, 5);
        EXPECT_TRUE(std::isnan(v) ? std::isnan(y[0]) : y[0] == v);
        runConstant(s, 1.5, 10);

        EXPECT_DOUBLE_EQ(s.positive[0], reference.positive[0]);
        EXPECT_DOUBLE_EQ(s.negative[0], reference.negative[0]);
        // 20 plus 40 samples exceed the 48 that fill the accumulator, so the end must be on the
        // limit.
        auto after = runConstant(s, 1.5, 40);
        EXPECT_TRUE(std::isfinite(after.back()));
        EXPECT_NEAR(after.back(), 1.0, 1e-9);
    }
}

TEST(SurgeStage, ResetEmptiesAccumulators)
{
    auto s = makeSurge(48000.0, 0.001);
    runConstant(s, -2.0, 100);
    EXPECT_GT(s.negative[0], 0.0);
    s.reset();
    EXPECT_EQ(s.negative[0], 0.0);
    EXPECT_EQ(s.positive[1], 0.0);
}
