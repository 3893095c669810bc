#pragma once

#include "curve_editor/SplineStateUpdate.h"
#include "editor_model/EditingTool.h"
#include "editor_model/IToolCoordinator.h"
#include "editor_model/ScopedCallback.h"
#include "editor_model/Snapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class EditingToolBase;
class PaintTool;
class SplineTool;
class EquationTool;
class PresetTool;
class HarmonicTool;

namespace ui_core
{
class WaveformVisualizer;
}

namespace transfer_function_editor
{
namespace Controllers
{
class CurveEditorController;
}

// Owns one editing tool per mode and keeps exactly one of them active. In Spline mode it
// ties the Spline tool to the visualiser's anchor overlay. The curve-editor panel owns it
// and links the controller to it while it exists. Message thread only.
class ToolCoordinator final : public IToolCoordinator
{
public:
    // The visualiser may be null: no overlay work then.
    ToolCoordinator(Controllers::CurveEditorController& controller, ui_core::WaveformVisualizer* visualiser);
    ~ToolCoordinator() override;

    // After every completed switch; the main editor window keeps the stored mode with it.
    std::function<void(EditingTool)> onModeChanged;
    // A drag on the plot that moves the morph parameter; called by the panel's plot handler.
    std::function<void()> onMorphGestureBegin;
    std::function<void(float)> onMorphGestureValue;
    std::function<void()> onMorphGestureEnd;

    EditingTool getCurrentMode() const override { return currentMode; }
    // Unguarded switch; nothing at all for the current mode.
    void transitionToMode(EditingTool mode) override;
    // Activates the current tool again with a fresh snapshot (dropped inside a transition).
    void refreshActiveEditingTool() override;
    // The guarded switch of the controller's user actions: leaving Spline settles the
    // selected lane as a spline lane first; dropped inside a transition.
    void performModeTransitionInternal(EditingTool mode) override;

    // The tool of the current mode, null for a mode without one.
    juce::Component* getEditingToolComponent() const;
    EditingToolBase* getTool(EditingTool mode) const;

    void activateEditingTool(EditingToolBase* tool, const Snapshot& snapshot);
    void deactivateEditingTool(EditingToolBase* tool);
    void wireSplineToolToVisualizer();

    PaintTool* getPaintTool() const noexcept { return paintTool.get(); }
    SplineTool* getSplineTool() const noexcept { return splineTool.get(); }
    EquationTool* getEquationTool() const noexcept { return equationTool.get(); }
    PresetTool* getPresetTool() const noexcept { return presetTool.get(); }
    // The Preset tool while Preset is the current mode, else null.
    PresetTool* getActivePresetTool() const noexcept
    {
        return currentMode == EditingTool::Preset ? presetTool.get() : nullptr;
    }
    HarmonicTool* getHarmonicTool() const noexcept { return harmonicTool.get(); }
    ui_core::WaveformVisualizer* getVisualizer() const noexcept { return visualiser; }
    bool isTransitioningNow() const noexcept { return isTransitioning; }

    // Which overlay dots show the hovered and pressed state (also kept by the Morph Edit wiring).
    int lastHoveredAnchorId = -1;
    int lastPressedAnchorId = -1;
    // Kept by the panel's plot handler for a morph drag on the plot.
    bool morphDragActive = false;
    juce::Point<int> morphDragStart;
    // What the Morph Edit tool records (lane, anchor, mirror anchor); read by the editor window.
    struct MorphRecording
    {
        int lane = -1;
        int anchor = -1;
        int mirrorAnchor = -1;
    };
    MorphRecording morphRecording;
    // The Morph Edit tool's reports: the recording it started ((-1, -1, -1) once none, also
    // when only the lane or the anchor is negative), and the anchor index whose dot shows
    // the hovered (or pressed) mark, -1 for none.
    void setMorphRecording(int lane, int anchor, int mirrorAnchor);
    void markMorphEditAnchor(int anchorIndex, bool pressed);

private:
    void switchTo(EditingTool mode);
    void tearDownSplineOverlay();
    void releaseGuards();
    void applyStateUpdate(const SplineStateUpdate& update);

    Controllers::CurveEditorController& controller;
    ui_core::WaveformVisualizer* visualiser = nullptr;
    std::unique_ptr<PaintTool> paintTool;
    std::unique_ptr<SplineTool> splineTool;
    std::unique_ptr<EquationTool> equationTool;
    std::unique_ptr<PresetTool> presetTool;
    std::unique_ptr<HarmonicTool> harmonicTool;
    EditingTool currentMode = EditingTool::Paint;
    bool isTransitioning = false;

    tfe::ScopedCallback<void(int, juce::Point<double>)> anchorDraggedGuard, anchorPressedGuard, anchorReleasedGuard;
    tfe::ScopedCallback<void(const SplineStateUpdate&)> stateUpdateGuard;

    JUCE_DECLARE_NON_COPYABLE(ToolCoordinator)
};
} // namespace transfer_function_editor
