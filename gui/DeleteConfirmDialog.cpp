/*
 * Shows a question with a confirm and a cancel button and reports the answer through callbacks,
 * from the mouse or from Return and Escape. Setting the message can make the card taller, and the
 * new size moves the button row. The same card serves for replacing a file, with other texts put
 * in by the factory function at the end.
 */
#include "gui/DeleteConfirmDialog.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/WidgetFactories.h"

#include <cmath>

DeleteConfirmDialog::DeleteConfirmDialog()
{
    deleteButton = TextButtonFactory::makeNeutralDarkButton("deleteBtn", "Delete");
    cancelButton = TextButtonFactory::makeNeutralDarkButton("cancelBtn", "Cancel");
    deleteButton->onClick = [this] {
        if (onConfirm)
            onConfirm();
    };
    cancelButton->onClick = [this] {
        if (onCancel)
            onCancel();
    };
    addAndMakeVisible(*deleteButton);
    addAndMakeVisible(*cancelButton);
    // Sizing runs resized(), which needs both buttons to exist.
    setSize(kWidth, kHeight);
}

DeleteConfirmDialog::~DeleteConfirmDialog() = default;

// Returning false lets the key travel on to other handlers. That happens for keys with a modifier
// and for keys other than Return and Escape; those two are consumed even when their callback is
// empty.
bool DeleteConfirmDialog::keyPressed(const juce::KeyPress& key)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    const int code = key.getKeyCode();
    const auto& action = code == juce::KeyPress::returnKey ? onConfirm : onCancel;
    if (code != juce::KeyPress::returnKey && code != juce::KeyPress::escapeKey)
        return false;
    if (action)
        action();
    return true;
}

// The height depends on the current title, so the title must be set first. The card grows for a
// long message but does not go below kHeight, and a later short message brings it back down.
void DeleteConfirmDialog::setMessage(const juce::String& text)
{
    namespace card = Gui::dialog_card;
    message = text;
    const auto gap = DesignTokens::Semantic::space().sm;
    const int needed = 2 * card::kMargin + card::titleHeight(card::titleFont(), title) + gap
                       + (int) std::ceil(layOutMessage().getHeight()) + gap + card::kButtonHeight;
    setSize(getWidth(), juce::jmax(kHeight, needed));
    // An unchanged size triggers no repaint of its own, so the new text needs this call.
    repaint();
}

// Used for both measuring and painting, so the height reserved in setMessage comes from the same
// wrapping that is drawn.
juce::TextLayout DeleteConfirmDialog::layOutMessage() const
{
    namespace card = Gui::dialog_card;
    return card::layOutMessage(message, card::messageFont(), DesignTokens::Scale::neutral(6),
                               (float) card::contentArea(getLocalBounds()).getWidth());
}

void DeleteConfirmDialog::paint(juce::Graphics& g)
{
    namespace card = Gui::dialog_card;
    const auto& c = DesignTokens::Semantic::color();
    card::paintCard(g, getLocalBounds(), c.background);
    auto area = card::contentArea(getLocalBounds());
    card::paintTitle(g, area, title, card::titleFont(), c.textPrimary);
    card::paintMessage(g, area, layOutMessage());
}

void DeleteConfirmDialog::resized()
{
    Gui::DialogButtonRow row(Gui::dialog_card::contentArea(getLocalBounds()));
    // As wide as Cancel: at 70 px the label is cut to "Dele...".
    row.placeFromRight(*deleteButton, 80);
    row.placeFromRight(*cancelButton, 80);
}

// Returns the overlay to the caller, who owns it; the callbacks are not assigned here. The title
// is replaced before setMessage because that call measures it.
std::unique_ptr<DeleteConfirmDialogOverlay> Gui::makeReplaceFileDialog(const juce::File& existing)
{
    auto overlay = std::make_unique<DeleteConfirmDialogOverlay>();
    overlay->setName("replaceFileOverlay");
    auto& dialog = overlay->dialog;
    dialog.title = "Replace File";
    dialog.deleteButton->setName("replaceBtn");
    dialog.deleteButton->setText("Replace");
    dialog.setMessage("\"" + existing.getFileName() + "\" already exists. Do you want to replace it?");
    return overlay;
}
