/*
 * Moves samples part of the way toward a cached moving average of the curve. onBeginStroke resets
 * the strength and drops the cache, and the next generateEdits rebuilds it from the current
 * samples. Drag updates raise the strength but keep the cached average, while a timer tick also
 * drops it, so smoothing then starts from the curve as already edited.
 */
#include "editor_model/services/RollerBrushStrategy.h"

#include <algorithm>

namespace transfer_function_editor::Services
{
void RollerBrushStrategy::onBeginStroke()
{
    // growth is 0 only before the first stroke; later strokes keep the value set here.
    if (growth == 0.0)
        growth = kInitialGrowth;
    strength = kStrokeStartStrength;
    invalidateCache();
}

void RollerBrushStrategy::onDragUpdate()
{
    strength = std::min(strength + growth, 1.0);
}

void RollerBrushStrategy::onTimerTick(double)
{
    invalidateCache();
    strength = std::min(strength + kTimerGrowth, 1.0);
}

void RollerBrushStrategy::invalidateCache()
{
    smoothed.clear();
    cachedSize = 0;
}

void RollerBrushStrategy::computeSmoothedCurve(const SampleFunction& sampleAt, int radius, int n)
{
    smoothed.assign(static_cast<size_t>(std::max(n, 0)), 0.0);
    cachedSize = n;
    if (n <= 0)
        return;

    // The half-width is 0.3 of the radius, rounded down: radius 25 gives h = 7, a window of 15
    // samples.
    const int h = static_cast<int>(std::max(radius, 0) * 0.3);
    const double first = sampleAt(0);
    const double last = sampleAt(n - 1);
    const double slope0 = n > 1 ? std::clamp(sampleAt(1) - first, -0.1, 0.1) : 0.0;
    const double slope1 = n > 1 ? std::clamp(last - sampleAt(n - 2), -0.1, 0.1) : 0.0;

    // Past the ends the curve continues as a line with a limited slope.
    auto s = [&](int j) {
        if (j < 0)
            return first + j * slope0;
        if (j > n - 1)
            return last + (j - n + 1) * slope1;
        return sampleAt(j);
    };

    const double count = 2.0 * h + 1.0;
    double sum = 0.0;
    for (int j = -h; j <= h; ++j)
        sum += s(j);
    smoothed[0] = sum / count;
    for (int i = 1; i < n; ++i)
    {
        // Sliding the window by one adds the entering sample and drops the leaving one, so the
        // cost per sample does not grow with h. With h = 2 and i = 5, s(7) enters and s(2) leaves.
        sum += s(i + h) - s(i - h - 1);
        smoothed[static_cast<size_t>(i)] = sum / count;
    }
}

std::vector<WeightedEdit> RollerBrushStrategy::generateEdits(int centre, double, const SampleFunction& sampleAt,
                                                             const SampleFunction&, const BrushConfig& config, int n,
                                                             std::optional<int> pinned)
{
    // The cache is matched on table size alone; a changed radius or curve shows up after the next
    // invalidateCache.
    if (smoothed.empty() || cachedSize != n)
        computeSmoothedCurve(sampleAt, config.radius, n);

    // Radius 1 makes this 0, which is why the taper below is used only for a larger radius. With
    // radius 20 the width is 10, so index 5 gets half the pull and index 0 none.
    const int taperWidth = config.radius / 2;
    return BrushMath::gaussianEdits(centre, config, n, pinned, [&](int i, double w) {
        // Fade the pull out toward the table ends so the end points are kept.
        const double u = config.radius > 1 ? std::min(std::min(i, n - 1 - i) / static_cast<double>(taperWidth), 1.0)
                                           : 1.0;
        const double current = sampleAt(i);
        return BrushMath::clampSample(
            config.rollerAmount * strength * w * u * (smoothed[static_cast<size_t>(i)] - current) + current);
    });
}
} // namespace transfer_function_editor::Services
