// The top strip: the menu button, the preset bar with its stepping through the presets and
// curves, undo and redo; and the style refresh of the strips after a theme change.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/TransferFunctionPanel.h"
#include "editor/EditorStyles.h"
#include "gui/PresetPanel.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/RolePresets.h"

#include <IconData.h>

namespace
{
// The new button still belongs to the caller, so createTopPanel can keep a plain pointer to it
// before handing it to the strip. An empty tooltip, as undo and redo pass, skips setTooltip
// altogether.
std::unique_ptr<ui_core::IconButton> makeTopBarButton(const juce::String& name, const char* svg,
                                                      const juce::String& tooltip)
{
    auto button = std::make_unique<ui_core::IconButton>(name);
    button->setStyle(IconRoles::NeutralCompact());
    button->setSVG(svg);
    if (tooltip.isNotEmpty())
        button->setTooltip(tooltip);
    button->setSize(24, 24);
    return button;
}
} // namespace

// Each item is built, remembered through a plain pointer, then moved into the strip. That order
// matters, because get() on a moved-from unique_ptr returns null. The plain pointers own nothing
// and stay valid only as long as the strip keeps the items.
void PluginProcessorEditor::createTopPanel()
{
    topStrip = std::make_unique<ui_panels::HorizontalStrip>();
    topStrip->setName("topStrip");
    topStrip->setSize(600, 40);
    topStrip->setStyle(editor_styles::topStrip());

    // The menu button opens and closes the logo menu (its click is wired with the other callbacks).
    auto menu = makeTopBarButton("menu", IconData::menu_svg, "Menu");
    menuButton = menu.get();
    topStrip->addItem(std::move(menu), false, false, ui_core::GroupAlignment::Center, false);

    auto bar = std::make_unique<Gui::PresetPanel>(pluginProcessor.getPluginPresetManager());
    bar->setName("presetPanel");
    bar->setStyle(editor_styles::presetBar());
    presetPanel = bar.get();
    // Wired while the local pointer still holds the bar; after the move into the strip,
    // dereferencing it would be undefined.
    wirePresetPanelNavCallbacks(*bar);
    topStrip->addItem(std::move(bar), true, false, ui_core::GroupAlignment::Center, false);

    auto undo = makeTopBarButton("undo", IconData::undo_svg, {});
    undoButton = undo.get();
    topStrip->addItem(std::move(undo), false, false, ui_core::GroupAlignment::Center, false);

    auto redo = makeTopBarButton("redo", IconData::redo_svg, {});
    redoButton = redo.get();
    topStrip->addItem(std::move(redo), false, false, ui_core::GroupAlignment::Center, false);

    addAndMakeVisible(*topStrip);
}

// The lambdas capture a bare this, so none of them may be called once the editor is gone;
// clearPresetPanelCallbacks empties them.
void PluginProcessorEditor::wirePresetPanelNavCallbacks(Gui::PresetPanel& bar)
{
    bar.onNext = [this] { return stepPreset(+1); };
    bar.onPrevious = [this] { return stepPreset(-1); };
    // Opening goes through show(), while closing is done by hand: the flag drops first, so onHide
    // already finds the browser marked as hidden.
    bar.onToggleBrowser = [this] {
        if (topBrowserController == nullptr)
            return;
        if (! topBrowserController->visible)
        {
            topBrowserController->show();
        }
        else
        {
            topBrowserController->visible = false;
            if (topBrowserController->onHide)
                topBrowserController->onHide();
        }
    };
    bar.onPresetSaved = [this](const juce::File& file) { selectSavedPreset(file); };
}

// Counterpart of wirePresetPanelNavCallbacks: a callback added there has to be emptied here too,
// or the bar keeps a lambda that points at the editor.
void PluginProcessorEditor::clearPresetPanelCallbacks()
{
    if (presetPanel == nullptr)
        return;
    presetPanel->onNext = nullptr;
    presetPanel->onPrevious = nullptr;
    presetPanel->onToggleBrowser = nullptr;
    presetPanel->onPresetSaved = nullptr;
}

// Moves one entry forward (+1) or back (-1) and returns whether the step was handled. It returns
// false only when no browser is open and there is no preset bar.
bool PluginProcessorEditor::stepPreset(int direction)
{
    // With the whole-preset browser open, the step walks its rows.
    if (topBrowserController != nullptr && topBrowserController->visible)
    {
        auto& browser = *topBrowserController;
        const int count = (int) browser.results.size();
        // An open browser without rows still counts as handled, so the step does not fall through
        // to the combined list. It also keeps the wrap below from producing row -1.
        if (count == 0)
            return true;
        // The rows form a ring: with 5 rows, next from row 4 gives 5 and wraps to 0, and previous
        // from row 0 gives -1 and wraps to 4.
        int index = browser.selectedIndex + direction;
        if (index >= count)
            index = 0;
        else if (index < 0)
            index = count - 1;
        // loadSelected takes no row, so the selection has to be moved before it is called.
        browser.selectIndex(index);
        browser.loadSelected();
        // The browser panel scrolls its selected row into view once it exists.
        refreshPresetPanel();
        return true;
    }
    if (presetPanel == nullptr)
        return false;
    cycleCombinedPresetList(direction);
    return true;
}

// Plugin presets come first and curve presets after them, joined into one ring. The position is
// found afresh from the current preset's path at each step, so no stored index can go stale when
// the lists change.
void PluginProcessorEditor::cycleCombinedPresetList(int direction)
{
    auto& presets = pluginProcessor.getPluginPresetManager();
    // A local copy, so appending the curves leaves the manager's own list untouched.
    auto combined = presets.getAllPresets();
    const auto curves = pluginProcessor.getCurvePresetManager().getAllPresets();
    combined.insert(combined.end(), curves.begin(), curves.end());
    if (combined.empty())
        return;

    const int count = (int) combined.size();
    const auto current = presets.getCurrentPreset().getFullPathName();
    int index = -1;
    // The index test in the loop condition stops the search at the first match; without a match
    // the index stays -1.
    for (int i = 0; i < count && index < 0; ++i)
        if (combined[(size_t) i].file.getFullPathName() == current)
            index = i;

    // From an entry missing from the list, next goes to the first and previous to the last.
    int target = index + direction;
    // With 10 entries and no match, next gives -1 + 1 = 0, while previous gives -2, which is below
    // zero and becomes 9.
    if (target >= count)
        target = 0;
    else if (target < 0)
        target = count - 1;

    // The reference points into the local list, so it stays valid during the load even if the
    // manager rebuilds its own.
    const auto& file = combined[(size_t) target].file;
    // The extension alone picks the route: curve files load through the processor, all others
    // through the preset manager.
    if (file.hasFileExtension("tfunc"))
        pluginProcessor.loadTransferFunctionAsPluginPreset(file);
    else
        presets.loadPreset(file);
    refreshPresetPanel();
}

// Moves the open browser's selection to a file just saved. The file's index entry is invalidated
// and the results recomputed before the lookup, which would otherwise search rows from before the
// save. With the browser closed nothing happens.
void PluginProcessorEditor::selectSavedPreset(const juce::File& file)
{
    if (topBrowserController == nullptr || ! topBrowserController->visible || ! file.existsAsFile())
        return;
    auto& browser = *topBrowserController;
    browser.index.invalidate(file);
    browser.recomputeResults();
    int index = browser.findFileIndex(file);
    if (index < 0)
    {
        // A filter hides the new file.
        browser.clearFilters();
        index = browser.findFileIndex(file);
    }
    // If the file is not found even without filters, the selection is left as it was.
    if (index >= 0)
        browser.selectIndex(index);
}

// The null test is needed because stepPreset calls this from its browser branch without checking
// that the bar exists.
void PluginProcessorEditor::refreshPresetPanel()
{
    if (presetPanel == nullptr)
        return;
    presetPanel->getPresetMenu().refreshFromManager();
    presetPanel->updateArtistDisplay();
}

// Sets each style again from its role function, skipping components that are null. The strip, the
// preset bar and the three buttons use the same functions as at creation, so a style changed there
// must be changed here too, or the look shifts at the first refresh.
void PluginProcessorEditor::refreshTopAndSettingsStyles()
{
    if (topStrip != nullptr)
        topStrip->setStyle(editor_styles::topStrip());
    if (logoButton != nullptr)
        logoButton->setStyle(MultiLayerLogoButtonRoles::KorvelPortrait(54, 2));
    if (presetPanel != nullptr)
        presetPanel->setStyle(editor_styles::presetBar());
    for (auto* button : { undoButton, redoButton, menuButton })
        if (button != nullptr)
            button->setStyle(IconRoles::NeutralCompact());
    if (transferFunctionPanel != nullptr)
        transferFunctionPanel->setStyle(editor_styles::curvePanel());
    if (settingsStrip != nullptr)
        settingsStrip->setStyle(editor_styles::settingsStrip());
    for (auto* combo : { oversamplingCombo, clipCombo })
        if (combo != nullptr)
            combo->setStyle(InlineComboBoxRoles::Minimal());
    if (dcBlockToggle != nullptr)
        dcBlockToggle->setStyle(InlineToggleButtonRoles::DCCompensation());
    if (hysteresisToggle != nullptr)
        hysteresisToggle->setStyle(InlineToggleButtonRoles::HysteresisWithBar());
    if (hysteresisPanel != nullptr)
        hysteresisPanel->setStyle(MixerControlsRoles::NeutralDark());
    if (surgePanel != nullptr)
        surgePanel->setStyle(MixerControlsRoles::NeutralDark());
    if (mixerDisplay != nullptr)
        mixerDisplay->setStyle(MixerDisplayRoles::NeutralDark());
}
