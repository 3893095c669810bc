#pragma once

#include "dsp/Lane.h"

#include <vector>

namespace dsp_core::Services
{
// Piecewise cubic Hermite evaluation of an anchor list sorted by x (nothing here sorts).
// Outside the anchors the curve holds the first or last anchor's y.
struct SplineEvaluator
{
    // Curve value at x; binary search for the segment.
    static double evaluate(const std::vector<SplineAnchor>& anchors, double x);

    // The same values as evaluate() at each of count ascending positions, found in one
    // forward sweep over positions and anchors.
    static void evaluateBatch(const std::vector<SplineAnchor>& anchors, const double* xs, double* out, int count);

    // The Hermite cubic of one segment of width h from (y0, slope m0) to (y1, slope m1)
    // at fraction t; t below 0 gives y0 and above 1 gives y1.
    static double hermite(double y0, double m0, double y1, double m1, double h, double t) noexcept;
};
} // namespace dsp_core::Services
