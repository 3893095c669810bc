#pragma once

#include <cfloat>
#include <cmath>

namespace dsp_core::audio_pipeline
{
// Replaces NaN and infinite samples by 0 in place (branch-free, so the loop vectorises);
// returns whether any sample was replaced. Stages call it where a non-finite sample would
// otherwise reach recursive state (filters, oversamplers, crossfades).
inline bool replaceNonFinite (double* samples, int numSamples) noexcept
{
    bool replaced = false;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        const bool finite = std::abs (x) <= DBL_MAX; // false for NaN and both infinities
        replaced |= ! finite;
        samples[i] = finite ? x : 0.0;
    }
    return replaced;
}
} // namespace dsp_core::audio_pipeline
