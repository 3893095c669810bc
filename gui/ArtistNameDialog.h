#pragma once

#include "gui/DialogOverlay.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <functional>
#include <memory>

// Asks for the artist name stamped into saved presets. It holds no logic: every button and
// key calls a callback its creator assigns (an unassigned one does nothing), and the
// creator picks the buttons shown: Save and Cancel at construction, or Save, Skip and
// "Don't Ask Again" (show those two, hide Cancel, then lay out again).
class ArtistNameDialog : public juce::Component
{
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 175;

    ArtistNameDialog();
    ~ArtistNameDialog() override;

    std::function<void(const juce::String& name)> onSave;
    std::function<void()> onCancel;
    std::function<void()> onDontAskAgain;

    juce::String title { "Set Artist Name" };
    juce::String message { "Enter your artist name to embed in preset files." };

    ui_core::TextEditor nameEditor { "artistNameEditor" };
    std::unique_ptr<ui_core::TextButton> saveButton;
    std::unique_ptr<ui_core::TextButton> cancelButton;
    std::unique_ptr<ui_core::TextButton> dontAskAgainButton;
    std::unique_ptr<ui_core::TextButton> skipButton;

    void focusGained(FocusChangeType cause) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void save();
    void cancel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ArtistNameDialog)
};

// The artist-name dialog over the whole window; a click beside the card cancels.
class ArtistNameDialogOverlay : public Gui::DialogOverlayOf<ArtistNameDialog, &ArtistNameDialog::onCancel>
{
public:
    ArtistNameDialogOverlay() : DialogOverlayOf({ 340, 200 }) {}
};
