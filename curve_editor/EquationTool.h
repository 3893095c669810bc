#pragma once

#include "panels/EditingToolBase.h"
#include "editor_model/SubscriptionToken.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/TextEditor.h"

#include <memory>

// A one-line formula in x (or n) for the selected lane and a switch that normalises its
// output. Return applies it through the controller, which compiles it with the bounded
// evaluator; a formula that fails is shown in an error overlay over the editor window.
class EquationTool : public EditingToolBase
{
public:
    static constexpr const char* kDefaultEquation = "tanh(2x)";

    explicit EquationTool(transfer_function_editor::Controllers::CurveEditorController& controller);
    ~EquationTool() override;

    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    void deactivate() override;
    void resized() override;

    // Applies the field's formula (what Return does).
    void commitExpression();
    void showError(const juce::String& message);
    // Takes the overlay off the screen at once; it is deleted on a later turn of the message
    // loop, never inside its own click handler.
    void dismissErrorOverlay();

    ui_core::ErrorOverlayPanel* getErrorOverlay() const noexcept { return errorOverlay.get(); }

    ui_core::TextEditor formulaField { "TextEditor" };
    ui_core::InlineToggleButton normaliseSwitch { "norm" };

private:
    void applyStyles();

    tfe::SubscriptionToken equationTextToken;
    std::unique_ptr<ui_core::ErrorOverlayPanel> errorOverlay;

    JUCE_DECLARE_NON_COPYABLE(EquationTool)
};
