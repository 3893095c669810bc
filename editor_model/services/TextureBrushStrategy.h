#pragma once

#include "editor_model/services/NoiseBrushStrategy.h"

namespace transfer_function_editor::Services
{
// "Perlin noise": fractal gradient noise aligned to a zero crossing at the centre.
class TextureBrushStrategy final : public NoiseBrushStrategy
{
public:
    using NoiseBrushStrategy::NoiseBrushStrategy;

    std::vector<double> generateNoise(int from, int to, const SampleFunction& sampleAt, const BrushConfig& config,
                                      int tableSize) override;
};
} // namespace transfer_function_editor::Services
