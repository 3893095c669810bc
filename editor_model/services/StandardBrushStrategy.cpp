#include "editor_model/services/StandardBrushStrategy.h"

namespace transfer_function_editor::Services
{
std::vector<WeightedEdit> StandardBrushStrategy::generateEdits(int centre, double target,
                                                               const SampleFunction& sampleAt, const SampleFunction&,
                                                               const BrushConfig& config, int tableSize,
                                                               std::optional<int> pinned)
{
    const auto range = BrushMath::editRange(centre, config.radius, tableSize, pinned);
    std::vector<WeightedEdit> edits;
    if (range.end < range.start)
        return edits;
    edits.reserve(static_cast<size_t>(range.end - range.start + 1));

    for (int i = range.start; i <= range.end; ++i)
    {
        const double w = BrushMath::gaussianWeight(i, centre, config.radius, config.sigma);
        if (! (w >= BrushMath::kMinWeight))
            continue;
        edits.push_back({ i, (1.0 - w) * sampleAt(i) + target * w, w });
    }
    return edits;
}
} // namespace transfer_function_editor::Services
