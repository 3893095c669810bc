#pragma once

#include "editor_model/CurveConfig.h"
#include "editor_model/services/BrushService.h"

#include <functional>
#include <optional>

namespace dsp_core
{
class LaneMixer;
}

namespace transfer_function_editor::Handlers
{
// Paints into the selected lane's curve table with the current brush, mirrored through the
// centre when the lane is edited with odd symmetry.
class PaintOperationHandler
{
public:
    PaintOperationHandler(dsp_core::LaneMixer& mixer, Services::BrushService& brushService,
                          const CurveConfig& curveConfig, std::function<bool()> isOddSymmetryEnabled,
                          std::function<int()> selectedLaneIndex);

    // x and y in [0, 1] across and up the plot; isDrag is false for the press that starts a
    // stroke and true for every later point of it.
    void paintAt(double x, double y, bool isDrag);

    // One application of the brush at a table index; mirrorIndex -1 means no mirroring.
    void applyBrushAtIndex(int index, double value, int mirrorIndex, std::optional<int> pinned);

    // The paint tool resets this at every stroke start.
    void resetLastIndex() noexcept { lastIndex = -1; }
    int getLastIndex() const noexcept { return lastIndex; }
    int getCurrentIndex() const noexcept { return currentIndex; }

    // A stroke starts with no previous point (no gap is filled to it); the curve-editor
    // panel ends it at mouse-up.
    void beginStroke() noexcept
    {
        strokeActive = true;
        firstPoint = true;
        lastIndex = -1;
        lastValue = 0.0;
    }
    void endStroke() noexcept { strokeActive = false; }
    bool isStrokeActive() const noexcept { return strokeActive; }
    // True until the first point of the current stroke is painted.
    bool isFirstPoint() const noexcept { return firstPoint; }
    // The value of the last painted point, in the curve range.
    double getLastValue() const noexcept { return lastValue; }
    // The lane this handler paints, -1 for none.
    int getLaneIndex() const { return selectedLaneIndex ? selectedLaneIndex() : -1; }

private:
    // The selected lane's table, or null when no valid lane is selected.
    std::vector<double>* selectedCurve() const;
    void drawLine(std::vector<double>* curve, int from, double vFrom, int to, double vTo) const;

    dsp_core::LaneMixer& mixer;
    Services::BrushService& brushService;
    const CurveConfig& curveConfig;
    std::function<bool()> isOddSymmetryEnabled;
    std::function<int()> selectedLaneIndex;
    int lastIndex = -1;
    int currentIndex = -1;
    double lastValue = 0.0;
    bool strokeActive = false;
    bool firstPoint = true;
};
} // namespace transfer_function_editor::Handlers
