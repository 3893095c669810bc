#pragma once

#include "dsp/IRenderTrigger.h"
#include "dsp/LUTBuffer.h"
#include "dsp/RenderWakeEvent.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace dsp_core
{
class AudioEngine;
class LaneMixer;
class VisualizerUpdateDispatcher;

// The renderer thread "GRS-LUTRenderer": sleeps on its wake-up event (signalled by model
// changes, host automation, the end of a crossfade it waits for and a 200 ms timer),
// handles a wake no sooner than 8.33 ms after the previous one, and mixes the lanes into
// the audio engine's write slot when the mixer's version moved and the audio side has
// adopted the previous table and finished its crossfade. A render held back by that
// hand-over is retried when the crossfade ends. A change of weights alone in Scan mode
// with the scan position unchanged is recorded without rendering.
//
// Locks, always in this order: the mixer's structure lock, then renderLock, then
// visualizerCopyLock. The thread holds the first two from the version check through the
// render, so no lane storage is freed or moved while it mixes.
class EventDrivenRenderer : public juce::AsyncUpdater, public juce::Timer, public IRenderTrigger, public juce::Thread
{
public:
    static constexpr double kMinRenderIntervalMs = 8.33;
    static constexpr int kFallbackTimerMs = 200;

    // A monotonic millisecond clock and a sleep, replaceable so tests control time.
    struct Clock
    {
        std::function<double()> nowMs;
        std::function<void(int)> sleepMs;
    };
    static Clock realClock();

    EventDrivenRenderer(LaneMixer& mixer, AudioEngine& engine, RenderWakeEvent& wakeEvent);
    // Stops the thread cooperatively (see stopRendering).
    ~EventDrivenRenderer() override;

    // Before startRendering only.
    void setClock(Clock newClock);

    // Starts the thread at high priority and the fallback timer (message thread).
    bool startRendering();

    // Asks the thread to exit, wakes it and waits until it has returned; never kills it.
    // Every wait inside the thread is either the wake-up event or a bounded sleep, so the
    // join is bounded by one render.
    void stopRendering();

    // The dispatcher to notify after each render; nullptr unwires. Safe against a render
    // in progress: after it returns the thread no longer uses the previous dispatcher.
    void setDispatcher(VisualizerUpdateDispatcher* newDispatcher);

    // Each of these only signals the wake-up event (lock-free; any thread).
    void handleAsyncUpdate() override;
    void requestRender() override;
    void timerCallback() override;

    void run() override;

    // The rule of one wake-up: version check, Scan skip, render when the hand-over is free.
    // The caller holds the mixer's structure lock and renderLock.
    void processWake();

    // Mixes into the write slot, publishes it and refreshes the visualiser copy. With
    // revokePending (the first render at start-up) a table still waiting for adoption is
    // taken back and replaced; otherwise nothing happens while one is published.
    // The caller holds the mixer's structure lock and renderLock.
    void doRender(bool revokePending = false);

    std::mutex& getRenderLock() noexcept { return renderLock; }

    // The visualiser copy of the rendered table exists only while an editor shows it.
    // Enabling allocates and disabling frees, both on the message thread; the renderer
    // thread only copies into it, under visualizerCopyLock. A new copy is empty until the
    // next render.
    void setVisualizerCopyEnabled(bool enabled);

    // Copies the latest rendered table; false (and nothing copied) before the first render
    // since the copy was enabled, and while it is not.
    bool copyVisualizerTable(double* destination) const;
    // Replaces the visualiser copy, if there is one (the immediate render keeps it current).
    void storeVisualizerTable(const double* source);

    // Counters recorded at the last render (or Scan skip). Read under renderLock, or
    // after the thread has stopped.
    std::uint64_t getLastVersion() const noexcept { return lastVersion; }
    std::uint64_t getLastMixParamVersion() const noexcept { return lastMixParamVersion; }
    double getLastScanPosition() const noexcept { return lastScanPosition; }

    // Tables published by this renderer so far (any thread).
    std::uint64_t getRenderCount() const noexcept { return renderCount.load(std::memory_order_acquire); }
    // Wake-ups handled so far (any thread).
    std::uint64_t getWakeCount() const noexcept { return wakeCount.load(std::memory_order_acquire); }

private:
    LaneMixer* mixer;
    AudioEngine* engine;
    std::atomic<VisualizerUpdateDispatcher*> dispatcher { nullptr };
    std::mutex renderLock;
    std::uint64_t lastVersion = 0;
    std::uint64_t lastMixParamVersion = 0;
    double lastScanPosition = 0.0;
    double nextRenderTimeMs = 0.0;
    mutable std::mutex visualizerCopyLock;
    std::unique_ptr<std::array<double, LUTBuffer::kTableSize>> visualizerCopy;
    bool hasVisualizerCopy = false;
    RenderWakeEvent& wakeEvent;
    Clock clock;
    std::atomic<std::uint64_t> renderCount { 0 };
    std::atomic<std::uint64_t> wakeCount { 0 };
};
} // namespace dsp_core
