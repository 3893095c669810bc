#pragma once

#include "editor_model/Snapshot.h"

#include <juce_data_structures/juce_data_structures.h>

namespace transfer_function_editor::Controllers
{
class CurveEditorController;

// One controller step in the undo history: the states before and after an edit. Pushed
// after the edit has happened, so its first perform does nothing.
class TransferFunctionStateCommand final : public juce::UndoableAction
{
public:
    TransferFunctionStateCommand(CurveEditorController& controller, Snapshot before, Snapshot after, juce::String name);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

    const juce::String& getName() const noexcept { return name; }
    const Snapshot& getBefore() const noexcept { return before; }
    const Snapshot& getAfter() const noexcept { return after; }

private:
    CurveEditorController& controller;
    Snapshot before;
    Snapshot after;
    juce::String name;
    bool skipNextPerform = true;
};
} // namespace transfer_function_editor::Controllers
