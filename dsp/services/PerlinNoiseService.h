#pragma once

#include <vector>

namespace dsp_core::Services
{
// One-dimensional gradient noise and the alignment of noise tables to a zero crossing.
class PerlinNoiseService
{
public:
    // Gradient noise at x for a seed; 0 at every integer x, within [-0.5, 0.5].
    static double perlinNoise1D(double x, unsigned int seed) noexcept;

    // Rotates the table circularly so that the zero crossing nearest its middle lands at the
    // middle index, then sets the middle sample to 0. Nothing when the size differs from
    // expectedSize or the table is empty.
    static void alignZeroCrossing(std::vector<double>& table, int expectedSize);
};
} // namespace dsp_core::Services
