/*
 * Turns a saved single-curve tree into a set of mixer lanes. The conversion first reads the
 * symmetry flag, coefficients, table and anchors into local values through tolerant helpers, then
 * rewrites the mixer inside one structural edit: shrink to lane 0, reset and fill it, grow again,
 * fill the harmonic lanes. The editing mode and the symmetry flag decide how many lanes there are
 * and which coefficient weights which lane.
 */
#include "plugin/state/LegacyTransferFunctionConverter.h"

#include "dsp/StateTreeReading.h"
#include "editor_model/EditingTool.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace plugin_core
{
const juce::Identifier LegacyTransferFunctionConverter::kTreeType("LayeredTransferFunction");

namespace
{
namespace st = dsp_core::state_tree;
using dsp_core::Lane;
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;

const juce::Identifier kOddSymmetryEnabled("oddSymmetryEnabled");
const juce::Identifier kCoefficients("coefficients");
const juce::Identifier kBaseLayer("BaseLayer");
const juce::Identifier kTableData("tableData");
const juce::Identifier kSplineLayer("SplineLayer");
const juce::Identifier kAnchors("Anchors");
const juce::Identifier kX("x");
const juce::Identifier kY("y");
const juce::Identifier kTangent("tangent");
const juce::Identifier kHasCustomTangent("hasCustomTangent");

constexpr int kOddHarmonicLanes = 20; // harmonics 1, 3, ..., 39
constexpr int kAllHarmonicLanes = 40; // harmonics 1..40
constexpr int kOtherModeLanes = 10;   // harmonics 1, 3, ..., 19 at weight 0

// Coefficient n, or 0 when the list has no finite number there.
struct Coefficients
{
    std::vector<double> values;

    double operator[](int n) const noexcept
    {
        return n >= 0 && static_cast<std::size_t>(n) < values.size() ? values[static_cast<std::size_t>(n)] : 0.0;
    }
};

Coefficients readCoefficients(const juce::ValueTree& tree)
{
    Coefficients result;
    const auto* array = tree.getProperty(kCoefficients).getArray();
    if (array == nullptr)
        return result;
    // No layout uses more than lane 0 and harmonics up to 40.
    const int used = juce::jmin(array->size(), kAllHarmonicLanes + 1);
    result.values.reserve(static_cast<std::size_t>(used));
    // An unusable entry becomes 0 instead of being skipped, so index n still means coefficient n
    // for the entries after it.
    for (int i = 0; i < used; ++i)
        result.values.push_back(st::finiteNumber(array->getReference(i)).value_or(0.0));
    return result;
}

// The BaseLayer's table stretched to the table size; empty without one.
std::vector<double> readTable(const juce::ValueTree& tree)
{
    std::vector<double> table;
    const auto base = tree.getChildWithName(kBaseLayer);
    if (! base.isValid())
        return table;
    const auto* block = base.getProperty(kTableData).getBinaryData();
    if (block == nullptr)
        return table;

    // Integer division drops trailing bytes that do not fill a double: a block of 20 bytes gives 2
    // values.
    const std::size_t count = block->getSize() / sizeof(double);
    std::vector<double> values(count);
    const auto* bytes = static_cast<const char*>(block->getData());
    for (std::size_t i = 0; i < count; ++i)
    {
        // The bytes are stored little-endian and may be unaligned, so they are copied into an
        // integer, swapped on big-endian machines, and then copied into the double.
        std::uint64_t bits;
        std::memcpy(&bits, bytes + i * sizeof(double), sizeof bits);
        bits = juce::ByteOrder::swapIfBigEndian(bits);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        values[i] = std::isfinite(value) ? value : 0.0;
    }

    if (count == static_cast<std::size_t>(LaneMixer::kCurveSize))
        return values;
    LaneMixer::resampleLinearInto(values.data(), count, table);
    return table;
}

// A coordinate that is present must be a finite number; a missing one is 0.
std::optional<double> readCoordinate(const juce::ValueTree& anchor, const juce::Identifier& key)
{
    // The pointer tells a missing property from an unusable one: missing gives 0.0, while text or
    // infinity gives an empty optional, which makes the caller drop the anchor.
    const auto* value = anchor.getPropertyPointer(key);
    if (value == nullptr)
        return 0.0;
    return st::finiteNumber(*value);
}

std::vector<dsp_core::SplineAnchor> readAnchors(const juce::ValueTree& splineLayer)
{
    std::vector<dsp_core::SplineAnchor> anchors;
    const auto anchorsTree = splineLayer.getChildWithName(kAnchors);
    for (const auto& child : anchorsTree)
    {
        const auto x = readCoordinate(child, kX);
        const auto y = readCoordinate(child, kY);
        // This tests presence and not the value, so an anchor at x = 0, y = 0 is kept.
        if (! x || ! y)
            continue;
        dsp_core::SplineAnchor anchor;
        anchor.x = *x;
        anchor.y = *y;
        anchor.tangent = st::readDouble(child, kTangent, 0.0);
        anchor.hasCustomTangent = st::readBool(child, kHasCustomTangent, false);
        anchors.push_back(std::move(anchor));
    }
    return anchors;
}

// What a fresh lane holds. The caller holds the structure lock; the weights go through the
// atomic accessors because host automation may write them meanwhile.
void makeFresh(Lane& lane)
{
    lane.curve.clear();
    dsp_core::storeWeight(lane.amplitude, 0.0);
    dsp_core::storeWeight(lane.blendDepth, 0.0);
    dsp_core::storeWeight(lane.modulationDepth[0], 0.0);
    dsp_core::storeWeight(lane.modulationDepth[1], 0.0);
    lane.contentType = LaneContentType::Harmonic;
    lane.harmonicNumber = 0;
    lane.harmonicStrength = 1.0;
    lane.splineAnchors.clear();
    lane.equationText = {};
    lane.presetSourcePath = {};
    lane.customName = {};
    lane.oddSymmetryEnabled = false;
    lane.laneId = 0;
}

// Lane k (1-based) as harmonic n with its weight; the lane id is k.
void setHarmonicLane(LaneMixer& mixer, int k, int n, double amplitude, bool oddSymmetry)
{
    auto* lane = mixer.getLane(k);
    if (lane == nullptr)
        return;
    lane->laneId = k;
    lane->oddSymmetryEnabled = oddSymmetry;
    // The curve is filled at strength 1.0 and the weight goes into the lane's amplitude, so a
    // coefficient of 0 still leaves a lane with its harmonic in place.
    mixer.fillLaneWithHarmonic(k, n, 1.0);
    mixer.setLaneAmplitude(k, amplitude);
}
} // namespace

bool LegacyTransferFunctionConverter::apply(const juce::ValueTree& tree, int editingMode, LaneMixer& mixer)
{
    if (! tree.hasType(kTreeType))
        return false;

    // Everything is read from the tree before the structural edit begins, so parsing and
    // resampling do not lengthen the time the edit is held.
    const bool oddSymmetry = st::readBool(tree, kOddSymmetryEnabled, false);
    const auto coefficients = readCoefficients(tree);
    const auto table = readTable(tree);
    const auto splineLayer = tree.getChildWithName(kSplineLayer);
    const auto anchors = splineLayer.isValid() ? readAnchors(splineLayer) : std::vector<dsp_core::SplineAnchor> {};
    // The presence of the spline child decides the type, not its contents: a child whose anchors
    // were all dropped still gives a spline lane, with an empty anchor list.
    const auto lane0Type = splineLayer.isValid() ? LaneContentType::Spline : LaneContentType::Harmonic;

    const bool harmonicMode = editingMode == static_cast<int>(transfer_function_editor::EditingTool::Harmonic);
    const int harmonicLanes = ! harmonicMode ? kOtherModeLanes : (oddSymmetry ? kOddHarmonicLanes : kAllHarmonicLanes);
    // Lane 0 comes on top of the harmonics, giving 21 lanes for Harmonic mode with odd symmetry,
    // 41 without it and 11 for other modes.
    const int laneCount = harmonicLanes + 1;

    // One published change for the whole conversion, or the caller's open batch records it.
    std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
    // Declared outside the block below, so the guard is destroyed after the structural edit has
    // ended. With a batch already open the optional stays empty and the caller's batch carries the
    // change.
    if (! mixer.isBatching())
        batch.emplace(mixer);

    {
        LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(1); // every slot from 1 on is fresh
        auto& lane0 = *mixer.getLane(0);
        // Lane 0 survives the shrink to one lane, so its old content, weights and name have to be
        // reset by hand before the stored curve goes in.
        makeFresh(lane0);
        mixer.initializeLegacyLane0(lane0, lane0Type, anchors, coefficients[0], table);

        mixer.setNumLanes(laneCount);
        for (int k = 1; k <= harmonicLanes; ++k)
        {
            // Odd harmonics follow n = 2k - 1, so lane 3 holds harmonic 5 and lane 20 holds
            // harmonic 39, weighted by coefficient 39. Without odd symmetry lane and harmonic
            // numbers match. Coefficient 0 is never used here, since it weights lane 0.
            if (! harmonicMode)
                setHarmonicLane(mixer, k, 2 * k - 1, 0.0, true);
            else if (oddSymmetry)
                setHarmonicLane(mixer, k, 2 * k - 1, coefficients[2 * k - 1], false);
            else
                setHarmonicLane(mixer, k, k, coefficients[k], false);
        }
        // The lanes now carry the ids 0 to laneCount - 1, so laneCount is the first free one: with
        // 11 lanes the next id is 11.
        mixer.setNextLaneId(laneCount);
        mixer.markContentChanged();
    }
    return true;
}
} // namespace plugin_core
