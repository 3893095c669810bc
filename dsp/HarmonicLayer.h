#pragma once

#include <cstdint>
#include <vector>

namespace dsp_core
{
// Precomputed harmonic curves H_0..H_maxHarmonic over the 16384 table positions
// x_k = 2k/16383 - 1, used by the harmonic form of equation lanes.
//   H_0 = 0, H_1 = x, H_j = sin(j asin x) for odd j, cos(j acos x) for even j (x clamped to [-1, 1]).
class HarmonicLayer
{
public:
    static constexpr int kTableSize = 16384;

    // The rows equations read: their harmonic form weighs H_1..H_40.
    static constexpr int kSharedMaxHarmonic = 40;

    explicit HarmonicLayer(int maxHarmonic);

    // H_0..H_kSharedMaxHarmonic, built on first use (thread-safely) and then shared
    // read-only by every lane mixer and expression handler of the process.
    static const HarmonicLayer& shared();

    // Builds basis[0..maxHarmonic], each kTableSize samples; does nothing when already built.
    void precomputeBasisFunctions();

    // H_j(x) for any j (x clamped to [-1, 1]); j = 0 gives 0, j = 1 gives x. The same shapes
    // as the harmonic lanes' (negative j follow the same sin/cos rule).
    static double evaluateHarmonic(int j, double x) noexcept;

    std::int32_t maxHarmonic = 0;
    std::vector<std::vector<double>> basis;
    bool basisReady = false;
    std::int32_t basisSize = 0;
};
} // namespace dsp_core
