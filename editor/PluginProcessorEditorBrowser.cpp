// The two preset browsers of the window: the whole-preset browser over the upper curve area
// and the curve browser of the Preset tool, their controllers' callbacks and the roads of
// loading a preset or a previewed or downloaded one.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/TransferFunctionPanel.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/PresetBrowserPanel.h"
#include "gui/PresetPanel.h"
#include "plugin/PluginAudioProcessor.h"

namespace
{
// Opening selects by row index, so this number has to follow the order of the rows in the tree.
constexpr int kLocalTreeRow = 1;

// Back to the whole library, the list shown and refreshed, as every opening starts.
void resetBrowserPanel(Gui::PresetBrowserPanel& panel)
{
    // The false asks for no change message, as the refresh at the end of the reset updates the
    // panel anyway.
    panel.getSearchEditor().setText({}, false);
    panel.getTreeView().setSelectedRow(kLocalTreeRow);
    panel.getTreeView().getContent().repaint();
    panel.showListView();
    panel.refreshFromController();
}

// One browser's record in the curve area.
struct HeightsRecord
{
    // The members are references into the curve panel, so a write through the record changes the
    // panel's own fields. A record must not outlive that panel.
    int& mixer;
    bool& mixerSaved;
    int& toolArea;
    bool& toolAreaSaved;
    bool& scanAtOpening;
};

HeightsRecord recordOf(transfer_function_editor::TransferFunctionPanel& p, bool laneBrowser)
{
    // Each browser has its own set of saved fields, so one opening does not overwrite what the
    // other stored. The braces fill the record by position, and the last member, scanAtOpening, is
    // bound to the field named Compact.
    if (laneBrowser)
        return { p.laneBrowserSavedMixerHeight, p.laneBrowserSavedMixerHeightValid, p.laneBrowserSavedToolAreaHeight,
                 p.laneBrowserSavedToolAreaHeightValid, p.laneBrowserSavedCompact };
    return { p.browserSavedMixerHeight, p.browserSavedMixerHeightValid, p.browserSavedToolAreaHeight,
             p.browserSavedToolAreaHeightValid, p.browserSavedCompact };
}
} // namespace

//==============================================================================
void PluginProcessorEditor::rememberCurveAreaHeights(bool laneBrowser)
{
    if (transferFunctionPanel == nullptr)
        return;
    auto& panel = *transferFunctionPanel;
    auto record = recordOf(panel, laneBrowser);
    // Has to run before the opening animation changes the heights. With a mixer of 200 and a tool
    // area of 150, the record holds both numbers with their flags true, and closing works from
    // them.
    record.mixer = panel.mixerPanelHeight;
    record.mixerSaved = true;
    record.toolArea = panel.toolAreaHeight;
    record.toolAreaSaved = true;
    record.scanAtOpening = panel.getLaneMixerPanel().isScanMode();
}

// Works out the heights to return to when a browser closes, and uses up the record on the way. The
// curve panel must exist: callers check it first, as closeTopLevelBrowser does.
browser_layout::Heights PluginProcessorEditor::curveAreaHeightsAfter(bool laneBrowser, bool restoreToolAreaAlways)
{
    auto& panel = *transferFunctionPanel;
    auto record = recordOf(panel, laneBrowser);
    const browser_layout::SavedRecord saved { record.mixer, record.mixerSaved, record.toolArea, record.toolAreaSaved,
                                              record.scanAtOpening };
    const auto heights = browser_layout::closing(
        saved, { panel.mixerPanelHeight, panel.toolAreaHeight }, panel.getLaneMixerPanel().isScanMode(),
        curveController.getSelectedLane() >= 0, panel.getOpenToolAreaHeight(), restoreToolAreaAlways);
    // Cleared only after the target is computed, since closing() takes these flags as input. The
    // saved numbers stay behind but no longer count as saved until the next opening stores new
    // ones.
    record.mixerSaved = record.toolAreaSaved = record.scanAtOpening = false;
    return heights;
}

void PluginProcessorEditor::publishFromBrowser(Service::PresetBrowserController& controller,
                                               Gui::PresetBrowserPanel& panel)
{
    // The callback holds a SafePointer because the panel may be gone by the time the text arrives.
    // An empty text leaves the current status line as it is.
    requestUpload(controller,
                  [safe = juce::Component::SafePointer<Gui::PresetBrowserPanel>(&panel)](const juce::String& text) {
        if (safe == nullptr || text.isEmpty())
            return;
        safe->statusText = text;
        safe->repaint();
    });
}

// Walks from the component itself up through its parents, so a browser panel counts as inside
// itself. The delete confirmation counts too, wherever it is parented. A null component gives
// false.
bool PluginProcessorEditor::isInsideBrowser(const juce::Component* component) const
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c == topBrowserPanel.get() || c == laneBrowserPanel.get()
            || dynamic_cast<const DeleteConfirmDialogOverlay*>(c) != nullptr)
            return true;
    return false;
}

//==============================================================================
void PluginProcessorEditor::installTopLevelBrowserCallbacks()
{
    // The controller and the catalog store are both used without a check here, so they must be
    // created before this call.
    auto& controller = *topBrowserController;
    controller.onShow = [this] { openTopLevelBrowser(); };
    controller.onHide = [this] { closeTopLevelBrowser(); };
    controller.onLoadPresetFile = [this](const juce::File& file) {
        pluginProcessor.getPluginPresetManager().loadPreset(file);
        refreshPresetPanel();
    };
    controller.onItemLoaded = [this](const Service::BrowserItem& row) {
        auto& manager = pluginProcessor.getPluginPresetManager();
        // The author and description come from the browser row and are set before the refresh, so
        // that the preset panel is updated with them in place.
        manager.currentArtist = row.author;
        manager.currentDescription = row.description;
        refreshPresetPanel();
    };
    controller.onPresetData = [this](const juce::MemoryBlock& bytes, const Service::BrowserItem& row) {
        loadPreviewedPreset(bytes, row);
        refreshPresetPanel();
    };
    controller.onFileDownloaded = [this](const juce::File& file, const Service::BrowserItem&) {
        recordDownloadedFile(file);
        refreshPresetPanel();
    };

    catalogStore->onCatalogChanged = [this] {
        // The list is built anew on every call, so a curve browser created after this setup is
        // still reached, and one that does not exist is skipped. Only a browser showing online
        // results is refreshed.
        for (auto* c : { topBrowserController.get(), laneBrowserController.get() })
            if (c != nullptr && c->querySource == Service::PresetBrowserController::QuerySource::Online)
                c->refreshOnlineResults();
    };
    catalogStore->onSyncStateChanged = [this](Service::CommunityCatalogStore::SyncState state) {
        // Unlike the catalog change, the sync state goes to both controllers whatever source they
        // show, provided they have a handler.
        for (auto* c : { topBrowserController.get(), laneBrowserController.get() })
            if (c != nullptr && c->onSyncStateChanged)
                c->onSyncStateChanged(state);
    };
}

void PluginProcessorEditor::ensureTopLevelBrowserOverlay()
{
    if (topBrowserPanel != nullptr)
        return;
    // Built at the first opening and kept afterwards: closing only takes it out of the window, so
    // later openings reuse it with its callbacks.
    topBrowserPanel = std::make_unique<Gui::PresetBrowserPanel>(*topBrowserController);
    topBrowserPanel->setName("topBrowser");
    topBrowserPanel->onInit = [this] {
        pluginProcessor.initPreset();
        topBrowserController->hide();
    };
    // The panel's own search box stays hidden: letters typed into the list go to the bar's.
    topBrowserPanel->onTextTyped = [this](const juce::String& text) {
        if (presetPanel == nullptr || ! presetPanel->getPresetMenu().searchActive)
            return;
        auto& box = *presetPanel->getPresetMenu().searchBox;
        // The focus moves first, so the keys that follow go straight to the box; the letters
        // already typed are then inserted by hand. Without an active search they are dropped.
        box.grabKeyboardFocus();
        box.insertTextAtCaret(text);
    };
    topBrowserPanel->onPublishRequested = [this] { publishFromBrowser(*topBrowserController, *topBrowserPanel); };
}

void PluginProcessorEditor::openTopLevelBrowser()
{
    // Opening the whole-preset browser closes the curve browser at once.
    if (laneBrowserController != nullptr && laneBrowserController->visible)
    {
        // In this function the flag is up only while hide() runs, so just the code called from
        // within it can tell that the whole-preset browser is taking over.
        topBrowserOpen = true;
        laneBrowserController->hide();
        topBrowserOpen = false;
    }

    ensureTopLevelBrowserOverlay();
    resetBrowserPanel(*topBrowserPanel);

    // The mixer stays at least 320 px high beneath the browser, the tool area closes.
    if (transferFunctionPanel != nullptr)
    {
        auto& panel = *transferFunctionPanel;
        rememberCurveAreaHeights(false);
        panel.mixerHeightFloor = browser_layout::kTopBrowserMinMixer;
        const auto target = browser_layout::topBrowserOpening({ panel.mixerPanelHeight, panel.toolAreaHeight });
        panel.startLayoutAnimation(target.mixer, target.toolArea);
    }

    layOutTopLevelBrowser();
    addAndMakeVisible(*topBrowserPanel);
    wireTopLevelBrowserPresetPanelSearch();

    const auto current = pluginProcessor.getPluginPresetManager().getCurrentPreset();
    // Runs after the reset and the layout, because the reset moves the tree selection and
    // scrolling needs the panel's final bounds. A current preset without a file on disk selects
    // nothing here.
    if (current.existsAsFile())
    {
        topBrowserController->selectByFile(current);
        topBrowserPanel->scrollSelectedIntoView();
    }
}

void PluginProcessorEditor::closeTopLevelBrowser()
{
    // The panel is removed, not deleted: its own onInit callback hides the controller, so this can
    // run while the panel's code is still on the stack.
    if (topBrowserPanel != nullptr)
        removeChildComponent(topBrowserPanel.get());

    if (transferFunctionPanel != nullptr)
    {
        auto& panel = *transferFunctionPanel;
        // The floor is lifted before the closing animation, so that the mixer can go back below
        // the minimum it had under the browser.
        panel.mixerHeightFloor = 0;
        const auto target = curveAreaHeightsAfter(false, false);
        panel.startLayoutAnimation(target.mixer, target.toolArea);
    }

    unwirePresetPanelSearch();
}

void PluginProcessorEditor::layOutTopLevelBrowser()
{
    // The controller must already be marked visible when onShow arrives, otherwise the opening
    // leaves the panel without bounds.
    if (topBrowserPanel == nullptr || ! topBrowserController->visible)
        return;
    int handleY = 0;
    if (transferFunctionPanel != nullptr)
    {
        const auto& handle = transferFunctionPanel->getResizeHandle();
        // A handle at zero or above counts as not laid out and passes 0 on. Otherwise its position
        // is converted to window coordinates: with the curve panel at y 60 and the handle at 300
        // inside it, handleY is 360.
        if (handle.getY() > 0)
            handleY = getLocalPoint(transferFunctionPanel.get(), handle.getPosition()).y;
    }
    topBrowserPanel->setBounds(browser_layout::topBrowserBounds(getWidth(), getHeight(), handleY));
}

void PluginProcessorEditor::wireTopLevelBrowserPresetPanelSearch()
{
    if (presetPanel == nullptr)
        return;
    auto& menu = presetPanel->getPresetMenu();
    auto& controller = *topBrowserController;
    // Set before search mode starts, so a text change made on entering already reaches the
    // controller. The lambda keeps a reference, so the controller has to outlive this wiring.
    menu.onSearchTextChanged = [&controller](const juce::String& text) { controller.setSearchText(text); };
    if (! menu.searchActive)
        presetPanel->enterSearchMode();
    presetPanel->setSearchArrowCallbacks([this] { topBrowserPanel->stepSelection(-1); },
                                         [this] { topBrowserPanel->stepSelection(+1); });
}

void PluginProcessorEditor::unwirePresetPanelSearch()
{
    if (presetPanel == nullptr)
        return;
    auto& menu = presetPanel->getPresetMenu();
    // While search is active, leaving that mode is all that is done here. The handlers are cleared
    // by hand only when search mode has already ended.
    if (menu.searchActive)
    {
        presetPanel->leaveSearchMode();
        return;
    }
    menu.onSearchTextChanged = nullptr;
    presetPanel->setSearchArrowCallbacks({}, {});
    refreshPresetPanel();
}

//==============================================================================
void PluginProcessorEditor::loadPreviewedPreset(const juce::MemoryBlock& bytes, const Service::BrowserItem& row)
{
    // A row without a name is loaded as Untitled.
    const auto name = row.name.isNotEmpty() ? row.name : juce::String("Untitled");
    const auto size = (int) bytes.getSize();
    // A curve row goes to the transfer function only; any other type is restored as a whole preset
    // with undo. That path gets an empty File, as the bytes come from memory.
    if (row.presetType == Service::PresetType::Curve)
        pluginProcessor.loadTransferFunctionFromData(bytes.getData(), size, {}, name);
    else
        pluginProcessor.restorePluginPresetWithUndo(bytes.getData(), size, juce::File(), name);

    // Written after the load, so the row's author and description are the values that remain, for
    // curves as well.
    auto& manager = pluginProcessor.getPluginPresetManager();
    manager.currentArtist = row.author;
    manager.currentDescription = row.description;
}

// Only records where the file is and loads nothing itself. If the file is missing, all records
// stay unchanged.
void PluginProcessorEditor::recordDownloadedFile(const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    auto& mixer = pluginProcessor.getLaneMixer();
    // Lane 0 takes the path only if there is a lane; both preset managers are updated either way.
    if (mixer.getNumLanes() > 0)
        mixer.setLanePresetSourcePath(0, file.getFullPathName());
    pluginProcessor.getCurvePresetManager().setCurrentPreset(file);
    pluginProcessor.getPluginPresetManager().setCurrentPreset(file);
}
