/*
 * Finds and builds point-symmetric sets of spline anchors without keeping any state.
 * buildPairingMap only reports which existing anchors mirror each other, while enforceSymmetry
 * returns a new set made from one half and its mirrorOf images. Both treat an anchor exactly at
 * the origin as its own mirror image.
 */
#include "curve_editor/services/AnchorSymmetryService.h"

#include <algorithm>
#include <cmath>

namespace transfer_function_editor::Services
{
std::map<int, int> AnchorSymmetryService::buildPairingMap(const std::vector<dsp_core::SplineAnchor>& anchors,
                                                          double tolerance)
{
    std::map<int, int> pairs;
    const int n = static_cast<int>(anchors.size());
    for (int i = 0; i < n; ++i)
    {
        const auto& a = anchors[static_cast<std::size_t>(i)];
        if (isAtOrigin(a) || pairs.count(i) != 0)
            continue;
        for (int j = 0; j < n; ++j)
        {
            const auto& b = anchors[static_cast<std::size_t>(j)];
            // An anchor that has its partner already is taken: pairing with it again would
            // leave a one-way entry behind.
            if (std::hypot(a.x + b.x, a.y + b.y) >= tolerance || (j != i && pairs.count(j) != 0))
                continue;
            // The scan also ends when the match is the anchor itself, which stays unpaired. With
            // tolerance 0.01, a lone anchor at (0.001, 0) lies 0.002 from its own mirror position
            // and gets no entry.
            if (j != i && ! isAtOrigin(b))
            {
                pairs[i] = j;
                pairs[j] = i;
            }
            break;
        }
    }
    return pairs;
}

dsp_core::SplineAnchor AnchorSymmetryService::mirrorOf(const dsp_core::SplineAnchor& a)
{
    dsp_core::SplineAnchor m;
    m.x = -a.x;
    m.y = -a.y;
    m.hasCustomTangent = false;
    m.tangent = 0.0;
    m.gesture.samples = a.gesture.mirrored();
    m.homeX = -a.homeX;
    m.homeY = -a.homeY;
    return m;
}

std::vector<dsp_core::SplineAnchor> AnchorSymmetryService::enforceSymmetry(
    const std::vector<dsp_core::SplineAnchor>& anchors)
{
    std::vector<dsp_core::SplineAnchor> result;
    for (const auto& a : anchors)
        if (isAtOrigin(a) || a.x < 0.0)
            result.push_back(a);
    // Fixed before the loop, which appends to the same vector; testing against the growing size
    // would mirror the mirrors without end.
    const std::size_t masters = result.size();
    for (std::size_t i = 0; i < masters; ++i)
        if (! isAtOrigin(result[i]))
            result.push_back(mirrorOf(result[i]));

    // For (0, 0) and (0.5, 0.2) the negative half yields just the origin, so the set is rebuilt as
    // the origin, (0.5, 0.2) and (-0.5, -0.2).
    if (result.size() < 2)
    {
        result.clear();
        const auto origin = std::find_if(anchors.begin(), anchors.end(), isAtOrigin);
        if (origin != anchors.end())
            result.push_back(*origin);
        for (const auto& a : anchors)
        {
            if (a.x > 0.0)
            {
                result.push_back(a);
                result.push_back(mirrorOf(a));
            }
        }
    }

    std::sort(result.begin(), result.end(),
              [](const dsp_core::SplineAnchor& a, const dsp_core::SplineAnchor& b) { return a.x < b.x; });
    return result;
}
} // namespace transfer_function_editor::Services
