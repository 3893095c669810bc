/*
 * Decides when the visualiser needs a new picture and produces it. The asynchronous update and the
 * timer both end in maybeUpdate, which compares the mixer's version and the selected lane with
 * those last shown and either returns, postpones itself or calls runUpdate. The one timer serves
 * both as the slow poll and as the short delay after an early request. Buffers and the lane index
 * set from outside are borrowed, so their owner must clear them here before freeing them.
 */
#include "dsp/VisualizerUpdateDispatcher.h"

#include "dsp/EventDrivenRenderer.h"
#include "dsp/LaneMixer.h"

#include <algorithm>

namespace dsp_core
{
VisualizerUpdateDispatcher::VisualizerUpdateDispatcher(LaneMixer& m) : mixer(&m) {}

VisualizerUpdateDispatcher::~VisualizerUpdateDispatcher()
{
    cancelPendingUpdate();
    stopTimer();
    visualizerCallback = nullptr;
}

void VisualizerUpdateDispatcher::setSelectedLaneSource(std::array<double, kSelectedLanePoints>* samples,
                                                       const std::atomic<int>* index) noexcept
{
    selectedLaneSamples = samples;
    selectedLaneIndex = index;
}

void VisualizerUpdateDispatcher::setClock(std::function<double()> nowMsFunction)
{
    clock = std::move(nowMsFunction);
}

double VisualizerUpdateDispatcher::nowMs() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

// Without this record after a direct runUpdate, the next poll could take the same state for a
// change and draw it again.
void VisualizerUpdateDispatcher::markShown(std::uint64_t version, int selectedLane, double timeMs) noexcept
{
    lastVersion = version;
    lastSelectedLane = selectedLane;
    lastUpdateTimeMs = timeMs;
}

void VisualizerUpdateDispatcher::handleAsyncUpdate()
{
    maybeUpdate();
}
void VisualizerUpdateDispatcher::timerCallback()
{
    maybeUpdate();
}

void VisualizerUpdateDispatcher::maybeUpdate()
{
    // Both values are read before the update runs, so a change arriving during it still differs
    // from the recorded ones and is caught by a later call.
    const std::uint64_t v = mixer->getVersion();
    const int selected = selectedLaneIndex != nullptr ? selectedLaneIndex->load() : -1;
    if (v == lastVersion && selected == lastSelectedLane)
        return;

    const double now = nowMs();
    const double elapsed = now - lastUpdateTimeMs;
    if (elapsed < kMinUpdateIntervalMs)
    {
        // Rounds the wait up so that it does not end early: 5 ms elapsed leaves 11.67, giving a 12
        // ms timer.
        startTimer((int) (kMinUpdateIntervalMs - elapsed) + 1);
        return;
    }

    lastUpdateTimeMs = now;
    runUpdate();
    lastVersion = v;
    lastSelectedLane = selected;
    // Returns to the slow poll, since a postponed update leaves the timer at its short interval.
    startTimer(kPollIntervalMs);
}

void VisualizerUpdateDispatcher::setTableCopyEnabled(bool enabled)
{
    if (! enabled)
        tableCopy.reset();
    else if (tableCopy == nullptr)
        tableCopy = std::make_unique<std::array<double, LUTBuffer::kTableSize>>();
}

void VisualizerUpdateDispatcher::runUpdate()
{
    if (tableCopy != nullptr)
    {
        const bool copied = renderer != nullptr && renderer->copyVisualizerTable(tableCopy->data());
        // Without a renderer, or when it has no table to hand over, the model is mixed here under
        // the structural edit.
        if (! copied)
        {
            const LaneMixer::ScopedStructuralEdit structure(*mixer);
            mixer->computeMix(tableCopy->data(), LUTBuffer::kTableSize);
        }
    }

    incrementUpdateCount();

    if (selectedLaneSamples != nullptr && selectedLaneIndex != nullptr)
    {
        const int lane = selectedLaneIndex->load();
        // An index outside the current lanes leaves the earlier samples unchanged.
        if (lane >= 0 && lane < mixer->getNumLanes())
            sampleLane(*mixer, lane, *selectedLaneSamples);
    }

    // Called last, so the callback finds the table, count and lane samples already updated.
    if (visualizerCallback)
        visualizerCallback();
}

void VisualizerUpdateDispatcher::sampleLane(const LaneMixer& m, int lane, std::array<double, kSelectedLanePoints>& out)
{
    // Held to the end of the function, because source and curve point into the mixer's lanes.
    const LaneMixer::ScopedStructuralEdit structure(m);
    const Lane* source = m.getLane(lane);
    if (source == nullptr)
        return;

    const auto& curve = source->curve;
    const int size = (int) curve.size();
    auto at = [&](int i) { return i < size ? curve[(size_t) i] : 0.0; };

    for (int j = 0; j < kSelectedLanePoints; ++j)
    {
        // Maps j = 0 to position 0 and j = 1023 to kLastIndex; there f is 0 and the min below
        // keeps the right neighbour within the table.
        const double c = ((double) j / (double) (kSelectedLanePoints - 1)) * (double) LUTBuffer::kLastIndex;
        const int i = (int) c;
        const double f = c - (double) i;
        out[(size_t) j] = at(std::min(i + 1, LUTBuffer::kLastIndex)) * f + (1.0 - f) * at(i);
    }
}
} // namespace dsp_core
