/*
 * Fills a table with white noise, blurs it with a Gaussian window and hands it to
 * alignZeroCrossing before returning it. The random draws come from a local engine seeded with the
 * stroke's seed, so the same seed, sign and arguments give the same table and the shared engine is
 * not advanced.
 */
#include "editor_model/services/SmudgeBrushStrategy.h"

#include "dsp/services/PerlinNoiseService.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace transfer_function_editor::Services
{
std::vector<double> SmudgeBrushStrategy::generateNoise(int from, int to, const SampleFunction&,
                                                       const BrushConfig& config, int n)
{
    std::vector<double> out;
    if (to < from)
        return out;
    const int count = to - from + 1;

    // Uniform values in [-1, 1) from 64 bits of the stroke's engine each.
    std::mt19937 local(seed);
    std::vector<double> raw(static_cast<size_t>(count));
    const double amplitude = sign * config.noiseAmplitude;
    const double belowOne = std::nextafter(1.0, 0.0);
    for (auto& value : raw)
    {
        // Two separate statements fix the order of the draws; inside one expression that order
        // would be unspecified.
        const double a = static_cast<double>(local());
        const double b = static_cast<double>(local());
        // Rounding to double can bring the largest draws up to exactly 1.0, so the next lines pull
        // u back below it. As an example, a = 0 and b = 2147483648 give u = 0.5 and a noise value
        // of 0.
        double u = std::ldexp(a + b * 4294967296.0, -64);
        if (u >= 1.0)
            u = belowOne;
        value = (2.0 * u - 1.0) * amplitude;
    }

    // Gaussian smoothing; the window never needs to reach past the table.
    const double sigma = config.radius * config.noiseScale * 0.2;
    // Radius 50 with noiseScale 1 gives sigma 10 and a half-width of 30. A sigma of 1 or less uses
    // half-width 3 and width 1, which also avoids dividing by 0.
    const double halfWidth = sigma > 1.0 ? std::floor(3.0 * sigma) : 3.0;
    const int h = static_cast<int>(std::min(halfWidth, static_cast<double>(count)));
    const double width = std::max(sigma, 1.0);
    std::vector<double> g(static_cast<size_t>(2 * h + 1));
    for (int k = -h; k <= h; ++k)
    {
        const double q = k / width;
        g[static_cast<size_t>(k + h)] = std::exp(-0.5 * q * q);
    }

    out.resize(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j)
    {
        // Near the ends the window is cut to the table, and dividing by the weights really used
        // keeps the edges from fading toward 0.
        const int kFirst = std::max(-h, -j);
        const int kLast = std::min(h, count - 1 - j);
        double sum = 0.0;
        double norm = 0.0;
        for (int k = kFirst; k <= kLast; ++k)
        {
            const double weight = g[static_cast<size_t>(k + h)];
            sum += raw[static_cast<size_t>(j + k)] * weight;
            norm += weight;
        }
        out[static_cast<size_t>(j)] = norm > 0.0 ? sum / norm : 0.0;
    }

    dsp_core::Services::PerlinNoiseService::alignZeroCrossing(out, n);
    return out;
}
} // namespace transfer_function_editor::Services
