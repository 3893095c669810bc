#pragma once

// What the benchmarks that measure how soon an edit is heard share: an audio thread that plays
// blocks through the processor in real time and tells which table version it plays, and the
// timing helpers around it.
#include "plugin/PluginAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace realtime_audio
{
using Clock = std::chrono::steady_clock;

constexpr double kRate = 48000.0;

inline double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Plays blocks in real time on a thread of its own and tells, after each block, which table
// version it plays.
class AudioThread
{
public:
    AudioThread(PluginAudioProcessor& p, int blockSize) : processor(p), block(blockSize)
    {
        processor.prepareToPlay(kRate, block);
        thread = std::thread([this] { run(); });
    }

    ~AudioThread()
    {
        stop.store(true);
        thread.join();
        processor.releaseResources();
    }

    std::uint64_t adoptedVersion() const noexcept { return adopted.load(std::memory_order_acquire); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block / kRate));
        auto next = Clock::now();
        double phase = 0.0;
        const auto& engine = processor.getTransferFunction().getAudioEngine();
        while (! stop.load())
        {
            for (int i = 0; i < block; ++i)
            {
                const auto v = (float) (0.5 * std::sin(phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / kRate;
                buffer.setSample(0, i, v);
                buffer.setSample(1, i, v);
            }
            processor.processBlock(buffer, midi);
            adopted.store(engine.getReadTable()->version, std::memory_order_release);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    PluginAudioProcessor& processor;
    const int block;
    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> adopted { 0 };
    std::thread thread;
};

inline void pumpFor(std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    while (Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = (size_t) std::ceil(p * (double) values.size()) - 1;
    return values[std::min(index, values.size() - 1)];
}
} // namespace realtime_audio
