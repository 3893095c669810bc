#pragma once

#include "editor_model/services/IBrushStrategy.h"

namespace transfer_function_editor::Services
{
// Pulls the curve toward its moving average, harder as the stroke goes on. The smoothed
// curve of the whole table is cached and recomputed on each timer tick, so a held-still
// Roller keeps smoothing.
class RollerBrushStrategy final : public IBrushStrategy
{
public:
    static constexpr double kInitialGrowth = 0.15;
    static constexpr double kStrokeStartStrength = 0.5;
    static constexpr double kTimerGrowth = 0.03;

    // The stroke's strength grows with every drag point and every timer tick.
    void onBeginStroke() override;
    void onDragUpdate() override;
    bool supportsTimerUpdates() const override { return true; }
    void onTimerTick(double seconds) override;
    void invalidateCache() override;

    std::vector<WeightedEdit> generateEdits(int centre, double target, const SampleFunction& sampleAt,
                                            const SampleFunction& xOf, const BrushConfig& config, int tableSize,
                                            std::optional<int> pinned) override;
    bool usesTargetValue() const override { return false; }

    double getStrength() const noexcept { return strength; }
    double getGrowth() const noexcept { return growth; }

private:
    void computeSmoothedCurve(const SampleFunction& sampleAt, int radius, int tableSize);

    double strength = 0.0;
    double growth = 0.0;
    std::vector<double> smoothed;
    int cachedSize = 0;
};
} // namespace transfer_function_editor::Services
