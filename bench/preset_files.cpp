// Cost of the preset files: writing the default whole preset with its thumbnail (goal at
// most 30 ms), reading it back (goal at most 5 ms), and one scan of a library of 2000
// preset files (goal at most 1 s). Runs in a temporary home folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/LaneMixer.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSerializationService.h"
#include "tests/support/BareProcessor.h"
#include "SummaryReporter.h"

namespace
{
// The plug-in's parameter tree on a bare processor.
class ParameterHost : public grs_test::BareProcessor
{
public:
    ParameterHost() : apvts(*this, nullptr, "PARAMETERS", PluginAudioProcessor::createParameterLayout()) {}

    // Attached to this processor, with no undo manager. The base class is constructed before this
    // member, so the processor it refers to already exists.
    juce::AudioProcessorValueTreeState apvts;
};

// What the serializer takes as input, held together so that the benchmarks and buildLibrary write
// the same state without a whole PluginAudioProcessor.
struct DefaultState
{
    ParameterHost host;
    dsp_core::LaneMixer mixer;
    PluginSettings settings;
};

// Built and destroyed inside main, while the framework is initialised.
std::unique_ptr<DefaultState>& defaultStateHolder()
{
    static std::unique_ptr<DefaultState> state;
    return state;
}

// Valid only between the make_unique and the reset in main; outside that span the pointer is null.
DefaultState& defaultState()
{
    return *defaultStateHolder();
}

// Empty until main assigns it. buildLibrary and scanLibrary both derive their folders from it and
// must use the same relative paths, or the scan would miss the files written.
juce::File& libraryRoot()
{
    static juce::File root;
    return root;
}

void serializeDefaultState(benchmark::State& state)
{
    auto& s = defaultState();
    // Keeps the size of the last file written, reported beside the time as a counter.
    size_t bytes = 0;
    for (auto _ : state)
    {
        auto result = Presets::PluginPresetSerializer::serialize(s.mixer, s.host.apvts, s.settings, "Nova", "", "");
        bytes = result.data.getSize();
        benchmark::DoNotOptimize(result.data.getData());
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void deserializeDefaultState(benchmark::State& state)
{
    auto& s = defaultState();
    // Serialized once before the loop, so the timing covers reading alone. The bytes are held in a
    // block of their own, which outlives the temporary result.
    const auto file = Presets::PluginPresetSerializer::serialize(s.mixer, s.host.apvts, s.settings, "Nova", "", "")
                          .data;
    for (auto _ : state)
    {
        auto result = Presets::PluginPresetSerializer::deserialize(file.getData(), static_cast<int>(file.getSize()));
        benchmark::DoNotOptimize(result.success);
    }
}

void deserializeCurveFile(benchmark::State& state)
{
    // A tanh curve sampled from -1 at index 0 to 1 at index 16383. The size of 16384 is repeated
    // in the write and read calls below and has to agree with them.
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::tanh(2.0 * (2.0 * static_cast<double>(i) / 16383.0 - 1.0));
    const auto file = Service::PresetSerializationService::serializeV5(table, 16384, "Nova").data;
    for (auto _ : state)
    {
        auto result = Service::PresetSerializationService::deserializeV3(file.getData(),
                                                                         static_cast<int>(file.getSize()), 16384);
        benchmark::DoNotOptimize(result.table.data());
    }
}

// 1000 factory files in 20 folders (each checked against the factory overrides) and 1000
// user files.
void scanLibrary(benchmark::State& state)
{
    const auto factory = libraryRoot().getChildFile("opt/Korvel/Grisan Vazododavi");
    const auto user = libraryRoot().getChildFile(".config/Korvel/Grisan Vazododavi");
    Service::PresetManager manager(nullptr, nullptr, nullptr, nullptr, "grspreset", factory, user);
    size_t listed = 0;
    for (auto _ : state)
    {
        // Each iteration scans again with the same manager; the count taken afterwards shows
        // whether the whole library was found.
        manager.updatePresetFiles();
        listed = manager.getAllPresets().size();
    }
    state.counters["files"] = static_cast<double>(listed);
}

void buildLibrary()
{
    auto& s = defaultState();
    const auto file = Presets::PluginPresetSerializer::serialize(s.mixer, s.host.apvts, s.settings, "Nova", "", "")
                          .data;
    const auto factory = libraryRoot().getChildFile("opt/Korvel/Grisan Vazododavi");
    const auto user = libraryRoot().getChildFile(".config/Korvel/Grisan Vazododavi");
    // i % 20 deals the factory files out evenly, 50 to each pack: preset 41 goes to Pack 1. The
    // user files all share one folder.
    for (int i = 0; i < 1000; ++i)
    {
        const auto folder = factory.getChildFile("Pack " + juce::String(i % 20));
        folder.createDirectory();
        folder.getChildFile("Preset " + juce::String(i) + ".grspreset").replaceWithData(file.getData(), file.getSize());
        user.createDirectory();
        user.getChildFile("Mine " + juce::String(i) + ".grspreset").replaceWithData(file.getData(), file.getSize());
    }
    // Multiples of 20 are the presets that landed in Pack 0, so the keys run from Preset 0 to
    // Preset 780 and name files that exist. Even i hides its file, so 20 of the 40 overrides hide
    // one; all 40 carry a new name.
    for (int i = 0; i < 40; ++i)
    {
        Service::FactoryOverrideService::Override o;
        o.hidden = i % 2 == 0;
        o.name = "Renamed " + juce::String(i);
        Service::FactoryOverrideService::setOverride(
            "Grisan Vazododavi/Pack 0/Preset " + juce::String(i * 20) + ".grspreset", o);
    }
}
} // namespace

BENCHMARK(serializeDefaultState)->Unit(benchmark::kMillisecond);
BENCHMARK(deserializeDefaultState)->Unit(benchmark::kMillisecond);
BENCHMARK(deserializeCurveFile)->Unit(benchmark::kMillisecond);
// A fixed count of five scans, instead of letting the library choose how often to repeat such a
// long operation.
BENCHMARK(scanLibrary)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the state and the managers used below live within its
    // lifetime.
    juce::ScopedJuceInitialiser_GUI framework;

    // Overrides and user folders go to a temporary home folder.
    libraryRoot() = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getNonexistentChildFile("grs-bench-home", "", false);
    libraryRoot().createDirectory();
    ::setenv("HOME", libraryRoot().getFullPathName().toRawUTF8(), 1);
    // Comes after HOME is redirected and before buildLibrary, which serializes this state.
    defaultStateHolder() = std::make_unique<DefaultState>();
    buildLibrary();

    // Kept so that the clean-up can run before the exit code is returned.
    const auto result = runBenchmarksWithSummary(argc, argv);

    // The holder is static, so without this reset the state would live on after main had shut the
    // framework down.
    defaultStateHolder().reset();
    libraryRoot().deleteRecursively();
    return result;
}
