#include "dsp/Lane.h"

#include <algorithm>
#include <cmath>

namespace dsp_core
{
GestureSample AnchorMorphGesture::sampleAt(double t) const
{
    const auto n = samples.size();
    if (n == 0)
        return {};
    if (n == 1)
        return samples.front();

    // A NaN morph position reads as 0 so that it never becomes an index.
    const double tc = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    const double p = tc * static_cast<double>(n - 1);
    const auto i = static_cast<std::size_t>(std::floor(p));
    const double f = p - static_cast<double>(i);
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
