/*
 * Computes noise from a hashed slope at each integer, blended between the two integers around x.
 * No table or state is involved, so the same x and seed give the same value on every call.
 * Independently of that, alignZeroCrossing() turns a finished table until a zero crossing sits at
 * its middle.
 */
#include "dsp/services/PerlinNoiseService.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace dsp_core::Services
{
namespace
{
double gradient(std::uint32_t seed, std::int32_t k) noexcept
{
    // Mixes seed and lattice index in unsigned arithmetic, where overflow wraps by definition. The
    // final scaling maps 0 to -1 and 4294967295 to 1.
    std::uint32_t h = seed ^ static_cast<std::uint32_t>(k);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return static_cast<double>(h) / 4294967295.0 * 2.0 - 1.0;
}
} // namespace

double PerlinNoiseService::perlinNoise1D(double x, unsigned int seed) noexcept
{
    // Beyond the 32-bit lattice (or for NaN) there is no lattice cell: give silence.
    const double fl = std::floor(x);
    // The upper bound is one below the largest 32-bit value because i + 1 is needed as well.
    if (! (fl >= -2147483648.0 && fl <= 2147483646.0))
        return 0.0;
    const auto i = static_cast<std::int32_t>(fl);
    const double f = x - i;
    const double left = gradient(seed, i) * f;
    const double right = gradient(seed, i + 1) * (f - 1.0);
    // This fade has zero slope at f = 0 and f = 1, so neighbouring cells join smoothly; f = 0.5
    // gives 0.5.
    const double t = f * f * f * (f * (f * 6.0 - 15.0) + 10.0);
    return left + t * (right - left);
}

void PerlinNoiseService::alignZeroCrossing(std::vector<double>& table, int expectedSize)
{
    if (table.empty() || static_cast<long long>(table.size()) != expectedSize)
        return;
    const int n = static_cast<int>(table.size());
    const int mid = n / 2;

    int best = -1;
    int bestDistance = 0;
    for (int j = 1; j < n; ++j)
    {
        const double a = table[static_cast<std::size_t>(j - 1)];
        const double b = table[static_cast<std::size_t>(j)];
        if (! (b == 0.0 || a == 0.0 || a * b < 0.0))
            continue;
        const int distance = std::abs((j - 1) - mid);
        if (best < 0 || distance < bestDistance)
        {
            best = j - 1;
            bestDistance = distance;
        }
    }

    if (best >= 0)
    {
        // The extra + n makes a negative remainder positive: n = 8, mid = 4 and best = 6 give a
        // shift of 6, and index 6 moves to 12 % 8 = 4.
        const int shift = ((mid - best) % n + n) % n;
        std::vector<double> rotated(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            rotated[static_cast<std::size_t>((k + shift) % n)] = table[static_cast<std::size_t>(k)];
        table = std::move(rotated);
    }
    table[static_cast<std::size_t>(mid)] = 0.0;
}
} // namespace dsp_core::Services
