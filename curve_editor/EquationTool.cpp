/*
 * Turns the formula typed in the field into a curve. A commit in the field hands its text and the
 * normalise switch to the controller; success clears the field's tooltip, while failure puts the
 * message there and in an overlay across the top-level component. Between activate and deactivate
 * a subscription also copies equation texts announced by the controller into the field. The tool
 * owns the overlay even while it is a child of the top-level component.
 */
#include "curve_editor/EquationTool.h"

#include "editor_model/controllers/CurveEditorController.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RetireComponent.h"
#include "ui_core/RolePresets.h"
#include "ui_core/Typography.h"

EquationTool::EquationTool(transfer_function_editor::Controllers::CurveEditorController& c) : EditingToolBase(c)
{
    formulaField.onCommit = [this] { commitExpression(); };
    normaliseSwitch.setButtonText("norm");
    normaliseSwitch.setToggleState(true, juce::dontSendNotification);
    normaliseSwitch.setTooltip("Normalize equation output to [-1, 1]");
    applyStyles();
    addAndMakeVisible(formulaField);
    addAndMakeVisible(normaliseSwitch);
}

EquationTool::~EquationTool()
{
    // The overlay and the subscription both hold callbacks that capture this, so they go before
    // the rest of the tool is torn down.
    errorOverlay.reset();
    equationTextToken.reset();
}

void EquationTool::applyStyles()
{
    auto field = TextEditorRoles::Standard();
    const auto& c = DesignTokens::Semantic::color();
    field.highlightColour = c.accentSecondary;
    field.focusedOutlineColour = c.interactiveSecondary;
    formulaField.setStyle(field);
    formulaField.setTextToShowWhenEmpty("Enter f(x) or f(n)", c.textSecondary);
    normaliseSwitch.setStyle(InlineToggleButtonRoles::DCCompensation());
}

void EquationTool::activate(const transfer_function_editor::Snapshot& s)
{
    // The selected equation wins; failing that, text already in the field is kept, and only an
    // empty field gets the default.
    if (s.selectedEquationText.isNotEmpty())
        formulaField.setText(s.selectedEquationText, true);
    else if (formulaField.isEmpty())
        formulaField.setText(kDefaultEquation, true);
    formulaField.setEnabled(true);
    // Assigning the token replaces any earlier subscription. Events with an empty text are
    // skipped, so they don't wipe what the user typed.
    equationTextToken = controller.subscribeEquationTextChanged([this](const tfe::events::EquationTextChanged& e) {
        if (e.equationText.isNotEmpty())
            formulaField.setText(e.equationText, true);
    });
}

void EquationTool::deactivate()
{
    equationTextToken.reset();
    formulaField.setEnabled(false);
}

void EquationTool::commitExpression()
{
    const auto result = controller.applyUnifiedExpression(formulaField.getText(), normaliseSwitch.getToggleState());
    if (result.success)
        formulaField.setTooltip({});
    else
        showError(result.message);
}

void EquationTool::showError(const juce::String& message)
{
    formulaField.setTooltip(message);

    auto overlay = ui_core::ErrorOverlayPanel::createThemed("Invalid Expression", message);
    overlay->setAlwaysOnTop(true);
    overlay->setInterceptsMouseClicks(true, true);
    overlay->onDismiss = [this] { dismissErrorOverlay(); };

    // The earlier overlay goes now: this runs from Return in the field, not from its handler.
    errorOverlay = std::move(overlay);
    // With no other top-level component to cover, the overlay stays off screen and the tooltip
    // alone carries the message.
    if (auto* top = getTopLevelComponent(); top != nullptr && top != this)
    {
        top->addAndMakeVisible(*errorOverlay);
        errorOverlay->setBounds(top->getLocalBounds());
    }
}

void EquationTool::dismissErrorOverlay()
{
    // Called from the overlay's own click handler: off the screen at once, deleted on a later
    // turn of the message loop by the queued call that owns it.
    ui_core::retireComponent(errorOverlay);
}

void EquationTool::resized()
{
    const int w = getWidth(), h = std::max(0, getHeight());
    // The switch takes its width first and the field gets the rest, less a 4-pixel gap. At width
    // 200 the field spans 4 to 144 and the switch 148 to 196; at width 40 the switch shrinks to 32
    // and the field to 0, never below.
    const int inner = std::max(0, w - 8);
    const int switchWidth = std::min(48, inner);
    normaliseSwitch.setBounds(inner - switchWidth + 4, 0, switchWidth, h);
    const int fieldWidth = (inner - switchWidth) - std::min(4, inner - switchWidth);
    formulaField.setBounds(4, 0, fieldWidth, h);
}
