/*
 * Provides the arithmetic of a brush footprint: which indices it covers, how strongly each is
 * affected, and the limit on the resulting samples.
 */
#include "editor_model/services/IBrushStrategy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace transfer_function_editor::Services::BrushMath
{
Range editRange(int centre, int radius, int tableSize, std::optional<int> pinned) noexcept
{
    // The wider type keeps centre plus or minus radius from overflowing. Centre 100 with radius
    // 400 gives 0 to 500, and an empty table gives an end of -1, so the range is empty.
    const auto r = static_cast<long long>(std::max(radius, 0));
    Range range;
    range.start = static_cast<int>(std::max<long long>(centre - r, 0));
    range.end = static_cast<int>(std::min<long long>(tableSize - 1, centre + r));
    if (pinned.has_value())
    {
        const int p = *pinned;
        // A centre exactly on the pinned index leaves both sides open.
        if (centre > p)
            range.start = std::max(range.start, p + 1);
        else if (centre < p)
            range.end = std::min(range.end, p - 1);
    }
    return range;
}

double gaussianWeight(int index, int centre, int radius, double sigma) noexcept
{
    if (radius <= 0)
        return index == centre ? 1.0 : 0.0;
    const double d = std::abs(static_cast<double>(index) - static_cast<double>(centre));
    const double q = d / radius;
    // With sigma 0.4 the weight is about 0.46 at half the radius and 0.044 at its edge.
    return std::exp(-(q * q) / (2.0 * sigma * sigma));
}

double clampSample(double value) noexcept
{
    return std::clamp(value, -1.0, 1.0);
}
} // namespace transfer_function_editor::Services::BrushMath
