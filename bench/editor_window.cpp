// The editor window's costs, measured as a host opens it on a display (run it under Xvfb,
// in a Release build):
//   - the time from createEditor to the first painted frame of the host window holding it
//     (target: at most 150 ms), over several openings; also with a secret store that answers
//     only after 2 s (a fresh one per opening, as a first opening meets it), and the time
//     until the stored sign-in has arrived then;
//   - the CPU time an open, untouched editor takes with no audio (target: under 1 % of a core,
//     nothing repaints while nothing changes, and at most 0.3 % over the host's window alone),
//     with the number of frames painted meanwhile: rounds of the processor alone, the host's
//     window alone and the window with the editor, over the given time (default 10 s) each,
//     while the message loop waits for events as a host's does;
//   - the wake-ups of the process's threads (voluntary context switches) per second in the same
//     stretches: each clock of the window costs its hand-overs between the framework's timer
//     thread and the message thread, however little it does;
//   - the memory an open editor adds (heap in use and resident size, after the first frame);
//   - with audio playing in real time and the second slot's LFO on Morph, the message thread's
//     busy time per second with the editor open, beside the same harness without it.
//   bench_editor_window [idle seconds]
// HOME points at a fresh folder for the run, so the window's property files stay there.
#include "ProcessMemory.h"
#include "plugin/PluginAudioProcessor.h"
#include "EditorBenchEnvironment.h"
#include "editor/PluginProcessorEditor.h"
#include "RealtimeAudio.h"
#include "plugin/ParameterIds.h"
#include "services/community/KorvelAuthStore.h"
#include "tests/support/ProcessorProbe.h"
#include "tests/support/SystemQueueStep.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
double heapMiB()
{
    return (double) mallinfo2().uordblks / (1024.0 * 1024.0);
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// CPU time of the calling thread: the message thread's own busy time.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// Times any thread of the process went to sleep of its own accord (blocked, waited).
long processWakeUps()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The host's window around the editor; it notes each frame painted over its children.
class HostWindow : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void paintOverChildren(juce::Graphics&) override
    {
        if (firstFrameMs < 0.0)
            firstFrameMs = nowMs();
        ++frames;
    }

    double firstFrameMs = -1.0;
    int frames = 0;
};

struct Opened
{
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double createToFirstFrameMs = -1.0;
};

Opened open(PluginAudioProcessor& processor)
{
    Opened o;
    o.window = std::make_unique<HostWindow>();
    const double start = nowMs();
    o.editor = openEditorIn(*o.window, processor);
    const double deadline = start + 5000.0;
    while (o.window->firstFrameMs < 0.0 && nowMs() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    if (o.window->firstFrameMs >= 0.0)
        o.createToFirstFrameMs = o.window->firstFrameMs - start;
    return o;
}

// A desktop secret service that takes its time to answer (a slow or locked keyring).
class SlowSecretStore final : public Service::SecretStore
{
public:
    static constexpr int kAnswerMs = 2000;
    bool store(const juce::String&, const juce::String&) override { return true; }
    std::optional<juce::String> retrieve(const juce::String& key) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerMs));
        if (key == Service::KorvelAuthStore::kRefreshTokenKey)
            return juce::String("stored-refresh-token");
        return std::nullopt;
    }
    bool remove(const juce::String&) override { return true; }
};

// A host's message loop sleeps until an event comes; the framework's runDispatchLoopUntil
// wakes every millisecond instead, which alone costs more than an idle editor.
void waitLikeAHost(int milliseconds)
{
    bool done = false;
    juce::Timer::callAfterDelay(milliseconds, [&done] { done = true; });
    while (! done)
        juce::dispatchNextMessageOnSystemQueue(false);
}

struct IdleFigures
{
    double cpuPercent = 0.0;
    double wakeUpsPerSecond = 0.0;
};

// The process's CPU time and wake-ups while the loop waits for the given time.
IdleFigures measureIdle(int milliseconds)
{
    const double cpuStart = processCpuSeconds(), wallStart = nowMs();
    const long wakeUpsStart = processWakeUps();
    waitLikeAHost(milliseconds);
    const double wall = (nowMs() - wallStart) / 1000.0;
    return { 100.0 * (processCpuSeconds() - cpuStart) / wall, (double) (processWakeUps() - wakeUpsStart) / wall };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void close(PluginAudioProcessor& processor, Opened& o);

struct SlowStoreOpenings
{
    std::vector<double> toFirstFrameMs;
    std::vector<double> toSignedInMs;
};

SlowStoreOpenings openWithSlowSecretStore(PluginAudioProcessor& processor, int count)
{
    SlowStoreOpenings result;
    for (int i = 0; i < count; ++i)
    {
        auto& store = grs_test::ProcessorProbe::authStore(processor);
        store = std::make_unique<Service::KorvelAuthStore>(std::make_unique<SlowSecretStore>());
        const double start = nowMs();
        auto o = open(processor);
        result.toFirstFrameMs.push_back(o.createToFirstFrameMs);
        // Closed only once the sign-in has arrived: the worker reading it is joined then.
        const double deadline = nowMs() + 10000.0;
        while (! store->isLoaded() && nowMs() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        result.toSignedInMs.push_back(nowMs() - start);
        close(processor, o);
    }
    std::sort(result.toFirstFrameMs.begin(), result.toFirstFrameMs.end());
    std::sort(result.toSignedInMs.begin(), result.toSignedInMs.end());
    return result;
}

void close(PluginAudioProcessor& processor, Opened& o)
{
    closeEditorIn(*o.window, processor, o.editor);
    o.window = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}
} // namespace

int main(int argc, char** argv)
{
    const double idleSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    return runEditorBench("bench_editor_window", [idleSeconds] {
        int status = 0;
        {
            PluginAudioProcessor processor;
            processor.prepareToPlay(48000.0, 512);

            // A first opening loads fonts and the framework's X set-up: shown apart.
            auto first = open(processor);
            const double coldMs = first.createToFirstFrameMs;
            close(processor, first);

            std::vector<double> warm;
            for (int i = 0; i < 10; ++i)
            {
                auto o = open(processor);
                warm.push_back(o.createToFirstFrameMs);
                close(processor, o);
            }
            std::sort(warm.begin(), warm.end());
            const auto slow = openWithSlowSecretStore(processor, 5);

            // Idle costs, as a host's loop waits for events: rounds of the processor alone, the
            // host's window without our editor, and the window with our editor open and
            // untouched, each measured after a second to settle; the medians of the rounds.
            // The memory an open editor adds, after its first second.
            const double heapBefore = heapMiB(), residentBefore = residentMiB();
            double heapOpen = 0.0, residentOpen = 0.0;
            {
                auto o = open(processor);
                waitLikeAHost(1000);
                heapOpen = heapMiB();
                residentOpen = residentMiB();
                close(processor, o);
            }

            const int rounds = 5;
            const int stretchMs = (int) (idleSeconds * 1000.0 / rounds);
            std::vector<double> baseCpu, bareCpu, restingCpu, editorCpu, bareWakeUps, editorWakeUps, added, addedOwn;
            int idleFrames = 0;
            bool morphPollResting = true;
            for (int round = 0; round < rounds; ++round)
            {
                waitLikeAHost(1000);
                baseCpu.push_back(measureIdle(stretchMs).cpuPercent);
                {
                    HostWindow bare;
                    bare.setBounds(8, 8, PluginProcessorEditor::kDefaultWidth, PluginProcessorEditor::kDefaultHeight);
                    bare.addToDesktop(juce::ComponentPeer::windowIsTemporary);
                    bare.setVisible(true);
                    waitLikeAHost(1000);
                    const auto figures = measureIdle(stretchMs);
                    bareCpu.push_back(figures.cpuPercent);
                    bareWakeUps.push_back(figures.wakeUpsPerSecond);
                    // Without an editor the processor's morph poll runs, as nothing else would
                    // wake it; the open editor lets it rest. With it resting here too, the
                    // difference is what the editor itself costs.
                    processor.getController().setMorphPollMayRest(true);
                    waitLikeAHost(1500);
                    restingCpu.push_back(measureIdle(stretchMs).cpuPercent);
                    processor.getController().setMorphPollMayRest(false);
                    bare.removeFromDesktop();
                }
                auto idle = open(processor);
                waitLikeAHost(1000);
                const int framesBefore = idle.window->frames;
                const auto figures = measureIdle(stretchMs);
                idleFrames += idle.window->frames - framesBefore;
                morphPollResting = morphPollResting && ! processor.getController().isMorphPollRunning();
                close(processor, idle);
                editorCpu.push_back(figures.cpuPercent);
                editorWakeUps.push_back(figures.wakeUpsPerSecond);
                added.push_back(figures.cpuPercent - bareCpu.back());
                addedOwn.push_back(figures.cpuPercent - restingCpu.back());
            }

            // Audio in real time, with the second slot (an LFO by default) fully on Morph.
            double baseBusyMs = 0.0, busyMs = 0.0;
            {
                namespace ids = plugin_core::param_ids;
                if (auto* depth = processor.getValueTreeState().getParameter(ids::kDepthSlot2.morph))
                    depth->setValueNotifyingHost(depth->convertTo0to1(1.0f));
                realtime_audio::AudioThread audio(processor, 512);
                const auto busyPerSecond = [idleSeconds] {
                    const double cpuStart = threadCpuSeconds(), wallStart = nowMs();
                    waitLikeAHost((int) (idleSeconds * 1000.0));
                    return 1000.0 * (threadCpuSeconds() - cpuStart) / ((nowMs() - wallStart) / 1000.0);
                };
                waitLikeAHost(500);
                baseBusyMs = busyPerSecond();
                auto modulated = open(processor);
                waitLikeAHost(1000);
                busyMs = busyPerSecond();
                close(processor, modulated);
            }

            std::printf("createEditor to first painted frame: first opening %.1f ms; then median %.1f ms, "
                        "worst %.1f ms over %zu openings (target <= 150 ms)\n",
                        coldMs, warm[warm.size() / 2], warm.back(), warm.size());
            std::printf("with a secret store answering after %d ms: to first painted frame median %.1f ms, worst "
                        "%.1f ms (target <= 150 ms); signed in after median %.1f ms; %zu openings\n",
                        SlowSecretStore::kAnswerMs, slow.toFirstFrameMs[slow.toFirstFrameMs.size() / 2],
                        slow.toFirstFrameMs.back(), slow.toSignedInMs[slow.toSignedInMs.size() / 2],
                        slow.toFirstFrameMs.size());
            std::printf("idle, as a host's loop waits, median of %d rounds of %.1f s: the processor alone %.2f %% "
                        "of a core; the host window without our editor %.2f %%; with our editor open and "
                        "untouched %.2f %% (target < 1 %%), %d frames painted, the morph poll %s\n",
                        rounds, stretchMs / 1000.0, median(baseCpu), median(bareCpu), median(editorCpu), idleFrames,
                        morphPollResting ? "resting" : "running");
            std::printf("the open editor adds %.2f %% of a core over the host window alone (median of the rounds' "
                        "differences; target <= 0.3 %%); over the host window alone with the processor's morph poll "
                        "resting too (%.2f %%), what the editor itself costs: %.2f %%\n",
                        median(added), median(restingCpu), median(addedOwn));
            std::printf("wake-ups of the process's threads: %.1f per second with the open editor, %.1f per second "
                        "with the host window alone\n",
                        median(editorWakeUps), median(bareWakeUps));
            std::printf("audio playing, LFO on Morph, %.1f s each: message thread busy %.1f ms per second with the "
                        "editor open, %.1f ms per second without it; the editor adds %.1f ms per second\n",
                        idleSeconds, busyMs, baseBusyMs, busyMs - baseBusyMs);
            std::printf("memory an open editor adds: heap %.2f MiB, resident %.2f MiB\n", heapOpen - heapBefore,
                        residentOpen - residentBefore);
            if (coldMs < 0.0 || warm.front() < 0.0)
                status = 1;
        }
        return status;
    });
}
