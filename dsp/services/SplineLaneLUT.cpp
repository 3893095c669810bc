/*
 * Turns a lane's anchors and a morph value into a sampled curve in one pass: copy the anchors,
 * displace those with a gesture, recompute the tangents, then evaluate at evenly spaced positions.
 * The order matters, because the tangents follow from the final positions and the evaluator is
 * handed the anchors with those tangents. No state is kept between calls.
 */
#include "dsp/services/SplineLaneLUT.h"

#include "dsp/SplineFitConfig.h"
#include "dsp/services/AnchorConstraintService.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"

#include <algorithm>
#include <cstddef>

namespace dsp_core::Services
{
bool synthesizeSplineLaneLUT(const std::vector<SplineAnchor>& anchors, double morph, int tableSize,
                             std::vector<SplineAnchor>& outAnchors, std::vector<double>& outTable)
{
    if (anchors.empty())
        return false;

    outAnchors = anchors;

    std::map<int, AnchorConstraintService::Point> ideal;
    std::set<int> moved;
    for (std::size_t i = 0; i < anchors.size(); ++i)
    {
        const auto& a = anchors[i];
        if (! a.gesture.hasGesture())
            continue;
        const auto offset = a.gesture.sampleAt(morph);
        // The offset is added to the home position, not to the current x and y, so rendering
        // already moved anchors again does not pile up offsets.
        ideal[static_cast<int>(i)] = { a.homeX + offset.x, a.homeY + offset.y };
        moved.insert(static_cast<int>(i));
    }
    if (! moved.empty())
    {
        constexpr double kMinGap = 0.001;
        const auto projected = AnchorConstraintService::projectIdealToActual(ideal, anchors, moved, kMinGap);
        for (const int i : moved)
        {
            auto& a = outAnchors[static_cast<std::size_t>(i)];
            a.x = std::clamp(projected.x.at(i), -1.0, 1.0);
            a.y = std::clamp(projected.y.at(i), -1.0, 1.0);
        }
    }

    // The rendered curve always uses the default tangent rule, whatever the editing settings.
    const SplineFitConfig defaults;
    SplineFitter::computeFritschCarlsonTangents(outAnchors, defaults);

    // A negative size acts as 0: the table becomes empty and the call still returns true. Size 5
    // gives x = -1, -0.5, 0, 0.5, 1; size 1 takes -1, avoiding a division by zero.
    const int size = std::max(0, tableSize);
    std::vector<double> xs(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        xs[static_cast<std::size_t>(i)] = size > 1 ? 2.0 * i / (size - 1) - 1.0 : -1.0;
    outTable.resize(static_cast<std::size_t>(size));
    SplineEvaluator::evaluateBatch(outAnchors, xs.data(), outTable.data(), size);
    return true;
}
} // namespace dsp_core::Services
