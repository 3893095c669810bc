/*
 * Samples the base class's fractal noise once per index, scales it by the stroke's sign and the
 * configured amplitude, then passes the table to alignZeroCrossing. An empty range returns an
 * empty table before any of this.
 */
#include "editor_model/services/TextureBrushStrategy.h"

#include "dsp/services/PerlinNoiseService.h"

#include <algorithm>

namespace transfer_function_editor::Services
{
std::vector<double> TextureBrushStrategy::generateNoise(int from, int to, const SampleFunction&,
                                                        const BrushConfig& config, int n)
{
    std::vector<double> out;
    if (to < from)
        return out;
    out.resize(static_cast<size_t>(to - from + 1), 0.0);

    // A radius of 0 would make the noise frequency infinite.
    const double r = std::max(config.radius, 1);
    // The frequency is inversely proportional to the radius: with noiseScale 1, radius 50 gives
    // 0.02 per index and radius 25 gives 0.04.
    const double f = (100.0 / r) * (0.01 * config.noiseScale);
    const double amplitude = sign * config.noiseAmplitude;
    for (size_t k = 0; k < out.size(); ++k)
    {
        const int j = from + static_cast<int>(k);
        out[k] = fbm(static_cast<double>(from + j) * f, config) * amplitude;
    }
    dsp_core::Services::PerlinNoiseService::alignZeroCrossing(out, n);
    return out;
}
} // namespace transfer_function_editor::Services
