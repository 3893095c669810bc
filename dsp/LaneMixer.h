#pragma once

#include "dsp/HarmonicLayer.h"
#include "dsp/Lane.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace dsp_core
{
class LaneMixerBatchUpdateGuard;

// The lane model: up to 100 lanes of 16384-point curves, the mix settings, and the two
// counters through which every change is published to the table renderer.
//
// Threads and what must hold:
// - All editing runs on the message thread, except single-lane weight writes from host
//   automation and the mix values the processor writes from the audio thread (scan position,
//   blend amount, modulation values). Those are lock-free: weights and mix values are stored
//   and loaded atomically (relaxed), and the counters are bumped atomically afterwards.
// - The renderer thread mixes (computeSum/computeScan/computeSeries) while holding the
//   structure lock (getStructureLock()), and a state save (toValueTree), which a host may ask
//   for on any thread, copies the lanes under it. Every edit of lane content (samples, scalars,
//   anchors, strings, adding, removing or moving lanes) holds that lock, so neither ever sees
//   a lane being written or storage being reallocated.
//   The mixer's own operations take it themselves; other layers wrap such edits in a
//   ScopedStructuralEdit (or withStructuralEdit). The lock is recursive, so a wrapped edit may
//   call the mixer's own structural operations.
// - An in-use lane with a curve always holds exactly kCurveSize samples, and sample writes
//   (setLaneCurveData, fills) copy into that storage.
// - Lock order: this lock first, then the renderer's render lock (so an immediate render may run
//   inside a structural edit); never take this lock while holding the render lock. Host
//   automation and the audio thread never take it.
// - Inside a LaneMixerBatchUpdateGuard setters only record what changed; the guard's end
//   publishes once. If content (curves, anchors, types, lane count) changed as well as weights,
//   version advances once more than mixParamVersion, so the renderer never mistakes the batch
//   for a weight-only change.
class LaneMixer
{
public:
    static constexpr int kMaxLanes = 100;
    static constexpr int kCurveSize = 16384;
    static constexpr int kNumModulationSlots = 2;
    static constexpr int kNumDefaultLanes = 10;
    static constexpr double MIN_VALUE = -1.0;
    static constexpr double MAX_VALUE = 1.0;

    enum class MixerMode : std::int32_t
    {
        Blend = 0,
        Scan = 1,
        Series = 2
    };

    // Every slot fresh, mode Blend, counters 0, then initializeDefaults(). The harmonic basis
    // is the process's shared one.
    LaneMixer();
    ~LaneMixer();

    LaneMixer(const LaneMixer&) = delete;
    LaneMixer& operator=(const LaneMixer&) = delete;

    // Table position of sample i: x_i = 2i/16383 - 1.
    static double tablePosition(int i) noexcept { return 2.0 * i / 16383.0 - 1.0; }

    // ---- Structure lock ----------------------------------------------------------------
    using StructureLock = std::recursive_mutex;
    StructureLock& getStructureLock() const noexcept { return structureLock; }

    class ScopedStructuralEdit
    {
    public:
        explicit ScopedStructuralEdit(const LaneMixer& m) : guard(m.getStructureLock()) {}
        ScopedStructuralEdit(const ScopedStructuralEdit&) = delete;
        ScopedStructuralEdit& operator=(const ScopedStructuralEdit&) = delete;

    private:
        std::lock_guard<StructureLock> guard;
    };

    template <typename Fn>
    decltype(auto) withStructuralEdit(Fn&& fn)
    {
        ScopedStructuralEdit edit(*this);
        return std::forward<Fn>(fn)();
    }

    // ---- Lanes ---------------------------------------------------------------------------
    int getNumLanes() const noexcept { return numLanes.load(); }

    // Clamped to 1..100; slots from the new count on become fresh lanes. Publishes nothing
    // (the state reader publishes once at its end).
    void setNumLanes(int count);

    int getNextLaneId() const noexcept { return nextLaneId; }
    void setNextLaneId(int id);

    // nullptr when the index is negative or not below getNumLanes(). Every write through the
    // mutable form (scalars, samples in place, vectors, strings) needs a ScopedStructuralEdit:
    // the renderer mixes and a host thread saves the state under that lock.
    const Lane* getLane(int lane) const noexcept;
    Lane* getLane(int lane) noexcept;

    // Index of the in-use lane with this id, or -1.
    int findLaneIndexById(int laneId) const noexcept;

    // ---- Weight and position setters (publish a weight change unless the value is equal) --
    void setLaneAmplitude(int lane, double value);
    void setLaneBlendDepth(int lane, double value);                // clamped to [-1, 1]
    void setLaneModulationDepth(int lane, int slot, double value); // clamped; slot 0 or 1
    void setScanPosition(double value);                            // clamped to [0, 1]
    void setBlendAmount(double value);                             // clamped to [0, 1]

    // Atomic reads of the weights (0 for a bad index or slot).
    double getLaneAmplitude(int lane) const noexcept;
    double getLaneBlendDepth(int lane) const noexcept;
    double getLaneModulationDepth(int lane, int slot) const noexcept;

    // w = blendDepth × blendAmount + amplitude + depth0 × mod0 + depth1 × mod1 (0 for a bad index).
    double computeLaneWeight(int lane) const noexcept;

    double getScanPosition() const noexcept { return scanPosition.load(std::memory_order_relaxed); }
    double getBlendAmount() const noexcept { return blendAmount.load(std::memory_order_relaxed); }

    // Current modulator outputs. The setter only stores (nothing for a bad slot); the
    // processor publishes with publishWeightChange() when a lane uses that slot.
    void setModulationValue(int slot, double value) noexcept;
    double getModulationValue(int slot) const noexcept;
    // Whether any lane in use has a non-zero modulation depth for the slot.
    bool hasModulationDepthInUse(int slot) const noexcept;

    // ---- Mix settings ----------------------------------------------------------------------
    MixerMode getMixerMode() const noexcept { return static_cast<MixerMode>(mixerMode.load()); }
    // Stores the mode as given (any value; unknown values mix as Blend) and publishes.
    void setMixerMode(MixerMode mode);

    // Edge mode (0 clamp, 1 linear, 2 mirror) and soft clip of the rendered table. The setters
    // only store; callers publish (incrementVersion) after applying an overflow mode.
    int getExtrapolationMode() const noexcept { return extrapolationMode.load(); }
    void setExtrapolationMode(int mode) noexcept { extrapolationMode.store(mode); }
    bool isSoftClipEnabled() const noexcept { return softClipEnabled.load(); }
    void setSoftClipEnabled(bool enabled) noexcept { softClipEnabled.store(enabled); }

    const HarmonicLayer& getHarmonicLayer() const noexcept { return *harmonicLayer; }

    // ---- Content setters -------------------------------------------------------------------
    void setLaneContentType(int lane, LaneContentType type);
    // Copies into the lane's curve, zero-padded or cut to exactly kCurveSize; publishes.
    void setLaneCurveData(int lane, const std::vector<double>& samples);
    // Harmonic n with strength clamped to [-1, 1]; n = 0 gives the tanh curve. Publishes.
    void fillLaneWithHarmonic(int lane, int n, double strength);
    // tanh(2x)/tanh(2); publishes.
    void fillLaneWithTanh2x(int lane);

    // Structural lane edits under the structure lock. They publish nothing (the curve is not
    // changed by them); callers that rebuild the curve publish through the content setters.
    void setLaneSplineAnchors(int lane, std::vector<SplineAnchor> anchors);
    void setLaneEquationText(int lane, const juce::String& text);
    void setLanePresetSourcePath(int lane, const juce::String& path);
    void setLaneCustomName(int lane, const juce::String& name);
    void setLaneOddSymmetryEnabled(int lane, bool enabled);

    bool isLaneOddSymmetryEnabled(int lane) const;

    // ---- Publishing ------------------------------------------------------------------------
    std::uint64_t getVersion() const noexcept { return version.load(); }
    std::uint64_t getMixParamVersion() const noexcept { return mixParamVersion.load(); }

    // Bumps version and calls onChange, whether or not a batch is open.
    void incrementVersion();
    // Publishes a content change unless batching; while batching it records the content change
    // for the guard's end instead.
    void incrementVersionIfNotBatching();
    // A content change made through another layer (e.g. samples written through getLane):
    // published now, or recorded for the open batch.
    void markContentChanged();
    // A weight or position change made through another layer: published now (mixParamVersion,
    // then version), or recorded for the open batch.
    void publishWeightChange();
    // A weight written lock-free off the message thread (host automation, often on the audio
    // thread): mixParamVersion, then version, whether or not a batch is open, and no change
    // callback. The writer wakes the renderer itself.
    void publishAutomatedWeightChange() noexcept;

    bool isBatching() const noexcept { return (batchState.load() & kBatching) != 0; }

    // Called after every published change, on the thread that made it; install before the
    // renderer and automation start. Empty means none.
    void setOnChange(std::function<void()> callback) { onChange = std::move(callback); }

    // ---- Structure operations ----------------------------------------------------------------
    // The ten default lanes (H1..H19). Publishes nothing; callers bump the version.
    void initializeDefaults();
    // Appends a lane with the lowest unused harmonic; its index, or -1 at 100 lanes.
    int addLane(int unused = 0);
    // Refused for a bad index or when only one lane exists.
    void removeLane(int index);
    // Fills a lane from an older single-curve state; no counters, no callback.
    void initializeLegacyLane0(Lane& lane, LaneContentType type, const std::vector<SplineAnchor>& anchors,
                               double amplitude, const std::vector<double>& table);
    // Makes curve kCurveSize samples of clamp(x) (n = 1) or sin(n asin(clamp(x))); for older states.
    static void fillOddHarmonic(std::vector<double>& curve, int n, int size);

    // ---- Mixing (reads only the mixer; allocates nothing) ---------------------------------------
    // Each writes exactly kCurveSize samples when size >= kCurveSize; a smaller buffer gets
    // size zeros. Non-finite samples never reach the output (they become 0).
    void computeSum(double* out, int size) const;
    void computeScan(double* out, int size) const;
    void computeSeries(double* out, int size) const;
    // The operation of the current mode: Scan, Series, anything else Blend.
    void computeMix(double* out, int size) const;

    // ---- State tree and regeneration (dsp/LaneMixerState.cpp) ---------------------------------
    juce::ValueTree toValueTree() const;
    void fromValueTree(const juce::ValueTree& tree);

    // The id and weights of one lane as a "LaneMixer" tree holds them.
    struct StoredLaneWeights
    {
        std::int32_t laneId = 0;
        double amplitude = 0.0;
        double blendDepth = 0.0;
        std::array<double, 2> modulationDepth {};
    };
    // What fromValueTree gives lanes 0..numLanes-1, read from the tree alone (any thread):
    // a restore that cannot touch the lanes yet can tell the host what they will be. A
    // lane without an entry reads with its index as id and zero weights. Empty for a tree
    // of another type.
    static std::vector<StoredLaneWeights> readStoredLaneWeights(const juce::ValueTree& tree);
    // Writes the weights of lane laneIndex into the tree's entry for it, each only where it
    // differs from what the entry reads now; an entry the format cannot hold a weight in
    // keeps what it has. Nothing without an entry.
    static void writeStoredLaneWeights(juce::ValueTree& tree, int laneIndex, const StoredLaneWeights& weights);
    void resynthesizeMorphableLanes(double morph);
    static void resampleLinearInto(const double* samples, std::size_t count, std::vector<double>& out);

private:
    friend class LaneMixerBatchUpdateGuard;

    static constexpr std::uint32_t kBatching = 1u;
    static constexpr std::uint32_t kBatchPending = 2u;        // a weight changed while batching
    static constexpr std::uint32_t kBatchContentPending = 4u; // content changed while batching

    bool isValidLane(int lane) const noexcept { return lane >= 0 && lane < numLanes.load(); }
    void publish();      // content change
    void notifyChange(); // calls onChange if set
    void beginBatch() noexcept;
    void endBatch();

    static void fillTanh2x(std::vector<double>& curve);
    static void ensureCurveSize(std::vector<double>& curve);

    std::array<Lane, kMaxLanes> lanes;
    std::atomic<std::int32_t> numLanes { 0 };
    std::int32_t nextLaneId = 0;
    std::atomic<std::int32_t> mixerMode { static_cast<std::int32_t>(MixerMode::Blend) };
    std::atomic<double> scanPosition { 0.0 };
    std::atomic<double> blendAmount { 0.0 };
    std::array<std::atomic<double>, kNumModulationSlots> modulationValues {};
    std::atomic<std::int32_t> extrapolationMode { 0 };
    std::atomic<bool> softClipEnabled { false };
    const HarmonicLayer* harmonicLayer = &HarmonicLayer::shared();
    std::atomic<std::uint64_t> version { 0 };
    std::atomic<std::uint64_t> mixParamVersion { 0 };
    std::atomic<std::uint32_t> batchState { 0 };
    std::function<void()> onChange;
    mutable StructureLock structureLock;
};

// Opens a batch over one mixer: setters inside only record their changes, and the end
// publishes exactly one change (even if nothing changed). Guards do not nest.
class LaneMixerBatchUpdateGuard
{
public:
    explicit LaneMixerBatchUpdateGuard(LaneMixer& m) noexcept;
    ~LaneMixerBatchUpdateGuard();

    LaneMixerBatchUpdateGuard(const LaneMixerBatchUpdateGuard&) = delete;
    LaneMixerBatchUpdateGuard& operator=(const LaneMixerBatchUpdateGuard&) = delete;

private:
    LaneMixer& mixer;
};
} // namespace dsp_core
