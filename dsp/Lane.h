#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace dsp_core
{
// How a lane's curve is made (and rebuilt), and which editing tool opens for it.
enum class LaneContentType : std::int32_t
{
    Harmonic = 0,   // generated from harmonicNumber and harmonicStrength
    Drawn = 1,      // the curve table itself is the content
    Spline = 2,     // rendered from the spline anchors
    Equation = 3,   // rendered from equationText
    CurvePreset = 4 // loaded from the curve file named by presetSourcePath
};

// One recorded sample of an anchor's morph gesture: an offset from the anchor's home position.
struct GestureSample
{
    double x = 0.0;
    double y = 0.0;
};

// The recorded morph gesture of a spline anchor. The samples are spread evenly over the
// morph range 0..1 (first at 0, last at 1); fewer than two samples means no gesture.
struct AnchorMorphGesture
{
    std::vector<GestureSample> samples;

    // Offset at morph position t (clamped to 0..1), linearly interpolated between samples.
    GestureSample sampleAt(double t) const;

    // Every sample with both coordinates negated, same order: the gesture of the mirror
    // partner of an anchor under odd symmetry.
    std::vector<GestureSample> mirrored() const;

    bool hasGesture() const noexcept { return samples.size() >= 2; }
};

// An anchor of a spline lane, in curve coordinates.
struct SplineAnchor
{
    double x = 0.0;
    double y = 0.0;
    bool hasCustomTangent = false;
    double tangent = 0.0;
    AnchorMorphGesture gesture;
    double homeX = 0.0; // x at morph 0; meaningful only with a gesture
    double homeY = 0.0; // y at morph 0; meaningful only with a gesture
};

// One lane of the mixer. A fresh lane (every free slot) is the default-constructed value.
struct Lane
{
    std::vector<double> curve;                // empty in a free slot, else exactly 16384 samples
    double amplitude = 0.0;                   // base mix weight, not clamped
    double blendDepth = 0.0;                  // weight per unit of blend amount, [-1, 1]
    std::array<double, 2> modulationDepth {}; // weight per unit of modulator 1 / 2, each [-1, 1]
    LaneContentType contentType = LaneContentType::Harmonic;
    std::int32_t harmonicNumber = 0; // 0 means the tanh curve
    double harmonicStrength = 1.0;   // [-1, 1]
    std::vector<SplineAnchor> splineAnchors;
    juce::String equationText;
    juce::String presetSourcePath;
    juce::String customName;
    bool oddSymmetryEnabled = false;
    std::int32_t laneId = 0; // stable identity; automation binds to it
};
// A lane's weight fields (amplitude, blend depth, modulation depths) are written by host
// automation while the renderer reads them: every access of them goes through these.
inline double loadWeight(const double& field) noexcept
{
    return std::atomic_ref<double>(const_cast<double&>(field)).load(std::memory_order_relaxed);
}

inline void storeWeight(double& field, double value) noexcept
{
    std::atomic_ref<double>(field).store(value, std::memory_order_relaxed);
}

// The one way to copy or move lanes of a mixer: host automation may write the weights of
// either lane meanwhile, so they are read and written atomically; everything else is copied
// under the mixer's structure lock, which the caller holds.
Lane copyLane(const Lane& source, bool withCurve = true);
void assignLane(Lane& destination, Lane&& source) noexcept;

} // namespace dsp_core
