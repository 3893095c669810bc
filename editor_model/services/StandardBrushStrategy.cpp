/*
 * Blends samples linearly toward the target by their Gaussian weight: at w = 0.25, a sample of 0.4
 * with target 0.8 becomes 0.75 * 0.4 + 0.25 * 0.8 = 0.5.
 */
#include "editor_model/services/StandardBrushStrategy.h"

namespace transfer_function_editor::Services
{
std::vector<WeightedEdit> StandardBrushStrategy::generateEdits(int centre, double target,
                                                               const SampleFunction& sampleAt, const SampleFunction&,
                                                               const BrushConfig& config, int tableSize,
                                                               std::optional<int> pinned)
{
    return BrushMath::gaussianEdits(centre, config, tableSize, pinned,
                                    [&](int i, double w) { return (1.0 - w) * sampleAt(i) + target * w; });
}
} // namespace transfer_function_editor::Services
