/*
 * Exercises a wrapper that runs an inner stage at 2^k times the host rate, where k is the factor
 * index: 0 means 1x and 4 means 16x. Tests build the wrapper around a RecordingStage, usually
 * prepare it, push sine blocks through process and then read from the stage which rate, block size
 * and channel count reached it. A factor passed to setFactorIndex is only a request until the next
 * process or prepareToPlay applies it, so the requested and the current index can differ in
 * between.
 */
#include "TestStages.h"

#include "dsp/audio_pipeline/OversamplingWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
using namespace dsp_core::audio_pipeline;
using pipeline_test::RecordingStage;

struct WrapperFixture : ::testing::Test
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

    void make(int factorIndex, int innerLatency = 0)
    {
        auto recording = std::make_unique<RecordingStage>("Inner", innerLatency);
        // The raw pointer must be taken before the move, which leaves recording null. Tests read
        // through it only while this wrapper lives; a second make replaces both, as the loops over
        // several factors rely on.
        inner = recording.get();
        wrapper = std::make_unique<OversamplingWrapper>(std::move(recording), factorIndex);
    }

    RecordingStage* inner = nullptr;
    std::unique_ptr<OversamplingWrapper> wrapper;
};

TEST_F(WrapperFixture, FactorZeroRunsTheInnerStageAtTheHostRate)
{
    make(0);
    wrapper->prepareToPlay(kRate, kBlock, 2);
    // A fatal assertion, because back() on an empty vector would be undefined behaviour.
    ASSERT_FALSE(inner->preparations.empty());
    const auto& last = inner->preparations.back();
    EXPECT_EQ(last.sampleRate, kRate);
    EXPECT_EQ(last.blockSize, kBlock);
    EXPECT_EQ(last.numChannels, 2);

    auto buffer = pipeline_test::makeSine(2, kBlock, 1000.0, kRate);
    const auto input = buffer;
    wrapper->process(buffer);
    EXPECT_EQ(inner->lastSamples, kBlock);
    EXPECT_EQ(inner->lastChannels, 2);
    // Without a transform the inner stage writes no sample, so at 1x the output has to match bit
    // for bit, not just within a tolerance.
    for (int i = 0; i < kBlock; ++i)
        EXPECT_EQ(buffer.getSample(0, i), input.getSample(0, i));
    EXPECT_EQ(wrapper->getLatencySamples(), 0);
    EXPECT_EQ(wrapper->getName(), "1x(Inner)");
}

TEST_F(WrapperFixture, PreparesForSixteenTimesFirstThenTheFactorInUse)
{
    make(2);
    wrapper->prepareToPlay(kRate, kBlock, 2);
    // Two preparations, largest first: 768000 Hz with 8192 samples for 16x, then 192000 Hz with
    // 2048 samples for index 2. A stage that sizes its memory in prepareToPlay thus sees the
    // biggest block before audio runs.
    ASSERT_EQ(inner->preparations.size(), 2u);
    EXPECT_EQ(inner->preparations[0].sampleRate, kRate * 16);
    EXPECT_EQ(inner->preparations[0].blockSize, kBlock * 16);
    EXPECT_EQ(inner->preparations[1].sampleRate, kRate * 4);
    EXPECT_EQ(inner->preparations[1].blockSize, kBlock * 4);

    auto buffer = pipeline_test::makeSine(2, kBlock, 1000.0, kRate);
    wrapper->process(buffer);
    EXPECT_EQ(inner->lastSamples, kBlock * 4);
    EXPECT_EQ(wrapper->getName(), "4x(Inner)");
}

TEST_F(WrapperFixture, LatencyPerFactor)
{
    make(0, 32);
    wrapper->prepareToPlay(kRate, kBlock, 2);
    int previous = -1;
    for (int k = 0; k < OversamplingWrapper::kNumFactors; ++k)
    {
        wrapper->setFactorIndex(k);
        // An independent JUCE oversampler with the same filter type supplies the expected filter
        // delay for 2^k. Its latency is cut to a whole number of samples by the cast.
        juce::dsp::Oversampling<double> reference(
            2, (size_t) k, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true, false);
        // The inner stage counts its 32 samples at the raised rate, so they shrink to 32, 16, 8, 4
        // and 2 host samples for k = 0 to 4. No process call comes between the request and this
        // check, so the reported latency follows the requested factor, not the one in use.
        const int expected = (int) reference.getLatencyInSamples() + 32 / (1 << k);
        EXPECT_EQ(wrapper->getLatencySamples(), expected) << k;
        if (k > 0)
        {
            EXPECT_NE(wrapper->getLatencySamples(), previous);
        }
        previous = wrapper->getLatencySamples();
    }
}

TEST_F(WrapperFixture, FactorChangeIsAppliedByTheNextBlock)
{
    make(0);
    wrapper->prepareToPlay(kRate, kBlock, 2);
    // The count is stored rather than written as a number, since one prepareToPlay can prepare the
    // inner stage more than once.
    const auto preparedBefore = inner->preparations.size();

    // Requested from another thread while "audio" is between blocks.
    std::thread other([this] { wrapper->setFactorIndex(4); });
    // Joining first orders the request before the reads below, so the test doesn't depend on
    // thread timing.
    other.join();
    EXPECT_EQ(wrapper->getRequestedFactorIndex(), 4);
    EXPECT_EQ(wrapper->getFactorIndex(), 0);
    EXPECT_EQ(inner->preparations.size(), preparedBefore); // nothing re-prepared yet

    auto buffer = pipeline_test::makeSine(2, kBlock, 1000.0, kRate);
    wrapper->process(buffer);
    EXPECT_EQ(wrapper->getFactorIndex(), 4);
    // Exactly one more preparation: the switch inside process goes straight to the new rate and
    // doesn't repeat the 16x pass that prepareToPlay makes.
    ASSERT_EQ(inner->preparations.size(), preparedBefore + 1);
    EXPECT_EQ(inner->preparations.back().sampleRate, kRate * 16);
    EXPECT_EQ(inner->preparations.back().blockSize, kBlock * 16);
    EXPECT_EQ(inner->lastSamples, kBlock * 16);

    // Out-of-range requests are clamped.
    wrapper->setFactorIndex(9);
    EXPECT_EQ(wrapper->getRequestedFactorIndex(), 4);
    wrapper->setFactorIndex(-3);
    EXPECT_EQ(wrapper->getRequestedFactorIndex(), 0);
}

TEST_F(WrapperFixture, PendingFactorIsAppliedByPrepare)
{
    make(0);
    wrapper->setFactorIndex(3);
    wrapper->prepareToPlay(kRate, kBlock, 2);
    EXPECT_EQ(wrapper->getFactorIndex(), 3);
    EXPECT_EQ(inner->preparations.back().sampleRate, kRate * 8);
}

TEST_F(WrapperFixture, UnpreparedGivesTheInnerStageAnEmptyBuffer)
{
    make(2);
    auto buffer = pipeline_test::makeSine(2, 128, 1000.0, kRate);
    const auto input = buffer;
    wrapper->process(buffer);
    // lastChannels and lastSamples start at -1, so 0 proves that the inner stage was called, with
    // an empty buffer, and not skipped. The caller's samples stay as they were.
    EXPECT_EQ(inner->lastChannels, 0);
    EXPECT_EQ(inner->lastSamples, 0);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(buffer.getSample(1, i), input.getSample(1, i));
}

TEST_F(WrapperFixture, OversampledPassThroughKeepsTheSignal)
{
    for (int k = 1; k < OversamplingWrapper::kNumFactors; ++k)
    {
        SCOPED_TRACE(k);
        make(k);
        wrapper->prepareToPlay(kRate, kBlock, 2);
        // One continuous sine, block after block.
        const auto signal = pipeline_test::makeSine(2, kBlock * 8, 1000.0, kRate, 0.5);
        double peak = 0.0;
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<double> buffer(2, kBlock);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, signal, ch, block * kBlock, kBlock);
            wrapper->process(buffer);
            // The first four blocks are left out so that the filters can settle. At 48 samples per
            // period, a sample lies at most 3.75 degrees from a crest, which costs about 0.001 of
            // the 0.5 peak and fits the tolerance.
            if (block >= 4)
                peak = std::max(peak, buffer.getMagnitude(0, 0, kBlock));
        }
        EXPECT_NEAR(peak, 0.5, 0.01);
    }
}

TEST_F(WrapperFixture, NonFiniteSamplesNeverPoisonTheOversamplers)
{
    for (int k : { 0, 2, 4 })
    {
        SCOPED_TRACE(k);
        make(k);
        // The inner stage itself produces a NaN once.
        bool poisoned = false;
        // The lambda holds a reference to a local of this pass, so it may run only within the
        // pass. The next make replaces the stage before anything could call it again.
        inner->transform = [&poisoned](double x) {
            if (! poisoned)
            {
                poisoned = true;
                return std::numeric_limits<double>::quiet_NaN();
            }
            return x;
        };
        wrapper->prepareToPlay(kRate, kBlock, 2);
        for (int block = 0; block < 4; ++block)
        {
            auto buffer = pipeline_test::makeSine(2, kBlock, 500.0, kRate);
            // The inner NaN falls in block 0 and the host's bad samples in block 1. Blocks 2 and 3
            // get clean input, so a NaN kept in filter state would show up there.
            if (block == 1)
            {
                buffer.setSample(0, 17, std::numeric_limits<double>::quiet_NaN());
                buffer.setSample(1, 18, std::numeric_limits<double>::infinity());
            }
            wrapper->process(buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << block << " " << ch << " " << i;
        }
    }
}

TEST_F(WrapperFixture, LongerBlockThanPreparedIsProcessedInPieces)
{
    make(1);
    wrapper->prepareToPlay(kRate, 256, 2);
    auto buffer = pipeline_test::makeSine(2, 700, 500.0, kRate);
    wrapper->process(buffer);
    // 700 samples split into 256 + 256 + 188. The last piece reaches the inner stage at 2x as 376
    // samples.
    EXPECT_EQ(inner->processCalls, 3);
    EXPECT_EQ(inner->lastSamples, (700 - 512) * 2);
}

TEST_F(WrapperFixture, ChannelCountChangeRebuildsAndFewerChannelsWork)
{
    make(1);
    wrapper->prepareToPlay(kRate, kBlock, 1);
    EXPECT_EQ(wrapper->getNumChannels(), 1);
    EXPECT_EQ(inner->preparations.back().numChannels, 1);
    auto stereo = pipeline_test::makeSine(2, kBlock, 500.0, kRate);
    const auto input = stereo;
    wrapper->process(stereo);
    EXPECT_EQ(inner->lastChannels, 1);
    // The channel beyond the prepared count passes unprocessed.
    EXPECT_EQ(stereo.getSample(1, 100), input.getSample(1, 100));

    wrapper->prepareToPlay(kRate, kBlock, 2);
    EXPECT_EQ(wrapper->getNumChannels(), 2);
    auto mono = pipeline_test::makeSine(1, kBlock, 500.0, kRate);
    // The opposite case: prepared for two channels but given one, the wrapper hands the inner
    // stage just the one that exists.
    wrapper->process(mono);
    EXPECT_EQ(inner->lastChannels, 1);
}

TEST_F(WrapperFixture, ResetReachesTheInnerStage)
{
    make(1);
    wrapper->prepareToPlay(kRate, kBlock, 2);
    wrapper->reset();
    // A total of 1 also shows that prepareToPlay doesn't reset the inner stage by itself.
    EXPECT_EQ(inner->resetCalls, 1);
}
} // namespace
