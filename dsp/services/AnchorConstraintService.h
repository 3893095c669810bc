#pragma once

#include "dsp/Lane.h"

#include <map>
#include <set>
#include <vector>

namespace dsp_core::Services
{
// Keeps moved spline anchors ordered inside the domain: the first anchor stays at x = -1,
// the last at x = 1, interior anchors at least minGap from their neighbours, y in [-1, 1].
class AnchorConstraintService
{
public:
    struct Point
    {
        double x = 0.0;
        double y = 0.0;
    };

    struct ConstraintResult
    {
        std::map<int, double> x; // projected x per moved anchor index
        std::map<int, double> y; // projected y per moved anchor index
    };

    // Projects the ideal positions of the moved anchors (indices into anchors); unmoved
    // neighbours keep their positions. Indices outside the anchor list are ignored.
    static ConstraintResult projectIdealToActual(const std::map<int, Point>& ideal,
                                                 const std::vector<SplineAnchor>& anchors, const std::set<int>& moved,
                                                 double minGap);
};
} // namespace dsp_core::Services
