#pragma once

#include "gui/PresetBrowserFilterButton.h"
#include "services/common/BrowserItem.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Service
{
class PresetBrowserController;
}

namespace Gui
{
// The form that replaces the results while the selected preset's title, artist, tags and
// description are edited, or prepared for publishing. Save writes the metadata into the
// file itself (replaced atomically); a factory preset's file is never written: its edit
// becomes a per-user override.
class PresetBrowserEditPane : public juce::Component
{
public:
    static inline const juce::String kSaveFailed { "Could not save the changes to the preset file." };

    explicit PresetBrowserEditPane(Service::PresetBrowserController& controller);
    ~PresetBrowserEditPane() override;

    void loadItem(const Service::BrowserItem& item);
    void setPublishMode(bool publish);
    bool isPublishMode() const noexcept { return publishMode; }
    void refreshStyles();

    // Validates, then writes the selected row's metadata; true when it was stored.
    bool save();

    const juce::String& getStatusMessage() const noexcept { return statusMessage; }
    void clearStatusMessage();
    const juce::StringArray& getTags() const noexcept { return tags; }

    void resized() override;
    void paint(juce::Graphics& g) override;

    std::function<void()> onCancelled, onSaved;

    ui_core::TextEditor& getNameEditor() noexcept { return *nameEdit; }
    ui_core::TextEditor& getAuthorEditor() noexcept { return *authorEdit; }
    ui_core::TextEditor& getDescriptionEditor() noexcept { return *descEdit; }
    PresetBrowserFilterButton& getTagsButton() noexcept { return *tagsButton; }
    ui_core::TextButton& getSaveButton() noexcept { return *saveButton; }
    ui_core::TextButton& getCancelButton() noexcept { return *cancelButton; }

private:
    // Clears a validation message once a description and a tag are present.
    void checkMessage();
    void setStatus(const juce::String& message);
    static ui_core::TextEditorStyle descriptionStyle();

    Service::PresetBrowserController& controller;
    bool publishMode = false;
    Service::PresetType presetType = Service::PresetType::Any;
    juce::StringArray tags;
    std::unique_ptr<ui_core::TextEditor> nameEdit, authorEdit;
    std::unique_ptr<PresetBrowserFilterButton> tagsButton;
    std::unique_ptr<ui_core::TextEditor> descEdit;
    std::unique_ptr<ui_core::TextButton> saveButton, cancelButton;
    juce::String statusMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserEditPane)
};
} // namespace Gui
