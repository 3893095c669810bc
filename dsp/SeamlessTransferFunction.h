#pragma once

#include "dsp/AudioEngine.h"
#include "dsp/EventDrivenRenderer.h"
#include "dsp/IRenderTrigger.h"
#include "dsp/LaneMixer.h"
#include "dsp/RenderWakeEvent.h"
#include "dsp/VisualizerUpdateDispatcher.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace dsp_core
{
// Turns edits of the lane model into curve tables that the audio thread applies without
// waiting: owns the lane mixer, the audio engine with its three table slots, the renderer
// thread and the visualiser dispatcher.
//
// Threads: the message thread constructs, starts, renders immediately, sets the visualiser
// callback and the selected lane, and destroys. The audio thread uses only the audio
// engine. Any thread may change lane weights and call the render trigger; the mixer's
// change callback installed here stays lock-free off the message thread.
class SeamlessTransferFunction
{
public:
    static constexpr int kSelectedLanePoints = VisualizerUpdateDispatcher::kSelectedLanePoints;

    SeamlessTransferFunction();
    ~SeamlessTransferFunction();

    SeamlessTransferFunction(const SeamlessTransferFunction&) = delete;
    SeamlessTransferFunction& operator=(const SeamlessTransferFunction&) = delete;

    LaneMixer& getMixer() noexcept { return state->mixer; }
    const LaneMixer& getMixer() const noexcept { return state->mixer; }
    AudioEngine& getAudioEngine() noexcept { return state->audioEngine; }
    const AudioEngine& getAudioEngine() const noexcept { return state->audioEngine; }

    // Starts the renderer thread and the dispatcher, installs the mixer's change callback,
    // renders and publishes the first table and gives the visualiser its first update.
    // Message thread, once the mixer holds its defaults.
    void startSeamlessUpdates();

    // Renders and publishes synchronously on the calling (message) thread. Holds the render
    // lock, so it never overlaps the renderer; a table still waiting for adoption is taken
    // back and replaced. May be called inside a structural edit of the mixer.
    void renderLUTImmediate();

    // Message thread. An empty callback clears it.
    void setVisualizerCallback(std::function<void()> callback);

    // Message thread: the editor's selected lane (-1 for none); a change triggers the
    // dispatcher.
    void setSelectedLaneIndex(int index);
    int getSelectedLaneIndex() const noexcept { return state->selectedLaneIndex.load(); }

    // What only an open editor reads: the renderer's and the dispatcher's table copies and
    // the selected lane's samples. Attaching allocates them and brings them up to date
    // with an update of the visualiser (also before start: they are then set up by it);
    // detaching frees them. Renders and updates skip them while detached. Message thread.
    void attachVisualizerBuffers();
    void detachVisualizerBuffers();
    // The selected lane's samples; nullptr while detached.
    const std::array<double, kSelectedLanePoints>* getSelectedLaneSamples() const noexcept
    {
        return state->selectedLaneSamples.get();
    }

    // Wakes the renderer from any thread (host automation holds it). Valid for the whole
    // life of this object, before and after start.
    IRenderTrigger& getRenderTrigger() noexcept { return state->trigger; }

    EventDrivenRenderer* getRenderer() noexcept { return state->renderer.get(); }
    VisualizerUpdateDispatcher* getDispatcher() noexcept { return state->dispatcher.get(); }

    // Replaces the clocks of the renderer and the dispatcher (tests); before start only.
    void setClocks(EventDrivenRenderer::Clock rendererClock, std::function<double()> dispatcherClock);

private:
    // Wakes the renderer through the shared event, whichever renderer is running.
    struct WakeTrigger : IRenderTrigger
    {
        explicit WakeTrigger(RenderWakeEvent& e) : event(e) {}
        void requestRender() override { event.signal(); }
        RenderWakeEvent& event;
    };

    // One heap record at a fixed address: the renderer, the dispatcher and the mixer's
    // callback keep pointers into it.
    struct State
    {
        LaneMixer mixer;
        AudioEngine audioEngine;
        RenderWakeEvent wakeEvent;
        WakeTrigger trigger { wakeEvent };
        std::unique_ptr<EventDrivenRenderer> renderer;
        std::unique_ptr<VisualizerUpdateDispatcher> dispatcher;
        std::function<void()> visualizerCallback;
        std::unique_ptr<std::array<double, kSelectedLanePoints>> selectedLaneSamples; // while attached
        std::atomic<int> selectedLaneIndex { -1 };
        std::atomic<juce::Thread::ThreadID> messageThread { nullptr };
        std::mutex fallbackRenderLock; // serialises immediate renders before the renderer exists
        EventDrivenRenderer::Clock rendererClock;
        std::function<double()> dispatcherClock;
    };

    void onMixerChanged();
    std::mutex& renderLockForImmediate() noexcept;

    std::unique_ptr<State> state;
};
} // namespace dsp_core
