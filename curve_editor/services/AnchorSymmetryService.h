#pragma once

#include "dsp/Lane.h"

#include <map>
#include <vector>

namespace transfer_function_editor::Services
{
// Mirror pairs of spline anchors on lanes with odd symmetry: an anchor at (x, y) pairs with
// one at (-x, -y); an anchor exactly at the origin stands alone.
class AnchorSymmetryService
{
public:
    // Index to partner index, both directions entered; unpaired anchors have no entry. Each
    // anchor pairs with the lowest-indexed anchor within `tolerance` of its mirror position
    // that has no partner yet.
    static std::map<int, int> buildPairingMap(const std::vector<dsp_core::SplineAnchor>& anchors, double tolerance);

    // A symmetric set built from the negative half (with the origin anchors) when that gives
    // at least two anchors, else from the positive half; sorted by x. Anchors on x = 0 other
    // than the origin are dropped.
    static std::vector<dsp_core::SplineAnchor> enforceSymmetry(const std::vector<dsp_core::SplineAnchor>& anchors);

    static bool isAtOrigin(const dsp_core::SplineAnchor& a) noexcept { return a.x == 0.0 && a.y == 0.0; }
    // The anchor's mirror image: no custom tangent, gesture and home mirrored.
    static dsp_core::SplineAnchor mirrorOf(const dsp_core::SplineAnchor& a);
};
} // namespace transfer_function_editor::Services
