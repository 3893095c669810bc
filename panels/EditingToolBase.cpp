/*
 * Supplies empty defaults for the tool hooks, so that a derived tool overrides just the ones it
 * needs.
 */
#include "panels/EditingToolBase.h"

EditingToolBase::EditingToolBase(transfer_function_editor::Controllers::CurveEditorController& c) : controller(c) {}

void EditingToolBase::activate(const transfer_function_editor::Snapshot&) {}

void EditingToolBase::deactivate() {}

juce::String EditingToolBase::getContextualDragInfo() const
{
    return {};
}

void EditingToolBase::refreshStyles() {}
