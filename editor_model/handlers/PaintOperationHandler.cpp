/*
 * Turns pointer positions on the plot into writes to the selected lane's curve table. paintAt
 * converts the position to an index and a value, then either applies the brush strategy at that
 * index or, for a moving drag of a target brush, joins it to the previous point with a line. With
 * odd symmetry, each write is repeated with opposite sign on the other side of the centre. The
 * last index carries over between calls, so it has to be reset before a new stroke.
 */
#include "editor_model/handlers/PaintOperationHandler.h"

#include "dsp/LaneMixer.h"
#include "editor_model/services/IBrushStrategy.h"

#include <algorithm>
#include <cmath>

namespace transfer_function_editor::Handlers
{
namespace
{
// The table has an even number of samples, so the centre lies between 8191 and 8192. Mirroring
// pairs index i with 16383 - i, which makes those two partners.
constexpr int kLastTableIndex = 16383;
constexpr int kCentreIndex = 8192;
constexpr int kCentreLeftIndex = 8191;
constexpr int kBrushTableSize = 16384;

void writeSample(std::vector<double>* curve, int index, double value)
{
    if (curve != nullptr && index >= 0 && index <= kLastTableIndex && static_cast<size_t>(index) < curve->size())
        (*curve)[static_cast<size_t>(index)] = Services::BrushMath::clampSample(value);
}

double readSample(const std::vector<double>* curve, int index)
{
    if (curve == nullptr || index < 0 || static_cast<size_t>(index) >= curve->size())
        return 0.0;
    return (*curve)[static_cast<size_t>(index)];
}
} // namespace

// The mixer, brush service and curve config are held by reference and must outlive the handler.
PaintOperationHandler::PaintOperationHandler(dsp_core::LaneMixer& m, Services::BrushService& brushes,
                                             const CurveConfig& config, std::function<bool()> oddSymmetry,
                                             std::function<int()> selectedLane)
    : mixer(m),
      brushService(brushes),
      curveConfig(config),
      isOddSymmetryEnabled(std::move(oddSymmetry)),
      selectedLaneIndex(std::move(selectedLane))
{
}

std::vector<double>* PaintOperationHandler::selectedCurve() const
{
    auto* l = mixer.getLane(getLaneIndex());
    return l != nullptr ? &l->curve : nullptr;
}

void PaintOperationHandler::paintAt(double x, double y, bool isDrag)
{
    // A point that is not a number has no place on the plot.
    if (std::isnan(x) || ! std::isfinite(y))
        return;

    // With a tableSize of 16384, x = 0.5 gives index 8192, and x = 1 gives 16384, clamped to
    // 16383. Clamping happens before the cast because an infinite x would not fit an int.
    const int n = curveConfig.tableSize;
    const double position = std::trunc(static_cast<double>(n) * x);
    const int index = position < 0.0 ? 0 : static_cast<int>(std::min(position, static_cast<double>(n - 1)));
    if (index > kLastTableIndex)
        return;

    // For a range of -1 to 1, y = 0.75 becomes 0.5.
    const double value = y * (curveConfig.xMax - curveConfig.xMin) + curveConfig.xMin;
    currentIndex = index;
    const bool odd = isOddSymmetryEnabled && isOddSymmetryEnabled();

    // This runs before the brush is applied, so state that grows with the drag already counts for
    // this point.
    auto* strategy = brushService.getStrategy();
    if (isDrag && strategy != nullptr)
        strategy->onDragUpdate();

    int mirrorIndex = -1;
    std::optional<int> pinned;
    if (odd)
    {
        mirrorIndex = kLastTableIndex - index;
        // For example, index 8150 with radius 80 would reach 8230, so it is pinned and its edits
        // end at 8191.
        const int radius = brushService.getConfig().radius;
        // A brush that reaches over the centre sample without being on it stops short of it;
        // the other half comes from the mirror.
        if (index - radius <= kCentreLeftIndex && index + radius > kCentreIndex && index != kCentreIndex)
            pinned = kCentreIndex;
    }

    if (! isDrag || lastIndex == -1 || lastIndex == index)
    {
        applyBrushAtIndex(index, value, mirrorIndex, pinned);
    }
    else if (strategy != nullptr && ! strategy->usesTargetValue())
    {
        // A brush without a target ignores the value and is applied only here; the gap since the
        // last index is not filled.
        applyBrushAtIndex(index, 0.0, mirrorIndex, pinned);
    }
    else if (strategy != nullptr)
    {
        // The renderer reads the table under the structure lock while it mixes.
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        // A moving drag of a target brush draws the gap as a straight line so fast strokes
        // leave no holes.
        auto* curve = selectedCurve();
        // The line starts from what the table holds at the last index, which may differ from
        // lastValue because samples are clamped and brushes blend.
        const double startValue = lastIndex <= kLastTableIndex ? readSample(curve, lastIndex) : 0.0;
        const int from = std::min(lastIndex, index);
        const int to = std::max(lastIndex, index);
        const double vFrom = from == lastIndex ? startValue : value;
        const double vTo = from == lastIndex ? value : startValue;
        drawLine(curve, from, vFrom, to, vTo);
        // Mirroring reverses the order, so the ends swap: a line from 100 to 300 is repeated from
        // 16083 to 16283 with negated values.
        if (odd && mirrorIndex != -1)
            drawLine(curve, kLastTableIndex - to, -vTo, kLastTableIndex - from, -vFrom);
    }

    lastIndex = index;
    lastValue = value;
    firstPoint = false;
    mixer.incrementVersion();
}

void PaintOperationHandler::drawLine(std::vector<double>* curve, int from, double vFrom, int to, double vTo) const
{
    for (int j = from; j <= to; ++j)
    {
        // Equal ends would divide zero by zero. Otherwise a line from 0 at index 100 to 1 at index
        // 104 gives 0.25 at 101.
        const double v = from == to
                             ? vFrom
                             : static_cast<double>(j - from) / static_cast<double>(to - from) * (vTo - vFrom) + vFrom;
        writeSample(curve, j, v);
    }
}

void PaintOperationHandler::applyBrushAtIndex(int index, double value, int mirrorIndex, std::optional<int> pinned)
{
    auto* strategy = brushService.getStrategy();
    if (strategy == nullptr)
        return;

    // The renderer reads the table under the structure lock while it mixes.
    const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
    auto* curve = selectedCurve();
    const Services::IBrushStrategy::SampleFunction sampleAt = [curve](int i) { return readSample(curve, i); };
    const Services::IBrushStrategy::SampleFunction xOf = [](int i) { return 2.0 * i / 16383.0 - 1.0; };

    // All edits are computed before the first write, so the strategy reads the curve as it was
    // before this application.
    const auto edits = strategy->generateEdits(index, value, sampleAt, xOf, brushService.getConfig(), kBrushTableSize,
                                               pinned);
    for (const auto& edit : edits)
        writeSample(curve, edit.index, edit.value);

    if (mirrorIndex != -1 && isOddSymmetryEnabled && isOddSymmetryEnabled())
    {
        // The mirrored values go in last, so where both halves overlap, as with a brush centred on
        // 8192, they replace the direct ones.
        for (const auto& edit : edits)
        {
            // With index 100 and mirrorIndex 16283, an edit at 110 lands on 16273, which is 16383
            // - 110.
            const int m = mirrorIndex + index - edit.index;
            if (m >= 0 && m <= kLastTableIndex)
                writeSample(curve, m, -edit.value);
        }
    }
}
} // namespace transfer_function_editor::Handlers
