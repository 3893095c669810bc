// Cost of loading a whole preset of 10 lanes into the processor as one undo step, and of
// undoing and redoing that step (message thread work only).
//
// Targets: load, undo and redo each at most 50 ms.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "DrawnLanes.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
constexpr int kLanes = 10;

juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

// Ten drawn lanes (their tables are stored in the file and hashed by every snapshot), with
// knobs and settings that differ between the two variants.
juce::MemoryBlock makePreset(int variant)
{
    PluginAudioProcessor source;
    auto& mixer = source.getLaneMixer();
    fillDrawnLanes(mixer, kLanes, variant);
    source.getValueTreeState()
        .getParameter(plugin_core::param_ids::kInputGain)
        ->setValueNotifyingHost(variant == 0 ? 0.6f : 0.4f);
    source.getValueTreeState()
        .getParameter(plugin_core::param_ids::kMorph)
        ->setValueNotifyingHost(variant == 0 ? 0.2f : 0.7f);
    source.getSettings().setOversamplingIndex(variant == 0 ? 1 : 2);
    return Presets::PluginPresetSerializer::serialize(mixer, source.getValueTreeState(), source.getSettings(), "Bench",
                                                      {}, {})
        .data;
}

struct Fixture
{
    Fixture() : presets { makePreset(0), makePreset(1) } {}

    void load(int variant)
    {
        const auto& bytes = presets[variant];
        processor.restorePluginPresetWithUndo(bytes.getData(), static_cast<int>(bytes.getSize()),
                                              juce::File("/bench/Variant " + juce::String(variant) + ".grspreset"), {});
    }

    juce::UndoManager& undoManager() { return processor.getUndoManager(); }

    PluginAudioProcessor processor;
    juce::MemoryBlock presets[2];
};

std::unique_ptr<Fixture>& fixture()
{
    static std::unique_ptr<Fixture> instance;
    return instance;
}

// The loop the controller posts its small clean-ups to.
void drainMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

void loadPreset(benchmark::State& state)
{
    auto& f = *fixture();
    int variant = 0;
    for (auto _ : state)
    {
        f.load(variant); // every load changes the lanes, so every load records its step
        variant = 1 - variant;
        state.PauseTiming();
        drainMessages();
        state.ResumeTiming();
    }
}

void undoLoad(benchmark::State& state)
{
    auto& f = *fixture();
    f.load(0);
    f.load(1);
    for (auto _ : state)
    {
        f.undoManager().undo();
        state.PauseTiming();
        f.undoManager().redo();
        drainMessages();
        state.ResumeTiming();
    }
}

void redoLoad(benchmark::State& state)
{
    auto& f = *fixture();
    f.load(0);
    f.load(1);
    for (auto _ : state)
    {
        state.PauseTiming();
        f.undoManager().undo();
        drainMessages();
        state.ResumeTiming();
        f.undoManager().redo();
    }
}

} // namespace

BENCHMARK(loadPreset)->Unit(benchmark::kMillisecond);
BENCHMARK(undoLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(redoLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;

    // The preset managers create their user folders: keep them out of the real home.
    homeFolder() = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getNonexistentChildFile("grs-bench-home", "", false);
    homeFolder().createDirectory();
    ::setenv("HOME", homeFolder().getFullPathName().toRawUTF8(), 1);
    fixture() = std::make_unique<Fixture>();

    const auto result = runBenchmarksWithSummary(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        std::fprintf(out, "\nWhole preset of %d lanes, message thread (ms)\n", kLanes);
        std::fprintf(out, "%-10s %10s   %s\n", "operation", "time", "target");
        for (const auto& [name, label] : { std::pair<std::string, const char*> { "loadPreset", "load" },
                                           { "undoLoad", "undo" },
                                           { "redoLoad", "redo" } })
        {
            const auto found = reporter.times.find(name);
            if (found != reporter.times.end())
                std::fprintf(out, "%-10s %10.3f   %s\n", label, found->second, "<= 50 ms");
        }
    });

    fixture().reset();
    drainMessages();
    homeFolder().deleteRecursively();
    return result;
}
