/*
 * Lays out the preset bar and passes clicks and search text to callbacks that the owner installs.
 * activate takes the name from the selected lane of the snapshot; deactivate leaves search mode,
 * disables the buttons and empties the callbacks, so these must be installed again before a click
 * has an effect. The search field and the name button share one place, and setSearchMode decides
 * which of them is visible.
 */
#include "curve_editor/PresetTool.h"

#include "IconData.h"
#include "ui_core/ChevronIcons.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

namespace chevrons = ui_core::chevron_icons;

PresetTool::PresetTool(transfer_function_editor::Controllers::CurveEditorController& c) : EditingToolBase(c)
{
    previousButton.setSVG(chevrons::kUp);
    previousButton.setTooltip("Previous preset");
    // The callback is looked up at the click, not here, so it may be set, replaced or emptied
    // later.
    previousButton.onClick = [this] {
        if (onPrevious)
            onPrevious();
    };
    nextButton.setSVG(chevrons::kDown);
    nextButton.setTooltip("Next preset");
    nextButton.onClick = [this] {
        if (onNext)
            onNext();
    };
    nameButton.setText(kNoPreset);
    nameButton.setTooltip("Browse Curve Presets");
    nameButton.onClick = [this] {
        if (onBrowse)
            onBrowse();
    };
    saveButton.setSVG(IconData::devicefloppy_svg);
    saveButton.setTooltip("Save Transfer Function");
    saveButton.onClick = [this] {
        if (onSave)
            onSave();
    };

    searchField.setStyle(TextEditorRoles::Standard());
    searchField.setTextToShowWhenEmpty("Search name, author, tag...", DesignTokens::Semantic::color().textSecondary);
    searchField.onTextChange = [this] {
        if (onSearchTextChanged)
            onSearchTextChanged(searchField.getText());
    };

    refreshStyles();
    addAndMakeVisible(previousButton);
    addAndMakeVisible(nextButton);
    addAndMakeVisible(nameButton);
    addAndMakeVisible(saveButton);
    // Added hidden; setSearchMode shows it.
    addChildComponent(searchField);
}

void PresetTool::activate(const transfer_function_editor::Snapshot& s)
{
    if (s.selectedLane >= 0 && s.selectedLane < (int) s.lanes.size())
    {
        // A path ending in Soft Clip.xml shows Soft Clip, and an empty path shows kNoPreset. A
        // selected lane out of range leaves the earlier name standing.
        const auto& path = s.lanes[(std::size_t) s.selectedLane].presetSourcePath;
        setPresetName(path.isNotEmpty() ? juce::File::createFileWithoutCheckingPath(path).getFileNameWithoutExtension()
                                        : juce::String());
    }
    setButtonsEnabled(true);
}

void PresetTool::deactivate()
{
    setSearchMode(false);
    onSearchTextChanged = nullptr;
    searchField.onCancel = nullptr;
    searchField.onArrowUp = nullptr;
    searchField.onArrowDown = nullptr;
    setButtonsEnabled(false);
    onPrevious = nullptr;
    onNext = nullptr;
    onBrowse = nullptr;
    onSave = nullptr;
}

void PresetTool::setButtonsEnabled(bool enabled)
{
    for (juce::Button* b : { (juce::Button*) &previousButton, (juce::Button*) &nextButton, (juce::Button*) &nameButton,
                             (juce::Button*) &saveButton })
        b->setEnabled(enabled);
}

void PresetTool::setPresetName(const juce::String& name)
{
    presetName = name;
    nameButton.setText(name.isNotEmpty() ? name : juce::String(kNoPreset));
    // The tooltip uses the author held at this moment, so a later change of presetAuthor needs
    // updateTooltip again.
    updateTooltip();
}

void PresetTool::updateTooltip()
{
    if (presetName.isEmpty())
        nameButton.setTooltip("Browse Curve Presets");
    else
        nameButton.setTooltip("Curve Preset: " + presetName
                              + (presetAuthor.isNotEmpty() ? " by " + presetAuthor : juce::String()));
}

void PresetTool::setSearchMode(bool on)
{
    // A repeated call returns early, so a search in progress keeps its text.
    if (on == searchMode)
        return;
    searchMode = on;
    if (on)
    {
        nameButton.setVisible(false);
        searchField.setText({}, false);
        searchField.setVisible(true);
        // JUCE gives the keyboard focus only to a component that is showing, so the field is made
        // visible first.
        searchField.grabKeyboardFocus();
    }
    else
    {
        searchField.setVisible(false);
        nameButton.setVisible(true);
    }
    resized();
}

void PresetTool::refreshStyles()
{
    previousButton.setStyle(IconRoles::NeutralMicroSecondary());
    nextButton.setStyle(IconRoles::NeutralMicroSecondary());
    auto name = TextButtonRoles::NeutralDark();
    const auto& c = DesignTokens::Semantic::color();
    name.borderToggledColour = c.interactiveSecondary;
    name.focusRingColour = c.interactiveSecondary;
    nameButton.setStyle(name);
    saveButton.setStyle(IconRoles::NeutralSubtleSecondary());
}

void PresetTool::resized()
{
    // The minimum and maximum calls keep the widths of the name and the save button from going
    // negative in a narrow bar. At 300 by 32 the chevrons sit at x 9, y 3 and 18; save covers 270
    // to 294 and the name 38 to 266.
    const int w = getWidth(), h = getHeight();
    const int c = std::min(9, w);
    const int d = std::min(32, h);
    previousButton.setBounds(c, (d - 25) / 2, 25, 10);
    nextButton.setBounds(c, (d - 25) / 2 + 15, 25, 10);
    const int afterChevrons = c + std::min(25, w - c);
    const int left = afterChevrons + std::min(4, w - afterChevrons);
    const int right = w - std::min(6, w - left);
    const int saveWidth = std::min(24, right - left);
    const int saveX = right - saveWidth;
    saveButton.setBounds(saveX, (d - 24) / 2, saveWidth, 24);
    const int nameRight = std::max(left, saveX - 4);
    nameButton.setBounds(left, 0, nameRight - left, d);
    searchField.setBounds(nameButton.getBounds());
}
