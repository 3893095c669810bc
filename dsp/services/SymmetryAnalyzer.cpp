/*
 * Scores a table by walking outwards from its middle entry and correlating the right half with the
 * negated left half. One pass finds the mean of each half, a second the variances and their
 * product sum, and the score then picks the class. Tables with fewer than three entries, or a
 * middle value too far from 0, keep the default result.
 */
#include "dsp/services/SymmetryAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::Services
{
SymmetryResult SymmetryAnalyzer::analyzeOddSymmetry(const std::vector<double>& table, const Config& config)
{
    SymmetryResult result;
    const int n = static_cast<int>(table.size());
    const int mid = n / 2;
    if (n <= 2 || std::abs(table[static_cast<std::size_t>(mid)]) > 0.1)
        return result;

    const int count = std::max(2, static_cast<int>(config.sampleCount));
    double sumL = 0.0;
    double sumR = 0.0;
    // Two passes over the index rule keep this allocation-free.
    const auto rightAt = [&](int j) {
        // The fraction d is scaled to each half separately, as the halves differ for even sizes:
        // with 256 entries the last pair is 255 and 0.
        const double d = static_cast<double>(j) / (count - 1);
        return table[static_cast<std::size_t>(mid + static_cast<int>(d * (n - mid - 1)))];
    };
    const auto leftAt = [&](int j) {
        const double d = static_cast<double>(j) / (count - 1);
        return table[static_cast<std::size_t>(mid - static_cast<int>(d * mid))];
    };
    for (int j = 0; j < count; ++j)
    {
        sumR += rightAt(j);
        sumL += leftAt(j);
    }
    const double meanR = sumR / count;
    const double meanL = sumL / count;

    double c = 0.0;
    double vl = 0.0;
    double vr = 0.0;
    for (int j = 0; j < count; ++j)
    {
        // The left deviation is negated, so an odd table gives dl = dr and a score of 1.
        const double dl = meanL - leftAt(j);
        const double dr = rightAt(j) - meanR;
        c += dl * dr;
        vl += dl * dl;
        vr += dr * dr;
    }

    // Correlation is undefined for a flat half; two halves near 0 count as odd.
    if (vr < 1e-12 || vl < 1e-12)
        result.score = (std::abs(meanR) < 1e-6 && std::abs(meanL) < 1e-6) ? 1.0 : 0.0;
    else
        result.score = std::clamp(c / std::sqrt(vl * vr), 0.0, 1.0);

    // NaN passes through the comparisons and the clamp above, so it is caught here.
    if (! std::isfinite(result.score))
        result.score = 0.0;

    result.classification = result.score >= config.strongThreshold ? 0 : result.score >= config.weakThreshold ? 1 : 2;
    return result;
}
} // namespace dsp_core::Services
