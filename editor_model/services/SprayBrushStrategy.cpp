#include "editor_model/services/SprayBrushStrategy.h"

#include <algorithm>
#include <cmath>

namespace transfer_function_editor::Services
{
SprayBrushStrategy::SprayBrushStrategy()
{
    scale = kIntensityScale;
}

SprayBrushStrategy::SprayBrushStrategy(std::uint32_t engineSeed) : NoiseBrushStrategy(engineSeed)
{
    scale = kIntensityScale;
}

std::vector<double> SprayBrushStrategy::generateNoise(int from, int to, const SampleFunction&,
                                                      const BrushConfig& config, int n)
{
    std::vector<double> out;
    if (to < from)
        return out;
    const auto count = static_cast<size_t>(to - from + 1);
    out.resize(count, 0.0);
    if (n < 2)
        return out;

    // A radius of 0 would make the noise frequency infinite.
    const double r = std::max(config.radius, 1);
    const double f = 0.01 * config.noiseScale * (100.0 / r) * 8.0;

    double fMul = 0.025;
    double exponentBase = 1024.0;
    if (config.radius <= 15)
    {
        fMul = 8.0;
        exponentBase = 16.0;
    }
    else if (config.radius <= 30)
    {
        fMul = 0.05;
        exponentBase = 1280.0;
    }

    // Control value per sample: fractal noise pushed toward 0 or 1 so the frequency mostly
    // sits at one end of its range and moves quickly between them.
    std::vector<double> control(count);
    for (size_t k = 0; k < count; ++k)
    {
        const int j = from + static_cast<int>(k);
        const double v = fbm(static_cast<double>(from + j) * f, config);
        double c;
        if (v < -0.3)
            c = 0.0;
        else if (v > 0.3)
            c = 1.0;
        else
        {
            const double t = (v + 0.3) / 0.6;
            const double q = std::sqrt(2.0 * std::abs(t - 0.5));
            c = t < 0.5 ? 0.5 - 0.5 * q : 0.5 + 0.5 * q;
        }
        control[k] = c;
    }

    const double twoPi = 2.0 * 3.14159265358979323846;
    const double stepScale = fMul * config.frequency * twoPi * 2.0 / (n - 1);
    auto dphi = [&](double c) { return std::pow(exponentBase, c) * stepScale; };

    // Anchor the phase at the centre sample so the wave crosses 0 there.
    const int centre = n / 2;
    double phase = 0.0;
    for (int j = from; j < centre && j <= to; ++j)
        phase -= dphi(control[static_cast<size_t>(j - from)]);

    const double amplitude = sign * config.noiseAmplitude;
    for (size_t k = 0; k < count; ++k)
    {
        out[k] = amplitude * std::sin(phase);
        phase += dphi(control[k]);
    }
    return out;
}
} // namespace transfer_function_editor::Services
