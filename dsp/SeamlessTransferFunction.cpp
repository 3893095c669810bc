#include "dsp/SeamlessTransferFunction.h"

#include <algorithm>

namespace dsp_core
{
SeamlessTransferFunction::SeamlessTransferFunction() : state(std::make_unique<State>())
{
    state->rendererClock = EventDrivenRenderer::realClock();
    state->audioEngine.setHandOverTrigger(&state->trigger);
}

SeamlessTransferFunction::~SeamlessTransferFunction()
{
    auto& s = *state;
    s.mixer.setOnChange(nullptr);

    if (s.renderer != nullptr)
        s.renderer->setDispatcher(nullptr);
    if (s.dispatcher != nullptr)
        s.dispatcher->setRenderer(nullptr);

    if (s.dispatcher != nullptr)
    {
        s.dispatcher->cancelPendingUpdate();
        s.dispatcher->stopTimer();
    }
    if (s.renderer != nullptr)
    {
        s.renderer->cancelPendingUpdate();
        s.renderer->stopTimer();
    }

    s.visualizerCallback = nullptr;
    s.dispatcher.reset();
    s.renderer.reset(); // joins the thread cooperatively
    state.reset();
}

void SeamlessTransferFunction::setClocks(EventDrivenRenderer::Clock rendererClock,
                                         std::function<double()> dispatcherClock)
{
    if (rendererClock.nowMs && rendererClock.sleepMs)
        state->rendererClock = std::move(rendererClock);
    state->dispatcherClock = std::move(dispatcherClock);
}

void SeamlessTransferFunction::startSeamlessUpdates()
{
    auto& s = *state;
    s.messageThread.store(juce::Thread::getCurrentThreadId(), std::memory_order_release);

    // A restart replaces both helpers; the old renderer leaves before the new one starts.
    if (s.renderer != nullptr)
        s.renderer->setDispatcher(nullptr);
    if (s.dispatcher != nullptr)
        s.dispatcher->setRenderer(nullptr);
    s.renderer.reset();
    s.dispatcher.reset();

    const bool attached = s.selectedLaneSamples != nullptr;
    s.renderer = std::make_unique<EventDrivenRenderer>(s.mixer, s.audioEngine, s.wakeEvent);
    s.renderer->setClock(s.rendererClock);
    s.renderer->setVisualizerCopyEnabled(attached);
    s.renderer->startRendering();

    s.dispatcher = std::make_unique<VisualizerUpdateDispatcher>(s.mixer);
    if (s.dispatcherClock)
        s.dispatcher->setClock(s.dispatcherClock);
    s.dispatcher->setVisualizerCallback(s.visualizerCallback);
    s.dispatcher->setTableCopyEnabled(attached);
    s.dispatcher->setSelectedLaneSource(s.selectedLaneSamples.get(), &s.selectedLaneIndex);
    s.dispatcher->setRenderer(s.renderer.get());

    State* record = state.get();
    s.mixer.setOnChange([record] {
        // Runs on whichever thread changed the model. Off the message thread (host
        // automation, the audio thread's mix values) only the lock-free wake-up is posted;
        // the render that follows triggers the dispatcher, and its poll catches the rest.
        record->wakeEvent.signal();
        if (juce::Thread::getCurrentThreadId() == record->messageThread.load(std::memory_order_acquire))
            if (auto* d = record->dispatcher.get())
                d->triggerAsyncUpdate();
    });

    {
        const LaneMixer::ScopedStructuralEdit structure(s.mixer);
        const std::lock_guard<std::mutex> lock(s.renderer->getRenderLock());
        s.renderer->doRender(true);
    }

    s.dispatcher->runUpdate();
    s.dispatcher->markShown(s.mixer.getVersion(), s.selectedLaneIndex.load(), s.dispatcher->nowMs());

    // Hosts may construct the plug-in off the message thread: only now, with the dispatcher
    // set up and the first table shown, may the message thread (its timer, or the renderer's
    // asynchronous update) run it.
    s.renderer->setDispatcher(s.dispatcher.get());
    s.dispatcher->startTimer(VisualizerUpdateDispatcher::kPollIntervalMs);
}

std::mutex& SeamlessTransferFunction::renderLockForImmediate() noexcept
{
    return state->renderer != nullptr ? state->renderer->getRenderLock() : state->fallbackRenderLock;
}

void SeamlessTransferFunction::renderLUTImmediate()
{
    auto& s = *state;
    {
        // Same lock order as the renderer thread: structure, then render lock.
        const LaneMixer::ScopedStructuralEdit structure(s.mixer);
        const std::lock_guard<std::mutex> lock(renderLockForImmediate());

        const std::uint64_t v = s.mixer.getVersion();
        // Takes back a table the audio side has not claimed yet, or waits out an adoption
        // in progress; from here until publishing no other party touches this slot.
        LUTBuffer* slot = s.audioEngine.claimWriteSlot(true);
        s.mixer.computeMix(slot->table.data(), LUTBuffer::kTableSize);
        slot->finishRender(v, s.mixer.getExtrapolationMode(), s.mixer.isSoftClipEnabled());

        // Copies are taken before publishing: once adopted, the slot belongs to the audio side.
        if (s.renderer != nullptr)
            s.renderer->storeVisualizerTable(slot->table.data());
        if (s.dispatcher != nullptr)
            if (auto* copy = s.dispatcher->getTableCopy())
                std::copy(slot->table.begin(), slot->table.end(), copy->begin());

        s.audioEngine.publishWriteSlot();
    }

    if (s.dispatcher != nullptr)
        s.dispatcher->incrementUpdateCount();

    const int lane = s.selectedLaneIndex.load();
    if (s.selectedLaneSamples != nullptr && lane >= 0 && lane < s.mixer.getNumLanes())
        VisualizerUpdateDispatcher::sampleLane(s.mixer, lane, *s.selectedLaneSamples);

    // Called without the locks held, so the callback may read the model or render again.
    if (s.visualizerCallback)
        s.visualizerCallback();
}

void SeamlessTransferFunction::setVisualizerCallback(std::function<void()> callback)
{
    auto& s = *state;
    s.visualizerCallback = std::move(callback);
    if (s.dispatcher != nullptr)
    {
        s.dispatcher->setVisualizerCallback(s.visualizerCallback);
        s.dispatcher->setSelectedLaneSource(s.selectedLaneSamples.get(), &s.selectedLaneIndex);
    }
}

void SeamlessTransferFunction::attachVisualizerBuffers()
{
    auto& s = *state;
    if (s.selectedLaneSamples != nullptr)
        return;
    s.selectedLaneSamples = std::make_unique<std::array<double, kSelectedLanePoints>>();
    if (s.renderer == nullptr || s.dispatcher == nullptr)
        return; // startSeamlessUpdates sets them up

    s.renderer->setVisualizerCopyEnabled(true);
    s.dispatcher->setTableCopyEnabled(true);
    s.dispatcher->setSelectedLaneSource(s.selectedLaneSamples.get(), &s.selectedLaneIndex);
    // The renderer's new copy is empty until its next render, so this update mixes the
    // model directly: the picture of the current table.
    s.dispatcher->runUpdate();
    s.dispatcher->markShown(s.mixer.getVersion(), s.selectedLaneIndex.load(), s.dispatcher->nowMs());
}

void SeamlessTransferFunction::detachVisualizerBuffers()
{
    auto& s = *state;
    if (s.dispatcher != nullptr)
    {
        s.dispatcher->setSelectedLaneSource(nullptr, &s.selectedLaneIndex);
        s.dispatcher->setTableCopyEnabled(false);
    }
    if (s.renderer != nullptr)
        s.renderer->setVisualizerCopyEnabled(false);
    s.selectedLaneSamples.reset();
}

void SeamlessTransferFunction::setSelectedLaneIndex(int index)
{
    auto& s = *state;
    if (s.selectedLaneIndex.exchange(index) != index && s.dispatcher != nullptr)
        s.dispatcher->triggerAsyncUpdate();
}
} // namespace dsp_core
