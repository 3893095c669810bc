// Cost of PluginAudioProcessor::processBlock for one 512-sample stereo block at 48 kHz,
// beside a bare baseline: the framework's oversampler around a plain table lookup. The two
// run block by block in turn, and the medians of their block times are compared, so that
// a shared, busy machine slows both alike.
//
// Targets: default state at 1x within 2 times the bare baseline; at 16x with hysteresis
// off within 1.5 times; at 16x with hysteresis on at most 1.2 ms per block.
#include "plugin/PluginAudioProcessor.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kTableSize = 16384;

// The phase runs on from block to block: sample 0 of block 1 follows sample 511 of block 0 without
// a jump. At 48 kHz a step of 0.0575 radians per sample is a sine of about 439 Hz. Adding ch
// shifts the second channel by one radian, so the two channels carry different samples.
void fillInput(juce::AudioBuffer<double>& buffer, int blockIndex)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, 0.8 * std::sin(0.0575 * (blockIndex * kBlock + i) + ch));
}

struct Config
{
    const char* name;
    // Exponent of the factor: 0 gives 2^0 = 1x and 4 gives 2^4 = 16x. The same value goes to the
    // processor's settings and to the bare chain.
    int oversamplingIndex;
    bool hysteresis;
};

// The position is the key: it is the benchmark's argument and the index in results, and the
// summary gives position 0 its own target. Reordering the rows therefore moves the targets too.
constexpr std::array<Config, 3> kConfigs { {
    { "default 1x", 0, false },
    { "16x hysteresis off", 4, false },
    { "16x hysteresis on", 4, true },
} };

// The least a 2^k oversampled table waveshaper can cost here: up, one linear table
// lookup per sample, down.
class BareChain
{
public:
    explicit BareChain(int oversamplingIndex)
        : oversampling(2, (size_t) oversamplingIndex, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true,
                       false),
          table((size_t) kTableSize)
    {
        // Sizes the oversampler's buffers for kBlock samples, so process must not be given a
        // longer block.
        oversampling.initProcessing((size_t) kBlock);
        // Spreads inputs -1 to 1 evenly over the table: entry 0 holds tanh(-2) and entry 16383
        // holds tanh(2).
        for (int i = 0; i < kTableSize; ++i)
            table[(size_t) i] = std::tanh(2.0 * (2.0 * i / (kTableSize - 1) - 1.0));
    }

    void process(juce::AudioBuffer<double>& buffer)
    {
        juce::dsp::AudioBlock<double> block(buffer);
        // The returned block refers to the oversampler's own buffer. The loop shapes it in place
        // and processSamplesDown then filters that same buffer back into the caller's block. At
        // 16x it holds 8192 samples per channel.
        auto up = oversampling.processSamplesUp(block);
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            auto* x = up.getChannelPointer(ch);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                // Maps -1..1 to the positions 0..16383 and clamps what lies outside. An input of 0
                // lands at 8191.5, halfway between entries 8191 and 8192.
                const double p = juce::jlimit(0.0, (double) (kTableSize - 1), (x[i] + 1.0) * 0.5 * (kTableSize - 1));
                // Stops one short of the last entry so that j + 1 stays inside the table. An input
                // of 1 gives p = 16383, j = 16382 and f = 1, which yields exactly the last entry.
                const int j = juce::jmin((int) p, kTableSize - 2);
                const double f = p - j;
                x[i] = table[(size_t) j] + f * (table[(size_t) j + 1] - table[(size_t) j]);
            }
        }
        oversampling.processSamplesDown(block);
    }

private:
    juce::dsp::Oversampling<double> oversampling;
    std::vector<double> table;
};

struct SideBySide
{
    double chainMs = 0.0;
    double bareMs = 0.0;
};

// Filled by benchSideBySide and read by the summary in main, keyed by the position in kConfigs. If
// the library calls the function again for the same configuration, the later medians replace the
// earlier ones.
std::map<int, SideBySide> results;

// Reorders the vector it is given. With an even count it takes the upper of the two middle values:
// of four times, the third smallest. No times give 0.
double medianMs(std::vector<double>& seconds)
{
    if (seconds.empty())
        return 0.0;
    auto middle = seconds.begin() + (std::ptrdiff_t)(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle * 1000.0;
}

void benchSideBySide(benchmark::State& state)
{
    const auto& config = kConfigs[(size_t) state.range(0)];
    PluginAudioProcessor processor;
    // The settings are in place before prepareToPlay, so the processor is prepared for the
    // configuration being measured.
    processor.getSettings().setOversamplingIndex(config.oversamplingIndex);
    processor.getSettings().hysteresis = config.hysteresis;
    processor.prepareToPlay(kRate, kBlock);
    BareChain bare(config.oversamplingIndex);

    juce::AudioBuffer<double> chainBuffer(2, kBlock), bareBuffer(2, kBlock);
    juce::MidiBuffer midi;
    // Shared by the warm-up and the measured loop, so the sine goes on unbroken between them. The
    // 200 warm-up blocks are about 2.1 s of audio.
    int blockIndex = 0;
    for (int i = 0; i < 200; ++i) // past the fade-in and the first table crossfade
    {
        fillInput(chainBuffer, blockIndex);
        fillInput(bareBuffer, blockIndex++);
        processor.processBlock(chainBuffer, midi);
        bare.process(bareBuffer);
    }

    using Clock = std::chrono::steady_clock;
    std::vector<double> chainSeconds, bareSeconds;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Both chains overwrite their buffer, so each needs fresh input for every block, and both
        // get the same samples.
        fillInput(chainBuffer, blockIndex);
        fillInput(bareBuffer, blockIndex++);
        state.ResumeTiming();

        // The library's timer covers both chains together. These three readings separate them,
        // with t1 ending one span and starting the next.
        const auto t0 = Clock::now();
        processor.processBlock(chainBuffer, midi);
        const auto t1 = Clock::now();
        bare.process(bareBuffer);
        const auto t2 = Clock::now();
        // Makes the results count as used, so that the compiler cannot drop the work that produced
        // them.
        benchmark::DoNotOptimize(chainBuffer.getReadPointer(0));
        benchmark::DoNotOptimize(bareBuffer.getReadPointer(0));

        state.PauseTiming();
        // Growing the vectors may allocate, so it happens after t2 and with the library's timer
        // paused.
        chainSeconds.push_back(std::chrono::duration<double>(t1 - t0).count());
        bareSeconds.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.ResumeTiming();
    }
    processor.releaseResources();

    auto& result = results[(int) state.range(0)];
    result.chainMs = medianMs(chainSeconds);
    result.bareMs = medianMs(bareSeconds);
    state.counters["chain_ms"] = result.chainMs;
    state.counters["bare_ms"] = result.bareMs;
}

// DenseRange includes its upper end, hence size() - 1: the arguments are 0, 1 and 2.
BENCHMARK(benchSideBySide)->DenseRange(0, (int) kConfigs.size() - 1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    return runBenchmarksWithSummary(
        argc, argv,
        [](const SummaryReporter&, std::FILE* out) {
        std::fprintf(out, "\nprocessBlock, 512-sample stereo block at 48 kHz (median ms per block)\n");
        std::fprintf(out, "%-22s %10s %10s %8s   %s\n", "state", "chain", "baseline", "ratio", "target");
        // A configuration left out by a benchmark filter has no entry and so gets no row.
        for (const auto& [index, result] : results)
        {
            const auto& config = kConfigs[(size_t) index];
            const char* target = index == 0 ? "<= 2x baseline" : (config.hysteresis ? "<= 1.2 ms" : "<= 1.5x baseline");
            std::fprintf(out, "%-22s %10.4f %10.4f %8.2f   %s\n", config.name, result.chainMs, result.bareMs,
                         result.chainMs / result.bareMs, target);
        }
        },
        1.0);
}
