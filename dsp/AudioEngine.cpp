/*
 * Shapes audio through a lookup table and fades to each new table as it arrives. The render side
 * fills the slot from claimWriteSlot and calls publishWriteSlot; checkForNewLUT then adopts it on
 * the audio thread, and processBlock plays the fade. handOverState passes from idle to published
 * to adopting and back, and decides which side may touch the write slot. The read, spare and write
 * indices rotate, so tables change hands without being copied.
 */
#include "dsp/AudioEngine.h"

#include "dsp/TableLookupKernel.h"

#include <thread>

namespace dsp_core
{
AudioEngine::AudioEngine() noexcept
{
    for (auto& slot : slots)
        slot.setIdentity();
    fadeFrom = &slots[0];
    fadeTo = &slots[0];
}

void AudioEngine::checkForNewLUT() const noexcept
{
    if (handOverState.load(std::memory_order_acquire) != kPublished)
        return;

    // Claim the table; an immediate render may have revoked it a moment ago.
    int expected = kPublished;
    if (! handOverState.compare_exchange_strong(expected, kAdopting, std::memory_order_acquire,
                                                std::memory_order_relaxed))
        return;

    const int r = readIndex;
    const int s = spareIndex;
    const int w = writeIndex;

    if (! crossfadeActive.load(std::memory_order_relaxed))
    {
        // With read 0, spare 1 and write 2, this gives read 2, spare 0 and write 1: the fade runs
        // from slot 0 to slot 2 while the render side may fill slot 1.
        readIndex = w;
        spareIndex = r;
        writeIndex = s;
        fadeFrom = &slots[(size_t) r];
        fadeTo = &slots[(size_t) w];
    }
    else
    {
        // A table arrived mid-fade: freeze what is heard now (the old fade at its current
        // weight) into the slot being faded out, and fade from that to the new table.
        const double g = getCrossfadeNewWeight();
        const double keep = 1.0 - g;
        LUTBuffer& frozen = slots[(size_t) s];
        const LUTBuffer& current = slots[(size_t) r];
        const LUTBuffer& incoming = slots[(size_t) w];
        for (size_t k = 0; k < (size_t) LUTBuffer::kTableSize; ++k)
            frozen.table[k] = frozen.table[k] * keep + current.table[k] * g;
        frozen.slopeLow = frozen.slopeLow * keep + current.slopeLow * g;
        frozen.slopeHigh = frozen.slopeHigh * keep + current.slopeHigh * g;
        frozen.extrapolationMode = incoming.extrapolationMode;
        frozen.softClipEnabled = incoming.softClipEnabled;

        // The old read table is now blended into the frozen slot, so its own slot is free for
        // writing. The spare index stays, as it names the frozen slot.
        readIndex = w;
        writeIndex = r;
        fadeFrom = &slots[(size_t) s];
        fadeTo = &slots[(size_t) w];
    }

    // Set before the state returns to idle. isHandOverFreeElseWakeWhenFree reads the two in the
    // opposite order, so it cannot take the moment between them for a free hand-over.
    crossfadeActive.exchange(true, std::memory_order_acq_rel);
    crossfadePosition = 0;

    // Release: the rotation is visible before the render side may touch the write slot.
    handOverState.store(kIdle, std::memory_order_release);
}

void AudioEngine::fetchEdgeNodes(const LUTBuffer& table, int mode, int index, double* nodes) noexcept
{
    const double* t = table.table.data();
    constexpr int kLast = LUTBuffer::kLastIndex;
    constexpr int kPeriod = 2 * kLast; // 32766
    for (int n = 0; n < 4; ++n)
    {
        const int k = index - 1 + n;
        switch (mode)
        {
            case LUTBuffer::kExtrapolationClamp: nodes[n] = t[k < 0 ? 0 : (k > kLast ? kLast : k)]; break;
            case LUTBuffer::kExtrapolationMirror:
            {
                // Folds any index back into the table: k = -1 becomes 32765 and then 1, and k =
                // 16384 comes out as 16382. Adding the period first makes negative remainders
                // positive.
                int m = (k % kPeriod) + kPeriod;
                if (m >= kPeriod)
                    m -= kPeriod;
                if (m > kLast)
                    m = kPeriod - m;
                nodes[n] = t[m];
                break;
            }
            default:
                if (k < 0)
                    nodes[n] = (double) k * table.slopeLow + t[0];
                else if (k > kLast)
                    nodes[n] = (double) (k - kLast) * table.slopeHigh + t[kLast];
                else
                    nodes[n] = t[k];
                break;
        }
    }
}

void AudioEngine::processBlock(double* const* channels, int numChannels, int numSamples) const noexcept
{
    int start = 0;
    while (start < numSamples && crossfadeActive.load(std::memory_order_relaxed))
    {
        // One weight for all channels of a sample, with the fade advanced once per sample, keeps
        // the channels in step.
        const double g = getCrossfadeNewWeight();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][start] = evaluateCrossfade(fadeFrom, fadeTo, channels[ch][start], 1.0 - g, g);
        advanceCrossfade();
        ++start;
    }

    if (start >= numSamples)
        return;

    const LUTBuffer& table = slots[(size_t) readIndex];
    for (int ch = 0; ch < numChannels; ++ch)
        shapeThroughTable(*this, table, channels[ch] + start, numSamples - start);
}

void AudioEngine::prepareToPlay(double newSampleRate) noexcept
{
    if (newSampleRate > 0.0 && std::isfinite(newSampleRate))
        sampleRate = newSampleRate;
    // At least one sample, so the crossfade weight is always defined.
    crossfadeLength = std::max(1, (int) (sampleRate * kCrossfadeMilliseconds / 1000.0));
    // A new rate can shorten the fade to less than the position already reached, so it is ended
    // here. The exchange makes sure the notice is sent only if a fade was active.
    if (crossfadePosition >= crossfadeLength && crossfadeActive.exchange(false, std::memory_order_seq_cst))
        notifyHandOverFree();
}

bool AudioEngine::isHandOverFreeElseWakeWhenFree() noexcept
{
    // The flag is raised before the checks, so a hand-over that comes free in between is not
    // missed. It stays raised when the answer is false.
    renderWaiting.store(true, std::memory_order_seq_cst);
    if (handOverState.load(std::memory_order_seq_cst) != kIdle || crossfadeActive.load(std::memory_order_seq_cst))
        return false;
    renderWaiting.store(false, std::memory_order_relaxed);
    return true;
}

// Gives null only if a table is pending and may not be revoked. An idle slot is returned without
// being marked as taken, so only one caller may fill it at a time.
LUTBuffer* AudioEngine::claimWriteSlot(bool revokePending) noexcept
{
    for (;;)
    {
        int state = handOverState.load(std::memory_order_acquire);
        if (state == kIdle)
            return &slots[(size_t) writeIndex];
        if (state == kAdopting)
        {
            // The audio thread is rotating the slots (a bounded pass); wait it out.
            std::this_thread::yield();
            continue;
        }
        if (! revokePending)
            return nullptr;
        if (handOverState.compare_exchange_strong(state, kIdle, std::memory_order_acq_rel, std::memory_order_acquire))
            return &slots[(size_t) writeIndex];
        // Lost to the audio thread's claim: loop and wait for its rotation to finish.
    }
}

void AudioEngine::publishWriteSlot() noexcept
{
    // The observer runs before the state changes, because from then on the audio thread may adopt
    // the slot and rotate writeIndex.
    if (publishObserver)
        publishObserver(slots[(size_t) writeIndex]);
    handOverState.store(kPublished, std::memory_order_release);
}
} // namespace dsp_core
