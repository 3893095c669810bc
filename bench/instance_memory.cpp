// Resident memory per plug-in instance, loaded side by side in one process as a host does
// (constructed, prepared at 48 kHz / 512, a state restored, a few blocks run), in the
// default state and with a state of 100 drawn lanes. Each scenario runs in a child process
// of its own, so that neither sees the other's memory.
//   bench_instance_memory [instances] [benchmark flags]   both scenarios (8 instances by default)
// Each scenario reports the first instance and the mean of every further one as counters
// (MiB), and the summary lists every instance.
#include "plugin/PluginAudioProcessor.h"
#include "ProcessMemory.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocks = 8;

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// A state of 100 lanes, each a drawn curve of its own.
juce::MemoryBlock makeDrawnState()
{
    PluginAudioProcessor p;
    auto& mixer = p.getLaneMixer();
    juce::Random random(42);
    {
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(dsp_core::LaneMixer::kMaxLanes);
        std::vector<double> curve((size_t) dsp_core::LaneMixer::kCurveSize);
        for (int lane = 0; lane < dsp_core::LaneMixer::kMaxLanes; ++lane)
        {
            for (auto& v : curve)
                v = random.nextDouble() * 2.0 - 1.0;
            mixer.setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
            mixer.setLaneCurveData(lane, curve);
            mixer.setLaneAmplitude(lane, 0.01);
        }
    }
    juce::MemoryBlock state;
    p.getStateInformation(state);
    return state;
}

int measure(int instances, const juce::File& stateFile)
{
    juce::MemoryBlock state;
    if (stateFile != juce::File() && ! stateFile.loadFileAsData(state))
        return 1;

    std::vector<std::unique_ptr<PluginAudioProcessor>> loaded;
    std::vector<double> resident { residentMiB() };
    juce::AudioBuffer<float> block(2, kBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < instances; ++i)
    {
        auto p = std::make_unique<PluginAudioProcessor>();
        p->prepareToPlay(kRate, kBlock);
        if (state.getSize() > 0)
            p->setStateInformation(state.getData(), (int) state.getSize());
        pump(20);
        for (int b = 0; b < kBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlock; ++s)
                    block.setSample(ch, s, 0.5f * std::sin(0.01f * (float) (b * kBlock + s)));
            p->processBlock(block, midi);
        }
        pump(20);
        loaded.push_back(std::move(p));
        resident.push_back(residentMiB());
    }

    std::printf("  first instance:        %7.2f MiB\n", resident[1] - resident[0]);
    for (int i = 2; i <= instances; ++i)
        std::printf("  instance %2d:           %7.2f MiB\n", i, resident[(size_t) i] - resident[(size_t) i - 1]);
    if (instances > 1)
        std::printf("  each further (mean):   %7.2f MiB\n",
                    (resident[(size_t) instances] - resident[1]) / (double) (instances - 1));
    loaded.clear();
    return 0;
}

// Runs this program in a child process; false when it could not start or failed.
bool runChild(const juce::StringArray& arguments, juce::String* output = nullptr)
{
    const auto exe = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray command(exe);
    command.addArray(arguments);
    juce::ChildProcess child;
    if (! child.start(command))
        return false;
    const auto text = child.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    return child.getExitCode() == 0;
}

struct Run
{
    int instances = 8;
    juce::File stateFile;
    int failures = 0;
    // What each scenario's child printed, for the summary.
    std::map<std::string, juce::String> reports;
};

Run& run()
{
    static Run r;
    return r;
}

// The figure of the line that starts with the label, e.g. "first instance:".
double figure(const juce::String& report, const juce::String& label)
{
    for (const auto& line : juce::StringArray::fromLines(report))
        if (line.trim().startsWith(label))
            return line.fromFirstOccurrenceOf(label, false, false).getDoubleValue();
    return 0.0;
}

void benchInstances(benchmark::State& state, bool drawnLanes)
{
    for (auto _ : state)
    {
        juce::StringArray arguments { "--measure", juce::String(run().instances) };
        if (drawnLanes)
            arguments.add(run().stateFile.getFullPathName());
        juce::String report;
        if (! runChild(arguments, &report))
        {
            ++run().failures;
            state.SkipWithError("the measuring process failed");
            break;
        }
        run().reports[drawnLanes ? "drawn" : "default"] = report;
        state.counters["first_instance_MiB"] = figure(report, "first instance:");
        state.counters["each_further_MiB"] = figure(report, "each further (mean):");
    }
}
BENCHMARK_CAPTURE(benchInstances, defaultState, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchInstances, drawnLanes100, true)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const juce::StringArray args(argv + 1, argc - 1);
    if (args[0] == "--make-state")
    {
        const auto state = makeDrawnState();
        return juce::File(args[1]).replaceWithData(state.getData(), state.getSize()) ? 0 : 1;
    }
    if (args[0] == "--measure")
        return measure(args[1].getIntValue(), args[2].isEmpty() ? juce::File() : juce::File(args[2]));

    // A leading number is the instance count; the rest are benchmark flags.
    std::vector<char*> rest(argv, argv + argc);
    if (args[0].isNotEmpty() && args[0].containsOnly("0123456789"))
    {
        run().instances = juce::jmax(2, args[0].getIntValue());
        rest.erase(rest.begin() + 1);
    }

    const juce::TemporaryFile stateFile(".state");
    run().stateFile = stateFile.getFile();
    if (! runChild({ "--make-state", run().stateFile.getFullPathName() }))
        ++run().failures;

    const auto result = runBenchmarksWithSummary((int) rest.size(), rest.data(),
                                                 [](const SummaryReporter&, std::FILE* out) {
        for (const auto& [key, title] :
             { std::pair<std::string, const char*> { "default", "Default state" }, { "drawn", "100 drawn lanes" } })
            if (const auto found = run().reports.find(key); found != run().reports.end())
                std::fprintf(out, "%s, %d instances:\n%s", title, run().instances, found->second.toRawUTF8());
    });
    return result != 0 ? result : (run().failures == 0 ? 0 : 1);
}
