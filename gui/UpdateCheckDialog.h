#pragma once

#include "gui/DialogOverlay.h"
#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The card of the update check: a title, a message, an optional list of changes and an
// optional Download button. Its height follows its texts (recalculateSize). Passive: the
// owner writes the texts and assigns the callbacks. Message thread only.
class UpdateCheckDialog : public juce::Component
{
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 160;
    // The width texts wrap at: the card's width less its padding.
    static constexpr int kTextWidth = kWidth - 48;

    std::function<void()> onClose;
    std::function<void(const juce::String& url)> onDownload;

    juce::String title { "Update Check" };
    juce::String message;
    juce::StringArray changes;
    juce::String downloadUrl;

    UpdateCheckDialog();

    // Shows the Download button exactly when downloadUrl is not empty.
    void updateDownloadButton();
    // Fits the height to the title, the message and the changes, at the fixed width.
    void recalculateSize();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<ui_core::TextButton> closeButton;
    std::unique_ptr<ui_core::TextButton> downloadButton;

    JUCE_DECLARE_NON_COPYABLE(UpdateCheckDialog)
};

// The full-window overlay of the update card: a click beside the card closes it.
class UpdateCheckOverlay : public Gui::DialogOverlayOf<UpdateCheckDialog, &UpdateCheckDialog::onClose>
{
public:
    UpdateCheckOverlay();
};
