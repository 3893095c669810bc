#pragma once

#include "ui_core/WaveformVisualizer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace transfer_function_editor
{
class ToolCoordinator;

namespace Controllers
{
class CurveEditorController;
}

// What a mouse event on the curve plot does: a right-button press opens the plot menu; in
// Paint mode presses and drags paint strokes (with the brush marker on the curve); in Spline
// mode the events go to the Spline tool; otherwise a drag moves the morph amount. It also
// drives the plot's brush ring and display scale. The curve-editor panel owns it and installs
// handleMouseEvent as the visualiser's onMouseEvent. Message thread only.
class PlotMouseRouter
{
public:
    PlotMouseRouter(Controllers::CurveEditorController& controller, ToolCoordinator& coordinator,
                    ui_core::WaveformVisualizer& visualiser);
    ~PlotMouseRouter();

    // A right-button press on the plot; the event is in the plot's coordinates.
    std::function<void(const juce::MouseEvent&)> onPlotMenuRequested;

    // An event forwarded by the visualiser, with its name ("mouseDown", "mouseDrag", ...).
    void handleMouseEvent(const juce::MouseEvent& e, const juce::String& name);

    // Shows the ring of a brush that is not the standard one in Paint mode, sized by the
    // brush radius; hides it otherwise. After a brush or size change and a mode change.
    void updateCursorRadiusVisibility();

    // Both plot axes linear or logarithmic; the Spline tool follows while it is active.
    void applyDisplayScaleSelection(bool log);
    bool isLogDisplayScale() const noexcept { return logDisplayScale; }

    // The ring's radius in pixels for a brush radius in table samples.
    static int ringRadiusForBrush(int radiusSamples) noexcept;

    // A point of the plot as curve coordinates in [0, 1] across and up (display warp undone);
    // 0.5 on an axis of zero length.
    juce::Point<double> normalisedPosition(juce::Point<int> pixel) const;

private:
    void paintEvent(const juce::MouseEvent& e, const juce::String& name);
    void morphEvent(const juce::MouseEvent& e, const juce::String& name);
    void endStroke();
    void moveBrushMarker(const juce::String& name, juce::Point<double> position);

    Controllers::CurveEditorController& controller;
    ToolCoordinator& coordinator;
    ui_core::WaveformVisualizer& visualiser;
    bool logDisplayScale = false;
    bool strokeOpen = false; // from a left press in Paint mode to its release

    JUCE_DECLARE_NON_COPYABLE(PlotMouseRouter)
};
} // namespace transfer_function_editor
