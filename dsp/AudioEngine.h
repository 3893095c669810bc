#pragma once

#include "dsp/IRenderTrigger.h"
#include "dsp/LUTBuffer.h"
#include "dsp/Smoothstep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>

namespace dsp_core
{
// The audio-thread side of the table hand-over: three LUTBuffer slots, the lookup with
// its edge modes and soft-clip knee, and the 5 ms crossfade from the old to the new table.
//
// Hand-over protocol. The render side (the renderer thread or an immediate render, one at
// a time under the renderer's render lock) writes only the slot at writeIndex and only
// while no table is published; it publishes by setting the hand-over state to Published.
// The audio thread claims a published table by compare-exchange (Published -> Adopting),
// rotates the slot roles, and releases the state back to Idle. An immediate render that
// finds a table still published revokes it by compare-exchange (Published -> Idle) before
// overwriting the slot, so exactly one side owns the write slot at any moment. After the
// rotation the write slot is neither read nor faded from.
//
// The audio-side calls (checkForNewLUT, the lookups, advanceCrossfade, processBlock) take
// no lock, allocate nothing and make no system call.
class AudioEngine
{
public:
    // Soft-clip knee: inputs up to the threshold pass unchanged; the range
    // [threshold, limit] is bent onto [threshold, 1] with slope 1 at the threshold and 0 at
    // the limit; inputs at or beyond the limit read the table's end sample.
    static constexpr double kSoftClipThreshold = 0.95;
    static constexpr double kSoftClipLimit = 1.0285398163397448;  // threshold + knee * pi/2
    static constexpr double kSoftClipKnee = 0.050000000000000044; // 1 - threshold
    static constexpr double kSoftClipRate = 12.732395447351628;   // 1 / (knee * pi/2)
    static constexpr double kHalfPi = 1.5707963267948966;

    // Linear-mode results are limited to +-24 dB.
    static constexpr double kLinearOutputLimit = 15.848931924611135;

    // Inputs are limited to this magnitude so the table position always fits an int;
    // far beyond every edge mode's useful range.
    static constexpr double kMaxInputMagnitude = 65536.0;

    static constexpr double kCrossfadeMilliseconds = 5.0;
    static constexpr double kStepsPerUnit = 0.5 * LUTBuffer::kLastIndex; // 8191.5 table steps per unit of x

    AudioEngine() noexcept;

    //==============================================================================
    // Audio thread.

    // Adopts a newly published table, once per block before the block is shaped, and
    // starts the crossfade to it. A table arriving during a crossfade is faded to from
    // exactly what is heard at that moment.
    void checkForNewLUT() const noexcept;

    // The shaped value of x from the current table, crossfading while a crossfade runs.
    // The integer argument is not used.
    double applyTransferFunction(double x, int = 0) const noexcept;

    // Lookup in one table: soft-clip mapping, edge mode, Catmull-Rom interpolation.
    // A NaN input gives 0; infinite inputs are treated as the largest input.
    double evaluateLUT(const LUTBuffer* table, double x) const noexcept;

    // Lookup in a weighted mix of two tables; soft clip and edge mode are taken from `to`.
    double evaluateCrossfade(const LUTBuffer* from, const LUTBuffer* to, double x, double fromWeight,
                             double toWeight) const noexcept;

    // dy/dx of one table at x (no crossfade): the derivative of the interpolating cubic
    // times the soft-clip knee's slope. Non-finite slopes give 0.
    double evaluateLUTDerivative(const LUTBuffer* table, double x) const noexcept;

    // applyTransferFunction (x) and evaluateLUTDerivative (getReadTable(), x) together,
    // bit for bit, from one input mapping and one fetch of the read table's nodes (the
    // table being read is the one a crossfade fades to).
    struct ValueAndSlope
    {
        double value;
        double slope;
    };
    ValueAndSlope applyTransferFunctionWithSlope(double x) const noexcept;

    // Once after every processed sample frame (all channels of one sample index).
    void advanceCrossfade() const noexcept;

    // Plain waveshaping of a block: every channel's samples through the current table,
    // with the crossfade advanced once per frame. Same result as applyTransferFunction per
    // sample followed by advanceCrossfade per frame.
    void processBlock(double* const* channels, int numChannels, int numSamples) const noexcept;

    // Weight of the new table at the current crossfade position (smoothstep).
    double getCrossfadeNewWeight() const noexcept;
    bool isCrossfadeActive() const noexcept { return crossfadeActive.load(std::memory_order_acquire); }

    const LUTBuffer* getReadTable() const noexcept { return &slots[(size_t) readIndex]; }
    const LUTBuffer* getFadeFrom() const noexcept { return fadeFrom; }
    const LUTBuffer* getFadeTo() const noexcept { return fadeTo; }

    //==============================================================================
    // Preparation (the host's thread while processing is stopped, or the audio thread
    // itself when the oversampling factor changes).

    // Stores the rate and sets the crossfade to 5 ms at it; a crossfade whose position
    // already reached the new length ends at once.
    void prepareToPlay(double newSampleRate) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    int getCrossfadePosition() const noexcept { return crossfadePosition; }

    //==============================================================================
    // Render side. Callers serialise themselves (the renderer's render lock).

    // A table is published and not yet adopted.
    bool isNewLUTReady() const noexcept { return handOverState.load(std::memory_order_acquire) != kIdle; }

    // Whether the audio side has adopted the last published table and finished fading to
    // it, so that a new one may be rendered. When not, the audio thread fires the hand-over
    // trigger as soon as that crossfade ends: a render held back by the hand-over is
    // retried then, not at some later wake-up.
    bool isHandOverFreeElseWakeWhenFree() noexcept;
    // The renderer's wake-up; set once by the owner before audio runs (null: none).
    void setHandOverTrigger(IRenderTrigger* trigger) noexcept { handOverTrigger = trigger; }

    // The slot the render side may fill, or nullptr while a table is published (or being
    // adopted). With revokePending, a published table that the audio thread has not yet
    // claimed is taken back (and will be replaced); an adoption in progress is waited out.
    LUTBuffer* claimWriteSlot(bool revokePending) noexcept;

    // Publishes the slot returned by claimWriteSlot (release: the slot is complete first).
    void publishWriteSlot() noexcept;

    // Render side, for diagnostics and tests: sees every table just before it is published.
    // Set before rendering starts.
    void setPublishObserver(std::function<void(const LUTBuffer&)> observer) { publishObserver = std::move(observer); }

    // Slot access for inspection (tests, diagnostics); not for use while audio runs.
    const LUTBuffer& getSlot(int index) const noexcept { return slots[(size_t) index]; }
    int getReadIndex() const noexcept { return readIndex; }
    int getSpareIndex() const noexcept { return spareIndex; }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    enum HandOverState : int
    {
        kIdle = 0,
        kPublished = 1,
        kAdopting = 2
    };

    struct Position
    {
        int index;
        double fraction;
    };

    // Audio side, when a crossfade has ended: wakes a renderer that waits for it.
    void notifyHandOverFree() const noexcept;

    static bool mapToPosition(const LUTBuffer& table, double x, Position& position) noexcept;
    static void fetchNodes(const LUTBuffer& table, int mode, int index, double* nodes) noexcept;
    // The nodes at and beyond the table's ends, by edge mode (out of line: rarely taken).
    static void fetchEdgeNodes(const LUTBuffer& table, int mode, int index, double* nodes) noexcept;
    static double catmullRom(const double* p, double f) noexcept;
    static double finishLinear(double y) noexcept;
    static double kneeSlope(const LUTBuffer& table, double x) noexcept;
    static double cubicSlope(const double* p, double f, double knee) noexcept;

    mutable std::array<LUTBuffer, 3> slots;
    mutable int readIndex = 0;
    mutable int spareIndex = 1;
    mutable int writeIndex = 2;
    mutable std::atomic<int> handOverState { kIdle };

    double sampleRate = 44100.0;
    int crossfadeLength = 441;
    mutable int crossfadePosition = 0;
    mutable std::atomic<bool> crossfadeActive { false };
    mutable const LUTBuffer* fadeFrom = nullptr;
    mutable const LUTBuffer* fadeTo = nullptr;
    std::function<void(const LUTBuffer&)> publishObserver;
    IRenderTrigger* handOverTrigger = nullptr;
    mutable std::atomic<bool> renderWaiting { false }; // a render waits for the hand-over

    static_assert(std::atomic<int>::is_always_lock_free);
    static_assert(std::atomic<bool>::is_always_lock_free);
};

//==============================================================================
// The lookups are called per sample from other translation units; they are defined here
// so they inline into the stages' loops.

inline bool AudioEngine::mapToPosition(const LUTBuffer& table, double x, Position& position) noexcept
{
    double magnitude = std::abs(x);
    if (! (magnitude <= kMaxInputMagnitude))
    {
        if (std::isnan(x))
            return false;
        magnitude = kMaxInputMagnitude;
        x = std::copysign(kMaxInputMagnitude, x);
    }

    double u = x;
    if (table.softClipEnabled && magnitude > kSoftClipThreshold)
    {
        if (magnitude >= kSoftClipLimit)
        {
            position = { x >= 0.0 ? LUTBuffer::kLastIndex : 0, 0.0 };
            return true;
        }
        u = std::copysign(kSoftClipThreshold
                              + kSoftClipKnee * std::sin((magnitude - kSoftClipThreshold) * kSoftClipRate * kHalfPi),
                          x);
    }

    const double p = (u + 1.0) * kStepsPerUnit;
    const int i = (int) p; // truncation toward zero: above p for negative p
    position = { i, p - (double) i };
    return true;
}

inline void AudioEngine::fetchNodes(const LUTBuffer& table, int mode, int index, double* nodes) noexcept
{
    if (index >= 1 && index <= LUTBuffer::kLastIndex - 2)
    {
        const double* t = table.table.data();
        nodes[0] = t[index - 1];
        nodes[1] = t[index];
        nodes[2] = t[index + 1];
        nodes[3] = t[index + 2];
        return;
    }
    fetchEdgeNodes(table, mode, index, nodes);
}

inline double AudioEngine::catmullRom(const double* p, double f) noexcept
{
    const double a = p[2] - p[0];
    const double b = 2.0 * p[0] - 5.0 * p[1] + 4.0 * p[2] - p[3];
    const double c = 3.0 * p[1] - p[0] - 3.0 * p[2] + p[3];
    return 0.5 * (2.0 * p[1] + f * (a + f * (b + f * c)));
}

inline double AudioEngine::finishLinear(double y) noexcept
{
    if (! std::isfinite(y))
        return 0.0;
    return y < -kLinearOutputLimit ? -kLinearOutputLimit : (y > kLinearOutputLimit ? kLinearOutputLimit : y);
}

inline double AudioEngine::evaluateLUT(const LUTBuffer* table, double x) const noexcept
{
    Position position;
    if (! mapToPosition(*table, x, position))
        return 0.0;
    double nodes[4];
    fetchNodes(*table, table->extrapolationMode, position.index, nodes);
    const double y = catmullRom(nodes, position.fraction);
    if (table->extrapolationMode != LUTBuffer::kExtrapolationClamp
        && table->extrapolationMode != LUTBuffer::kExtrapolationMirror)
        return finishLinear(y);
    return y;
}

inline double AudioEngine::evaluateCrossfade(const LUTBuffer* from, const LUTBuffer* to, double x, double fromWeight,
                                             double toWeight) const noexcept
{
    Position position;
    if (! mapToPosition(*to, x, position))
        return 0.0;

    // Both tables are read with the edge mode of the new one; in linear mode each
    // extrapolates with its own slopes and end samples.
    const int mode = to->extrapolationMode;
    double a[4], b[4], nodes[4];
    fetchNodes(*from, mode, position.index, a);
    fetchNodes(*to, mode, position.index, b);
    for (int n = 0; n < 4; ++n)
        nodes[n] = fromWeight * a[n] + toWeight * b[n];

    const double y = catmullRom(nodes, position.fraction);
    if (to->extrapolationMode != LUTBuffer::kExtrapolationClamp
        && to->extrapolationMode != LUTBuffer::kExtrapolationMirror)
        return finishLinear(y);
    return y;
}

// The slope of the soft-clip bend at x: 1 outside the knee, 0 at and beyond its limit.
inline double AudioEngine::kneeSlope(const LUTBuffer& table, double x) noexcept
{
    const double magnitude = std::min(std::abs(x), kMaxInputMagnitude);
    if (table.softClipEnabled && magnitude > kSoftClipThreshold)
        return magnitude >= kSoftClipLimit ? 0.0 : std::cos((magnitude - kSoftClipThreshold) * kSoftClipRate * kHalfPi);
    return 1.0;
}

// dy/dx of the Catmull-Rom cubic through p at f, in table steps per unit of x, times the
// knee's slope; non-finite gives 0.
inline double AudioEngine::cubicSlope(const double* p, double f, double knee) noexcept
{
    const double slope = 0.5
                         * ((p[2] - p[0]) + 2.0 * (2.0 * p[0] - 5.0 * p[1] + 4.0 * p[2] - p[3]) * f
                            + 3.0 * (3.0 * p[1] - p[0] - 3.0 * p[2] + p[3]) * f * f)
                         * kStepsPerUnit * knee;
    return std::isfinite(slope) ? slope : 0.0;
}

inline double AudioEngine::evaluateLUTDerivative(const LUTBuffer* table, double x) const noexcept
{
    Position position;
    if (! mapToPosition(*table, x, position))
        return 0.0;
    const double knee = kneeSlope(*table, x);
    if (knee == 0.0)
        return 0.0;
    double p[4];
    fetchNodes(*table, table->extrapolationMode, position.index, p);
    return cubicSlope(p, position.fraction, knee);
}

inline AudioEngine::ValueAndSlope AudioEngine::applyTransferFunctionWithSlope(double x) const noexcept
{
    const LUTBuffer& read = slots[(size_t) readIndex];
    Position position;
    if (! mapToPosition(read, x, position))
        return { 0.0, 0.0 };

    const int mode = read.extrapolationMode;
    double nodes[4];
    fetchNodes(read, mode, position.index, nodes);
    const double knee = kneeSlope(read, x);
    const double slope = knee == 0.0 ? 0.0 : cubicSlope(nodes, position.fraction, knee);

    double y;
    if (! crossfadeActive.load(std::memory_order_relaxed))
    {
        y = catmullRom(nodes, position.fraction);
    }
    else
    {
        // evaluateCrossfade from fadeFrom to the read table, with the nodes already fetched.
        const double g = getCrossfadeNewWeight();
        double from[4], mixed[4];
        fetchNodes(*fadeFrom, mode, position.index, from);
        for (int n = 0; n < 4; ++n)
            mixed[n] = (1.0 - g) * from[n] + g * nodes[n];
        y = catmullRom(mixed, position.fraction);
    }
    if (mode != LUTBuffer::kExtrapolationClamp && mode != LUTBuffer::kExtrapolationMirror)
        return { finishLinear(y), slope };
    return { y, slope };
}

inline double AudioEngine::getCrossfadeNewWeight() const noexcept
{
    return smoothstep((double) crossfadePosition / (double) crossfadeLength);
}

inline double AudioEngine::applyTransferFunction(double x, int) const noexcept
{
    if (! crossfadeActive.load(std::memory_order_relaxed))
        return evaluateLUT(&slots[(size_t) readIndex], x);
    const double g = getCrossfadeNewWeight();
    return evaluateCrossfade(fadeFrom, fadeTo, x, 1.0 - g, g);
}

inline void AudioEngine::advanceCrossfade() const noexcept
{
    if (! crossfadeActive.load(std::memory_order_relaxed))
        return;
    if (++crossfadePosition >= crossfadeLength)
    {
        crossfadeActive.exchange(false, std::memory_order_seq_cst);
        notifyHandOverFree();
    }
}

inline void AudioEngine::notifyHandOverFree() const noexcept
{
    // Pairs with isHandOverFreeElseWakeWhenFree: either the renderer sees the crossfade
    // over, or this sees its request (both sequentially consistent).
    if (renderWaiting.exchange(false, std::memory_order_seq_cst) && handOverTrigger != nullptr)
        handOverTrigger->requestRender();
}
} // namespace dsp_core
