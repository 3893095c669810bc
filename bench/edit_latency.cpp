// How soon the last edit of a gesture, and the state after a host recall, are heard while
// audio runs: an audio thread plays blocks of 256, 512 and 1024 samples at 48 kHz in real
// time through the processor while
//   - the editor drags a lane amplitude on the message thread (20 edits, 4 ms apart),
//   - the host automates a lane slot from its own thread (20 writes, 4 ms apart),
//   - the host recalls a state from its own thread (the lanes follow on the message thread),
// and the time from the last edit (the return of setStateInformation) until the audio side
// has adopted a table that holds it is recorded (its 5 ms crossfade ends within that block).
//
// Target: the 95th percentile at most 30 ms. Not a Google Benchmark: it
// prints its own summary. Run in Release.
#include "RealtimeAudio.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace
{
namespace ids = plugin_core::param_ids;

using namespace realtime_audio;

constexpr int kEditsPerGesture = 20;
constexpr auto kEditSpacing = std::chrono::milliseconds(4);
constexpr int kGestures = 150;
constexpr int kRecalls = 60;
constexpr double kTargetMs = 30.0;

using Latencies = std::vector<double>;

// Runs the message loop until the audio side plays `version` (0: not known yet).
void waitUntilHeard(const AudioThread& audio, const std::function<std::uint64_t()>& version, Clock::time_point lastEdit,
                    Latencies& out)
{
    const auto deadline = lastEdit + std::chrono::seconds(2);
    while (Clock::now() < deadline)
    {
        const auto wanted = version();
        if (wanted != 0 && audio.adoptedVersion() >= wanted)
        {
            out.push_back(msBetween(lastEdit, Clock::now()));
            return;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    std::printf("  a change was not heard within 2 s\n");
}

void report(const char* what, const Latencies& l)
{
    std::printf("%-30s p50 %6.2f  p95 %6.2f  max %6.2f ms  (%zu)  %s\n", what, percentile(l, 0.5), percentile(l, 0.95),
                percentile(l, 1.0), l.size(), percentile(l, 0.95) <= kTargetMs ? "ok" : "ABOVE TARGET");
}

Latencies editorGestures(PluginAudioProcessor& p, const AudioThread& audio)
{
    Latencies l;
    auto& mixer = p.getLaneMixer();
    for (int g = 0; g < kGestures; ++g)
    {
        for (int e = 0; e < kEditsPerGesture; ++e)
        {
            mixer.setLaneAmplitude(1, 0.05 * (e + 1) + 0.001 * g);
            pumpFor(kEditSpacing);
        }
        mixer.setLaneAmplitude(1, 0.9 - 0.002 * g);
        const auto last = mixer.getVersion();
        waitUntilHeard(
            audio, [last] { return last; }, Clock::now(), l);
        pumpFor(std::chrono::milliseconds(30));
    }
    return l;
}

Latencies hostGestures(PluginAudioProcessor& p, const AudioThread& audio)
{
    Latencies l;
    auto& mixer = p.getLaneMixer();
    auto* slot = p.getAutomationSlots().slotsOf(AutomationSlot::Kind::Amplitude)[2];
    for (int g = 0; g < kGestures; ++g)
    {
        std::uint64_t last = 0;
        Clock::time_point lastEdit;
        std::thread host([&] {
            for (int e = 0; e < kEditsPerGesture; ++e)
            {
                slot->setValueNotifyingHost(0.04f * (float) e + 0.001f * (float) g);
                std::this_thread::sleep_for(kEditSpacing);
            }
            slot->setValueNotifyingHost(0.95f - 0.002f * (float) g);
            last = mixer.getVersion();
            lastEdit = Clock::now();
        });
        host.join();
        waitUntilHeard(
            audio, [last] { return last; }, lastEdit, l);
        pumpFor(std::chrono::milliseconds(30));
    }
    return l;
}

Latencies recalls(PluginAudioProcessor& p, const AudioThread& audio)
{
    // Two states that sound differently: another morph, mode and lane weights.
    std::vector<juce::MemoryBlock> states(2);
    for (int s = 0; s < 2; ++s)
    {
        PluginAudioProcessor source;
        source.getValueTreeState().getParameter(ids::kMorph)->setValueNotifyingHost(s == 0 ? 0.2f : 0.9f);
        source.getLaneMixer().setLaneAmplitude(3, s == 0 ? 0.1 : 0.7);
        source.getLaneMixer().setMixerMode(s == 0 ? dsp_core::LaneMixer::MixerMode::Blend
                                                  : dsp_core::LaneMixer::MixerMode::Scan);
        source.getStateInformation(states[(size_t) s]);
    }

    Latencies l;
    std::atomic<std::uint64_t> restoredVersion { 0 };
    p.setOnTransferFunctionRestored([&] { restoredVersion.store(p.getLaneMixer().getVersion()); });
    for (int r = 0; r < kRecalls; ++r)
    {
        restoredVersion.store(0);
        const auto& state = states[(size_t) (r % 2)];
        Clock::time_point returned;
        std::thread host([&] {
            p.setStateInformation(state.getData(), (int) state.getSize());
            returned = Clock::now();
        });
        host.join();
        waitUntilHeard(
            audio, [&] { return restoredVersion.load(); }, returned, l);
        pumpFor(std::chrono::milliseconds(50));
    }
    p.setOnTransferFunctionRestored(nullptr);
    return l;
}
} // namespace

int main()
{
    std::setlocale(LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::printf("Time from the last edit until it is heard, audio running at 48 kHz\n");
    std::printf("target: p95 at most %.0f ms\n", kTargetMs);
    for (const int blockSize : { 256, 512, 1024 })
    {
        PluginAudioProcessor processor;
        AudioThread audio(processor, blockSize);
        pumpFor(std::chrono::milliseconds(200));

        std::printf("blocks of %d samples (%.1f ms)\n", blockSize, 1000.0 * blockSize / kRate);
        report("  editor drag, last edit", editorGestures(processor, audio));
        report("  host automation, last write", hostGestures(processor, audio));
        report("  host recall from its thread", recalls(processor, audio));
    }
    return 0;
}
