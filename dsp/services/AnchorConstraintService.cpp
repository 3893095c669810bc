/*
 * Turns wished anchor positions into ordered ones with two sweeps over the moved indices. The
 * ideals are copied first, then x is pushed right in ascending index order and left in descending
 * order, both orders supplied by the sorted set. Each sweep reads a moved neighbour's x from the
 * result, where it is already adjusted, and an unmoved one's from the anchor list.
 */
#include "dsp/services/AnchorConstraintService.h"

#include <algorithm>

namespace dsp_core::Services
{
AnchorConstraintService::ConstraintResult AnchorConstraintService::projectIdealToActual(
    const std::map<int, Point>& ideal, const std::vector<SplineAnchor>& anchors, const std::set<int>& moved,
    double minGap)
{
    ConstraintResult result;
    const int n = static_cast<int>(anchors.size());
    auto inRange = [n](int k) { return k >= 0 && k < n; };

    for (const int k : moved)
    {
        if (! inRange(k))
            continue;
        const auto it = ideal.find(k);
        // A moved index without an ideal position starts from (0, 0).
        const Point start = it != ideal.end() ? it->second : Point {};
        result.x[k] = start.x;
        result.y[k] = start.y;
    }

    // Forward: keep each moved anchor right of its left neighbour.
    for (const int k : moved)
    {
        if (! inRange(k))
            continue;
        if (k == 0)
        {
            result.x[k] = -1.0;
            continue;
        }
        const double prev = moved.count(k - 1) != 0 ? result.x[k - 1] : anchors[static_cast<std::size_t>(k - 1)].x;
        result.x[k] = std::max(result.x[k], prev + minGap);
    }

    // Backward: keep each moved anchor left of its right neighbour; this pass has the last word.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
    {
        const int k = *it;
        if (! inRange(k))
            continue;
        if (k == n - 1)
            result.x[k] = 1.0;
        else
        {
            const double next = moved.count(k + 1) != 0 ? result.x[k + 1] : anchors[static_cast<std::size_t>(k + 1)].x;
            // With a right neighbour at 0.5 and minGap 0.01, an ideal x of 0.7 survives the
            // forward sweep and becomes 0.49 here.
            result.x[k] = std::min(result.x[k], next - minGap);
        }
        result.y[k] = std::clamp(result.y[k], -1.0, 1.0);
    }
    return result;
}
} // namespace dsp_core::Services
