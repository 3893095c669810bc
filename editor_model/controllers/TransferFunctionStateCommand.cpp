/*
 * Swaps whole editor states through the controller: undo hands back the before snapshot, and a
 * redo the after snapshot. Both give UndoRedo as the reason for the change.
 */
#include "editor_model/controllers/TransferFunctionStateCommand.h"

#include "editor_model/controllers/CurveEditorController.h"

namespace transfer_function_editor::Controllers
{
// The controller is held by reference, so it must outlive the command.
TransferFunctionStateCommand::TransferFunctionStateCommand(CurveEditorController& c, Snapshot beforeState,
                                                           Snapshot afterState, juce::String actionName)
    : controller(c), before(std::move(beforeState)), after(std::move(afterState)), name(std::move(actionName))
{
}

bool TransferFunctionStateCommand::perform()
{
    // The flag works once: after the first call clears it, each later perform restores the after
    // snapshot.
    if (skipNextPerform)
    {
        // Pushed after the edit: the state already is the after state.
        skipNextPerform = false;
        return true;
    }
    controller.restoreSnapshot(after, plugin_core::ApplyReason::UndoRedo);
    return true;
}

bool TransferFunctionStateCommand::undo()
{
    controller.restoreSnapshot(before, plugin_core::ApplyReason::UndoRedo);
    return true;
}
} // namespace transfer_function_editor::Controllers
