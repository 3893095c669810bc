/*
 * Turns pointer positions into brush strokes on the selected lane. The first point of a stroke
 * opens an undo gesture, prepares the paint handler and the brush, and starts the timer if the
 * brush asks for it. Later points and timer ticks both go through paintAt, and both stop painting
 * once the stroke's gesture is gone.
 */
#include "curve_editor/PaintTool.h"

#include "dsp/services/SymmetryAnalyzer.h"
#include "editor_model/controllers/CurveEditorController.h"

PaintTool::PaintTool(transfer_function_editor::Controllers::CurveEditorController& c) : EditingToolBase(c)
{
    setInterceptsMouseClicks(false, false);
}

PaintTool::~PaintTool()
{
    stopTimer();
}

void PaintTool::activate(const transfer_function_editor::Snapshot&)
{
    auto* mixer = controller.getLaneMixer();
    const int lane = controller.getSelectedLane();
    // While a snapshot is being restored the lane's symmetry flag is left alone, so the analysis
    // cannot overwrite it.
    if (controller.isRestoringSnapshot() || mixer == nullptr || lane < 0 || lane >= mixer->getNumLanes())
        return;
    const auto result = dsp_core::Services::SymmetryAnalyzer::analyzeOddSymmetry(mixer->getLane(lane)->curve,
                                                                                 { 0.99, 0.9, 128 });
    mixer->setLaneOddSymmetryEnabled(lane, result.classification == 0);
}

void PaintTool::deactivate()
{
    stopTimer();
}

void PaintTool::handlePaint(double x, double y, bool isContinuation)
{
    auto& brushes = controller.getBrushService();
    if (isContinuation && ! controller.isGestureActive())
        return; // an undo ended the stroke's gesture: the rest of the stroke paints nothing
    if (! isContinuation)
    {
        controller.beginGesture(kStrokeStepName);
        controller.getPaintHandler().beginStroke();
        auto* strategy = brushes.getStrategy();
        if (strategy != nullptr)
            strategy->onBeginStroke();
        controller.setPainting(true);
        if (strategy != nullptr && strategy->supportsTimerUpdates())
            startTimer(kTickMs);
    }
    lastX = x;
    paintAt(x, y, isContinuation);
}

void PaintTool::paintAt(double x, double y, bool isContinuation)
{
    auto& handler = controller.getPaintHandler();
    handler.paintAt(x, y, isContinuation);
    controller.setLastPaintIndex(handler.getLastIndex());
}

void PaintTool::timerCallback()
{
    auto* strategy = controller.getBrushService().getStrategy();
    // An undo during the stroke closed its gesture: the roller rests until the next stroke.
    if (strategy == nullptr || ! strategy->supportsTimerUpdates() || ! controller.isGestureActive())
    {
        stopTimer();
        return;
    }
    // Without a painted index there is nothing to continue from, so this tick is skipped while the
    // timer runs on.
    if (controller.getLastPaintIndex() < 0)
        return;
    strategy->onTimerTick(kTickMs / 1000.0);
    // x stays at the last pointer position and y at mid-height; each tick counts as 0.05 s.
    paintAt(lastX, 0.5, true);
}
