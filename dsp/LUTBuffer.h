#pragma once

#include <array>
#include <cstdint>

namespace dsp_core
{
// One rendered curve table slot. Three of them form the hand-over between the renderer
// thread and the audio thread (see AudioEngine); a slot is written by one side only
// while the other side cannot see it.
struct LUTBuffer
{
    static constexpr int kTableSize = 16384;
    static constexpr int kLastIndex = kTableSize - 1;

    // Edge modes of the lookup for inputs beyond [-1, 1].
    static constexpr int kExtrapolationClamp = 0;
    static constexpr int kExtrapolationLinear = 1;
    static constexpr int kExtrapolationMirror = 2;

    // Linear-mode edge slopes are limited to this many output units per table step.
    static constexpr double kMaxEdgeSlope = 16.0;

    // Sample i sits at x = 2i / 16383 - 1.
    std::array<double, kTableSize> table {};
    std::uint64_t version = 0;
    int extrapolationMode = kExtrapolationClamp;
    double slopeLow = 0.0;  // per table step below the first sample (linear mode only)
    double slopeHigh = 0.0; // per table step above the last sample (linear mode only)
    bool softClipEnabled = false;

    // y = x, version 0, clamp, no slopes, no soft clip.
    void setIdentity() noexcept;

    // Copies the metadata of a render (edge mode, soft clip, version) and derives the edge
    // slopes from the table: in linear mode the first and last step, limited to
    // ±kMaxEdgeSlope; otherwise 0. Non-finite samples are replaced by 0 first, so a slot
    // never carries a value that would poison the lookup or a crossfade.
    void finishRender(std::uint64_t renderedVersion, int edgeMode, bool softClip) noexcept;
};
} // namespace dsp_core
