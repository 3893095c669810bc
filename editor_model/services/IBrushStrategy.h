#pragma once

#include "editor_model/services/BrushConfig.h"
#include "editor_model/services/WeightedEdit.h"

#include <functional>
#include <optional>
#include <vector>

namespace transfer_function_editor::Services
{
// The behaviour of one brush type. Strategies keep per-stroke state; the paint tool calls
// onBeginStroke() on the press, the handler calls onDragUpdate() for every drag point.
class IBrushStrategy
{
public:
    using SampleFunction = std::function<double(int)>;

    virtual ~IBrushStrategy() = default;

    // Edits around centre. sampleAt(i) reads the lane being painted (0 outside it); xOf(i)
    // is the table position of i. With a pinned index the edits stop short of it on the
    // centre's side.
    virtual std::vector<WeightedEdit> generateEdits(int centre, double target, const SampleFunction& sampleAt,
                                                    const SampleFunction& xOf, const BrushConfig& config, int tableSize,
                                                    std::optional<int> pinned) = 0;
    virtual bool usesTargetValue() const = 0;
    virtual void onBeginStroke() {}
    virtual void onDragUpdate() {}
    virtual bool supportsTimerUpdates() const { return false; }
    virtual void onTimerTick(double seconds) {}
    virtual void invalidateCache() {}
};

// Helpers shared by the brushes.
namespace BrushMath
{
// Samples with a weight below this are left alone by every brush.
inline constexpr double kMinWeight = 0.001;

struct Range
{
    int start = 0;
    int end = -1; // inclusive; end < start means empty
};

// centre ± radius within the table, stopped short of a pinned index on the centre's side.
Range editRange(int centre, int radius, int tableSize, std::optional<int> pinned) noexcept;

// exp(-(d / r)² / (2 sigma²)); with r = 0: 1 at the centre, 0 elsewhere.
double gaussianWeight(int index, int centre, int radius, double sigma) noexcept;

// Clamp to the curve range [-1, 1].
double clampSample(double value) noexcept;

// The edit loop of the footprint brushes: one edit for every index of editRange whose
// Gaussian weight reaches kMinWeight, its value given by valueAt(index, weight).
template <typename ValueAt>
std::vector<WeightedEdit> gaussianEdits(int centre, const BrushConfig& config, int tableSize, std::optional<int> pinned,
                                        ValueAt&& valueAt)
{
    const auto range = editRange(centre, config.radius, tableSize, pinned);
    std::vector<WeightedEdit> edits;
    if (range.end < range.start)
        return edits;
    edits.reserve(static_cast<size_t>(range.end - range.start + 1));

    for (int i = range.start; i <= range.end; ++i)
    {
        const double w = gaussianWeight(i, centre, config.radius, config.sigma);
        if (! (w >= kMinWeight))
            continue;
        edits.push_back({ i, valueAt(i, w), w });
    }
    return edits;
}
} // namespace BrushMath
} // namespace transfer_function_editor::Services
