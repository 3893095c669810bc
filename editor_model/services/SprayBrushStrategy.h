#pragma once

#include "editor_model/services/NoiseBrushStrategy.h"

namespace transfer_function_editor::Services
{
// "Perlin waves": a sine wave whose frequency wanders with fractal noise; the wave passes
// through 0 at the centre sample.
class SprayBrushStrategy final : public NoiseBrushStrategy
{
public:
    static constexpr double kIntensityScale = 0.25;

    SprayBrushStrategy();
    explicit SprayBrushStrategy(std::uint32_t engineSeed);

    std::vector<double> generateNoise(int from, int to, const SampleFunction& sampleAt, const BrushConfig& config,
                                      int tableSize) override;
};
} // namespace transfer_function_editor::Services
