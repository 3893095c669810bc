/*
 * Fills a table slot with the identity curve, or completes a slot whose samples are already
 * rendered.
 */
#include "dsp/LUTBuffer.h"

#include <algorithm>
#include <cmath>

namespace dsp_core
{
void LUTBuffer::setIdentity() noexcept
{
    for (int i = 0; i < kTableSize; ++i)
        table[(size_t) i] = 2.0 * (double) i / (double) kLastIndex - 1.0;
    version = 0;
    extrapolationMode = kExtrapolationClamp;
    slopeLow = 0.0;
    slopeHigh = 0.0;
    softClipEnabled = false;
}

void LUTBuffer::finishRender(std::uint64_t renderedVersion, int edgeMode, bool softClip) noexcept
{
    // Must precede the slopes: they are differences of samples, and std::clamp would let a NaN
    // through.
    for (auto& sample : table)
        if (! std::isfinite(sample))
            sample = 0.0;

    version = renderedVersion;
    extrapolationMode = edgeMode;
    softClipEnabled = softClip;

    if (edgeMode == kExtrapolationLinear)
    {
        // First samples of -1 and 20 differ by 21, which is limited to 16.
        slopeLow = std::clamp(table[1] - table[0], -kMaxEdgeSlope, kMaxEdgeSlope);
        slopeHigh = std::clamp(table[(size_t) kLastIndex] - table[(size_t) kLastIndex - 1], -kMaxEdgeSlope,
                               kMaxEdgeSlope);
    }
    else
    {
        slopeLow = 0.0;
        slopeHigh = 0.0;
    }
}
} // namespace dsp_core
