/*
 * Adds noise to the curve, with a strength that grows during the drag. Starting a stroke picks a
 * new seed and drops the cached noise; the first edit then generates noise for the whole table,
 * and later edits reuse it. The strategy expects onBeginStroke first, then onDragUpdate before
 * each drag point's edits.
 */
#include "editor_model/services/NoiseBrushStrategy.h"

#include "dsp/services/PerlinNoiseService.h"

#include <algorithm>
#include <cmath>

namespace transfer_function_editor::Services
{
namespace
{
std::uint32_t systemRandomSeed()
{
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}
} // namespace

NoiseBrushStrategy::NoiseBrushStrategy() : NoiseBrushStrategy(systemRandomSeed()) {}

NoiseBrushStrategy::NoiseBrushStrategy(std::uint32_t engineSeed) : engine(engineSeed)
{
    // The noise seed is drawn from the engine, so equal engine seeds give equal sequences of
    // strokes.
    seed = static_cast<std::uint32_t>(engine());
}

void NoiseBrushStrategy::onBeginStroke()
{
    if (growth == 0.0)
        growth = kDefaultGrowth;
    intensity = growth * scale;
    // The seed is drawn before the sign; swapping the draws would change strokes made with a fixed
    // engine seed.
    seed = static_cast<std::uint32_t>(engine());
    sign = static_cast<std::uint32_t>(engine()) >= 0x80000000u ? 1 : -1;
    noiseCache.clear();
    cachedSize = 0;
}

void NoiseBrushStrategy::onDragUpdate()
{
    intensity = std::min(intensity + growth * scale, kIntensityCapFactor * scale);
}

double NoiseBrushStrategy::fbm(double t, const BrushConfig& config) const noexcept
{
    double sum = 0.0;
    double norm = 0.0;
    double weight = 1.0;
    double frequency = 1.0;
    for (int k = 0; k < config.octaves; ++k)
    {
        sum += dsp_core::Services::PerlinNoiseService::perlinNoise1D(t * frequency, seed + static_cast<unsigned>(k))
               * weight;
        // Dividing by the summed weights keeps the strength independent of the octave count. Four
        // octaves at persistence 0.5 sum to 1.875.
        norm += weight;
        weight *= config.persistence;
        frequency *= 2.0;
    }
    return norm != 0.0 ? sum / norm : 0.0;
}

std::vector<WeightedEdit> NoiseBrushStrategy::generateEdits(int centre, double, const SampleFunction& sampleAt,
                                                            const SampleFunction&, const BrushConfig& config, int n,
                                                            std::optional<int> pinned)
{
    if (config.intensityStep > 0.0)
    {
        growth = config.intensityStep;
        // Only an empty cache restarts the intensity; doing it at every point would undo the
        // growth from dragging.
        if (noiseCache.empty())
            intensity = config.intensityStep * scale;
    }
    if (noiseCache.empty() || cachedSize != n)
    {
        noiseCache = n > 0 ? generateNoise(0, n - 1, sampleAt, config, n) : std::vector<double>();
        // Every index in the edit range is below n, so this size keeps the lookup below within
        // bounds.
        noiseCache.resize(static_cast<size_t>(std::max(n, 0)), 0.0);
        cachedSize = n;
    }

    return BrushMath::gaussianEdits(centre, config, n, pinned, [&](int i, double w) {
        // A sample of 0.2 with intensity 0.03, weight 0.5 and noise 0.4 becomes 0.206. Repeated
        // passes add up because each starts from the current sample.
        return BrushMath::clampSample(sampleAt(i) + intensity * w * noiseCache[static_cast<size_t>(i)]);
    });
}
} // namespace transfer_function_editor::Services
