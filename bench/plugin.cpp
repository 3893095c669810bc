// Cost of PluginAudioProcessor::processBlock for one 512-sample stereo block at 48 kHz,
// beside a bare baseline: the framework's oversampler around a plain table lookup.
//
// Targets: default state at 1x at most 0.1 ms per block; at 16x with hysteresis off within
// 1.5 times the bare baseline; at 16x with hysteresis on at most 3.5 ms per block.
#include "plugin/PluginAudioProcessor.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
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

void fillInput (juce::AudioBuffer<double>& buffer, int blockIndex)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.8 * std::sin (0.0575 * (blockIndex * kBlock + i) + ch));
}

struct Config
{
    const char* name;
    int oversamplingIndex;
    bool hysteresis;
};

constexpr std::array<Config, 3> kConfigs { {
    { "default 1x", 0, false },
    { "16x hysteresis off", 4, false },
    { "16x hysteresis on", 4, true },
} };

void benchProcessor (benchmark::State& state)
{
    const auto& config = kConfigs[(size_t) state.range (0)];
    PluginAudioProcessor processor;
    processor.getSettings().setOversamplingIndex (config.oversamplingIndex);
    processor.getSettings().hysteresis = config.hysteresis;
    processor.prepareToPlay (kRate, kBlock);

    juce::AudioBuffer<double> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int blockIndex = 0;
    for (int i = 0; i < 200; ++i) // past the fade-in and the first table crossfade
    {
        fillInput (buffer, blockIndex++);
        processor.processBlock (buffer, midi);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        fillInput (buffer, blockIndex++);
        state.ResumeTiming();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    processor.releaseResources();
}

// The least a 2^k oversampled table waveshaper can cost here: up, one linear table
// lookup per sample, down.
void benchBaseline (benchmark::State& state)
{
    const auto& config = kConfigs[(size_t) state.range (0)];
    juce::dsp::Oversampling<double> oversampling (2, (size_t) config.oversamplingIndex,
                                                  juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true, false);
    oversampling.initProcessing ((size_t) kBlock);

    std::vector<double> table ((size_t) kTableSize);
    for (int i = 0; i < kTableSize; ++i)
        table[(size_t) i] = std::tanh (2.0 * (2.0 * i / (kTableSize - 1) - 1.0));

    juce::AudioBuffer<double> buffer (2, kBlock);
    int blockIndex = 0;
    auto processOnce = [&] {
        juce::dsp::AudioBlock<double> block (buffer);
        auto up = oversampling.processSamplesUp (block);
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            auto* x = up.getChannelPointer (ch);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                const double p = juce::jlimit (0.0, (double) (kTableSize - 1), (x[i] + 1.0) * 0.5 * (kTableSize - 1));
                const int j = juce::jmin ((int) p, kTableSize - 2);
                const double f = p - j;
                x[i] = table[(size_t) j] + f * (table[(size_t) j + 1] - table[(size_t) j]);
            }
        }
        oversampling.processSamplesDown (block);
    };
    for (int i = 0; i < 200; ++i)
    {
        fillInput (buffer, blockIndex++);
        processOnce();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        fillInput (buffer, blockIndex++);
        state.ResumeTiming();
        processOnce();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

BENCHMARK (benchProcessor)->DenseRange (0, (int) kConfigs.size() - 1)->Unit (benchmark::kMicrosecond);
BENCHMARK (benchBaseline)->DenseRange (0, (int) kConfigs.size() - 1)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    return runBenchmarksWithSummary (argc, argv, [] (const SummaryReporter& reporter, std::FILE* out)
    {
        std::fprintf (out, "\nprocessBlock, 512-sample stereo block at 48 kHz (ms per block)\n");
        std::fprintf (out, "%-22s %10s %10s %8s   %s\n", "state", "chain", "baseline", "ratio", "target");
        for (size_t i = 0; i < kConfigs.size(); ++i)
        {
            const auto chain = reporter.times.find ("benchProcessor/" + std::to_string (i));
            const auto bare = reporter.times.find ("benchBaseline/" + std::to_string (i));
            if (chain == reporter.times.end() || bare == reporter.times.end())
                continue;
            const double chainMs = chain->second * 0.001;
            const double bareMs = bare->second * 0.001;
            const char* target = i == 0 ? "<= 0.1 ms" : (kConfigs[i].hysteresis ? "<= 3.5 ms" : "<= 1.5x baseline");
            std::fprintf (out, "%-22s %10.4f %10.4f %8.2f   %s\n", kConfigs[i].name, chainMs, bareMs, chainMs / bareMs, target);
        }
    }, 1.0);
}
