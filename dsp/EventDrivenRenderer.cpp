#include "dsp/EventDrivenRenderer.h"

#include "dsp/AudioEngine.h"
#include "dsp/LaneMixer.h"
#include "dsp/VisualizerUpdateDispatcher.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dsp_core
{
EventDrivenRenderer::Clock EventDrivenRenderer::realClock()
{
    return { [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                return (double) std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 0.001;
            },
             [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); } };
}

EventDrivenRenderer::EventDrivenRenderer(LaneMixer& m, AudioEngine& e, RenderWakeEvent& w)
    : juce::Thread("GRS-LUTRenderer"), mixer(&m), engine(&e), wakeEvent(w), clock(realClock())
{
}

EventDrivenRenderer::~EventDrivenRenderer()
{
    stopRendering();
    cancelPendingUpdate();
    stopTimer();
}

void EventDrivenRenderer::setClock(Clock newClock)
{
    if (newClock.nowMs && newClock.sleepMs)
        clock = std::move(newClock);
}

bool EventDrivenRenderer::startRendering()
{
    const bool started = startThread(juce::Thread::Priority::high);
    startTimer(kFallbackTimerMs);
    return started;
}

void EventDrivenRenderer::stopRendering()
{
    signalThreadShouldExit();
    wakeEvent.signal();
    // No time-out: the thread leaves at its next check, and killing it could leave the
    // render lock or the mixer's structure lock held.
    waitForThreadToExit(-1);
}

void EventDrivenRenderer::setDispatcher(VisualizerUpdateDispatcher* newDispatcher)
{
    // The render lock is held around the thread's use of the dispatcher.
    const std::lock_guard<std::mutex> lock(renderLock);
    dispatcher.store(newDispatcher, std::memory_order_release);
}

void EventDrivenRenderer::handleAsyncUpdate()
{
    wakeEvent.signal();
}
void EventDrivenRenderer::requestRender()
{
    wakeEvent.signal();
}
void EventDrivenRenderer::timerCallback()
{
    wakeEvent.signal();
}

void EventDrivenRenderer::run()
{
    while (! threadShouldExit())
    {
        wakeEvent.wait();
        if (threadShouldExit())
            return;

        const double now = clock.nowMs();
        if (nextRenderTimeMs > now)
        {
            clock.sleepMs((int) (nextRenderTimeMs - now) + 1);
            if (threadShouldExit())
                return;
        }

        const double t = clock.nowMs();
        {
            const LaneMixer::ScopedStructuralEdit structure(*mixer);
            const std::lock_guard<std::mutex> lock(renderLock);
            processWake();
        }
        nextRenderTimeMs = t + kMinRenderIntervalMs;
        wakeCount.fetch_add(1, std::memory_order_acq_rel);
    }
}

void EventDrivenRenderer::processWake()
{
    const std::uint64_t v = mixer->getVersion();
    if (v == lastVersion)
        return;

    const std::uint64_t m = mixer->getMixParamVersion();
    const bool onlyWeightsChanged = (v - m) == (lastVersion - lastMixParamVersion);
    if (onlyWeightsChanged && mixer->getMixerMode() == LaneMixer::MixerMode::Scan
        && mixer->getScanPosition() == lastScanPosition)
    {
        // Scan ignores weights and the position did not move: nothing audible changed.
        lastVersion = v;
        lastMixParamVersion = m;
        return;
    }

    // The audio side must have adopted the previous table and finished fading to it;
    // otherwise the end of that crossfade wakes this thread again (the fallback timer only
    // matters while no audio runs).
    if (engine->isHandOverFreeElseWakeWhenFree())
        doRender();
}

void EventDrivenRenderer::doRender(bool revokePending)
{
    // The values the table reflects, read before mixing: an edit landing during the mix
    // moves the counters past them and is rendered by a later wake-up.
    const std::uint64_t v = mixer->getVersion();
    const std::uint64_t m = mixer->getMixParamVersion();
    const double scan = mixer->getScanPosition();

    LUTBuffer* slot = engine->claimWriteSlot(revokePending);
    if (slot == nullptr)
        return; // a table is still published; processWake normally prevents this

    mixer->computeMix(slot->table.data(), LUTBuffer::kTableSize);
    slot->finishRender(v, mixer->getExtrapolationMode(), mixer->isSoftClipEnabled());

    storeVisualizerTable(slot->table.data());
    engine->publishWriteSlot();

    lastVersion = v;
    lastMixParamVersion = m;
    lastScanPosition = scan;
    renderCount.fetch_add(1, std::memory_order_acq_rel);

    if (auto* d = dispatcher.load(std::memory_order_acquire))
        d->triggerAsyncUpdate();
}

void EventDrivenRenderer::setVisualizerCopyEnabled(bool enabled)
{
    // Allocated and freed outside the lock: the renderer never waits for either.
    auto copy = enabled ? std::make_unique<std::array<double, LUTBuffer::kTableSize>>() : nullptr;
    {
        const std::lock_guard<std::mutex> lock(visualizerCopyLock);
        if ((visualizerCopy != nullptr) == enabled)
            return;
        std::swap(copy, visualizerCopy);
        hasVisualizerCopy = false;
    }
}

bool EventDrivenRenderer::copyVisualizerTable(double* destination) const
{
    const std::lock_guard<std::mutex> lock(visualizerCopyLock);
    if (visualizerCopy == nullptr || ! hasVisualizerCopy)
        return false;
    std::copy(visualizerCopy->begin(), visualizerCopy->end(), destination);
    return true;
}

void EventDrivenRenderer::storeVisualizerTable(const double* source)
{
    const std::lock_guard<std::mutex> lock(visualizerCopyLock);
    if (visualizerCopy == nullptr)
        return;
    std::copy(source, source + LUTBuffer::kTableSize, visualizerCopy->begin());
    hasVisualizerCopy = true;
}
} // namespace dsp_core
