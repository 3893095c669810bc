/*
 * Decides whether two snapshots describe the same editor state, working from the scalar settings
 * and the brush through the lanes to the amplitudes and stopping at the first difference. Curve
 * tables are compared by content id alone, never sample by sample. Identifiers, texts and flags
 * must match exactly, while most doubles go through one of two tolerance helpers that differ only
 * at the boundary. Each list's size is compared before its elements, which keeps the shared index
 * valid in both.
 */
#include "editor_model/Snapshot.h"

#include <cmath>

namespace transfer_function_editor
{
namespace
{
// Absolute, not relative to the values: 0.25 and 0.2500000005 match, 0.25 and 0.250000002 do not.
// Equality is therefore not transitive: 0 matches 0.8e-9 and that matches 1.6e-9, yet 0 and 1.6e-9
// differ.
constexpr double kTolerance = 1e-9;

// A difference of exactly the tolerance counts as equal.
bool within(double a, double b) noexcept
{
    // A NaN on either side makes this false, so a snapshot holding one in a field compared here
    // does not even equal itself.
    return std::abs(a - b) <= kTolerance;
}

// A difference of exactly the tolerance counts as different.
bool strictlyWithin(double a, double b) noexcept
{
    return std::abs(a - b) < kTolerance;
}

bool sameBrush(const Services::BrushConfig& a, const Services::BrushConfig& b) noexcept
{
    return a.falloff == b.falloff && a.radius == b.radius && strictlyWithin(a.sigma, b.sigma)
           && strictlyWithin(a.rollerAmount, b.rollerAmount) && strictlyWithin(a.frequency, b.frequency)
           && strictlyWithin(a.intensityStep, b.intensityStep) && strictlyWithin(a.noiseAmplitude, b.noiseAmplitude)
           && strictlyWithin(a.noiseScale, b.noiseScale) && a.octaves == b.octaves
           && strictlyWithin(a.persistence, b.persistence);
}

bool sameGesture(const dsp_core::AnchorMorphGesture& a, const dsp_core::AnchorMorphGesture& b) noexcept
{
    if (a.samples.size() != b.samples.size())
        return false;
    // Samples are paired by index, so the same points recorded in another order make a different
    // gesture.
    for (size_t i = 0; i < a.samples.size(); ++i)
        if (! within(a.samples[i].x, b.samples[i].x) || ! within(a.samples[i].y, b.samples[i].y))
            return false;
    return true;
}

bool sameLane(const LaneSnapshot& a, const LaneSnapshot& b)
{
    if (a.contentId != b.contentId || a.contentType != b.contentType || a.harmonicNumber != b.harmonicNumber
        || a.equationText != b.equationText || a.presetSourcePath != b.presetSourcePath
        || a.customName != b.customName
        || a.oddSymmetryEnabled != b.oddSymmetryEnabled || a.laneId != b.laneId)
        return false;
    if (! within(a.blendDepth, b.blendDepth) || ! within(a.harmonicStrength, b.harmonicStrength)
        || ! within(a.modulationDepth1, b.modulationDepth1) || ! within(a.modulationDepth2, b.modulationDepth2))
        return false;
    if (a.anchors.size() != b.anchors.size())
        return false;
    // Tangents follow from the positions: they do not make a state different. A morph gesture
    // does, with the home it starts from: one recorded at morph 0 moves no anchor.
    for (size_t i = 0; i < a.anchors.size(); ++i)
    {
        const auto& p = a.anchors[i];
        const auto& q = b.anchors[i];
        if (! within(p.x, q.x) || ! within(p.y, q.y) || ! sameGesture(p.gesture, q.gesture))
            return false;
        // Asking p alone is enough, as the sample lists have just been matched. Without a gesture,
        // differing homes are ignored.
        if (p.gesture.hasGesture() && (! within(p.homeX, q.homeX) || ! within(p.homeY, q.homeY)))
            return false;
    }
    return true;
}
} // namespace

bool Snapshot::operator==(const Snapshot& other) const
{
    if (version != other.version || tableSize != other.tableSize || ! within(gridSize, other.gridSize)
        || snapEnabled != other.snapEnabled)
        return false;
    if (! sameBrush(brushConfig, other.brushConfig))
        return false;
    if (presetPath != other.presetPath || selectedEquationText != other.selectedEquationText
        || editingMode != other.editingMode || selectedLane != other.selectedLane || numLanes != other.numLanes
        || nextLaneId != other.nextLaneId || mixerMode != other.mixerMode)
        return false;
    // numLanes is a separate field, so its match above does not prove that the lists are equally
    // long.
    if (lanes.size() != other.lanes.size())
        return false;
    for (size_t i = 0; i < lanes.size(); ++i)
        if (! sameLane(lanes[i], other.lanes[i]))
            return false;
    if (firstLaneContentId != other.firstLaneContentId)
        return false;
    if (laneAmplitudes.size() != other.laneAmplitudes.size())
        return false;
    for (size_t i = 0; i < laneAmplitudes.size(); ++i)
        if (! within(laneAmplitudes[i], other.laneAmplitudes[i]))
            return false;
    return true;
}
} // namespace transfer_function_editor
