/*
 * Sends each mouse event of the plot to one place, chosen by button, lane selection and editing
 * mode, and keeps the brush marker in step. Paint events are converted to curve coordinates and
 * form a stroke between a press and its release, which endStroke closes and commits. Spline events
 * are handed on unchanged. The rest becomes a morph drag, whose state lives in the coordinator and
 * whose progress is reported through the coordinator's callbacks.
 */
#include "curve_editor/PlotMouseRouter.h"

#include "curve_editor/PaintTool.h"
#include "curve_editor/SplineTool.h"
#include "curve_editor/ToolCoordinator.h"
#include "editor_model/controllers/CurveEditorController.h"

#include <algorithm>

namespace transfer_function_editor
{
namespace
{
using DisplayScale = ui_core::WaveformVisualizer::DisplayScale;

bool isStandardBrush(const Controllers::CurveEditorController& controller)
{
    return controller.getBrushService().getBrushType() == Services::BrushType::Standard;
}
} // namespace

PlotMouseRouter::PlotMouseRouter(Controllers::CurveEditorController& c, ToolCoordinator& tc,
                                 ui_core::WaveformVisualizer& v)
    : controller(c), coordinator(tc), visualiser(v)
{
}

PlotMouseRouter::~PlotMouseRouter()
{
    onPlotMenuRequested = nullptr;
}

// Steps by table radius: below 32 gives 8, 32 to 99 gives 12, 100 to 199 gives 15, 200 to 399
// gives 25 and anything larger 35.
int PlotMouseRouter::ringRadiusForBrush(int r) noexcept
{
    if (r > 399)
        return 35;
    if (r > 199)
        return 25;
    if (r > 99)
        return 15;
    if (r < 32)
        return 8;
    return 12;
}

juce::Point<double> PlotMouseRouter::normalisedPosition(juce::Point<int> pixel) const
{
    const auto& area = visualiser.plotArea;
    double nx = 0.5, ny = 0.5;
    if (area.getWidth() != 0.0f)
    {
        // With a linear area 200 wide that starts at x 10, pixel 60 gives 0.25. Clamping comes
        // after the warp is undone, so a pointer outside the plot lands on its edge.
        double fx = (pixel.x - area.getX()) / (double) area.getWidth();
        if (visualiser.style.xScale == DisplayScale::Log)
            fx = ui_core::WaveformVisualizer::inverseDisplayScale(fx, DisplayScale::Log);
        nx = std::clamp(fx, 0.0, 1.0);
    }
    if (area.getHeight() != 0.0f)
    {
        // Pixels count downwards and curve values upwards, hence the subtraction from 1.
        double fy = 1.0 - (pixel.y - area.getY()) / (double) area.getHeight();
        if (visualiser.style.yScale == DisplayScale::Log)
            fy = ui_core::WaveformVisualizer::inverseDisplayScale(fy, DisplayScale::Log);
        ny = std::clamp(fy, 0.0, 1.0);
    }
    return { nx, ny };
}

void PlotMouseRouter::handleMouseEvent(const juce::MouseEvent& e, const juce::String& name)
{
    // Tested before the modes, so that a right press neither paints nor starts a morph drag in any
    // of them.
    if (name == "mouseDown" && e.mods.isRightButtonDown())
    {
        if (onPlotMenuRequested)
            onPlotMenuRequested(e);
        return;
    }

    // Without a selected lane Paint and Spline have nothing to edit, and the event falls through
    // to the morph drag.
    const bool laneSelected = controller.getSelectedLane() >= 0;
    const auto mode = coordinator.getCurrentMode();
    if (laneSelected && mode == EditingTool::Paint && coordinator.getPaintTool() != nullptr)
    {
        paintEvent(e, name);
        return;
    }
    if (laneSelected && mode == EditingTool::Spline && coordinator.getSplineTool() != nullptr)
    {
        auto& tool = *coordinator.getSplineTool();
        if (name == "mouseDown")
            tool.mouseDown(e);
        else if (name == "mouseDrag")
            tool.mouseDrag(e);
        else if (name == "mouseUp")
            tool.mouseUp(e);
        else if (name == "mouseDoubleClick")
            tool.mouseDoubleClick(e);
        return;
    }
    morphEvent(e, name);
}

void PlotMouseRouter::paintEvent(const juce::MouseEvent& e, const juce::String& name)
{
    const auto position = normalisedPosition(e.getPosition());
    auto& tool = *coordinator.getPaintTool();
    // Only a press that began a stroke paints on and ends it: the release of a right-button
    // press (the plot menu) must not turn the lane into a drawn one.
    if (name == "mouseDown")
    {
        strokeOpen = true;
        tool.handlePaint(position.x, position.y, false);
    }
    else if (name == "mouseDrag" && strokeOpen)
        tool.handlePaint(position.x, position.y, true);
    else if (name == "mouseUp" && strokeOpen)
        endStroke();
    moveBrushMarker(name, position);
}

void PlotMouseRouter::endStroke()
{
    strokeOpen = false;
    // The timer stops before the stroke is closed, so no roller tick can paint after it.
    coordinator.getPaintTool()->stopTimer();
    auto& handler = controller.getPaintHandler();
    handler.endStroke();
    controller.setPainting(false);
    // An undo during the stroke committed it and restored the lane as it was before.
    if (! controller.isGestureActive())
        return;
    if (auto* mixer = controller.getLaneMixer())
    {
        // The lane comes from the paint handler rather than from the current selection, and its
        // index is checked against the lanes that exist now.
        const int lane = handler.getLaneIndex();
        if (lane >= 0 && lane < mixer->getNumLanes())
            mixer->setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
    }
    // Committed last, so that the change of content type belongs to the same undo step as the
    // paint.
    controller.commitGesture(PaintTool::kStrokeStepName);
}

void PlotMouseRouter::moveBrushMarker(const juce::String& name, juce::Point<double> position)
{
    const bool standard = isStandardBrush(controller);
    if (name == "mouseExit")
    {
        if (visualiser.hoverActive)
        {
            visualiser.hoverActive = false;
            visualiser.repaint();
        }
        if (! standard && visualiser.brushCursorVisible)
        {
            visualiser.brushCursorVisible = false;
            visualiser.repaint();
        }
        return;
    }

    // The marker sits on the lane's curve at the pointer's x.
    double v = 0.5;
    if (const auto* mixer = controller.getLaneMixer())
    {
        if (const auto* lane = mixer->getLane(controller.getSelectedLane()))
        {
            // An x of 0.5 reads index 8191, and a curve value of 0.5 there puts the marker at 0.75
            // of the height. An index past the curve's end leaves it at mid-height.
            const int i = std::clamp((int) (position.x * 16383.0), 0, 16383);
            if (i < (int) lane->curve.size())
                v = 0.5 * (1.0 + lane->curve[(size_t) i]);
        }
    }
    visualiser.hoverActive = true;
    visualiser.hoverPoint = { position.x, v };
    visualiser.repaint();
    if (visualiser.brushCursorVisible != ! standard)
    {
        visualiser.brushCursorVisible = ! standard;
        visualiser.repaint();
    }
}

void PlotMouseRouter::morphEvent(const juce::MouseEvent& e, const juce::String& name)
{
    if (name == "mouseDown")
    {
        coordinator.morphDragActive = true;
        coordinator.morphDragStart = e.getPosition();
        if (coordinator.onMorphGestureBegin)
            coordinator.onMorphGestureBegin();
    }
    else if (name == "mouseDrag" && coordinator.morphDragActive)
    {
        // Right and up both increase the amount; one plot height is 1.0.
        const auto start = coordinator.morphDragStart;
        // Measured from the press, not from the last event: 30 pixels right and 20 up on a height
        // of 200 give 0.25. The result is not clamped, and the lower bound of 1 avoids a division
        // by zero.
        const auto value = (float) ((e.x - start.x) + (start.y - e.y)) / (float) std::max(visualiser.getHeight(), 1);
        if (coordinator.onMorphGestureValue)
            coordinator.onMorphGestureValue(value);
    }
    else if (name == "mouseUp" && coordinator.morphDragActive)
    {
        coordinator.morphDragActive = false;
        if (coordinator.onMorphGestureEnd)
            coordinator.onMorphGestureEnd();
    }
}

void PlotMouseRouter::updateCursorRadiusVisibility()
{
    if (coordinator.getCurrentMode() == EditingTool::Paint && ! isStandardBrush(controller))
    {
        if (! visualiser.brushCursorVisible)
        {
            visualiser.brushCursorVisible = true;
            visualiser.repaint();
        }
        const int radius = visualiser.getWidth() > 0
                               ? ringRadiusForBrush(controller.getBrushService().getConfig().radius)
                               : 0;
        if (radius != visualiser.brushCursorRadius)
            visualiser.brushCursorRadius = radius;
        visualiser.repaint();
        return;
    }
    if (visualiser.brushCursorVisible)
    {
        visualiser.brushCursorVisible = false;
        visualiser.repaint();
    }
}

void PlotMouseRouter::applyDisplayScaleSelection(bool log)
{
    logDisplayScale = log;
    const auto scale = log ? DisplayScale::Log : DisplayScale::Linear;
    auto style = visualiser.style;
    style.xScale = style.yScale = scale;
    visualiser.setStyle(style);
    // The Spline tool maps pixels with its own flags. They must match the plot's scale, or anchors
    // would be picked away from where the plot shows them.
    if (auto* spline = coordinator.getSplineTool();
        spline != nullptr && coordinator.getEditingToolComponent() == spline)
        spline->logX = spline->logY = log;
}
} // namespace transfer_function_editor
