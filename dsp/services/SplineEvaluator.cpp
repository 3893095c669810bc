#include "dsp/services/SplineEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dsp_core::Services
{
namespace
{
constexpr double kMinSegmentWidth = 1e-12;

// The value on the segment from anchor k-1 to anchor k (k >= 1).
double evaluateSegment(const std::vector<SplineAnchor>& anchors, std::size_t k, double x) noexcept
{
    const SplineAnchor& a = anchors[k - 1];
    const SplineAnchor& b = anchors[k];
    const double h = b.x - a.x;
    if (std::abs(h) < kMinSegmentWidth)
        return a.y;
    const double t = (x - a.x) / h;
    return SplineEvaluator::hermite(a.y, a.tangent, b.y, b.tangent, h, t);
}
} // namespace

double SplineEvaluator::hermite(double y0, double m0, double y1, double m1, double h, double t) noexcept
{
    if (t < 0.0)
        return y0;
    if (t > 1.0)
        return y1;
    const double u = 1.0 - t;
    const double h00 = u * u * (1.0 + 2.0 * t);
    const double h10 = t * u * u;
    const double h01 = t * t * (3.0 - 2.0 * t);
    const double h11 = t * t * (t - 1.0);
    // h00·y0 + h01·y1 written from the nearer end (h00 + h01 = 1), so that a flat segment
    // gives its value exactly and each end gives its own y exactly.
    const double dy = y1 - y0;
    const double base = t <= 0.5 ? y0 + h01 * dy : y1 - h00 * dy;
    return base + h10 * h * m0 + h11 * h * m1;
}

double SplineEvaluator::evaluate(const std::vector<SplineAnchor>& anchors, double x)
{
    const std::size_t n = anchors.size();
    if (n == 0)
        return 0.0;
    if (n == 1)
        return anchors.front().y;
    if (x <= anchors.front().x)
        return anchors.front().y;
    if (x > anchors.back().x)
        return anchors.back().y;

    const auto it = std::lower_bound(anchors.begin(), anchors.end(), x,
                                     [](const SplineAnchor& a, double value) { return a.x < value; });
    // Sorted anchors always give 1..n-1 here; the clamp keeps unsorted ones in bounds.
    const auto k = std::clamp<std::size_t>(static_cast<std::size_t>(it - anchors.begin()), 1, n - 1);
    return evaluateSegment(anchors, k, x);
}

void SplineEvaluator::evaluateBatch(const std::vector<SplineAnchor>& anchors, const double* xs, double* out, int count)
{
    if (count <= 0)
        return;

    const std::size_t n = anchors.size();
    if (n < 2)
    {
        std::fill(out, out + count, n == 0 ? 0.0 : anchors.front().y);
        return;
    }

    const double firstX = anchors.front().x;
    const double lastX = anchors.back().x;
    std::size_t segment = 0; // from anchor segment to anchor segment + 1
    for (int i = 0; i < count; ++i)
    {
        const double x = xs[i];
        if (x <= firstX)
        {
            out[i] = anchors.front().y;
            continue;
        }
        if (x > lastX)
        {
            out[i] = anchors.back().y;
            continue;
        }
        while (segment + 2 < n && x > anchors[segment + 1].x)
            ++segment;
        out[i] = evaluateSegment(anchors, segment + 1, x);
    }
}
} // namespace dsp_core::Services
