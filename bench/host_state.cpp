// Cost of the host state with 100 drawn lanes, the largest state there is: every lane's
// table is stored compressed.
//
// Target: getStateInformation at most 100 ms. setStateInformation (on the message thread,
// so the whole restore runs inside the call) is measured for reference.
#include "plugin/PluginAudioProcessor.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A drawn curve: a smooth shape with the small irregularities of a hand-drawn line.
std::vector<double> drawnCurve(int lane, juce::Random& random)
{
    std::vector<double> curve(16384);
    double wobble = 0.0;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        const double x = dsp_core::LaneMixer::tablePosition(static_cast<int>(i));
        wobble = 0.999 * wobble + 0.001 * (random.nextDouble() - 0.5);
        curve[i] = std::tanh((1.0 + lane * 0.05) * x) + wobble;
    }
    return curve;
}

std::unique_ptr<PluginAudioProcessor> processorWithDrawnLanes()
{
    auto p = std::make_unique<PluginAudioProcessor>();
    auto& mixer = p->getLaneMixer();
    while (mixer.getNumLanes() < dsp_core::LaneMixer::kMaxLanes)
        mixer.addLane();
    juce::Random random(42);
    for (int i = 0; i < mixer.getNumLanes(); ++i)
    {
        mixer.setLaneContentType(i, dsp_core::LaneContentType::Drawn);
        mixer.setLaneCurveData(i, drawnCurve(i, random));
        mixer.setLaneAmplitude(i, 0.01);
    }
    p->refreshAutomationSlotPointers();
    return p;
}

// Built once, and released in main while the framework still exists.
std::unique_ptr<PluginAudioProcessor> processor;

PluginAudioProcessor& sharedProcessor()
{
    if (processor == nullptr)
        processor = processorWithDrawnLanes();
    return *processor;
}

void benchGetState(benchmark::State& state)
{
    auto& p = sharedProcessor();
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        p.getStateInformation(block);
        bytes = block.getSize();
        benchmark::DoNotOptimize(block.getData());
    }
    state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
}

void benchSetState(benchmark::State& state)
{
    auto& p = sharedProcessor();
    juce::MemoryBlock block;
    p.getStateInformation(block);
    for (auto _ : state)
    {
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        state.PauseTiming();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1); // the posted host notification
        state.ResumeTiming();
    }
}

BENCHMARK(benchGetState)->Unit(benchmark::kMillisecond);
BENCHMARK(benchSetState)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    const auto result = runBenchmarksWithSummary(
        argc, argv,
        [](const SummaryReporter& reporter, std::FILE* out) {
        std::fprintf(out, "\nHost state with 100 drawn lanes (ms per call)\n");
        const auto save = reporter.times.find("benchGetState");
        const auto restore = reporter.times.find("benchSetState");
        if (save != reporter.times.end())
            std::fprintf(out, "%-22s %10.2f   target <= 100 ms: %s\n", "getStateInformation", save->second,
                         save->second <= 100.0 ? "met" : "MISSED");
        if (restore != reporter.times.end())
            std::fprintf(out, "%-22s %10.2f   (reference)\n", "setStateInformation", restore->second);
        },
        2.0);
    processor.reset();
    return result;
}
