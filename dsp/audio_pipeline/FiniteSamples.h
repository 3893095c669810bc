#pragma once

#include <cfloat>
#include <cmath>
#include <cstring>

namespace dsp_core::audio_pipeline
{
// Whether every sample is finite: a read-only scan, eight samples a step. x - x is 0 for a
// finite x and NaN for NaN and both infinities, and a sum of them stays 0 only if all are.
inline bool allFinite(const double* samples, int numSamples) noexcept
{
    typedef double Pair __attribute__((vector_size(16)));
    Pair sum {};
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        Pair a, b, c, d;
        std::memcpy(&a, samples + i, sizeof a);
        std::memcpy(&b, samples + i + 2, sizeof b);
        std::memcpy(&c, samples + i + 4, sizeof c);
        std::memcpy(&d, samples + i + 6, sizeof d);
        sum += ((a - a) + (b - b)) + ((c - c) + (d - d));
    }
    bool finite = sum[0] == 0.0 && sum[1] == 0.0;
    for (; i < numSamples; ++i)
        finite &= std::abs(samples[i]) <= DBL_MAX;
    return finite;
}

// Replaces NaN and infinite samples by 0 in place; returns whether any sample was
// replaced. Stages call it where a non-finite sample would otherwise reach recursive
// state (filters, oversamplers, crossfades). Almost every block is finite throughout, and
// only scanned: reading is cheaper than rewriting.
inline bool replaceNonFinite(double* samples, int numSamples) noexcept
{
    if (allFinite(samples, numSamples))
        return false;
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = samples[i];
        samples[i] = std::abs(x) <= DBL_MAX ? x : 0.0;
    }
    return true;
}
} // namespace dsp_core::audio_pipeline
