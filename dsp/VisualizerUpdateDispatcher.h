#pragma once

#include "dsp/LUTBuffer.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace dsp_core
{
class EventDrivenRenderer;
class LaneMixer;

// Message-thread hand-off of the newest table to the curve visualiser: triggered by model
// changes made on the message thread, by every finished render and by a 200 ms poll, it
// runs at most once per 16.67 ms when the mixer's version or the selected lane changed.
// All of its operations run on the message thread; triggerAsyncUpdate may also be called
// by the renderer thread.
class VisualizerUpdateDispatcher : public juce::AsyncUpdater, public juce::Timer
{
public:
    static constexpr int kPollIntervalMs = 200;
    static constexpr double kMinUpdateIntervalMs = 16.67;
    static constexpr int kSelectedLanePoints = 1024;

    explicit VisualizerUpdateDispatcher(LaneMixer& mixer);
    ~VisualizerUpdateDispatcher() override;

    void setRenderer(EventDrivenRenderer* newRenderer) noexcept { renderer = newRenderer; }
    void setVisualizerCallback(std::function<void()> callback) { visualizerCallback = std::move(callback); }
    void setSelectedLaneSource(std::array<double, kSelectedLanePoints>* samples,
                               const std::atomic<int>* index) noexcept;
    // A replaceable millisecond clock (tests); the framework's high-resolution counter by default.
    void setClock(std::function<double()> nowMs);

    void handleAsyncUpdate() override;
    void timerCallback() override;

    // Copies the newest table (the renderer's copy, or a direct mix when there is none)
    // into the table copy if there is one, bumps updateCount, samples the selected lane
    // and calls the visualiser.
    void runUpdate();

    // Records what the last update showed (start-up runs runUpdate directly).
    void markShown(std::uint64_t version, int selectedLane, double timeMs) noexcept;

    // The visualiser's live curve source and its change counter. The copy exists only
    // while an editor shows it (nullptr otherwise); enabling allocates, disabling frees.
    void setTableCopyEnabled(bool enabled);
    const std::array<double, LUTBuffer::kTableSize>* getTableCopy() const noexcept { return tableCopy.get(); }
    std::array<double, LUTBuffer::kTableSize>* getTableCopy() noexcept { return tableCopy.get(); }
    std::uint64_t getUpdateCount() const noexcept { return updateCount.load(std::memory_order_acquire); }
    void incrementUpdateCount() noexcept { updateCount.fetch_add(1, std::memory_order_acq_rel); }

    std::uint64_t getLastVersion() const noexcept { return lastVersion; }
    int getLastSelectedLane() const noexcept { return lastSelectedLane; }
    double nowMs() const;

    // Samples a lane's curve at 1024 evenly spaced points (linear interpolation); samples
    // beyond a short curve count as 0.
    static void sampleLane(const LaneMixer& mixer, int lane, std::array<double, kSelectedLanePoints>& out);

private:
    void maybeUpdate();

    LaneMixer* mixer;
    EventDrivenRenderer* renderer = nullptr;
    std::function<void()> visualizerCallback;
    std::uint64_t lastVersion = 0;
    std::array<double, kSelectedLanePoints>* selectedLaneSamples = nullptr;
    const std::atomic<int>* selectedLaneIndex = nullptr;
    int lastSelectedLane = -1;
    std::unique_ptr<std::array<double, LUTBuffer::kTableSize>> tableCopy;
    std::atomic<std::uint64_t> updateCount { 0 };
    double lastUpdateTimeMs = 0.0;
    std::function<double()> clock;
};
} // namespace dsp_core
