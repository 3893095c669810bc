/*
 * Exercises three stages that work on the host block directly: a ramped gain, a first-order
 * high-pass against DC, and a writer that copies audio into a ring for a reader elsewhere. Gain
 * and filter are prepared, fed constant or sine blocks, and compared with values worked out by
 * hand or with JUCE's own filter. The writer reaches its ring through a Capture, to which a ring
 * can be attached and from which it can be detached while the writer exists. Bad samples are a
 * common theme: NaN or infinity must not reach the output or stay in filter state.
 */
#include "TestStages.h"

#include "dsp/audio_pipeline/AudioInputWriter.h"
#include "dsp/audio_pipeline/DCBlockingFilter.h"
#include "dsp/audio_pipeline/GainStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace dsp_core::audio_pipeline;

juce::AudioBuffer<double> constant(int channels, int samples, double value)
{
    juce::AudioBuffer<double> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(ch, i, value);
    return buffer;
}

TEST(GainStage, LeavesTheBufferAloneUntilPrepared)
{
    GainStage stage;
    // A gain of 0.5 is requested, so an output still at 1.0 shows that process did nothing before
    // prepareToPlay.
    stage.setGainLinear(0.5);
    auto buffer = constant(2, 16, 1.0);
    stage.process(buffer);
    EXPECT_EQ(buffer.getSample(0, 15), 1.0);
    EXPECT_FALSE(stage.isPrepared());
    EXPECT_EQ(stage.getName(), "Gain");
}

TEST(GainStage, RampsToTheTargetOverTenMilliseconds)
{
    GainStage stage;
    // Set before prepareToPlay, this becomes the starting value, so the ramp below begins at 1 and
    // not at some default.
    stage.setGainLinear(1.0);
    stage.prepareToPlay(48000.0, 1024, 2);
    stage.setGainLinear(0.0);
    auto buffer = constant(2, 1024, 1.0);
    stage.process(buffer);
    // 10 ms are 480 steps of 1/480. The first sample is already one step down, index 239 has had
    // 240 steps and stands at 0.5, and index 479 reaches the target exactly.
    EXPECT_NEAR(buffer.getSample(0, 0), 1.0 - 1.0 / 480.0, 1e-12);
    // Read from channel 1 on purpose: both channels must follow the same ramp. If the second one
    // continued where the first ended, it would be 0 here.
    EXPECT_NEAR(buffer.getSample(1, 239), 0.5, 1e-12);
    EXPECT_EQ(buffer.getSample(0, 479), 0.0);
    EXPECT_EQ(buffer.getSample(0, 1023), 0.0);

    stage.setGainLinear(2.0);
    stage.reset(); // jumps to the target
    buffer = constant(2, 4, 1.0);
    stage.process(buffer);
    // Without the jump the first sample would be only one step above 0, at 2/480.
    EXPECT_EQ(buffer.getSample(0, 0), 2.0);
}

TEST(GainStage, NonFiniteSamplesAndTargets)
{
    GainStage stage;
    stage.prepareToPlay(48000.0, 64, 2);
    stage.setGainLinear(0.5);
    stage.reset();
    stage.setGainLinear(std::numeric_limits<double>::quiet_NaN()); // ignored
    EXPECT_EQ(stage.getGainLinear(), 0.5);

    auto buffer = constant(2, 64, 1.0);
    buffer.setSample(0, 3, std::numeric_limits<double>::quiet_NaN());
    buffer.setSample(1, 4, -std::numeric_limits<double>::infinity());
    // Huge but finite, so it must be scaled like an ordinary sample and not be replaced by 0 as
    // NaN and infinity are.
    buffer.setSample(1, 5, 1e308);
    stage.process(buffer);
    EXPECT_EQ(buffer.getSample(0, 3), 0.0);
    EXPECT_EQ(buffer.getSample(1, 4), 0.0);
    EXPECT_EQ(buffer.getSample(1, 5), 0.5e308);
    EXPECT_EQ(buffer.getSample(0, 6), 0.5);
}

TEST(DCBlockingFilter, RemovesDcAndHasItsCornerAtFiveHertz)
{
    DCBlockingFilter filter;
    filter.prepareToPlay(48000.0, 4800, 2);
    EXPECT_EQ(filter.getNumFilters(), 2);
    EXPECT_EQ(filter.getName(), "DCBlockingFilter");

    double last = 1.0;
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = constant(2, 4800, 0.5);
        filter.process(buffer);
        last = buffer.getSample(0, 4799);
    }
    // Twenty blocks of 100 ms. A 5 Hz corner has a time constant of about 32 ms, so each block
    // shrinks the offset to about 4 % of what it was.
    EXPECT_LT(std::abs(last), 1e-3); // two seconds: decayed towards 0

    // A 5 Hz sine settles at about -3 dB.
    filter.reset();
    double peak = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<double> buffer(2, 4800);
        for (int i = 0; i < 4800; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample(ch, i,
                                 std::sin(2.0 * juce::MathConstants<double>::pi * 5.0 * (block * 4800 + i) / 48000.0));
        filter.process(buffer);
        // Only the last second counts, after the start-up transient has gone. A block spans half a
        // period of 5 Hz, so each one contains a crest.
        if (block >= 30)
            peak = std::max(peak, buffer.getMagnitude(0, 0, 4800));
    }
    // A first-order high-pass passes sqrt(0.5), about 0.707, at its corner frequency.
    EXPECT_NEAR(peak, std::sqrt(0.5), 0.01);
}

// The filter advances its state two samples per step and a channel pair in the lanes of
// one vector: its output must stay the first-order filter's (the framework's, sample by
// sample), up to rounding, for odd block lengths and a channel without a partner.
TEST(DCBlockingFilter, FollowsTheSampleBySampleFilter)
{
    constexpr double rate = 768000.0;
    DCBlockingFilter filter;
    filter.prepareToPlay(rate, 4096, 3);

    // The bilinear transform of a first-order high-pass, with the corner prewarped by tan: H(z) =
    // (1 - z^-1) / ((a + 1) + (a - 1) z^-1).
    const double a = std::tan(juce::MathConstants<double>::pi * DCBlockingFilter::kDefaultCutoffHz / rate);
    auto coefficients = juce::dsp::IIR::Coefficients<double>::Ptr(
        new juce::dsp::IIR::Coefficients<double>(1.0, -1.0, a + 1.0, a - 1.0));
    // The reference filters share one set of coefficients but keep their own state, one per
    // channel.
    std::vector<juce::dsp::IIR::Filter<double>> reference;
    for (int ch = 0; ch < 3; ++ch)
        reference.emplace_back(coefficients);

    int n = 0;
    // 333, 1 and 77 leave a last sample without a pair, and the third channel has no partner, so
    // the leftover paths run too. State must carry over between the blocks, as n keeps the signal
    // continuous.
    for (const int length : { 4096, 333, 1, 2, 1000, 77 })
    {
        juce::AudioBuffer<double> buffer(3, length);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample(ch, i,
                                 0.3 + 0.6 * std::sin(0.001 * (n + i) * (ch + 1)) + 0.1 * std::sin(0.37 * (n + i)));
        // Copied before filtering, because process overwrites its input.
        auto expected = buffer;
        filter.process(buffer);
        for (int ch = 0; ch < 3; ++ch)
        {
            for (int i = 0; i < length; ++i)
                expected.setSample(ch, i, reference[(size_t) ch].processSample(expected.getSample(ch, i)));
            // JUCE's processSample doesn't flush tiny state values itself, so the reference does
            // it once per block.
            reference[(size_t) ch].snapToZero();
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR(buffer.getSample(ch, i), expected.getSample(ch, i), 1e-12)
                    << "channel " << ch << ", sample " << n + i;
        }
        n += length;
    }
}

TEST(DCBlockingFilter, DisabledPassesBitExactAndKeepsState)
{
    DCBlockingFilter filter(false);
    filter.prepareToPlay(48000.0, 256, 2);
    auto buffer = pipeline_test::makeSine(2, 256, 1000.0, 48000.0);
    const auto input = buffer;
    filter.process(buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(buffer.getSample(ch, i), input.getSample(ch, i));

    filter.setEnabled(true);
    EXPECT_TRUE(filter.isEnabled());
    buffer = constant(2, 256, 1.0);
    filter.process(buffer);
    // Starting from rest, the filter would have let 1.0 decay to about 0.85 after 256 samples,
    // while a filter still disabled would return 1.0.
    EXPECT_LT(buffer.getSample(0, 255), 1.0);
}

TEST(DCBlockingFilter, FollowsTheBufferChannelCount)
{
    DCBlockingFilter filter;
    filter.prepareToPlay(44100.0, 64, 2);
    auto buffer = constant(3, 64, 1.0);
    // Three channels arrive after a preparation for two: process grows the filter count to match
    // instead of leaving the third unfiltered. The next prepareToPlay brings it back to two.
    filter.process(buffer);
    EXPECT_EQ(filter.getNumFilters(), 3);
    EXPECT_LT(buffer.getSample(2, 63), 1.0);
    filter.prepareToPlay(44100.0, 64, 2);
    EXPECT_EQ(filter.getNumFilters(), 2);
}

TEST(DCBlockingFilter, NonFiniteSampleDoesNotPoisonLaterBlocks)
{
    DCBlockingFilter filter;
    filter.prepareToPlay(48000.0, 64, 2);
    auto buffer = constant(2, 64, 0.25);
    // In a recursive filter a single NaN in the state would come back in every later output
    // sample.
    buffer.setSample(0, 5, std::numeric_limits<double>::quiet_NaN());
    buffer.setSample(1, 6, std::numeric_limits<double>::infinity());
    filter.process(buffer);
    // Each pass checks the block filtered before it, so the first pass looks at the block that
    // held the bad samples and later ones at clean input.
    for (int block = 0; block < 3; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
        buffer = constant(2, 64, 0.25);
        filter.process(buffer);
    }
}

TEST(DCBlockingFilter, UnusableRateKeepsTheLastCoefficients)
{
    DCBlockingFilter filter;
    // The coefficient formula divides by the rate, so 0 can't give a usable one. The output still
    // has to be finite.
    filter.prepareToPlay(0.0, 64, 2);
    auto buffer = constant(2, 64, 1.0);
    filter.process(buffer);
    EXPECT_TRUE(std::isfinite(buffer.getSample(0, 63)));
}

// The ring an open editor lends to the writer.
InputCaptureFifo& attachRing(AudioInputWriter::Capture& capture)
{
    capture.attach(std::make_unique<InputCaptureFifo>());
    return *capture.get();
}

struct CaptureFixture : ::testing::Test
{
    void SetUp() override { fifo.prepare(2); }

    AudioInputWriter::Capture capture;
    // Members are initialised in declaration order, so capture must come before fifo, whose
    // initialiser attaches the ring to it, and before writer, which takes its address.
    InputCaptureFifo& fifo = attachRing(capture);
    AudioInputWriter writer { &capture };
};

TEST_F(CaptureFixture, CopiesTheBlockAndLeavesItUnchanged)
{
    auto buffer = pipeline_test::makeSine(2, 64, 440.0, 48000.0);
    const auto input = buffer;
    writer.process(buffer);
    EXPECT_EQ(fifo.getNumReady(), 64);
    juce::AudioBuffer<double> captured(2, 64);
    EXPECT_EQ(fifo.read(captured.getArrayOfWritePointers(), 2, 64), 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ(buffer.getSample(ch, i), input.getSample(ch, i));
            EXPECT_EQ(captured.getSample(ch, i), input.getSample(ch, i));
        }
    EXPECT_EQ(writer.getName(), "AudioInputWriter");
}

TEST_F(CaptureFixture, StoresOnlyWhatFitsAndWrapsAround)
{
    // Fill to 10 samples of room: the writer keeps one slot free, so 9 are stored.
    auto filler = constant(2, InputCaptureFifo::kDefaultCapacity - 10, 0.0);
    writer.process(filler);
    auto block = constant(2, 64, 0.5);
    writer.process(block);
    // Capacity - 10 filler samples plus 9 of the 64 offered. The rest of the block is dropped, and
    // nothing already stored is overwritten.
    EXPECT_EQ(fifo.getNumReady(), InputCaptureFifo::kDefaultCapacity - 1);
    EXPECT_EQ(fifo.getFreeSpace(), 0);

    // Read most of it and write a block that wraps past the end of the ring.
    std::vector<double> left(48000), right(48000);
    double* dest[2] = { left.data(), right.data() };
    EXPECT_EQ(fifo.read(dest, 2, 47980), 47980);
    auto wrapping = constant(2, 40, -0.25);
    writer.process(wrapping);
    // 19 samples are left from before: 10 zeros of filler and the 9 at 0.5. After the 40 new ones,
    // a read of 100 returns only the 59 available.
    EXPECT_EQ(fifo.getNumReady(), 19 + 40);
    EXPECT_EQ(fifo.read(dest, 2, 100), 59);
    EXPECT_EQ(left[0], 0.0);  // last filler sample
    EXPECT_EQ(left[10], 0.5); // the 9 stored samples of the second block
    EXPECT_EQ(left[18], 0.5);
    EXPECT_EQ(right[19], -0.25);
    EXPECT_EQ(right[58], -0.25);
}

TEST_F(CaptureFixture, ExtraChannelsAreIgnoredAndMissingOnesReadSilence)
{
    auto buffer = constant(3, 8, 1.0);
    writer.process(buffer);
    // The 9.0 fill shows whether read wrote to a channel: the third must be overwritten with 0,
    // not left as it was.
    std::vector<double> a(8, 9.0), b(8, 9.0), c(8, 9.0);
    double* dest[3] = { a.data(), b.data(), c.data() };
    EXPECT_EQ(fifo.read(dest, 3, 8), 8);
    EXPECT_EQ(a[7], 1.0);
    EXPECT_EQ(c[7], 0.0);
}

TEST_F(CaptureFixture, ResetAndPrepareEmptyTheRing)
{
    std::vector<double> left(64, 9.0), right(64, 9.0);
    double* dest[2] = { left.data(), right.data() };
    auto ones = constant(2, 32, 1.0);
    auto halves = constant(2, 16, 0.5);

    writer.process(ones);
    writer.reset();
    EXPECT_EQ(fifo.getNumReady(), 0);
    EXPECT_EQ(fifo.read(dest, 2, 64), 0);
    writer.process(halves);
    EXPECT_EQ(fifo.read(dest, 2, 64), 16);
    EXPECT_EQ(left[0], 0.5);

    // A new preparation with one channel: the old samples are gone and the second
    // channel reads silence, also where it once held samples.
    writer.process(ones);
    fifo.prepare(1);
    EXPECT_EQ(fifo.getNumChannels(), 1);
    EXPECT_EQ(fifo.read(dest, 2, 64), 0);
    writer.process(halves);
    EXPECT_EQ(fifo.read(dest, 2, 64), 16);
    EXPECT_EQ(left[15], 0.5);
    // The earlier read left 0.5 here, so 0.0 proves that silence was really written for the
    // missing channel.
    EXPECT_EQ(right[15], 0.0);
}

TEST_F(CaptureFixture, AMonoBlockLeavesTheSecondChannelSilent)
{
    auto stereo = constant(2, 8, 1.0);
    auto mono = constant(1, 8, 0.25);
    writer.process(stereo);
    writer.process(mono);
    std::vector<double> left(16, 9.0), right(16, 9.0);
    double* dest[2] = { left.data(), right.data() };
    EXPECT_EQ(fifo.read(dest, 2, 16), 16);
    EXPECT_EQ(right[7], 1.0);
    EXPECT_EQ(left[8], 0.25);
    // The second channel gets silence for the mono block, so both channels stay the same length
    // and later samples keep their alignment.
    EXPECT_EQ(right[8], 0.0);
}

TEST(AudioInputWriter, WithoutARingOnlyPassesTheBlock)
{
    AudioInputWriter::Capture nothingAttached;
    // The cast gives both list entries the same type, without which auto couldn't deduce the list.
    for (auto* capture : { (AudioInputWriter::Capture*) nullptr, &nothingAttached })
    {
        AudioInputWriter writer(capture);
        auto buffer = constant(2, 8, 0.5);
        buffer.setSample(1, 1, std::numeric_limits<double>::quiet_NaN());
        writer.process(buffer);
        writer.reset();
        EXPECT_EQ(buffer.getSample(0, 0), 0.5);
        // NaN is replaced by 0 in the passing block even when there is no ring to write to.
        EXPECT_EQ(buffer.getSample(1, 1), 0.0);
    }
}

TEST(AudioInputWriter, ARingAttachedLaterStartsEmptyAndADetachedOneIsNoLongerWritten)
{
    AudioInputWriter::Capture capture;
    AudioInputWriter writer(&capture);
    auto ones = constant(2, 16, 1.0);
    writer.process(ones); // nothing attached: dropped

    auto& fifo = attachRing(capture);
    fifo.prepare(2);
    EXPECT_EQ(fifo.getNumReady(), 0);
    writer.process(ones);
    EXPECT_EQ(fifo.getNumReady(), 16);

    auto detached = capture.detach();
    // detach hands over ownership of the same ring, so the fifo reference is still valid while
    // detached lives.
    ASSERT_EQ(detached.get(), &fifo);
    EXPECT_EQ(capture.get(), nullptr);
    writer.process(ones);
    // Still 16: had the writer kept its own pointer to the ring, the last block would have raised
    // it to 32.
    EXPECT_EQ(detached->getNumReady(), 16);
}
} // namespace
