#pragma once

#include "gui/DialogOverlay.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The "Artist Settings" card: edits the artist name stamped into saved presets and shows
// the community account, with a button that signs in or out. Passive: the owner fills it
// and assigns the callbacks. Message thread only.
class ManageAccountDialog : public juce::Component
{
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;

    std::function<void()> onSignIn;
    std::function<void()> onSignOut;
    std::function<void(const juce::String& name)> onSaveName;
    std::function<void()> onClose;

    bool signedIn = false;
    juce::String accountHandle;
    ui_core::TextEditor nameEditor { "manageAcctNameEditor" };

    ManageAccountDialog();

    // Sets the account state, the sign-in button's caption to match, and repaints.
    void showAccount(bool isSignedIn, const juce::String& handle);
    // The account line as painted.
    juce::String accountLine() const;

    void focusGained(FocusChangeType cause) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<ui_core::TextButton> saveButton;
    std::unique_ptr<ui_core::TextButton> closeButton;
    std::unique_ptr<ui_core::TextButton> authButton;

    JUCE_DECLARE_NON_COPYABLE(ManageAccountDialog)
};

// The full-window overlay of the account card: a click beside the card closes it.
class ManageAccountOverlay : public Gui::DialogOverlayOf<ManageAccountDialog, &ManageAccountDialog::onClose>
{
public:
    ManageAccountOverlay();
};
