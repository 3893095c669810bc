/*
 * Copies and moves lanes field by field, and reads anchor gestures at a morph position. Both lane
 * functions share one field list, so a field added to Lane must be added there too, or it is
 * silently left behind.
 */
#include "dsp/Lane.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp_core
{
namespace
{
// Every field but the curve; Source is a const Lane& to copy, a Lane to move from.
template <typename Source>
void assignFieldsButCurve(Lane& dst, Source&& src)
{
    storeWeight(dst.amplitude, loadWeight(src.amplitude));
    storeWeight(dst.blendDepth, loadWeight(src.blendDepth));
    storeWeight(dst.modulationDepth[0], loadWeight(src.modulationDepth[0]));
    storeWeight(dst.modulationDepth[1], loadWeight(src.modulationDepth[1]));
    dst.contentType = src.contentType;
    dst.harmonicNumber = src.harmonicNumber;
    dst.harmonicStrength = src.harmonicStrength;
    // With a moved source, forward makes just the named member an rvalue, so the fields read
    // afterwards are still intact.
    dst.splineAnchors = std::forward<Source>(src).splineAnchors;
    dst.equationText = std::forward<Source>(src).equationText;
    dst.presetSourcePath = std::forward<Source>(src).presetSourcePath;
    dst.customName = std::forward<Source>(src).customName;
    dst.oddSymmetryEnabled = src.oddSymmetryEnabled;
    dst.laneId = src.laneId;
}
} // namespace

Lane copyLane(const Lane& source, bool withCurve)
{
    Lane copy;
    assignFieldsButCurve(copy, source);
    // Without the curve the copy's table stays empty, which saves copying 128 KiB.
    if (withCurve)
        copy.curve = source.curve;
    return copy;
}

void assignLane(Lane& destination, Lane&& source) noexcept
{
    destination.curve = std::move(source.curve);
    assignFieldsButCurve(destination, std::move(source));
}

GestureSample AnchorMorphGesture::sampleAt(double t) const
{
    const auto n = samples.size();
    if (n == 0)
        return {};
    if (n == 1)
        return samples.front();

    // A NaN morph position reads as 0 so that it never becomes an index.
    const double tc = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    // With 5 samples, t = 0.3 gives p = 1.2: sample 1 plus 0.2 of the way to sample 2.
    const double p = tc * static_cast<double>(n - 1);
    const auto i = static_cast<std::size_t>(std::floor(p));
    const double f = p - static_cast<double>(i);
    // At t = 1, i is already the last index; the limit keeps j inside the vector, and f is 0.
    const auto j = std::min(i + 1, n - 1);
    const auto& a = samples[i];
    const auto& b = samples[j];
    return { a.x + f * (b.x - a.x), a.y + f * (b.y - a.y) };
}

std::vector<GestureSample> AnchorMorphGesture::mirrored() const
{
    std::vector<GestureSample> out;
    out.reserve(samples.size());
    for (const auto& s : samples)
        out.push_back({ -s.x, -s.y });
    return out;
}
} // namespace dsp_core
