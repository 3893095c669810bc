#pragma once

// The interface of an editing component that the curve-editor panel drives: the tools of the
// coordinator and the lane mixer. It lives below both so the panel can own the mixer.

#include "editor_model/CurveConfig.h"
#include "editor_model/Snapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace transfer_function_editor::Controllers
{
class CurveEditorController;
}

// One way of editing the selected lane on screen. The tool coordinator keeps one tool of
// each editing mode and activates one at a time; every edit goes through the controller.
class EditingToolBase : public juce::Component
{
public:
    explicit EditingToolBase(transfer_function_editor::Controllers::CurveEditorController& controller);
    ~EditingToolBase() override = default;

    // The tool becomes the active one; the snapshot is the state captured just before.
    // Called again without deactivate when the coordinator refreshes the tool.
    virtual void activate(const transfer_function_editor::Snapshot& snapshot);
    virtual void deactivate();
    // A short status text about what is dragged or hovered; empty when nothing is.
    virtual juce::String getContextualDragInfo() const;
    // Fetches the styles again after a theme change.
    virtual void refreshStyles();

    transfer_function_editor::Controllers::CurveEditorController& getController() const noexcept { return controller; }

protected:
    transfer_function_editor::Controllers::CurveEditorController& controller;
    const transfer_function_editor::CurveConfig curveConfig;

private:
    JUCE_DECLARE_NON_COPYABLE(EditingToolBase)
};
