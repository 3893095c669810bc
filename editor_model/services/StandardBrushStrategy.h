#pragma once

#include "editor_model/services/IBrushStrategy.h"

namespace transfer_function_editor::Services
{
// Pulls the samples under a Gaussian footprint toward the target value.
class StandardBrushStrategy final : public IBrushStrategy
{
public:
    std::vector<WeightedEdit> generateEdits(int centre, double target, const SampleFunction& sampleAt,
                                            const SampleFunction& xOf, const BrushConfig& config, int tableSize,
                                            std::optional<int> pinned) override;
    bool usesTargetValue() const override { return true; }
};
} // namespace transfer_function_editor::Services
