// The preset browser as the user feels it:
//   - stepping: the time from a Down key in the browser until the next whole preset (10 drawn
//     lanes) is heard, that is loaded through its manager into the processor and its table
//     adopted by the audio thread, which plays 512-sample blocks at 48 kHz in real time;
//   - opening: the time to open the browser over a library of 5000 whole presets (the
//     library rescanned, the rows listed, the panel refreshed) with the panel built, and the
//     first opening, which builds it and reads every file (later ones read only the files
//     added or changed since the one before); the medians of the two halves of the later
//     openings show whether openings grow slower over time. The rescan runs on a worker, so
//     an opening lasts until its rows have arrived and been listed;
//   - the longest stall of the message thread while the browser opens and fills: the
//     longest single turn of the message loop (the opening click, then every message
//     dispatched until the rows are listed), first and later openings.
//
// Targets: stepping p95 at most 50 ms; opening at most 100 ms; stall at most 16 ms (one
// frame). Not a Google Benchmark: it prints its own summary. Run in Release.
#include "DrawnLanes.h"
#include "RealtimeAudio.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/presets/LibraryMetadataReader.h"
#include "plugin/presets/PluginPresetSerializer.h"

#include "gui/PresetBrowserPanel.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetManager.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using realtime_audio::AudioThread;
using realtime_audio::Clock;
using realtime_audio::msBetween;
using realtime_audio::percentile;
using realtime_audio::pumpFor;

constexpr int kBlock = 512;
constexpr int kLanes = 10;
constexpr int kSteppedPresets = 12;
constexpr int kSteps = 120;
constexpr int kLibraryRows = 5000;
constexpr int kOpenings = 20;
constexpr double kStepTargetMs = 50.0;
constexpr double kOpenTargetMs = 100.0;
constexpr double kStallTargetMs = 16.0;

void report(const char* what, const std::vector<double>& l, double target)
{
    std::printf("%-44s p50 %7.2f  p95 %7.2f  max %7.2f ms  (%zu)  %s\n", what, percentile(l, 0.5), percentile(l, 0.95),
                percentile(l, 1.0), l.size(), percentile(l, 0.95) <= target ? "ok" : "ABOVE TARGET");
}

// A whole preset of ten drawn lanes that sounds different for each variant.
juce::MemoryBlock makePreset(int variant)
{
    PluginAudioProcessor source;
    auto& mixer = source.getLaneMixer();
    fillDrawnLanes(mixer, kLanes, 0.5 * variant);
    return Presets::PluginPresetSerializer::serialize(mixer, source.getValueTreeState(), source.getSettings(),
                                                      "Step " + juce::String(variant), {}, {})
        .data;
}

std::vector<double> stepping()
{
    PluginAudioProcessor processor;
    auto& manager = processor.getPluginPresetManager();
    for (int i = 0; i < kSteppedPresets; ++i)
    {
        const auto bytes = makePreset(i);
        manager.userFolder.getChildFile("Step " + juce::String(i).paddedLeft('0', 2) + ".grspreset")
            .replaceWithData(bytes.getData(), bytes.getSize());
    }

    Service::PresetLibraryIndex index(&manager, &processor.getCurvePresetManager(), &Presets::readLibraryMetadata);
    Service::PresetBrowserController controller(index, &manager, &processor.getCurvePresetManager(),
                                                Service::PresetBrowserController::Mode::TopLevel);
    // As the editor's handler does: the manager loads, the processor restores under one step.
    controller.onLoadPresetFile = [&manager](const juce::File& file) { manager.loadPreset(file); };
    Gui::PresetBrowserPanel panel(controller);
    panel.setSize(700, 400);
    controller.show();
    while (index.isRebuilding())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);

    AudioThread audio(processor, kBlock);
    pumpFor(std::chrono::milliseconds(200));

    std::vector<double> latencies;
    const juce::KeyPress down(juce::KeyPress::downKey);
    for (int step = 0; step < kSteps; ++step)
    {
        // Past the last row the key does nothing: start over from the top.
        if (controller.selectedIndex + 1 >= (int) controller.results.size())
            controller.selectIndex(-1);

        const auto pressed = Clock::now();
        panel.keyPressed(down);
        const auto wanted = processor.getLaneMixer().getVersion();
        const auto deadline = pressed + std::chrono::seconds(2);
        bool heard = false;
        while (Clock::now() < deadline)
        {
            if (audio.adoptedVersion() >= wanted)
            {
                latencies.push_back(msBetween(pressed, Clock::now()));
                heard = true;
                break;
            }
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        if (! heard)
            std::printf("  a step was not heard within 2 s\n");
        pumpFor(std::chrono::milliseconds(20));
    }
    return latencies;
}

// Small whole-preset files with metadata, in 25 folders of the user library.
void writeLibrary(const juce::File& userFolder)
{
    const juce::StringArray tags { "Fuzz", "Tape", "Tube", "Crunch", "Diode", "Amp", "Grit" };
    for (int i = 0; i < kLibraryRows; ++i)
    {
        juce::ValueTree root("GRSPreset");
        root.setProperty("formatVersion", 3, nullptr);
        juce::ValueTree metadata("metadata");
        metadata.setProperty("name", "Preset " + juce::String(i), nullptr);
        metadata.setProperty("artist", i % 3 == 0 ? "Ann" : "Bea", nullptr);
        metadata.setProperty("tags", tags[i % 7] + ", " + tags[(i / 7) % 7], nullptr);
        metadata.setProperty("description", "A preset for the benchmark", nullptr);
        root.appendChild(metadata, nullptr);
        juce::ValueTree mixer("LaneMixer");
        mixer.setProperty("numLanes", 1 + i % 8, nullptr);
        mixer.setProperty("mixerMode", i % 3, nullptr);
        root.appendChild(mixer, nullptr);

        const auto folder = userFolder.getChildFile("Folder " + juce::String(i % 25));
        folder.createDirectory();
        juce::MemoryOutputStream out;
        root.writeToStream(out);
        folder.getChildFile("Preset " + juce::String(i) + ".grspreset")
            .replaceWithData(out.getData(), out.getDataSize());
    }
}

double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

struct Openings
{
    double firstMs = 0.0;
    double firstStallMs = 0.0;
    double firstClickMs = 0.0; // the turn that opens it, building the panel
    std::vector<double> laterMs;
    std::vector<double> laterCpuMs; // the message thread's CPU time: near the wall time when nothing is waited for
    std::vector<double> laterStallMs;
};

// Runs the message loop one turn at a time (each turn dispatches at most one message, or
// waits a millisecond for one) until the condition holds; returns the longest turn.
template <typename Condition>
double longestTurnUntil(Condition condition)
{
    double longest = 0.0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (! condition() && Clock::now() < deadline)
    {
        const auto start = Clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
        longest = std::max(longest, msBetween(start, Clock::now()));
    }
    return longest;
}

Openings opening()
{
    const auto user = Service::LibraryFolders::getUserPresetFolder(Service::PresetType::WholePreset)
                          .getSiblingFile("Bench Library");
    writeLibrary(user);
    // As a library the user has had for a while: the index reads a file written in the
    // second it reads it again at every opening until that second is over (whole-second
    // file times cannot show a later write within it).
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    auto manager = Service::PresetManager([](juce::MemoryBlock&) {}, [](const void*, int, const juce::File&) {},
                                          [] { return juce::String(); }, [](const juce::String&) {}, ".grspreset",
                                          user.getSiblingFile("Bench Factory"), user);
    Service::PresetLibraryIndex index(&manager, nullptr, &Presets::readLibraryMetadata);
    Service::PresetBrowserController controller(index, &manager, nullptr,
                                                Service::PresetBrowserController::Mode::TopLevel);

    // What the editor does when the controller shows: build the panel once, then reset it.
    std::unique_ptr<Gui::PresetBrowserPanel> panel;
    controller.onShow = [&] {
        if (panel == nullptr)
        {
            panel = std::make_unique<Gui::PresetBrowserPanel>(controller);
            panel->setSize(530, 460);
        }
        panel->getSearchEditor().clear();
        panel->getTreeView().setSelectedRow(1);
        panel->showListView();
        panel->refreshFromController();
    };

    Openings result;
    for (int i = 0; i <= kOpenings; ++i)
    {
        const auto cpuStart = threadCpuMs();
        const auto start = Clock::now();
        // The click that opens it is one turn of the loop; the rows arrive in later ones.
        controller.show();
        const auto clickMs = msBetween(start, Clock::now());
        const auto stallMs = std::max(clickMs, longestTurnUntil([&] { return ! index.isRebuilding(); }));
        const auto ms = msBetween(start, Clock::now());
        const auto cpuMs = threadCpuMs() - cpuStart;
        if (controller.results.size() != (size_t) kLibraryRows)
            std::printf("  the library listed %zu rows, not %d\n", controller.results.size(), kLibraryRows);
        if (i == 0)
        {
            result.firstMs = ms;
            result.firstStallMs = stallMs;
            result.firstClickMs = clickMs;
        }
        else
        {
            result.laterMs.push_back(ms);
            result.laterCpuMs.push_back(cpuMs);
            result.laterStallMs.push_back(stallMs);
        }
        controller.hide();
        pumpFor(std::chrono::milliseconds(5));
    }
    return result;
}
} // namespace

int main()
{
    std::setlocale(LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // The managers create their user folders: keep them out of the real home.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("grs-bench-home", "", false);
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    std::printf("Preset browser, audio at 48 kHz in blocks of %d\n", kBlock);
    report("Down key until the next preset is heard", stepping(), kStepTargetMs);
    const auto openings = opening();
    std::printf("%-44s %7.2f ms  %s\n", "first opening over 5000 rows (builds panel)", openings.firstMs,
                openings.firstMs <= kOpenTargetMs ? "ok" : "ABOVE TARGET");
    report("opening over 5000 rows", openings.laterMs, kOpenTargetMs);
    std::printf("%-44s p50 %7.2f  p95 %7.2f ms\n", "  of which on the message thread's CPU",
                percentile(openings.laterCpuMs, 0.5), percentile(openings.laterCpuMs, 0.95));
    // Whether later openings drift: the two halves of them apart.
    const auto half = openings.laterMs.begin() + (std::ptrdiff_t) openings.laterMs.size() / 2;
    std::printf("%-44s p50 %7.2f  then %7.2f ms\n", "  openings 2-11, then 12-21",
                percentile({ openings.laterMs.begin(), half }, 0.5), percentile({ half, openings.laterMs.end() }, 0.5));
    std::printf("%-44s %7.2f ms  %s (the opening click %.2f ms)\n", "longest message-thread stall, first opening",
                openings.firstStallMs, openings.firstStallMs <= kStallTargetMs ? "ok" : "ABOVE TARGET",
                openings.firstClickMs);
    report("longest message-thread stall, later openings", openings.laterStallMs, kStallTargetMs);
    std::printf("targets: stepping p95 at most %.0f ms, opening at most %.0f ms, stall at most %.0f ms\n",
                kStepTargetMs, kOpenTargetMs, kStallTargetMs);

    home.deleteRecursively();
    return 0;
}
