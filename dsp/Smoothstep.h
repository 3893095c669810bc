#pragma once

namespace dsp_core
{
// g(t) = (3 - 2t) t², 0 below t = 0 and 1 above t = 1: the weight curve of the table
// crossfade and of the hysteresis fades.
constexpr double smoothstep(double t) noexcept
{
    if (t < 0.0)
        return 0.0;
    if (t > 1.0)
        return 1.0;
    return (3.0 - 2.0 * t) * t * t;
}
} // namespace dsp_core
