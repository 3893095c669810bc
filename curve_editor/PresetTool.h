#pragma once

#include "panels/EditingToolBase.h"
#include "ui_core/IconButton.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <functional>

// The curve-preset bar of the selected lane: the preset's name (a button that opens the
// curve browser), previous and next, save, and a search field that can take the name's
// place. It only reports clicks and search text; the editor window connects them.
class PresetTool : public EditingToolBase
{
public:
    static constexpr const char* kNoPreset = "(No Preset)";

    explicit PresetTool(transfer_function_editor::Controllers::CurveEditorController& controller);

    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    // Leaves search mode and drops every callback; the owner installs them again.
    void deactivate() override;
    void refreshStyles() override;
    void resized() override;

    void setPresetName(const juce::String& name);
    void updateTooltip();
    void setSearchMode(bool on);
    bool isSearchMode() const noexcept { return searchMode; }
    const juce::String& getPresetName() const noexcept { return presetName; }

    std::function<void()> onPrevious, onNext, onBrowse, onSave;
    std::function<void(const juce::String&)> onSearchTextChanged;

    // Written by the editor window when a curve preset is loaded, then updateTooltip().
    juce::String presetAuthor;

    ui_core::IconButton previousButton { "previous preset" };
    ui_core::IconButton nextButton { "next preset" };
    ui_core::TextButton nameButton { "presetName" };
    ui_core::IconButton saveButton { "saveCurve" };
    ui_core::TextEditor searchField { "lanePresetSearch" };

private:
    void setButtonsEnabled(bool enabled);

    juce::String presetName;
    bool searchMode = false;

    JUCE_DECLARE_NON_COPYABLE(PresetTool)
};
