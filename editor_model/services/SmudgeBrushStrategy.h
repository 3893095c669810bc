#pragma once

#include "editor_model/services/NoiseBrushStrategy.h"

namespace transfer_function_editor::Services
{
// "Uniform noise": uniform random values smoothed with a Gaussian window.
class SmudgeBrushStrategy final : public NoiseBrushStrategy
{
public:
    using NoiseBrushStrategy::NoiseBrushStrategy;

    std::vector<double> generateNoise(int from, int to, const SampleFunction& sampleAt, const BrushConfig& config,
                                      int tableSize) override;
};
} // namespace transfer_function_editor::Services
