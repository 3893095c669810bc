// The processor's block path after preparation, on an audio thread of its own, with every
// stage at work: it must neither allocate nor lock.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"

#include "RealtimeWatch.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace ids = plugin_core::param_ids;
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void setParam(PluginAudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.getValueTreeState().getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(plainValue));
}

void makeBusy(PluginAudioProcessor& p, int oversamplingIndex)
{
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference(1) = juce::AudioChannelSet::stereo();
    p.setBusesLayout(layout);

    p.getSettings().setOversamplingIndex(oversamplingIndex);
    p.getSettings().hysteresis = true;
    p.getSettings().autoNormalize = true;
    p.applyOverflowMode(OverflowMode::Surge);
    setParam(p, ids::kSlot1.envInput, 2.0f); // the sidechain
    setParam(p, ids::kSlot1.envHpfHz, 80.0f);
    setParam(p, ids::kSlot2.lfoShape, 1.0f); // a sine LFO
    setParam(p, ids::kSlot2.lfoRate, 8.0f);
    setParam(p, ids::kDepthSlot2.morph, 0.8f); // the LFO moves the morph: tables render meanwhile
    setParam(p, ids::kDepthSlot1.inputGain, 0.3f);
    p.getLaneMixer().setLaneModulationDepth(2, 1, 0.5);
}

// Runs `blocks` blocks of `blockSize` on a new thread, watching from block `firstWatched` on.
template <typename Sample>
grs_host_test::RealtimeWatch run(PluginAudioProcessor& p, int blocks, int blockSize, int firstWatched = 1)
{
    grs_host_test::RealtimeWatch watch;
    juce::AudioBuffer<Sample> buffer(4, blockSize);
    juce::MidiBuffer midi;
    std::thread audio([&] {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(ch, i, (Sample) (1.2 * std::sin(0.03 * (b * blockSize + i) + ch)));
            if (b == firstWatched)
                watch.begin();
            p.processBlock(buffer, midi);
        }
        watch.end();
    });
    audio.join();
    return watch;
}
} // namespace

TEST(Realtime, TheBlockPathNeitherAllocatesNorLocks)
{
    struct Case
    {
        const char* what;
        int oversampling;
        int hostBlock;
        bool useFloat;
    };
    const Case cases[] {
        { "1x, 64-bit", 0, kBlock, false },
        { "8x, 32-bit", 3, kBlock, true },
        { "16x, 64-bit, short blocks", 4, 37, false },
        { "2x, 32-bit, blocks longer than prepared", 1, kBlock * 3 + 5, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PluginAudioProcessor p;
        makeBusy(p, c.oversampling);
        p.prepareToPlay(kRate, kBlock);
        const auto watch = c.useFloat ? run<float>(p, 300, c.hostBlock) : run<double>(p, 300, c.hostBlock);
        EXPECT_EQ(watch.allocations(), 0) << watch.describeAllocationSites();
        EXPECT_EQ(watch.locks(), 0);
    }
}

TEST(Realtime, AnOversamplingChangeIsTakenUpWithoutAllocatingOrLocking)
{
    PluginAudioProcessor p;
    makeBusy(p, 0);
    p.prepareToPlay(kRate, kBlock);
    run<double>(p, 4, kBlock);

    for (int index : { 4, 1, 3, 0 })
    {
        SCOPED_TRACE(index);
        p.getSettings().setOversamplingIndex(index);
        p.updateLatencyCompensation();                   // message thread: stores the factor, reports the latency
        const auto watch = run<double>(p, 6, kBlock, 0); // the first block takes the factor up
        EXPECT_EQ(watch.allocations(), 0) << watch.describeAllocationSites();
        EXPECT_EQ(watch.locks(), 0);
    }
}

// The editor attaches the buffers only it reads when it opens and frees them when it
// closes; the audio thread meanwhile only skips or writes, and the meter reads what it
// wrote.
TEST(Realtime, TheEditorOpeningAndClosingWhileAudioRunsCostsTheAudioThreadNothing)
{
    PluginAudioProcessor p;
    makeBusy(p, 1);
    p.prepareToPlay(kRate, kBlock);

    grs_host_test::RealtimeWatch watch;
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<double> buffer(4, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; ! stop.load(std::memory_order_acquire); ++b)
        {
            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample(ch, i, 0.8 * std::sin(0.03 * (b * kBlock + i) + ch));
            if (b == 1)
                watch.begin();
            p.processBlock(buffer, midi);
            blocks.fetch_add(1, std::memory_order_release);
        }
        watch.end();
    });

    int captured = 0;
    std::vector<double> left(8192), right(8192);
    double* dest[2] = { left.data(), right.data() };
    for (int round = 0; round < 20; ++round)
    {
        EXPECT_EQ(p.getInputCapture(), nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor(p.createEditor());
        ASSERT_NE(p.getInputCapture(), nullptr);
        const long until = blocks.load() + 3;
        while (blocks.load() < until)
            grs_test::pumpMessages(1);
        captured += p.getInputCapture()->read(dest, 2, 8192);
    }
    stop.store(true, std::memory_order_release);
    audio.join();

    EXPECT_GT(captured, 0);
    EXPECT_EQ(watch.allocations(), 0) << watch.describeAllocationSites();
    EXPECT_EQ(watch.locks(), 0);
}

TEST(Realtime, WithGainLinkOnTheBlockPathNeitherAllocatesNorLocks)
{
    PluginAudioProcessor p;
    makeBusy(p, 1);
    p.setGainLinkEnabledWithUndo(true);
    p.prepareToPlay(kRate, kBlock);
    auto* input = p.getValueTreeState().getParameter(ids::kInputGain);
    auto* output = p.getValueTreeState().getParameter(ids::kOutputGain);

    // The host moves the input gain on its own thread while the audio runs: the link moves
    // the output gain there, and the audio thread only reads both.
    std::atomic<bool> playing { true };
    std::thread host([&] {
        for (int step = 0; playing.load(); step = (step + 1) % 48)
        {
            input->setValueNotifyingHost(input->convertTo0to1((float) step - 24.0f));
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    const auto watch = run<float>(p, 300, kBlock);
    playing.store(false);
    host.join();
    EXPECT_EQ(watch.allocations(), 0) << watch.describeAllocationSites();
    EXPECT_EQ(watch.locks(), 0);

    // The link held throughout: the gains still add up to 0 dB.
    EXPECT_NEAR(input->convertFrom0to1(input->getValue()) + output->convertFrom0to1(output->getValue()), 0.0f, 0.02f);
}
