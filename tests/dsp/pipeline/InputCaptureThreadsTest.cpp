// The input capture with its two threads at once: the audio side writing (and preparing
// again now and then, as a host does between runs) while the editor's side reads.
#include "dsp/audio_pipeline/AudioInputWriter.h"
#include "dsp/audio_pipeline/InputCaptureFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using dsp_core::audio_pipeline::AudioInputWriter;
using dsp_core::audio_pipeline::InputCaptureFifo;

// Every sample written carries its running number (negated on the second channel), so the
// reader can tell a torn, repeated or stale sample from a dropped one.
TEST(InputCaptureThreads, AReaderSeesOnlyWholeSamplesInOrderAcrossPreparations)
{
    constexpr int kBlocks = 20000;
    constexpr int kBlockSize = 64;
    constexpr int kPrepareEvery = 500;

    AudioInputWriter::Capture capture;
    capture.attach(std::make_unique<InputCaptureFifo>(4096)); // small: the writer often finds it full
    auto& fifo = *capture.get();
    fifo.prepare(2);
    AudioInputWriter writer(&capture);

    std::atomic<bool> writerDone { false };
    std::atomic<long> lastBeforeReset { -1 }; // the newest number written before the newest preparation

    std::thread audio([&] {
        juce::AudioBuffer<double> block(2, kBlockSize);
        long next = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            if (b > 0 && b % kPrepareEvery == 0)
            {
                // As the processor's preparation does: through a use of the attachment.
                lastBeforeReset.store(next - 1, std::memory_order_release);
                const AudioInputWriter::Capture::Use ring(capture);
                ring->prepare(2);
            }
            for (int i = 0; i < kBlockSize; ++i, ++next)
            {
                block.setSample(0, i, (double) next);
                block.setSample(1, i, -(double) next);
            }
            // Waits for room, so that the samples after the last preparation reach the
            // reader too (a real writer drops what does not fit).
            while (fifo.getFreeSpace() < kBlockSize)
                std::this_thread::yield();
            writer.process(block);
        }
        writerDone.store(true, std::memory_order_release);
    });

    std::vector<double> left(1000), right(1000);
    double* dest[2] = { left.data(), right.data() };
    double previous = -1.0;
    long samplesRead = 0;
    int faults = 0;
    for (;;)
    {
        const bool done = writerDone.load(std::memory_order_acquire);
        const int n = fifo.read(dest, 2, 1000);
        for (int i = 0; i < n; ++i)
        {
            if (left[(size_t) i] <= previous || right[(size_t) i] != -left[(size_t) i])
                ++faults;
            previous = left[(size_t) i];
        }
        samplesRead += n;
        if (done && n == 0)
            break;
    }
    audio.join();

    EXPECT_EQ(faults, 0);
    EXPECT_GT(samplesRead, 0);
    // The last preparation emptied the ring: the reader went on after what it wrote last.
    EXPECT_EQ(previous, (double) (kBlocks * kBlockSize - 1));
    EXPECT_GT(previous, (double) lastBeforeReset.load());
}
} // namespace

// An editor opening and closing over and over while the audio side writes: each ring is
// freed only once the writer has let go of it (ThreadSanitizer and AddressSanitizer see
// any use after the free), and the writer never waits.
TEST(InputCaptureThreads, AttachingAndDetachingWhileTheWriterRuns)
{
    AudioInputWriter::Capture capture;
    AudioInputWriter writer(&capture);
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };

    std::thread audio([&] {
        juce::AudioBuffer<double> block(2, 256);
        block.clear();
        while (! stop.load(std::memory_order_acquire))
        {
            writer.process(block);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    int samplesSeen = 0;
    std::vector<double> left(256), right(256);
    double* dest[2] = { left.data(), right.data() };
    for (int round = 0; round < 300; ++round)
    {
        auto ring = std::make_unique<InputCaptureFifo>(2048);
        ring->prepare(2);
        capture.attach(std::move(ring));
        const long until = blocks.load() + 2;
        while (blocks.load() < until)
            std::this_thread::yield();
        samplesSeen += capture.get()->read(dest, 2, 256);
        capture.detach();
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_GT(samplesSeen, 0);
}
