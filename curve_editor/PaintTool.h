#pragma once

#include "panels/EditingToolBase.h"

// Freehand drawing of the selected lane with the current brush. It has no area of its own:
// the curve-editor panel's plot handler converts pointer positions and calls handlePaint,
// and at mouse-up stops the timer and commits the stroke. Brushes that keep painting while
// the pointer rests (the Roller) are driven by a 50 ms timer.
class PaintTool : public EditingToolBase, public juce::Timer
{
public:
    static constexpr int kTickMs = 50;
    // The undo step of one stroke, from the press to the release.
    static constexpr const char* kStrokeStepName = "Paint Stroke";

    explicit PaintTool(transfer_function_editor::Controllers::CurveEditorController& controller);
    ~PaintTool() override;

    // Re-derives the selected lane's odd-symmetry flag from its curve.
    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    void deactivate() override;

    // x and y in [0, 1] across and up the plot (display scale already undone); the first
    // point of a stroke (isContinuation false) opens the gesture.
    void handlePaint(double x, double y, bool isContinuation);

    void timerCallback() override;

    double getLastX() const noexcept { return lastX; }

private:
    void paintAt(double x, double y, bool isContinuation);

    double lastX = 0.0;

    JUCE_DECLARE_NON_COPYABLE(PaintTool)
};
