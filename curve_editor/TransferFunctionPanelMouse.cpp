// The plot's mouse events: where each goes, the brush ring, and the plot's display scale.
#include "curve_editor/TransferFunctionPanel.h"

#include "curve_editor/PaintTool.h"
#include "curve_editor/SplineTool.h"

namespace transfer_function_editor
{
namespace
{
using DisplayScale = ui_core::WaveformVisualizerStyle::DisplayScale;

// A pixel of the plot in [0, 1] across and up, with the display warp undone; 0.5 along an
// axis of no extent.
juce::Point<double> normalisedPlotPosition(const ui_core::WaveformVisualizer& plot, juce::Point<int> pixel)
{
    const auto area = plot.plotArea;
    double nx = 0.5, ny = 0.5;
    if (area.getWidth() != 0.0f)
    {
        // The fraction of the way across: with an area starting at x = 10 and 200 wide, pixel 60
        // gives 50 / 200 = 0.25.
        double fx = ((double) pixel.x - area.getX()) / area.getWidth();
        if (plot.style.xScale == DisplayScale::Log)
            fx = ui_core::WaveformVisualizer::inverseDisplayScale(fx, DisplayScale::Log);
        // Clamped last, after the warp is undone, so a drag that leaves the plot stays on its
        // edge.
        nx = juce::jlimit(0.0, 1.0, fx);
    }
    if (area.getHeight() != 0.0f)
    {
        // Pixel rows count downwards, so the fraction is subtracted from 1 to make the top edge 1.
        double fy = 1.0 - ((double) pixel.y - area.getY()) / area.getHeight();
        if (plot.style.yScale == DisplayScale::Log)
            fy = ui_core::WaveformVisualizer::inverseDisplayScale(fy, DisplayScale::Log);
        ny = juce::jlimit(0.0, 1.0, fy);
    }
    return { nx, ny };
}
} // namespace

void TransferFunctionPanel::handlePlotMouseEvent(const juce::MouseEvent& e, const juce::String& name)
{
    // Tested before the tools, so a right press opens the menu in every mode and is not passed on
    // to a tool.
    if (name == "mouseDown" && e.mods.isRightButtonDown())
    {
        showVisualizerContextMenu(&e);
        return;
    }

    const bool hasLane = controller.getSelectedLane() >= 0;
    const auto mode = toolCoordinator->getCurrentMode();
    if (hasLane && mode == EditingTool::Paint && toolCoordinator->getPaintTool() != nullptr)
    {
        auto& paint = *toolCoordinator->getPaintTool();
        const auto p = normalisedPlotPosition(*visualiser, e.getPosition());
        if (name == "mouseDown")
            paint.handlePaint(p.x, p.y, false);
        else if (name == "mouseDrag")
            paint.handlePaint(p.x, p.y, true);
        else if (name == "mouseUp")
            endPaintStroke();
        // Returns for every event name, handled or not, so nothing falls through to the morph drag
        // while the paint tool has the plot.
        return;
    }

    if (hasLane && mode == EditingTool::Spline && toolCoordinator->getSplineTool() != nullptr)
    {
        auto& spline = *toolCoordinator->getSplineTool();
        if (name == "mouseDown")
            spline.mouseDown(e);
        else if (name == "mouseDrag")
            spline.mouseDrag(e);
        else if (name == "mouseUp")
            spline.mouseUp(e);
        else if (name == "mouseDoubleClick")
            spline.mouseDoubleClick(e);
        return;
    }

    // No tool takes the plot: a drag moves the morph, right and up both increasing it, one
    // plot height being 1.0.
    auto& c = *toolCoordinator;
    const auto pixel = e.getPosition();
    if (name == "mouseDown")
    {
        // Only a press that gets this far arms the drag; without it, the drag and release branches
        // below do nothing.
        c.morphDragActive = true;
        c.morphDragStart = pixel;
        if (c.onMorphGestureBegin)
            c.onMorphGestureBegin();
    }
    else if (name == "mouseDrag" && c.morphDragActive)
    {
        // Measured from the press, signed and not clamped. With a height of 400, moving 60 right
        // and 40 up gives 100 / 400 = 0.25, and the opposite move gives -0.25. The lower limit of
        // 1 prevents a division by zero.
        const float value = (float) ((pixel.x - c.morphDragStart.x) + (c.morphDragStart.y - pixel.y))
                            / (float) std::max(visualiser->getHeight(), 1);
        if (c.onMorphGestureValue)
            c.onMorphGestureValue(value);
    }
    else if (name == "mouseUp" && c.morphDragActive)
    {
        c.morphDragActive = false;
        if (c.onMorphGestureEnd)
            c.onMorphGestureEnd();
    }
}

// Closes a stroke in a fixed order: the timer stops first, so that no tick follows the end of the
// stroke, and the commit comes last, so that the Drawn mark falls inside the gesture.
void TransferFunctionPanel::endPaintStroke()
{
    if (auto* paint = toolCoordinator->getPaintTool())
        paint->stopTimer();
    auto& handler = controller.getPaintHandler();
    handler.endStroke();
    if (auto* mixer = controller.getLaneMixer())
    {
        // The lane the stroke was made on, which may differ from the one selected now. The handler
        // must still know it after endStroke.
        const int lane = handler.getLaneIndex();
        if (mixer->getLane(lane) != nullptr)
            mixer->setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
    }
    controller.setPainting(false);
    controller.commitGesture("Paint Stroke");
}

void TransferFunctionPanel::updateCursorRadiusVisibility()
{
    // The brush ring follows the brush here; until it does, the plot shows none.
    if (visualiser->brushCursorVisible)
    {
        visualiser->brushCursorVisible = false;
        visualiser->repaint();
    }
}

void TransferFunctionPanel::applyDisplayScaleSelection(bool log)
{
    logDisplayScale = log;
    // A changed copy goes through setStyle, so the other style fields keep their values.
    auto s = visualiser->style;
    s.xScale = s.yScale = log ? DisplayScale::Log : DisplayScale::Linear;
    visualiser->setStyle(s);
    // The flags are passed on only while the spline tool is the component in use. The inner test
    // is still needed, because the two sides also compare equal when both are null.
    if (toolCoordinator->getEditingToolComponent() == toolCoordinator->getSplineTool())
        if (auto* spline = toolCoordinator->getSplineTool())
            spline->logX = spline->logY = log;
}
} // namespace transfer_function_editor
