/*
 * Computes harmonic curves in closed form and tabulates them, one row per harmonic. The shared
 * layer is filled as a local object before it is returned, so callers get a const reference to
 * finished rows.
 */
#include "dsp/HarmonicLayer.h"

#include <algorithm>
#include <cmath>

namespace dsp_core
{
HarmonicLayer::HarmonicLayer(int maxHarmonicToUse) : maxHarmonic(std::max(0, maxHarmonicToUse)) {}

double HarmonicLayer::evaluateHarmonic(int j, double x) noexcept
{
    if (j == 0)
        return 0.0;
    const double xc = std::clamp(x, -1.0, 1.0);
    if (j == 1)
        return xc;
    // Tested against 0 because -3 % 2 is -1 in C++: comparing with 1 would send negative odd j to
    // the cosine.
    if (j % 2 != 0)
        return std::sin(j * std::asin(xc));
    return std::cos(j * std::acos(xc));
}

const HarmonicLayer& HarmonicLayer::shared()
{
    static const HarmonicLayer layer = [] {
        HarmonicLayer built(kSharedMaxHarmonic);
        built.precomputeBasisFunctions();
        return built;
    }();
    return layer;
}

void HarmonicLayer::precomputeBasisFunctions()
{
    if (basisReady && basisSize == kTableSize)
        return;

    // Row 0 stays all zero, so j indexes basis directly.
    basis.assign(static_cast<std::size_t>(maxHarmonic) + 1, std::vector<double>(kTableSize, 0.0));
    for (int j = 1; j <= maxHarmonic; ++j)
    {
        auto& table = basis[static_cast<std::size_t>(j)];
        for (int k = 0; k < kTableSize; ++k)
            table[static_cast<std::size_t>(k)] = evaluateHarmonic(j, 2.0 * k / 16383.0 - 1.0);
    }
    basisReady = true;
    basisSize = kTableSize;
}
} // namespace dsp_core
