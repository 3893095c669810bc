#pragma once

#include "gui/DialogOverlay.h"
#include "ui_core/TextButton.h"

#include <functional>
#include <memory>

// Confirms the deletion of a preset. It holds no logic: Delete and Cancel call the
// callbacks its creator assigns (an unassigned one does nothing); the creator sets the
// message before showing it.
class DeleteConfirmDialog : public juce::Component
{
public:
    static constexpr int kWidth = 340;
    static constexpr int kHeight = 130;

    DeleteConfirmDialog();
    ~DeleteConfirmDialog() override;

    std::function<void()> onConfirm;
    std::function<void()> onCancel;

    juce::String title { "Delete Preset" };

    // Sets the question and grows the card to fit it (never below kHeight), so a long
    // preset name wraps above the buttons rather than under them.
    void setMessage(const juce::String& text);
    const juce::String& getMessage() const noexcept { return message; }

    std::unique_ptr<ui_core::TextButton> deleteButton;
    std::unique_ptr<ui_core::TextButton> cancelButton;

    // The message as the card draws it: wrapped at the content width.
    juce::TextLayout layOutMessage() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // Return deletes, Escape cancels, as the two buttons do.
    bool keyPressed(const juce::KeyPress& key) override;

private:
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeleteConfirmDialog)
};

// The delete confirmation over the whole window; a click beside the card cancels.
class DeleteConfirmDialogOverlay : public Gui::DialogOverlayOf<DeleteConfirmDialog, &DeleteConfirmDialog::onCancel>
{
public:
    DeleteConfirmDialogOverlay() : DialogOverlayOf({ 340, 130 }) {}
};

namespace Gui
{
// The same card asking before a save replaces a file that exists: "Replace" (onConfirm)
// and "Cancel" (onCancel, also a click beside the card). Named "replaceFileOverlay", its
// buttons "replaceBtn" and "cancelBtn"; the creator assigns the callbacks and shows it.
std::unique_ptr<DeleteConfirmDialogOverlay> makeReplaceFileDialog(const juce::File& existing);
} // namespace Gui
