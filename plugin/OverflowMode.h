#pragma once

#include <cstdint>

namespace dsp_core
{
class LaneMixer;
}

// What happens to samples that leave the curve's [-1, 1] domain.
enum class OverflowMode : std::int32_t
{
    Hard = 0,   // clamp to the curve's end values
    Soft = 1,   // clamp, with a soft knee before the ends
    Linear = 2, // continue the curve's end slopes
    Mirror = 3, // reflect the curve at its ends
    Surge = 4   // linear, with overshoots pulled back over the surge duration
};

// The rendered table's edge handling for an overflow mode.
struct OverflowTableMode
{
    int extrapolationMode; // 0 clamp, 1 linear, 2 mirror
    bool softClipEnabled;
};

constexpr OverflowTableMode tableModeFor(OverflowMode mode) noexcept
{
    switch (mode)
    {
        case OverflowMode::Soft: return { 0, true };
        case OverflowMode::Linear: return { 1, false };
        case OverflowMode::Mirror: return { 2, false };
        case OverflowMode::Surge: return { 1, false };
        case OverflowMode::Hard:
        default: return { 0, false };
    }
}

// Writes the mode's edge mode into the mixer and publishes, then its soft clip and publishes
// again; inside an open batch both are only recorded for the batch's end.
void applyTableMode(dsp_core::LaneMixer& mixer, OverflowMode mode);

// A stored mode number, clamped to the modes that exist.
constexpr OverflowMode overflowModeFromInt(int value) noexcept
{
    return static_cast<OverflowMode>(value < 0 ? 0 : (value > 4 ? 4 : value));
}
