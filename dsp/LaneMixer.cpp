/*
 * Turns a set of weighted lane curves into one lookup table with peak 1, by summing them, by
 * crossfading two neighbours or by feeding each lane's output into the next. Content edits change
 * the lanes under the structure lock, while weights and mix values go through atomics without it.
 * A setter writes its data first and then publishes, and which of the two counters moves tells a
 * reader whether the change was more than weights. While a batch is open, publishing just sets
 * bits in batchState, and endBatch() turns those into one step. The compute methods take no lock
 * themselves, so their caller must hold it for the whole mix.
 */
#include "dsp/LaneMixer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp_core
{
namespace
{
constexpr int N = LaneMixer::kCurveSize;
// Serves as the floor for two things: a lane weight at or below it adds nothing to a sum, and a
// table whose peak is at or below it is left unscaled rather than blown up by a huge factor.
constexpr double kMixSilence = 1e-12;
constexpr double kTanhSilence = 1e-10;
// Natural logarithm of 4, so computeSeries can span drives from exp(-ln 4) = 0.25 to exp(ln 4) =
// 4.
constexpr double kLn4 = 1.3862943611198906;
constexpr double kTanhMinus2 = -0.9640275800758169;

constexpr std::array<int, LaneMixer::kNumDefaultLanes> kDefaultHarmonics { 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 };
constexpr std::array<double, LaneMixer::kNumDefaultLanes> kDefaultAmplitudes { 1.0, 0.0, 0.0, 0.0, 0.0,
                                                                               0.0, 0.0, 0.0, 0.0, 0.0 };
// With blend amount 0 only lane 0 has a weight, through its amplitude of 1. Raising the amount
// fades in the others, each at half the depth of the one before: at amount 1 lane 1 weighs 1.0 and
// lane 9 weighs 1/256.
constexpr std::array<double, LaneMixer::kNumDefaultLanes> kDefaultBlendDepths { 0.0,       1.0,       0.5,     0.25,
                                                                                0.125,     0.0625,    0.03125, 0.015625,
                                                                                0.0078125, 0.00390625 };

// Weights and counters are touched from the audio thread, so the build stops on a platform where
// these atomics would fall back to a hidden lock.
static_assert(std::atomic_ref<double>::is_always_lock_free);
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// A fresh Lane resets the slot.
void resetLane(Lane& lane) noexcept
{
    assignLane(lane, Lane {});
}

// Mix values read once per mix, so all lanes are weighed with the same numbers even if the audio
// thread stores new ones midway.
struct WeightInputs
{
    double blendAmount;
    double mod0;
    double mod1;
};

// The sum is not clamped and may be negative or above 1; each mixing method decides what that
// means. Example: depth 0.5 at blend amount 0.5, amplitude 0.25, and modulation depth -0.5 with
// mod0 = 1 give 0.25 + 0.25 - 0.5 = 0.
double laneWeight(const Lane& lane, const WeightInputs& in) noexcept
{
    return loadWeight(lane.blendDepth) * in.blendAmount + loadWeight(lane.amplitude)
           + loadWeight(lane.modulationDepth[0]) * in.mod0 + loadWeight(lane.modulationDepth[1]) * in.mod1;
}

// Non-finite samples become 0; then the table is scaled to peak 1 unless it is silent.
void sanitizeAndNormalize(double* out) noexcept
{
    double peak = 0.0;
    for (int k = 0; k < N; ++k)
    {
        const double v = out[k];
        // Bad samples must be dropped before the peak is taken: an infinite peak would make the
        // scale factor 0 and wipe out the whole table.
        if (! std::isfinite(v))
        {
            out[k] = 0.0;
            continue;
        }
        peak = std::max(peak, std::abs(v));
    }
    // Quiet tables are raised as well as loud ones lowered: a peak of 0.25 multiplies everything
    // by 4.
    if (peak > kMixSilence)
    {
        const double inv = 1.0 / peak;
        for (int k = 0; k < N; ++k)
            out[k] *= inv;
    }
}

// False (after zeroing what the buffer holds) when the buffer cannot take a whole table.
bool prepareOutput(double* out, int size) noexcept
{
    if (out == nullptr)
        return false;
    if (size < N)
    {
        // A negative size counts as 0 here, since out + size would otherwise lie before out and
        // give std::fill a reversed range.
        std::fill(out, out + std::max(0, size), 0.0);
        return false;
    }
    return true;
}

// Caps the read length at the table size. A shorter curve reports its own length, and an empty one
// 0, so callers must not read past this count.
int curveLength(const Lane& lane) noexcept
{
    return static_cast<int>(std::min<std::size_t>(lane.curve.size(), static_cast<std::size_t>(N)));
}

// Lookup of a full curve at u; ends held beyond [-1, 1], and a non-finite u reads as 0.
// Curves of another length (only an older single-curve state can give one) are read over
// their own length.
double lookupCurve(const double* curve, int last, double u) noexcept
{
    // Written as a negated range test so that NaN, which fails each comparison, also enters this
    // branch and falls through to u = 0. The caller must pass a curve with at least one sample.
    if (! (u >= -1.0 && u <= 1.0))
    {
        if (u < -1.0 && u > -std::numeric_limits<double>::infinity())
            return curve[0];
        if (u > 1.0 && u < std::numeric_limits<double>::infinity())
            return curve[last];
        u = 0.0;
    }
    // Maps [-1, 1] onto [0, last]. With last = 16383, u = 0.5 gives m = 12287.25, so the result
    // lies a quarter of the way from sample 12287 to sample 12288.
    const double m = (u + 1.0) * 0.5 * last;
    const int i = std::min(static_cast<int>(m), last); // m >= 0: truncation is floor
    const double f = m - i;
    // At u = 1 the index is already last, so the upper neighbour must not move one past the end.
    const int upper = (i == last) ? last : i + 1;
    const double a = curve[i];
    return f * (curve[upper] - a) + a;
}
} // namespace

LaneMixer::LaneMixer()
{
    initializeDefaults();
}

LaneMixer::~LaneMixer() = default;

// ---- Lanes -------------------------------------------------------------------------------------

void LaneMixer::setNumLanes(int count)
{
    const int clamped = std::clamp(count, 1, kMaxLanes);
    ScopedStructuralEdit edit(*this);
    // Slots are cleared when they leave use, here and in removeLane and initializeDefaults, so
    // raising the count later needs no extra reset.
    for (int i = clamped; i < kMaxLanes; ++i)
        resetLane(lanes[static_cast<std::size_t>(i)]);
    numLanes.store(clamped);
}

const Lane* LaneMixer::getLane(int lane) const noexcept
{
    return isValidLane(lane) ? &lanes[static_cast<std::size_t>(lane)] : nullptr;
}

// The pointer names a slot, not a lane: slots stay put for the life of the mixer, but removeLane
// shifts other lanes into them. Keep the id and use findLaneIndexById to follow a lane across
// edits.
Lane* LaneMixer::getLane(int lane) noexcept
{
    return isValidLane(lane) ? &lanes[static_cast<std::size_t>(lane)] : nullptr;
}

int LaneMixer::findLaneIndexById(int laneId) const noexcept
{
    const int n = numLanes.load();
    for (int i = 0; i < n; ++i)
        if (lanes[static_cast<std::size_t>(i)].laneId == laneId)
            return i;
    return -1;
}

// ---- Weights -----------------------------------------------------------------------------------

void LaneMixer::setLaneAmplitude(int lane, double value)
{
    // Amplitude is stored as given, unlike the two depths below, which are clamped.
    if (! isValidLane(lane))
        return;
    auto& field = lanes[static_cast<std::size_t>(lane)].amplitude;
    if (loadWeight(field) == value)
        return;
    // The value has to be stored before the counters move, so that a reader that sees the new
    // count also sees the new weight.
    storeWeight(field, value);
    publishWeightChange();
}

void LaneMixer::setLaneBlendDepth(int lane, double value)
{
    if (! isValidLane(lane))
        return;
    const double v = std::clamp(value, -1.0, 1.0);
    auto& field = lanes[static_cast<std::size_t>(lane)].blendDepth;
    // The clamped value is compared, so sending 1.5 to a depth already at 1.0 publishes nothing.
    if (loadWeight(field) == v)
        return;
    storeWeight(field, v);
    publishWeightChange();
}

void LaneMixer::setLaneModulationDepth(int lane, int slot, double value)
{
    // The cast folds both range checks into one: a negative slot becomes a very large unsigned
    // number and is refused too.
    if (! isValidLane(lane) || static_cast<unsigned>(slot) > 1u)
        return;
    const double v = std::clamp(value, -1.0, 1.0);
    auto& field = lanes[static_cast<std::size_t>(lane)].modulationDepth[static_cast<std::size_t>(slot)];
    if (loadWeight(field) == v)
        return;
    storeWeight(field, v);
    publishWeightChange();
}

void LaneMixer::setScanPosition(double value)
{
    const double v = value < 0.0 ? 0.0 : std::min(value, 1.0);
    if (scanPosition.load(std::memory_order_relaxed) == v)
        return;
    scanPosition.store(v, std::memory_order_relaxed);
    publishWeightChange();
}

void LaneMixer::setBlendAmount(double value)
{
    const double v = value < 0.0 ? 0.0 : std::min(value, 1.0);
    if (blendAmount.load(std::memory_order_relaxed) == v)
        return;
    blendAmount.store(v, std::memory_order_relaxed);
    publishWeightChange();
}

double LaneMixer::getLaneAmplitude(int lane) const noexcept
{
    return isValidLane(lane) ? loadWeight(lanes[static_cast<std::size_t>(lane)].amplitude) : 0.0;
}

double LaneMixer::getLaneBlendDepth(int lane) const noexcept
{
    return isValidLane(lane) ? loadWeight(lanes[static_cast<std::size_t>(lane)].blendDepth) : 0.0;
}

double LaneMixer::getLaneModulationDepth(int lane, int slot) const noexcept
{
    if (! isValidLane(lane) || static_cast<unsigned>(slot) > 1u)
        return 0.0;
    return loadWeight(lanes[static_cast<std::size_t>(lane)].modulationDepth[static_cast<std::size_t>(slot)]);
}

// Uses the same formula as computeSum and computeSeries, so a caller sees the weight a mix would
// use with the current values.
double LaneMixer::computeLaneWeight(int lane) const noexcept
{
    if (! isValidLane(lane))
        return 0.0;
    const WeightInputs in { getBlendAmount(), getModulationValue(0), getModulationValue(1) };
    return laneWeight(lanes[static_cast<std::size_t>(lane)], in);
}

void LaneMixer::setModulationValue(int slot, double value) noexcept
{
    if (static_cast<unsigned>(slot) < static_cast<unsigned>(kNumModulationSlots))
        modulationValues[static_cast<std::size_t>(slot)].store(value, std::memory_order_relaxed);
}

double LaneMixer::getModulationValue(int slot) const noexcept
{
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kNumModulationSlots))
        return 0.0;
    return modulationValues[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed);
}

bool LaneMixer::hasModulationDepthInUse(int slot) const noexcept
{
    if (static_cast<unsigned>(slot) >= static_cast<unsigned>(kNumModulationSlots))
        return false;
    const int n = numLanes.load();
    for (int i = 0; i < n; ++i)
        if (loadWeight(lanes[static_cast<std::size_t>(i)].modulationDepth[static_cast<std::size_t>(slot)]) != 0.0)
            return true;
    return false;
}

// ---- Mix settings and content --------------------------------------------------------------------

void LaneMixer::setMixerMode(MixerMode mode)
{
    mixerMode.store(static_cast<std::int32_t>(mode));
    // A mode change goes out as content: version moves and mixParamVersion does not, so it cannot
    // pass for a weight-only change. It is published even if the mode stays the same.
    publish();
}

void LaneMixer::setLaneContentType(int lane, LaneContentType type)
{
    if (! isValidLane(lane))
        return;
    {
        // The inner scope ends before publish(), so this edit's lock is released by the time
        // onChange runs. A caller that wrapped the call in its own structural edit still holds it.
        ScopedStructuralEdit edit(*this);
        lanes[static_cast<std::size_t>(lane)].contentType = type;
    }
    publish();
}

// Does nothing to a curve that already has the full size, so refilling a lane reuses its storage;
// otherwise added samples start at 0.
void LaneMixer::ensureCurveSize(std::vector<double>& curve)
{
    if (curve.size() != static_cast<std::size_t>(N))
        curve.resize(static_cast<std::size_t>(N), 0.0);
}

void LaneMixer::setLaneCurveData(int lane, const std::vector<double>& samples)
{
    if (! isValidLane(lane))
        return;
    {
        ScopedStructuralEdit edit(*this);
        auto& curve = lanes[static_cast<std::size_t>(lane)].curve;
        ensureCurveSize(curve);
        const auto count = std::min(samples.size(), curve.size());
        std::copy_n(samples.begin(), count, curve.begin());
        // Clears what an earlier, longer curve left behind: 100 input samples leave 16284 zeros
        // after them.
        std::fill(curve.begin() + static_cast<std::ptrdiff_t>(count), curve.end(), 0.0);
    }
    publish();
}

void LaneMixer::fillTanh2x(std::vector<double>& curve)
{
    ensureCurveSize(curve);
    // Sample 0 sits at x = -1, so its value is the constant and the loop starts at 1.
    curve[0] = kTanhMinus2;
    for (int i = 1; i < N; ++i)
        curve[static_cast<std::size_t>(i)] = std::tanh(2.0 * tablePosition(i));
    double peak = 0.0;
    for (double v : curve)
        peak = std::max(peak, std::abs(v));
    if (peak >= kTanhSilence)
    {
        // The peak is tanh(2), about 0.964, at the ends, so samples grow by about 1.037 and the
        // curve runs from -1 to 1.
        const double inv = 1.0 / peak;
        for (double& v : curve)
            v *= inv;
    }
}

void LaneMixer::fillLaneWithHarmonic(int lane, int n, double strength)
{
    if (! isValidLane(lane))
        return;
    {
        ScopedStructuralEdit edit(*this);
        auto& l = lanes[static_cast<std::size_t>(lane)];
        ensureCurveSize(l.curve);
        l.contentType = LaneContentType::Harmonic;
        l.harmonicNumber = n;
        // Number 0 stands for the tanh curve. The strength argument is ignored there and stored as
        // 1.0.
        if (n == 0)
        {
            fillTanh2x(l.curve);
            l.harmonicStrength = 1.0;
        }
        else
        {
            const double s = std::clamp(strength, -1.0, 1.0);
            l.harmonicStrength = s;
            // The strength is multiplied into the samples as well as stored, so code that weighs
            // this curve must not apply it a second time.
            for (int i = 0; i < N; ++i)
                l.curve[static_cast<std::size_t>(i)] = HarmonicLayer::evaluateHarmonic(n, tablePosition(i)) * s;
        }
    }
    publish();
}

// Replaces the samples alone. The content type, harmonic number and strength stay as they were,
// unlike fillLaneWithHarmonic with n = 0, which sets all three.
void LaneMixer::fillLaneWithTanh2x(int lane)
{
    if (! isValidLane(lane))
        return;
    {
        ScopedStructuralEdit edit(*this);
        fillTanh2x(lanes[static_cast<std::size_t>(lane)].curve);
    }
    publish();
}

// The anchors arrive by value, so any copying is done before the lock is taken and the renderer is
// not held up by it.
void LaneMixer::setLaneSplineAnchors(int lane, std::vector<SplineAnchor> anchors)
{
    if (! isValidLane(lane))
        return;
    ScopedStructuralEdit edit(*this);
    lanes[static_cast<std::size_t>(lane)].splineAnchors = std::move(anchors);
}

void LaneMixer::setLaneEquationText(int lane, const juce::String& text)
{
    if (! isValidLane(lane))
        return;
    ScopedStructuralEdit edit(*this);
    lanes[static_cast<std::size_t>(lane)].equationText = text;
}

void LaneMixer::setLanePresetSourcePath(int lane, const juce::String& path)
{
    if (! isValidLane(lane))
        return;
    ScopedStructuralEdit edit(*this);
    lanes[static_cast<std::size_t>(lane)].presetSourcePath = path;
}

void LaneMixer::setLaneCustomName(int lane, const juce::String& name)
{
    if (! isValidLane(lane))
        return;
    ScopedStructuralEdit edit(*this);
    lanes[static_cast<std::size_t>(lane)].customName = name;
}

void LaneMixer::setLaneOddSymmetryEnabled(int lane, bool enabled)
{
    if (! isValidLane(lane))
        return;
    ScopedStructuralEdit edit(*this);
    lanes[static_cast<std::size_t>(lane)].oddSymmetryEnabled = enabled;
}

// addLane hands out this id next and counts up from it. It is not compared with the ids in use, so
// the caller must pass one that no later addLane will clash with.
void LaneMixer::setNextLaneId(int id)
{
    ScopedStructuralEdit edit(*this);
    nextLaneId = id;
}

bool LaneMixer::isLaneOddSymmetryEnabled(int lane) const
{
    return isValidLane(lane) && lanes[static_cast<std::size_t>(lane)].oddSymmetryEnabled;
}

// ---- Publishing ------------------------------------------------------------------------------------

void LaneMixer::notifyChange()
{
    if (onChange)
        onChange();
}

// Content moves version alone, while a weight change moves both counters. The gap between them
// therefore grows by one for each content change and stays the same for weights.
void LaneMixer::publish()
{
    if (isBatching())
    {
        batchState.fetch_or(kBatchContentPending);
        return;
    }
    version.fetch_add(1);
    notifyChange();
}

void LaneMixer::publishWeightChange()
{
    if (isBatching())
    {
        batchState.fetch_or(kBatchPending);
        return;
    }
    mixParamVersion.fetch_add(1);
    if (isBatching())
        return; // a batch opened meanwhile: its end publishes
    version.fetch_add(1);
    notifyChange();
}

void LaneMixer::publishAutomatedWeightChange() noexcept
{
    // mixParamVersion first: a render that reads between the two sees version ahead and
    // treats the change as content, so it cannot miss a later content change.
    mixParamVersion.fetch_add(1);
    version.fetch_add(1);
}

void LaneMixer::incrementVersion()
{
    version.fetch_add(1);
    notifyChange();
}

void LaneMixer::incrementVersionIfNotBatching()
{
    publish();
}

void LaneMixer::markContentChanged()
{
    publish();
}

void LaneMixer::beginBatch() noexcept
{
    // A plain store also clears the pending bits, which is why a second guard inside the first
    // would lose what had been recorded so far.
    batchState.store(kBatching);
}

void LaneMixer::endBatch()
{
    // One exchange closes the batch and collects the flags, so a bit cannot slip in between a read
    // and a separate clear.
    const auto flags = batchState.exchange(0);
    const bool weightsChanged = (flags & kBatchPending) != 0;
    const bool contentChanged = (flags & kBatchContentPending) != 0;
    // mixParamVersion first, then version in one step: the renderer never sees a state in
    // which a batch that changed content looks like a weight-only change.
    if (weightsChanged)
        mixParamVersion.fetch_add(1);
    // Steps for version and mixParamVersion: weights only 1 and 1, content only 1 and 0, both 2
    // and 1. An empty batch also gives 1 and 0, so it reads as a content change.
    version.fetch_add(weightsChanged && contentChanged ? 2u : 1u);
    notifyChange();
}

// ---- Structure ------------------------------------------------------------------------------------

void LaneMixer::fillOddHarmonic(std::vector<double>& curve, int n, int size)
{
    juce::ignoreUnused(size); // every caller passes the table size
    ensureCurveSize(curve);
    for (int i = 0; i < N; ++i)
    {
        // asin returns NaN outside [-1, 1], so the position is clamped before use.
        const double x = std::clamp(tablePosition(i), -1.0, 1.0);
        // For n = 1 the formula reduces to x, which is taken directly to avoid rounding. For n = 3
        // at x = 0.5, asin gives pi/6 and the sample is sin(pi/2) = 1.
        curve[static_cast<std::size_t>(i)] = (n == 1) ? x : std::sin(n * std::asin(x));
    }
}

// Rebuilds the lanes, the id counter and the mode. Scan position, blend amount, modulation values,
// edge mode and soft clip keep their current values.
void LaneMixer::initializeDefaults()
{
    ScopedStructuralEdit edit(*this);
    for (int j = 0; j < kNumDefaultLanes; ++j)
    {
        auto& lane = lanes[static_cast<std::size_t>(j)];
        auto keptStorage = std::move(lane.curve); // reuse the allocation
        resetLane(lane);
        lane.curve = std::move(keptStorage);

        const int h = kDefaultHarmonics[static_cast<std::size_t>(j)];
        storeWeight(lane.amplitude, kDefaultAmplitudes[static_cast<std::size_t>(j)]);
        storeWeight(lane.blendDepth, kDefaultBlendDepths[static_cast<std::size_t>(j)]);
        lane.contentType = LaneContentType::Harmonic;
        lane.harmonicNumber = h;
        lane.oddSymmetryEnabled = true;
        lane.laneId = j;
        lane.customName = "H" + juce::String(h);
        fillOddHarmonic(lane.curve, h, N);
    }
    for (int j = kNumDefaultLanes; j < kMaxLanes; ++j)
        resetLane(lanes[static_cast<std::size_t>(j)]);
    numLanes.store(kNumDefaultLanes);
    nextLaneId = kNumDefaultLanes;
    mixerMode.store(static_cast<std::int32_t>(MixerMode::Blend));
}

int LaneMixer::addLane(int)
{
    int index = -1;
    int harmonic = 1;
    {
        ScopedStructuralEdit edit(*this);
        const int n = numLanes.load();
        if (n > kMaxLanes - 1)
            return -1;
        index = n;
        auto& lane = lanes[static_cast<std::size_t>(index)];
        resetLane(lane);
        // The count goes up now because fillLaneWithHarmonic below refuses an index that is not in
        // use.
        numLanes.store(n + 1);

        // The lowest harmonic in 1..200 that no harmonic lane uses; 1 when all are taken.
        constexpr int kMaxHarmonic = 200;
        // Indexed by harmonic number. Entry 0 stays false, since number 0 means the tanh curve and
        // is filtered out below.
        std::array<bool, kMaxHarmonic + 1> used {};
        for (int i = 0; i <= n; ++i)
        {
            const auto& other = lanes[static_cast<std::size_t>(i)];
            if (other.contentType == LaneContentType::Harmonic && other.harmonicNumber >= 1
                && other.harmonicNumber <= kMaxHarmonic)
                used[static_cast<std::size_t>(other.harmonicNumber)] = true;
        }
        // The bound is tested first, so the array is not read at 201. With 1, 3 and 5 taken the
        // loop stops at 2.
        while (harmonic <= kMaxHarmonic && used[static_cast<std::size_t>(harmonic)])
            ++harmonic;
        if (harmonic > kMaxHarmonic)
            harmonic = 1;

        lane.harmonicNumber = harmonic;
        storeWeight(lane.amplitude, 0.0);
        // The counter is not wound back when a lane is removed, so an old id does not come to mean
        // a newer lane.
        lane.laneId = nextLaneId++;
    }
    fillLaneWithHarmonic(index, harmonic, 1.0);
    publish();
    return index;
}

void LaneMixer::removeLane(int index)
{
    {
        ScopedStructuralEdit edit(*this);
        const int n = numLanes.load();
        // A refused removal returns before publish(), so the counters do not move.
        if (index < 0 || index >= n || n <= 1)
            return;
        lanes[static_cast<std::size_t>(index)].curve = {};
        // Goes upwards so that each slot is moved out before it is overwritten. Removing lane 1 of
        // 4 moves 2 to 1 and 3 to 2, and then slot 3, now moved from, is reset.
        for (int k = index; k < n - 1; ++k)
            assignLane(lanes[static_cast<std::size_t>(k)], std::move(lanes[static_cast<std::size_t>(k + 1)]));
        resetLane(lanes[static_cast<std::size_t>(n - 1)]);
        numLanes.store(n - 1);
    }
    publish();
}

void LaneMixer::initializeLegacyLane0(Lane& lane, LaneContentType type, const std::vector<SplineAnchor>& anchors,
                                      double amplitude, const std::vector<double>& table)
{
    ScopedStructuralEdit edit(*this);
    lane.laneId = 0;
    lane.contentType = type;
    lane.harmonicNumber = 0;
    lane.splineAnchors = anchors;
    storeWeight(lane.amplitude, amplitude);
    // The table keeps its own length here instead of being padded, so the mixing code must cope
    // with curves that are not kCurveSize long.
    if (! table.empty())
        lane.curve = table;
    else
        fillTanh2x(lane.curve);
}

// ---- Mixing ----------------------------------------------------------------------------------------

void LaneMixer::computeMix(double* out, int size) const
{
    switch (getMixerMode())
    {
        case MixerMode::Scan: computeScan(out, size); break;
        case MixerMode::Series: computeSeries(out, size); break;
        case MixerMode::Blend:
        default: computeSum(out, size); break;
    }
}

void LaneMixer::computeSum(double* out, int size) const
{
    if (! prepareOutput(out, size))
        return;
    std::fill(out, out + N, 0.0);

    const WeightInputs in { getBlendAmount(), getModulationValue(0), getModulationValue(1) };
    const int n = std::clamp(numLanes.load(), 0, kMaxLanes);
    for (int i = 0; i < n; ++i)
    {
        const auto& lane = lanes[static_cast<std::size_t>(i)];
        const double w = laneWeight(lane, in);
        // The negated test also skips a NaN weight. Negative weights are left out rather than
        // inverting the curve: amplitude 0.2 with depth -0.5 at blend amount 1 gives -0.3 and adds
        // nothing.
        if (! (w > kMixSilence) || lane.curve.empty())
            continue;
        const double* c = lane.curve.data();
        const int len = curveLength(lane);
        for (int k = 0; k < len; ++k)
            out[k] += w * c[k];
    }
    // Normalizing makes only the ratio between weights matter: a single audible lane gives
    // practically the same table at weight 0.1 as at 1.
    sanitizeAndNormalize(out);
}

// Lane weights play no part here; the scan position alone picks two neighbouring lanes and their
// shares.
void LaneMixer::computeScan(double* out, int size) const
{
    if (! prepareOutput(out, size))
        return;
    const int n = std::clamp(numLanes.load(), 0, kMaxLanes);
    if (n <= 0)
    {
        std::fill(out, out + N, 0.0);
        return;
    }

    if (n == 1)
    {
        const auto& lane = lanes[0];
        const int len = curveLength(lane);
        std::copy_n(lane.curve.data(), len, out);
        std::fill(out + len, out + N, 0.0);
        sanitizeAndNormalize(out);
        return;
    }

    double position = getScanPosition();
    // setScanPosition lets NaN through its comparisons, and converting NaN to an index below would
    // be undefined, so it reads as position 0.
    if (! std::isfinite(position))
        position = 0.0;
    position = std::clamp(position, 0.0, 1.0);

    // With 5 lanes and position 0.6, p is 2.4, so the result is 60% of lane 2 and 40% of lane 3.
    const double p = (n - 1) * position;
    const int lo = std::min(static_cast<int>(std::floor(p)), n - 1);
    const double t = p - lo;
    // At position 1, lo is already the last lane. hi then stays on it with t = 0, so no slot
    // beyond the lanes in use is read.
    const int hi = std::min(lo + 1, n - 1);

    const auto& a = lanes[static_cast<std::size_t>(lo)];
    const auto& b = lanes[static_cast<std::size_t>(hi)];
    const int lenA = curveLength(a);
    const int lenB = curveLength(b);
    const double* ca = a.curve.data();
    const double* cb = b.curve.data();
    const double wa = 1.0 - t;
    for (int k = 0; k < N; ++k)
    {
        // A shorter curve counts as 0 past its end, whereas computeSeries stretches it over the
        // whole range.
        const double va = k < lenA ? ca[k] : 0.0;
        const double vb = k < lenB ? cb[k] : 0.0;
        out[k] = va * wa + vb * t;
    }
    sanitizeAndNormalize(out);
}

// Starts from the identity line and passes it through the lanes in index order, so reordering
// lanes changes the result. With no lanes the identity itself is the output.
void LaneMixer::computeSeries(double* out, int size) const
{
    if (! prepareOutput(out, size))
        return;
    for (int k = 0; k < N; ++k)
        out[k] = tablePosition(k);

    const int n = std::clamp(numLanes.load(), 0, kMaxLanes);
    if (n <= 0)
        return;

    const WeightInputs in { getBlendAmount(), getModulationValue(0), getModulationValue(1) };
    for (int i = 0; i < n; ++i)
    {
        const auto& lane = lanes[static_cast<std::size_t>(i)];
        if (lane.curve.empty())
            continue;
        const double w = laneWeight(lane, in);
        // The weight sets the drive into the lane, not its level: 0 gives 0.25, 0.5 gives 1 and 1
        // gives 4, with weights outside [0, 1] held at the ends. A lane at weight 0 therefore
        // still shapes the signal, unlike in computeSum.
        const double e = w < 0.0 ? -kLn4 : (w > 1.0 ? kLn4 : kLn4 * (2.0 * w - 1.0));
        const double drive = std::exp(e);
        const double* curve = lane.curve.data();
        const int last = static_cast<int>(lane.curve.size()) - 1;
        // Works in place, each sample being the previous lane's output. A driven value beyond the
        // range takes the curve's end sample: 0.5 at drive 4 becomes 2 and reads curve[last].
        for (int k = 0; k < N; ++k)
            out[k] = lookupCurve(curve, last, out[k] * drive);
    }
    sanitizeAndNormalize(out);
}

// ---- Batch guard ------------------------------------------------------------------------------------

LaneMixerBatchUpdateGuard::LaneMixerBatchUpdateGuard(LaneMixer& m) noexcept : mixer(m)
{
    mixer.beginBatch();
}

// Runs onChange from inside a destructor, which is noexcept by default, so an exception leaving
// the callback ends the program. A guard declared after a ScopedStructuralEdit in the same scope
// is destroyed first, and its callback then runs with the lock still held.
LaneMixerBatchUpdateGuard::~LaneMixerBatchUpdateGuard()
{
    mixer.endBatch();
}
} // namespace dsp_core
