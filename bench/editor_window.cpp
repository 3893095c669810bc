// The editor window's costs, measured as a host opens it on a display (run it under Xvfb,
// in a Release build):
//   - the time from createEditor to the first painted frame of the host window holding it
//     (target: at most 150 ms), over several openings; also with a secret store that answers
//     only after 2 s (a fresh one per opening, as a first opening meets it), and the time
//     until the stored sign-in has arrived then;
//   - the CPU time an open, untouched editor takes with no audio over a stretch of time
//     (default 10 s; target: under 1 % of a core, nothing repaints while nothing changes),
//     with the number of frames painted meanwhile;
//   - the memory an open editor adds (heap in use and resident size, after the first frame).
//   bench_editor_window [idle seconds]
// HOME points at a fresh folder for the run, so the window's property files stay there.
#include "ProcessMemory.h"
#include "plugin/PluginAudioProcessor.h"
#include "EditorBenchEnvironment.h"
#include "services/community/KorvelAuthStore.h"
#include "tests/support/ProcessorProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
    o.editor.reset(processor.createEditorIfNeeded());
    o.window->setBounds(8, 8, o.editor->getWidth(), o.editor->getHeight());
    o.window->addAndMakeVisible(*o.editor);
    o.window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    o.window->setVisible(true);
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
    processor.editorBeingDeleted(o.editor.get());
    o.editor = nullptr;
    o.window->removeFromDesktop();
    o.window = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    const double idleSeconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
    const char* home = prepareEditorBenchEnvironment("bench_editor_window");
    if (home == nullptr)
        return 1;
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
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

            // The processor alone, for comparison: its renderer and visualiser timers run too.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
            const double baseStart = processCpuSeconds();
            const double baseWallStart = nowMs();
            juce::MessageManager::getInstance()->runDispatchLoopUntil((int) (idleSeconds * 1000.0));
            const double baseCpu = processCpuSeconds() - baseStart;
            const double baseWall = (nowMs() - baseWallStart) / 1000.0;

            const double heapBefore = heapMiB(), residentBefore = residentMiB();
            auto idle = open(processor);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
            const double heapOpen = heapMiB(), residentOpen = residentMiB();

            const int framesBefore = idle.window->frames;
            const double cpuStart = processCpuSeconds();
            const double wallStart = nowMs();
            juce::MessageManager::getInstance()->runDispatchLoopUntil((int) (idleSeconds * 1000.0));
            const double cpu = processCpuSeconds() - cpuStart;
            const double wall = (nowMs() - wallStart) / 1000.0;
            const int idleFrames = idle.window->frames - framesBefore;
            close(processor, idle);

            std::printf("createEditor to first painted frame: first opening %.1f ms; then median %.1f ms, "
                        "worst %.1f ms over %zu openings (target <= 150 ms)\n",
                        coldMs, warm[warm.size() / 2], warm.back(), warm.size());
            std::printf("with a secret store answering after %d ms: to first painted frame median %.1f ms, worst "
                        "%.1f ms (target <= 150 ms); signed in after median %.1f ms; %zu openings\n",
                        SlowSecretStore::kAnswerMs, slow.toFirstFrameMs[slow.toFirstFrameMs.size() / 2],
                        slow.toFirstFrameMs.back(), slow.toSignedInMs[slow.toSignedInMs.size() / 2],
                        slow.toFirstFrameMs.size());
            std::printf("open editor, untouched, no audio, %.1f s: CPU %.3f s = %.2f %% of a core (target < 1 %%), "
                        "%d frames painted\n",
                        wall, cpu, 100.0 * cpu / wall, idleFrames);
            std::printf("the processor alone, no editor, %.1f s: CPU %.3f s = %.2f %% of a core; the open editor "
                        "adds %.2f %% of a core\n",
                        baseWall, baseCpu, 100.0 * baseCpu / baseWall, 100.0 * (cpu / wall - baseCpu / baseWall));
            std::printf("memory an open editor adds: heap %.2f MiB, resident %.2f MiB\n", heapOpen - heapBefore,
                        residentOpen - residentBefore);
            if (coldMs < 0.0 || warm.front() < 0.0)
                status = 1;
        }
    }
    juce::File(home).deleteRecursively();
    return status;
}
