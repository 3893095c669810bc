/*
 * Checks an envelope follower that measures the RMS of its detector signal, smooths it in decibels
 * with separate attack and release, and writes a control value from 0 to 1 into an atomic while
 * the audio stays unchanged. The processed block itself is the detector unless detectorInput
 * points to another buffer. FollowerFixture holds the atomic and a running sample position, so
 * consecutive runSine calls continue the same sine without a phase jump. The later tests compare
 * detection inside an oversampler with detection from a host-rate buffer.
 */
#include "dsp/audio_pipeline/EnvelopeFollowerStage.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using dsp_core::audio_pipeline::EnvelopeFollowerStage;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kTwoPi = 6.283185307179586;

// A sine of `amplitude` at `hz` on both channels, from sample `offset`.
void fillSine(juce::AudioBuffer<double>& b, double hz, double amplitude, long offset, double rate = kRate)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(c, i, amplitude * std::sin(kTwoPi * hz * (double) (offset + i) / rate));
}

// Zero and negative levels read as -120 dB, the same floor the stage uses, so log10 is not taken
// of zero; 0.5 gives about -6 dB.
double toDb(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -120.0;
}

struct FollowerFixture
{
    explicit FollowerFixture(double rate = kRate, int block = kBlock)
    {
        env.prepareToPlay(rate, block, 2);
        env.active = true;
    }

    // Runs `blocks` blocks of a sine, returning the output after each.
    std::vector<double> runSine(double hz, double amplitude, int blocks)
    {
        std::vector<double> outs;
        juce::AudioBuffer<double> b(2, kBlock);
        for (int n = 0; n < blocks; ++n)
        {
            fillSine(b, hz, amplitude, position);
            position += kBlock;
            env.process(b);
            outs.push_back(out);
        }
        return outs;
    }

    // Starts at -1, outside the range 0 to 1, so a value that was not written yet can be told
    // apart; toDb reads it as -120. Being declared before env, it also outlives the stage that
    // holds its address.
    std::atomic<double> out { -1.0 };
    long position = 0;
    EnvelopeFollowerStage env { &out };
};
} // namespace

TEST(EnvelopeFollower, ConstructionMatchesDefaultsAt48k)
{
    std::atomic<double> out { 0.0 };
    EnvelopeFollowerStage env(&out);
    // The coefficients follow 1 - exp(-1 / (time · rate)). At 48000 Hz an attack of 5 ms is 240
    // samples and gives 0.004158; 150 ms of release is 7200 samples and the 15 ms mean square is
    // 720.
    EXPECT_NEAR(env.attackCoeff, 0.004157998154890041, 1e-15);
    EXPECT_NEAR(env.releaseCoeff, 0.00013887924427369303, 1e-15);
    EXPECT_NEAR(env.rmsCoeff, 0.001387924829091669, 1e-15);
    EXPECT_EQ(env.envelopeDb, -120.0);
    EXPECT_EQ(env.getName(), "EnvelopeFollower");
    // A time of zero means reaching the target in a single sample.
    EXPECT_EQ(EnvelopeFollowerStage::coefficientFor(0.0, 48000.0), 1.0);
}

TEST(EnvelopeFollower, InactiveOutputsZero)
{
    FollowerFixture f;
    f.runSine(1000.0, 1.0, 20);
    EXPECT_GT(f.out, 0.5);
    f.env.active = false;
    auto outs = f.runSine(1000.0, 1.0, 3);
    for (double v : outs)
        EXPECT_EQ(v, 0.0);
}

TEST(EnvelopeFollower, AudioPassesUnchanged)
{
    FollowerFixture f;
    juce::AudioBuffer<double> b(2, kBlock);
    fillSine(b, 440.0, 0.8, 0);
    const auto original = b;
    // The high-pass is switched on because a filter working in place on the block would show up
    // here.
    f.env.setHighPass(true, 200.0);
    f.env.process(b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kBlock; ++i)
            ASSERT_EQ(b.getSample(c, i), original.getSample(c, i));
}

// Settling on a sine: the output reads the sine's RMS times the detector gain, and
// anything above 1 reads exactly 1.
struct SettleCase
{
    const char* name;
    double hz;
    double amplitude;
    double gain;
    // The RMS is amplitude / √2 times the gain: 0.1 gives 0.0707, while a gain of 2 on full scale
    // would give 1.414 and is limited to 1.
    double expected;
    double toleranceDb; // a low sine leaves a ripple in the 15 ms mean square
};

void PrintTo(const SettleCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnvelopeSettling : public ::testing::TestWithParam<SettleCase>
{
};

TEST_P(EnvelopeSettling, SettlesOnSineRms)
{
    const auto& p = GetParam();
    FollowerFixture f;
    f.env.gain = p.gain;
    auto outs = f.runSine(p.hz, p.amplitude, 200); // about 2 s
    if (p.expected >= 1.0)
        EXPECT_EQ(outs.back(), 1.0);
    else
        EXPECT_NEAR(toDb(outs.back()), toDb(p.expected), p.toleranceDb);
    // Settled: the last blocks agree.
    EXPECT_NEAR(toDb(outs[outs.size() - 2]), toDb(outs.back()), 2.0 * p.toleranceDb);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvelopeSettling,
                         ::testing::Values(SettleCase { "fullScale", 1000.0, 1.0, 1.0, 0.7071067811865476, 0.05 },
                                           SettleCase { "quiet", 440.0, 0.1, 1.0, 0.07071067811865476, 0.05 },
                                           SettleCase { "lowFrequency", 100.0, 1.0, 1.0, 0.7071067811865476, 0.3 },
                                           SettleCase { "halfGain", 1000.0, 1.0, 0.5, 0.3535533905932738, 0.05 },
                                           SettleCase { "overOne", 1000.0, 1.0, 2.0, 1.0, 0.0 },
                                           SettleCase { "mutedGain", 1000.0, 1.0, 0.0, 0.0, 0.0 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeFollower, ReleaseSpeedsUpWithDistance)
{
    // One sample of silence from a given envelope: the release factor is 1 + d/12 × 3,
    // limited to 7 beyond 24 dB.
    struct Case
    {
        double startDb;
        double factor;
    };
    // The distance is taken to the -120 dB floor: from -118 it is 2 dB, so 1 + 2/12 · 3 = 1.5;
    // from -108 it is 12 dB, giving 4; from -96 it is 24 dB, giving 7, where the factor stops
    // growing.
    const Case cases[] = { { -118.0, 1.5 }, { -108.0, 4.0 }, { -96.0, 7.0 }, { -20.0, 7.0 } };
    for (const auto& c : cases)
    {
        FollowerFixture f;
        f.env.setTimes(0.005, 0.15);
        // Only the envelope is raised; the mean square is still zero, so the detector reads the
        // floor from the first sample on.
        f.env.envelopeDb = c.startDb;
        juce::AudioBuffer<double> silence(2, 1);
        silence.clear();
        f.env.process(silence);
        // From -108 dB one sample moves the envelope by -12 · 4 · 0.00013888, about -0.00667 dB.
        const double expected = c.startDb + (-120.0 - c.startDb) * c.factor * f.env.releaseCoeff;
        EXPECT_NEAR(f.env.envelopeDb, expected, 1e-9) << "from " << c.startDb << " dB";
    }
}

TEST(EnvelopeFollower, FallsFasterTheFurtherAboveInput)
{
    // From a settled full-scale sine, time to fall 6 dB into silence is shorter than
    // into a level 8 dB lower.
    auto fallTime = [](double quietAmplitude) {
        FollowerFixture f;
        f.runSine(1000.0, 1.0, 200);
        const double start = toDb(f.out);
        int blocks = 0;
        // An amplitude of 0.4 lies about 7.96 dB below full scale, so the 6 dB mark is reached in
        // both cases. The cap of 1000 blocks, over 10 s, ends the loop if the envelope does not
        // fall.
        while (toDb(f.out) > start - 6.0 && blocks < 1000)
        {
            f.runSine(1000.0, quietAmplitude, 1);
            ++blocks;
        }
        return blocks;
    };
    const int intoSilence = fallTime(0.0);
    const int intoQuieter = fallTime(0.4);
    EXPECT_LT(intoSilence, intoQuieter);
}

TEST(EnvelopeFollower, AttackRisesWithItsTimeConstant)
{
    // A slow attack takes longer to come within 3 dB of a new level than a fast one.
    auto riseBlocks = [](double attack) {
        FollowerFixture f;
        f.env.setTimes(attack, 0.15);
        int blocks = 0;
        // The output starts at -1, which toDb reads as -120 dB, so the loop runs at least once.
        // Time is counted in blocks of about 10.7 ms, hence two attacks that lie a factor of 100
        // apart.
        while (toDb(f.out) < toDb(0.7071) - 3.0 && blocks < 2000)
        {
            f.runSine(1000.0, 1.0, 1);
            ++blocks;
        }
        return blocks;
    };
    EXPECT_LT(riseBlocks(0.001), riseBlocks(0.1));
}

TEST(EnvelopeFollower, HighPassRemovesLowFrequencies)
{
    FollowerFixture plain;
    FollowerFixture filtered;
    filtered.env.setHighPass(true, 500.0);
    EXPECT_DOUBLE_EQ(filtered.env.highPassHz, 500.0);
    const double low = plain.runSine(30.0, 1.0, 200).back();
    const double lowFiltered = filtered.runSine(30.0, 1.0, 200).back();
    EXPECT_LT(toDb(lowFiltered), toDb(low) - 20.0);

    // A tone far above the cutoff must keep its level; otherwise a filter that lowers everything
    // would pass the check above.
    FollowerFixture high;
    high.env.setHighPass(true, 20.0);
    EXPECT_NEAR(toDb(high.runSine(5000.0, 1.0, 200).back()), toDb(0.7071067811865476), 0.1);
}

TEST(EnvelopeFollower, HighPassCutoffIsClamped)
{
    FollowerFixture f;
    f.env.setHighPass(true, 5.0);
    EXPECT_EQ(f.env.highPassHz, 20.0);
    f.env.setHighPass(true, 2000.0);
    EXPECT_EQ(f.env.highPassHz, 500.0);
    f.env.setHighPass(false, 100.0);
    EXPECT_FALSE(f.env.highPassEnabled);
    EXPECT_EQ(f.env.highPassHz, 500.0); // off keeps the last cutoff
}

TEST(EnvelopeFollower, NonFiniteSamplesNeverPoisonIt)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (bool highPass : { false, true })
    {
        for (double v : bad)
        {
            FollowerFixture clean;
            FollowerFixture hit;
            clean.env.setHighPass(highPass, 100.0);
            hit.env.setHighPass(highPass, 100.0);
            clean.runSine(1000.0, 0.5, 50);
            hit.runSine(1000.0, 0.5, 50);

            juce::AudioBuffer<double> b(2, kBlock);
            fillSine(b, 1000.0, 0.5, hit.position);
            b.setSample(0, 100, v);
            // This block bypasses runSine, so the position is moved by hand. Otherwise the next
            // sine would start 512 samples behind the one fed to the clean follower.
            hit.position += kBlock;
            hit.env.process(b);
            clean.runSine(1000.0, 0.5, 1);
            ASSERT_TRUE(std::isfinite(hit.out)) << v;
            EXPECT_GE(hit.out, 0.0);
            EXPECT_LE(hit.out, 1.0);

            // Back to the clean envelope once the disturbance has been released.
            const auto a = hit.runSine(1000.0, 0.5, 300);
            const auto r = clean.runSine(1000.0, 0.5, 300);
            EXPECT_NEAR(toDb(a.back()), toDb(r.back()), 0.05) << v << (highPass ? " with" : " without") << " high-pass";
        }
    }
}

TEST(EnvelopeFollower, HugeSampleDoesNotOverflow)
{
    FollowerFixture f;
    juce::AudioBuffer<double> b(2, kBlock);
    fillSine(b, 1000.0, 0.5, 0);
    // Squaring 1e300 would give 1e600, far above the largest double of about 1.8e308, so the
    // sample has to be bounded before it enters the mean square. An infinity there would stay for
    // good.
    b.setSample(0, 10, 1.0e300);
    b.setSample(1, 10, -1.0e300);
    f.env.process(b);
    EXPECT_GT(f.out, 0.0);
    EXPECT_LE(f.out, 1.0);
    EXPECT_TRUE(std::isfinite(f.env.meanSquare));
}

TEST(EnvelopeFollower, NonFiniteGainOutputsNoNaN)
{
    FollowerFixture f;
    f.env.gain = std::numeric_limits<double>::quiet_NaN();
    auto outs = f.runSine(1000.0, 1.0, 5);
    for (double v : outs)
        EXPECT_TRUE(std::isfinite(v));
    // Settling on the right level afterwards shows that the NaN gain was not carried into the
    // envelope's state.
    f.env.gain = 1.0;
    outs = f.runSine(1000.0, 1.0, 200);
    EXPECT_NEAR(toDb(outs.back()), toDb(0.7071067811865476), 0.1);
}

TEST(EnvelopeFollower, EmptyDetectorLeavesOutput)
{
    FollowerFixture f;
    f.runSine(1000.0, 1.0, 20);
    const double before = f.out;
    juce::AudioBuffer<double> empty(0, 0);
    // A detector without channels or samples offers nothing to measure, so the last output is
    // held, whereas an inactive stage writes 0.
    f.env.detectorInput = &empty;
    juce::AudioBuffer<double> block(2, kBlock);
    fillSine(block, 1000.0, 1.0, 0);
    f.env.process(block);
    EXPECT_EQ(f.out, before);
}

TEST(EnvelopeFollower, DetectorChannelCountMayChange)
{
    FollowerFixture f;
    f.env.setHighPass(true, 100.0);
    juce::AudioBuffer<double> main(2, kBlock);
    fillSine(main, 1000.0, 1.0, 0);
    // The stage was prepared for two channels. The counts go past that, up to 12, and also down
    // again, with the high-pass on; the level must not depend on how many channels carry the same
    // sine.
    for (int channels : { 1, 2, 3, 1, 12 })
    {
        juce::AudioBuffer<double> side(channels, kBlock);
        fillSine(side, 1000.0, 1.0, 0);
        f.env.detectorInput = &side;
        for (int n = 0; n < 100; ++n)
            f.env.process(main);
        EXPECT_NEAR(toDb(f.out), toDb(0.7071067811865476), 0.2) << channels << " channels";
    }
}

TEST(EnvelopeFollower, ResetReturnsToFloor)
{
    FollowerFixture f;
    f.runSine(1000.0, 1.0, 20);
    f.env.reset();
    EXPECT_EQ(f.env.envelopeDb, -120.0);
    // If the mean square survived the reset, the next block would start rising from the old level.
    EXPECT_EQ(f.env.meanSquare, 0.0);
}

//==============================================================================
// The same settings give the same envelope whether the detector reads the main signal
// inside the oversampler or the host-rate sidechain.

namespace
{
struct RateCase
{
    const char* name;
    // An exponent of two: index 4 means a factor of 1 << 4 = 16. The oversampler takes the same
    // index.
    int factorIndex;
    bool highPass;
    double attack;
    double release;
    int hostBlock; // samples of the host block (the sidechain buffer holds kBlock)
};

// Kept in the same unnamed namespace as RateCase, because GoogleTest looks it up by the argument's
// type.
void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnvelopeMainVersusSidechain : public ::testing::TestWithParam<RateCase>
{
};

// Level pattern of the test signal: loud, quiet, loud with a low rumble.
double amplitudeAt(long sample)
{
    // Each level lasts 300 ms, 14400 host samples, so the 1.2 s of the test hold two loud and two
    // quiet phases and exercise both attack and release.
    const long period = (long) (kRate * 0.3);
    return (sample / period) % 2 == 0 ? 0.8 : 0.05;
}
} // namespace

TEST_P(EnvelopeMainVersusSidechain, SameEnvelopeAtEveryFactor)
{
    const auto& p = GetParam();
    const int factor = 1 << p.factorIndex;

    juce::dsp::Oversampling<double> oversampler(
        2, (size_t) p.factorIndex, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing((size_t) kBlock);

    std::atomic<double> mainOut { 0.0 };
    std::atomic<double> sideOut { 0.0 };
    EnvelopeFollowerStage main(&mainOut);
    EnvelopeFollowerStage side(&sideOut);
    for (auto* e : { &main, &side })
    {
        e->prepareToPlay(kRate * factor, kBlock * factor, 2);
        e->setTimes(p.attack, p.release);
        e->setHighPass(p.highPass, 150.0);
        e->active = true;
    }

    // Both stages are prepared at the oversampled rate and no detectorSampleRate is set, so the
    // sidechain's rate has to follow from the lengths. For x16 with host blocks of 128, the
    // processed block has 2048 samples and the sidechain 512, a ratio of 4; the prepared 8192
    // against 512 gives the true 16.
    juce::AudioBuffer<double> sidechain(2, kBlock); // sized to the prepared host block
    side.detectorInput = &sidechain;

    juce::AudioBuffer<double> host(2, p.hostBlock);
    juce::AudioBuffer<double> otherMain(2, p.hostBlock * factor); // the side stage's own block
    long position = 0;
    double worstDb = 0.0;
    for (int n = 0; n < (int) (kRate * 1.2) / p.hostBlock; ++n)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < p.hostBlock; ++i)
            {
                const long s = position + i;
                const double v = amplitudeAt(s) * std::sin(kTwoPi * 700.0 * (double) s / kRate)
                                 + 0.3 * std::sin(kTwoPi * 40.0 * (double) s / kRate);
                host.setSample(c, i, v);
            }
        position += p.hostBlock;

        // A short host block fills only the front of the sidechain buffer and the rest stays
        // silent. If the stage read that rest too, its envelope would sink below the main one.
        sidechain.clear();
        for (int c = 0; c < 2; ++c)
            sidechain.copyFrom(c, 0, host, c, 0, p.hostBlock);

        juce::dsp::AudioBlock<double> hostBlock(host);
        auto up = oversampler.processSamplesUp(hostBlock);
        juce::AudioBuffer<double> upBuffer(2, (int) up.getNumSamples());
        for (int c = 0; c < 2; ++c)
            upBuffer.copyFrom(c, 0, up.getChannelPointer((size_t) c), (int) up.getNumSamples());

        main.process(upBuffer);
        side.process(otherMain);

        // Ignore the first 50 ms (both start from silence at slightly different times).
        if (position > (long) (kRate * 0.05) && mainOut > 1e-3)
            worstDb = std::max(worstDb, std::abs(toDb(mainOut) - toDb(sideOut)));
    }
    // The oversampler's filters delay the main signal a little, so the two envelopes are held to a
    // largest difference and not to equality.
    EXPECT_LT(worstDb, 0.75) << "factor " << factor;
}

INSTANTIATE_TEST_SUITE_P(Factors, EnvelopeMainVersusSidechain,
                         ::testing::Values(RateCase { "x1", 0, false, 0.005, 0.15, kBlock },
                                           RateCase { "x2", 1, false, 0.005, 0.15, kBlock },
                                           RateCase { "x4", 2, true, 0.005, 0.15, kBlock },
                                           RateCase { "x8", 3, false, 0.02, 0.5, kBlock },
                                           RateCase { "x16", 4, false, 0.005, 0.15, kBlock },
                                           RateCase { "x16HighPass", 4, true, 0.005, 0.15, kBlock },
                                           RateCase { "x16FastAttack", 4, true, 0.0005, 0.05, kBlock },
                                           RateCase { "x16ShortHostBlock", 4, true, 0.005, 0.15, 128 },
                                           RateCase { "x1ShortHostBlock", 0, true, 0.005, 0.15, 200 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeFollower, ExplicitDetectorRateOverridesBlockLengths)
{
    // A detector given at a stated rate, however long its buffer, is read at that rate.
    std::atomic<double> outA { 0.0 }, outB { 0.0 };
    EnvelopeFollowerStage a(&outA), b(&outB);
    for (auto* e : { &a, &b })
    {
        e->prepareToPlay(kRate * 4, kBlock * 4, 2);
        e->active = true;
    }
    juce::AudioBuffer<double> sideA(2, kBlock), sideB(2, 4 * kBlock);
    a.detectorInput = &sideA;
    b.detectorInput = &sideB;
    // sideB is as long as the oversampled block, 2048 samples, so its length alone would suggest
    // 192000 Hz. Only its first 512 samples carry signal; reading on into the silence would make
    // the output differ from that of sideA.
    b.detectorSampleRate = kRate;
    juce::AudioBuffer<double> block(2, 4 * kBlock);
    for (int n = 0; n < 100; ++n)
    {
        fillSine(sideA, 500.0, 0.6, (long) n * kBlock);
        sideB.clear();
        for (int c = 0; c < 2; ++c)
            sideB.copyFrom(c, 0, sideA, c, 0, kBlock);
        a.process(block);
        b.process(block);
        ASSERT_DOUBLE_EQ(outA, outB) << "block " << n;
    }
}
