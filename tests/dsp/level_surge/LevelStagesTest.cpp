/*
 * Checks a pair of audio stages that even out loudness: squash scales the signal towards a target
 * level and restore divides that gain out again. Both stages point at one shared state object,
 * where squash leaves its per-sample gains, envelope and hold counter, and where the tests set
 * options and read results. Most tests feed constant blocks, so the expected gain is simply target
 * / level, while the round-trip tests use seeded noise. Restore has to run straight after squash
 * on the same block, and state carries over from one block to the next.
 */
#include "dsp/audio_pipeline/AutoRestoreStage.h"
#include "dsp/audio_pipeline/AutoSquashStage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using dsp_core::audio_pipeline::AutoLevelState;
using dsp_core::audio_pipeline::AutoRestoreStage;
using dsp_core::audio_pipeline::AutoSquashStage;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

// Squash and restore around nothing, as the chain runs them.
struct LevelFixture
{
    explicit LevelFixture(bool enabled, double rate = kRate, int block = kBlock)
    {
        state.enabled = enabled;
        squash.prepareToPlay(rate, block, 2);
        restore.prepareToPlay(rate, block, 2);
    }

    // Must stay the first member: members are built in declaration order and destroyed in reverse,
    // so the state outlives the two stages that hold its address.
    AutoLevelState state;
    AutoSquashStage squash { &state };
    AutoRestoreStage restore { &state };
};

juce::AudioBuffer<double> constantBlock(double value, int samples, int channels = 2)
{
    // JUCE leaves a newly sized buffer uninitialised, so every sample has to be written.
    juce::AudioBuffer<double> b(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            b.setSample(c, i, value);
    return b;
}

// Runs `blocks` blocks of a constant through the squash stage, returning every gain.
std::vector<double> squashConstant(LevelFixture& f, double value, int blocks)
{
    // Gains are copied out after each block, before the next call can replace them. Calls can be
    // chained on one fixture, since its state carries on; the fixture must be prepared for at
    // least kBlock samples.
    std::vector<double> gains;
    for (int b = 0; b < blocks; ++b)
    {
        auto block = constantBlock(value, kBlock);
        f.squash.process(block);
        for (int i = 0; i < kBlock; ++i)
            gains.push_back(f.state.gainBuffer.getSample(0, i));
    }
    return gains;
}
} // namespace

TEST(AutoSquash, DisabledPassesSignalUnchanged)
{
    LevelFixture f(false);
    auto block = constantBlock(0.05, kBlock);
    const auto original = block;
    f.squash.process(block);

    // Exact equality on purpose: when off, the samples may not pick up even a rounding error.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            EXPECT_EQ(block.getSample(c, i), original.getSample(c, i));
    EXPECT_EQ(f.state.gain, 1.0);
    EXPECT_EQ(f.state.weight, 0.0);
}

TEST(AutoSquash, EnablingFadesInOverTwentyMilliseconds)
{
    LevelFixture f(false);
    squashConstant(f, 0.3, 10); // envelope settles while the effect is off
    f.state.enabled = true;

    auto gains = squashConstant(f, 0.3, 4); // 40 ms
    // 48000 * 0.02 = 960 samples, half of the 1920 collected, so the gain has time to reach its
    // full value.
    const int fade = (int) (kRate * 0.02);
    ASSERT_EQ(f.state.fadeSamples, fade);
    EXPECT_NEAR(f.state.weight, 1.0, 1e-12);

    // Half way through the fade about half the gain is applied; the gain rises steadily.
    const double full = 0.9 / 0.3;
    // Full gain is 3, so these bounds are 1.6 and 2.2 at sample 480, around the linear midpoint of
    // 2.0.
    EXPECT_GT(gains[(size_t) fade / 2], 1.0 + 0.3 * (full - 1.0));
    EXPECT_LT(gains[(size_t) fade / 2], 1.0 + 0.6 * (full - 1.0));
    for (size_t i = 1; i < gains.size(); ++i)
        EXPECT_GE(gains[i], gains[i - 1] - 1e-12);
    EXPECT_NEAR(gains.back(), full, 1e-3 * full);
}

TEST(AutoSquash, LoudInputIsPulledToTargetWithinMilliseconds)
{
    LevelFixture f(true);
    auto gains = squashConstant(f, 2.0, 2);
    // Attack 0.5 ms: 5 ms in, the envelope has reached the input and the gain, which
    // falls immediately, sits at target / level.
    const int fiveMs = (int) (kRate * 0.005);
    // Gain times input is the output level: 0.45 * 2.0 = 0.9. The tolerance is looser here, at
    // sample 240, than at the end of the second block.
    EXPECT_NEAR(gains[(size_t) fiveMs] * 2.0, 0.9, 1e-3);
    EXPECT_NEAR(gains.back() * 2.0, 0.9, 1e-6);
}

TEST(AutoSquash, GainRisesOnlyAfterHoldThenSmoothly)
{
    LevelFixture f(true);
    squashConstant(f, 1.0, 10);
    const double settled = f.state.gain;
    EXPECT_NEAR(settled, 0.9, 1e-6);

    auto gains = squashConstant(f, 0.1, 20); // 200 ms of a quieter signal
    // 1920 samples, or four blocks, during which the quieter input must not move the gain.
    const int hold = (int) (kRate * 0.04);
    // Covers samples 0 to 1918, leaving one sample of slack at the end of the hold. ASSERT stops
    // at the first miss instead of reporting each one.
    for (int i = 0; i < hold - 1; ++i)
        ASSERT_NEAR(gains[(size_t) i], settled, 1e-12) << "sample " << i;

    // Sample 1968, 1 ms after the hold runs out.
    EXPECT_GT(gains[(size_t) hold + 48], settled); // the release has begun
    EXPECT_GT(gains.back(), settled * 1.5);
    double largestStep = 0.0;
    for (size_t i = 1; i < gains.size(); ++i)
    {
        EXPECT_GE(gains[i], gains[i - 1] - 1e-12);
        largestStep = std::max(largestStep, gains[i] - gains[i - 1]);
    }
    EXPECT_LT(largestStep, 0.01); // no jump: the rise is smoothed
}

TEST(AutoSquash, QuietInputBelowThresholdGetsNoGain)
{
    LevelFixture f(true);
    auto gains = squashConstant(f, 0.0005, 5);
    for (double g : gains)
        EXPECT_EQ(g, 1.0);
}

TEST(AutoSquash, GainIsLimitedToMaxGain)
{
    LevelFixture f(true);
    // Unlimited, the gain would head for 0.9 / 0.002 = 450. Ending above 1 also shows that this
    // level is not treated as too quiet to boost.
    auto gains = squashConstant(f, 0.002, 20);
    EXPECT_LE(gains.back(), f.state.maxGain + 1e-9);
    EXPECT_GT(gains.back(), 1.0);
}

TEST(AutoSquash, NonFiniteSampleDoesNotPoisonEnvelope)
{
    LevelFixture f(true);
    squashConstant(f, 0.5, 5);
    const double before = f.state.gain;

    auto block = constantBlock(0.5, kBlock);
    // The two bad values sit in different channels and at different samples, so each has to be
    // handled by itself.
    block.setSample(0, 10, std::numeric_limits<double>::quiet_NaN());
    block.setSample(1, 20, std::numeric_limits<double>::infinity());
    f.squash.process(block);

    EXPECT_TRUE(std::isfinite(f.state.envelope));
    EXPECT_NEAR(f.state.gain, before, 1e-9);
    // A clean block afterwards shows that nothing bad was carried over in the state; a NaN gain
    // would fail EXPECT_NEAR too.
    auto gains = squashConstant(f, 0.5, 1);
    for (double g : gains)
        EXPECT_NEAR(g, before, 1e-9);
}

// Squash followed by restore (nothing between) gives back the input.
struct IdentityCase
{
    // Becomes the test name suffix, so it must be unique and use only letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    bool enabled;
    double level;
    double target;
    int block;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failing case would be printed
// as raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class SquashRestoreIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(SquashRestoreIdentity, RestoreUndoesSquash)
{
    const auto& param = GetParam();
    LevelFixture f(param.enabled, kRate, param.block);
    f.state.targetLevel = param.target;

    // The fixed seed repeats the same noise on every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (int b = 0; b < 40; ++b)
    {
        // Level steps every few blocks, so attack, hold and release all run.
        const double level = param.level * ((b / 7) % 2 == 0 ? 1.0 : 0.05);
        juce::AudioBuffer<double> block(2, param.block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < param.block; ++i)
                block.setSample(c, i, level * noise(rng));
        // Both stages work in place, so the input is copied first.
        const auto original = block;

        f.squash.process(block);
        f.restore.process(block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < param.block; ++i)
                ASSERT_NEAR(block.getSample(c, i), original.getSample(c, i),
                            1e-12 * std::max(1.0, std::abs(original.getSample(c, i))))
                    << "block " << b << " channel " << c << " sample " << i;
    }
}

// "quiet" alternates between peaks of 0.01 and 0.0005, the latter a level that gets no gain;
// "lowTarget" needs attenuation, about 0.1 / 0.8 = 0.125 at full peak; "oneSample" makes all state
// cross a block boundary at every sample.
INSTANTIATE_TEST_SUITE_P(Cases, SquashRestoreIdentity,
                         ::testing::Values(IdentityCase { "off", false, 0.5, 0.9, 512 },
                                           IdentityCase { "loud", true, 3.0, 0.9, 512 },
                                           IdentityCase { "quiet", true, 0.01, 0.9, 256 },
                                           IdentityCase { "lowTarget", true, 0.8, 0.1, 64 },
                                           IdentityCase { "oneSample", true, 0.5, 0.9, 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SquashRestore, BlockLongerThanPreparedStaysIdentityWithoutGrowing)
{
    LevelFixture f(true, kRate, 128);
    ASSERT_EQ(f.state.gainBuffer.getNumSamples(), 128);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> noise(-2.0, 2.0);
    // 300 samples against 128 prepared: two full stretches and a remainder of 44.
    juce::AudioBuffer<double> block(2, 300);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            block.setSample(c, i, noise(rng));
    const auto original = block;

    f.squash.process(block);
    f.restore.process(block);

    // Growing the buffer would mean allocating memory during processing, which real-time audio
    // code must avoid.
    EXPECT_EQ(f.state.gainBuffer.getNumSamples(), 128);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_NEAR(block.getSample(c, i), original.getSample(c, i), 1e-12);
}

TEST(SquashRestore, TargetChangeRampsOverTenMilliseconds)
{
    LevelFixture f(true);
    squashConstant(f, 0.5, 10);
    EXPECT_NEAR(f.state.gain, 1.8, 1e-6);

    f.state.targetLevel = 0.45;
    auto gains = squashConstant(f, 0.5, 2);
    // 480 samples. The input level is constant, so only the target moves the gain: sample 239
    // expects 0.675 / 0.5 = 1.35, and sample 480, the first of the second block, 0.45 / 0.5 = 0.9.
    const int ramp = (int) (kRate * 0.01);
    // Falling gain follows the smoothed target at once: half way through the ramp.
    EXPECT_NEAR(gains[(size_t) ramp / 2 - 1], (0.9 + 0.45) / 2.0 / 0.5, 1e-3);
    EXPECT_NEAR(gains[(size_t) ramp], 0.9, 1e-6);
}

TEST(AutoSquash, EmptyBufferIsIgnored)
{
    LevelFixture f(true);
    juce::AudioBuffer<double> empty(2, 0);
    f.squash.process(empty);
    f.restore.process(empty);
    EXPECT_EQ(f.state.gain, 1.0);
}

// Off, the normaliser skips its gain work but its envelope and hold must follow the
// signal exactly as when it is on (the envelope is taken before the gain), so that
// switching on later starts from the same state.
TEST(AutoSquash, OffFollowsTheLevelExactlyAsOn)
{
    // 37 does not divide the 2400-sample level pattern evenly, so level changes fall at uneven
    // points; each size covers about one second.
    for (const int block : { 480, 37, 1 })
    {
        SCOPED_TRACE(block);
        LevelFixture on(true, kRate, block), off(false, kRate, block);
        std::mt19937 rng(99);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        for (int b = 0; b < 48000 / block; ++b)
        {
            // Bursts and gaps: attack, hold expiring, release and renewed peaks.
            const double level = ((b * block) / 2400) % 3 == 0 ? 0.02 : 0.8;
            juce::AudioBuffer<double> a(2, block);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    a.setSample(c, i, level * noise(rng));
            if (b == 7)
                a.setSample(0, 0, std::numeric_limits<double>::quiet_NaN());
            // Copied before processing, so both fixtures receive the same input, including the
            // NaN.
            auto b2 = a;
            on.squash.process(a);
            off.squash.process(b2);
            // Compared exactly, since any difference in the arithmetic would build up over the
            // blocks. A NaN in both envelopes would fail as well, because NaN never equals itself.
            ASSERT_EQ(on.state.envelope, off.state.envelope) << "block " << b;
            ASSERT_EQ(on.state.holdCounter, off.state.holdCounter) << "block " << b;
        }
        EXPECT_EQ(off.state.gain, 1.0);
    }
}
