// The tangent rules of SplineFitter.

#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace dsp_core::Services
{
namespace
{
// Segments narrower than this count as having no width; PCHIP also applies it to secants, as the
// limit below which a slope counts as flat.
constexpr double kFlatWidth = 1e-12;

// Segment widths h_k and secants δ_k (0 for a zero-width segment) of n anchors, n >= 2.
struct Secants
{
    std::vector<double> h;
    std::vector<double> delta;

    // size() - 1 would wrap around for an empty list, so a caller must return for fewer than two
    // anchors before building this.
    explicit Secants(const std::vector<SplineAnchor>& a)
    {
        const std::size_t segments = a.size() - 1;
        h.resize(segments);
        delta.resize(segments);
        for (std::size_t k = 0; k < segments; ++k)
        {
            h[k] = a[k + 1].x - a[k].x;
            delta[k] = std::abs(h[k]) < kFlatWidth ? 0.0 : (a[k + 1].y - a[k].y) / h[k];
        }
    }
};

double clampTangent(double m, const SplineFitConfig& config) noexcept
{
    if (m < config.minTangent)
        return config.minTangent;
    if (m > config.maxTangent)
        return config.maxTangent;
    return m;
}

void clampAll(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config) noexcept
{
    for (auto& a : anchors)
        a.tangent = clampTangent(a.tangent, config);
}

// True when the segment's cubic leaves the band of its end values by more than the margin.
bool overshoots(const SplineAnchor& a, const SplineAnchor& b, double h) noexcept
{
    constexpr double kMargin = 0.001;
    const double lo = std::min(a.y, b.y) - kMargin;
    const double hi = std::max(a.y, b.y) + kMargin;
    // Four interior points are enough to sample: at t = 0 and t = 1 a Hermite cubic equals its end
    // values, which lie inside the band. For ends 0 and 1 the band is -0.001 to 1.001.
    for (const double t : { 0.2, 0.4, 0.6, 0.8 })
    {
        const double v = SplineEvaluator::hermite(a.y, a.tangent, b.y, b.tangent, h, t);
        if (v < lo || v > hi)
            return true;
    }
    return false;
}
} // namespace

void SplineFitter::computeTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config)
{
    switch (config.tangentAlgorithm)
    {
        case SplineFitConfig::kFritschCarlson: computeFritschCarlsonTangents(anchors, config); break;
        case SplineFitConfig::kAkima: computeAkimaTangents(anchors, config); break;
        case SplineFitConfig::kFiniteDifference: computeFiniteDifferenceTangents(anchors, config); break;
        default: computePCHIPTangentsImpl(anchors, config); break;
    }
}

void SplineFitter::computePCHIPTangentsImpl(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config)
{
    const std::size_t n = anchors.size();
    if (n < 2)
        return;
    const Secants s(anchors);

    anchors[0].tangent = clampTangent(s.delta[0], config);
    anchors[n - 1].tangent = clampTangent(s.delta[n - 2], config);
    for (std::size_t k = 1; k + 1 < n; ++k)
    {
        const double d0 = s.delta[k - 1];
        const double d1 = s.delta[k];
        double m = 0.0;
        // Secants of opposite sign, or a flat one, leave the tangent at 0, so a local peak or dip
        // stays at its anchor. Past this test both secants are nonzero with the same sign, which
        // the divisions below rely on.
        if (! (d0 * d1 <= 0.0 || std::abs(d0) < kFlatWidth || std::abs(d1) < kFlatWidth))
        {
            // Weighted harmonic mean of the two secants, which leans towards the flatter one. With
            // both widths 0.5 and secants 1 and 3, w1 = w2 = 1.5 and m = 3 / (1.5 + 0.5) = 1.5,
            // where the plain average would be 2.
            const double w1 = 2.0 * s.h[k] + s.h[k - 1];
            const double w2 = s.h[k] + 2.0 * s.h[k - 1];
            m = (w1 + w2) / (w1 / d0 + w2 / d1);
        }
        anchors[k].tangent = clampTangent(m, config);
    }

    // Overshoot reduction: damp both tangents of a segment whose cubic leaves its band.
    constexpr int kMaxPasses = 3;
    // Damping an anchor also changes the segment on its other side, so the check is repeated until
    // a pass finds nothing, three times at most. Within a pass the next segment already sees the
    // damped tangent, and an interior anchor can be scaled twice, to 0.49 of its value.
    for (int pass = 0; pass < kMaxPasses; ++pass)
    {
        bool changed = false;
        for (std::size_t k = 0; k + 1 < n; ++k)
        {
            if (std::abs(s.h[k]) < kFlatWidth)
                continue;
            if (overshoots(anchors[k], anchors[k + 1], s.h[k]))
            {
                anchors[k].tangent *= 0.7;
                anchors[k + 1].tangent *= 0.7;
                changed = true;
            }
        }
        if (! changed)
            break;
    }

    // Wide segments get flatter tangents.
    constexpr double kMaxSpacing = 0.3;
    // Each wide segment scales its left anchor only, so an interior anchor is not scaled for both
    // neighbours; the last segment must also take the end anchor, which starts no segment. A width
    // of 0.6 gives the factor 0.5.
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        if (s.h[k] > kMaxSpacing)
        {
            const double factor = kMaxSpacing / s.h[k];
            anchors[k].tangent *= factor;
            if (k == n - 2)
                anchors[n - 1].tangent *= factor;
        }
    }
}

void SplineFitter::computeFritschCarlsonTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config)
{
    const std::size_t n = anchors.size();
    if (n < 2)
        return;
    const Secants s(anchors);

    // The zeros matter twice: interior anchors skipped below keep a flat tangent, and the limit
    // loop reads the end tangents before they are set.
    for (auto& a : anchors)
        a.tangent = 0.0;
    for (std::size_t k = 1; k + 1 < n; ++k)
    {
        const double d0 = s.delta[k - 1];
        const double d1 = s.delta[k];
        if (d0 * d1 <= 0.0)
            continue;
        // Weighted average whose weights add up to 1, the narrower segment counting more. Widths
        // 0.1 and 0.3 give d0 the weight 0.7 / 1.2 = 0.583 and d1 the weight 0.417.
        anchors[k].tangent = (d0 * (2.0 * s.h[k] + s.h[k - 1]) + d1 * (2.0 * s.h[k - 1] + s.h[k]))
                             / (3.0 * s.h[k] + 3.0 * s.h[k - 1]);
    }

    // Monotonicity limit (the end tangents are still 0 here).
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        const double d = s.delta[k];
        if (std::abs(d) < 1e-9)
            continue;
        const double a = anchors[k].tangent / d;
        const double b = anchors[k + 1].tangent / d;
        const double r2 = a * a + b * b;
        // The tangents, as ratios to the secant, are pulled back onto a circle of radius 3. Ratios
        // 4 and 3 give r2 = 25 and tau = 0.6, so they become 2.4 and 1.8. Shrinking the shared
        // anchor cannot push the previous segment back over its limit.
        if (r2 > 9.0)
        {
            const double tau = 3.0 / std::sqrt(r2);
            anchors[k].tangent = a * tau * d;
            anchors[k + 1].tangent = b * tau * d;
        }
    }

    // Set after the limit loop, which would otherwise count them. With two anchors both tangents
    // equal the one secant, a straight line unless the clamp cuts in.
    anchors[0].tangent = s.delta[0];
    anchors[n - 1].tangent = s.delta[n - 2];
    clampAll(anchors, config);
}

void SplineFitter::computeAkimaTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config)
{
    const std::size_t n = anchors.size();
    if (n < 2)
        return;

    // Real secant k sits at s[k + 2], with two extrapolated entries on either side, so anchor j
    // can read s[j] to s[j + 3] without special cases at the ends. Secants 1 and 2 of three
    // anchors give 0, 0, 1, 2, 3, 3.
    std::vector<double> s(n + 3, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        const double h = anchors[k + 1].x - anchors[k].x;
        s[k + 2] = std::abs(h) < kFlatWidth ? 0.0 : (anchors[k + 1].y - anchors[k].y) / h;
    }
    // The order matters: with two anchors the second extension reads the first one's result.
    s[0] = s[1] = 2.0 * s[2] - s[3];
    s[n + 1] = s[n + 2] = 2.0 * s[n] - s[n - 1];

    for (std::size_t j = 0; j < n; ++j)
    {
        // The weights are crossed: a change of slope on one side favours the secant of the other.
        // For slopes 1, 1, 3, 5, wL = 0 and wR = 2, so the tangent is 1, following the steady left
        // side. When both changes vanish, the plain average avoids 0 / 0.
        const double wL = std::abs(s[j + 1] - s[j]);
        const double wR = std::abs(s[j + 3] - s[j + 2]);
        anchors[j].tangent = (wL + wR < 1e-9) ? (s[j + 1] + s[j + 2]) / 2.0
                                              : (wR * s[j + 1] + wL * s[j + 2]) / (wL + wR);
    }
    clampAll(anchors, config);
}

void SplineFitter::computeFiniteDifferenceTangents(std::vector<SplineAnchor>& anchors, const SplineFitConfig& config)
{
    const std::size_t n = anchors.size();
    if (n < 2)
        return;
    const Secants s(anchors);

    anchors[0].tangent = s.delta[0];
    anchors[n - 1].tangent = s.delta[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k)
    {
        // The slope runs from neighbour to neighbour and ignores the anchor's own y, so a peak
        // need not become flat: y values 0, 1, 0.5 at x = -1, 0, 1 give 0.25 in the middle.
        const double dx = anchors[k + 1].x - anchors[k - 1].x;
        anchors[k].tangent = std::abs(dx) < kFlatWidth ? 0.0 : (anchors[k + 1].y - anchors[k - 1].y) / dx;
    }
    clampAll(anchors, config);
}
} // namespace dsp_core::Services
