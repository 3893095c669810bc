/*
 * Rescales, smooths, shifts and searches curve tables. Scaling works in place, while smoothing and
 * remapping fill a second vector and move it in at the end, because later outputs still need the
 * old entries. The functions share no state and do not call each other.
 */
#include "dsp/services/TransferFunctionOperations.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::Services
{
void TransferFunctionOperations::normalize(std::vector<double>& table)
{
    if (table.empty())
        return;
    double peak = 0.0;
    for (double v : table)
        peak = std::max(peak, std::abs(v));
    // An infinite peak would make inv 0 and wipe the finite entries. NaN entries do not raise the
    // peak, as std::max keeps its first argument when the comparison fails.
    if (! (peak >= 1e-10) || ! std::isfinite(peak))
        return;
    const double inv = 1.0 / peak;
    for (double& v : table)
        v *= inv;
}

void TransferFunctionOperations::applyBoxFilter(std::vector<double>& table, int radius)
{
    const int n = static_cast<int>(table.size());
    if (n <= 1)
        return;
    // The cap keeps the window no longer than the table: 5 entries allow r = 2, and 2 entries
    // allow r = 0.
    const int r = std::min(std::max(radius, 0), (n - 1) / 2);

    const double s0 = std::clamp(table[1] - table[0], -0.1, 0.1);
    const double s1 = std::clamp(table[static_cast<std::size_t>(n - 1)] - table[static_cast<std::size_t>(n - 2)], -0.1,
                                 0.1);
    const auto value = [&](int k) {
        if (k < 0)
            return table[0] + k * s0;
        if (k > n - 1)
            return table[static_cast<std::size_t>(n - 1)] + (k - n + 1) * s1;
        return table[static_cast<std::size_t>(k)];
    };

    const double width = 2.0 * r + 1.0;
    std::vector<double> out(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int k = -r; k <= r; ++k)
        sum += value(k);
    for (int i = 0; i < n; ++i)
    {
        // The sum slides instead of being rebuilt: with r = 1, step i = 3 adds entry 4 and drops
        // entry 1.
        if (i > 0)
            sum += value(i + r) - value(i - r - 1);
        out[static_cast<std::size_t>(i)] = std::clamp(sum / width, -1.0, 1.0);
    }
    table = std::move(out);
}

void TransferFunctionOperations::remapWithPivot(std::vector<double>& table, double from, double to)
{
    const int n = static_cast<int>(table.size());
    if (n <= 1 || std::isnan(from) || std::isnan(to))
        return;
    // Staying 0.05 away from both ends keeps the divisors to + 1 and 1 - to above zero.
    from = std::clamp(from, -0.95, 0.95);
    to = std::clamp(to, -0.95, 0.95);
    if (std::abs(from - to) < 1e-12)
        return;

    const int last = n - 1;
    std::vector<double> out(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
    {
        const double x = 2.0 * j / last - 1.0;
        // Maps backwards, from an output position to the source position it reads. With from = 0
        // and to = 0.5, x = 0.5 reads u = 0, while -1 and 1 read themselves.
        const double u = x <= to ? (from + 1.0) / (to + 1.0) * (x + 1.0) - 1.0
                                 : (1.0 - from) / (1.0 - to) * (x - to) + from;
        double p = (u + 1.0) * 0.5 * last;
        double result;
        if (p < 0.0)
        {
            result = table[0];
        }
        else
        {
            // Rounding may push p past the last index; at the last entry the right neighbour is
            // that entry itself.
            p = std::min(p, static_cast<double>(last));
            const int i = static_cast<int>(std::floor(p));
            const double f = p - i;
            result = (1.0 - f) * table[static_cast<std::size_t>(i)]
                     + f * table[static_cast<std::size_t>(std::min(i + 1, last))];
        }
        out[static_cast<std::size_t>(j)] = result;
    }
    table = std::move(out);
}

std::optional<double> TransferFunctionOperations::crossingInSegment(const std::vector<double>& table, int index,
                                                                    int size)
{
    // The table must really hold both samples: size alone is the caller's word.
    if (index < 0 || index + 1 >= size || static_cast<std::size_t>(index) + 1 >= table.size())
        return std::nullopt;
    // An exact zero at b counts too, and gives p = index + 1. Values -0.2 and 0.6 at index 1 of 5
    // give p = 1.25 and x = -0.375.
    const double a = table[static_cast<std::size_t>(index)];
    const double b = table[static_cast<std::size_t>(index) + 1];
    double p;
    if (a == 0.0)
        p = index;
    else if ((a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0) || b == 0.0)
        p = index + std::abs(a) / (std::abs(a) + std::abs(b));
    else
        return std::nullopt;
    return 2.0 * p / (size - 1) - 1.0;
}
} // namespace dsp_core::Services
