#pragma once

#include "editor_model/EditingTool.h"

namespace transfer_function_editor
{
// What the curve-editing controller asks of the editor's tool coordinator. The editor's
// coordinator implements it and attaches itself to the controller while an editor window
// is open; the controller's link is null otherwise and is tested before every call.
class IToolCoordinator
{
public:
    virtual ~IToolCoordinator() = default;

    virtual EditingTool getCurrentMode() const = 0;
    // Switches to another mode's tool, activating it with a fresh snapshot; nothing when the
    // mode is already current.
    virtual void transitionToMode(EditingTool mode) = 0;
    // Activates the current tool again with a fresh snapshot, so it re-reads the selected lane.
    virtual void refreshActiveEditingTool() = 0;
    // A user-driven switch: leaving Spline first settles the selected lane as a spline lane.
    virtual void performModeTransitionInternal(EditingTool mode) = 0;
};
} // namespace transfer_function_editor
