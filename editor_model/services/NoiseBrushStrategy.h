#pragma once

#include "editor_model/services/IBrushStrategy.h"

#include <cstdint>
#include <random>

namespace transfer_function_editor::Services
{
// Base of the brushes that add a noise table to the curve. One noise table is drawn per
// stroke (a new seed and sign each stroke) and added again at every paint event with a
// growing intensity.
class NoiseBrushStrategy : public IBrushStrategy
{
public:
    static constexpr double kDefaultGrowth = 0.005;
    static constexpr double kIntensityCapFactor = 0.1;

    // The engine is seeded from the system's random device.
    NoiseBrushStrategy();
    // A fixed engine seed makes strokes reproducible.
    explicit NoiseBrushStrategy(std::uint32_t engineSeed);

    std::vector<WeightedEdit> generateEdits(int centre, double target, const SampleFunction& sampleAt,
                                            const SampleFunction& xOf, const BrushConfig& config, int tableSize,
                                            std::optional<int> pinned) override;
    bool usesTargetValue() const override { return false; }
    void onBeginStroke() override;
    void onDragUpdate() override;

    // One noise value per index from..to (inclusive).
    virtual std::vector<double> generateNoise(int from, int to, const SampleFunction& sampleAt,
                                              const BrushConfig& config, int tableSize) = 0;

    std::uint32_t getSeed() const noexcept { return seed; }
    int getSign() const noexcept { return sign; }
    double getIntensity() const noexcept { return intensity; }
    double getGrowth() const noexcept { return growth; }
    double getScale() const noexcept { return scale; }

protected:
    // Fractal sum of octaves of gradient noise, normalised by the sum of the octave weights.
    double fbm(double t, const BrushConfig& config) const noexcept;

    std::mt19937 engine;
    std::uint32_t seed = 0;
    int sign = 1;
    double intensity = 0.0;
    double growth = 0.0;
    double scale = 1.0;

private:
    std::vector<double> noiseCache;
    int cachedSize = 0;
};
} // namespace transfer_function_editor::Services
