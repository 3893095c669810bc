// The two preset browsers of the window: the whole-preset browser over the upper curve area
// and the curve browser of the Preset tool, their controllers' callbacks and the roads of
// loading a preset or a previewed or downloaded one.
#include "editor/PluginProcessorEditor.h"

#include "editor/BrowserLayoutRules.h"

#include "gui/DeleteConfirmDialog.h"
#include "gui/PresetBrowserPanel.h"
#include "plugin/PluginAudioProcessor.h"

namespace
{
constexpr int kLocalTreeRow = 1;

// Back to the whole library, the list shown and refreshed, as every opening starts.
void resetBrowserPanel(Gui::PresetBrowserPanel& panel)
{
    panel.getSearchEditor().setText({}, false);
    panel.getTreeView().setSelectedRow(kLocalTreeRow);
    panel.getTreeView().getContent().repaint();
    panel.showListView();
    panel.refreshFromController();
}
} // namespace

//==============================================================================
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
    auto& controller = *topBrowserController;
    controller.onShow = [this] { openTopLevelBrowser(); };
    controller.onHide = [this] { closeTopLevelBrowser(); };
    controller.onLoadPresetFile = [this](const juce::File& file) {
        pluginProcessor.getPluginPresetManager().loadPreset(file);
    };
    controller.onItemLoaded = [this](const Service::BrowserItem& row) {
        auto& manager = pluginProcessor.getPluginPresetManager();
        manager.currentArtist = row.author;
        manager.currentDescription = row.description;
    };
    controller.onPresetData = [this](const juce::MemoryBlock& bytes, const Service::BrowserItem& row) {
        loadPreviewedPreset(bytes, row);
    };
    controller.onFileDownloaded = [this](const juce::File& file, const Service::BrowserItem&) {
        recordDownloadedFile(file);
    };

    catalogStore->onCatalogChanged = [this] {
        for (auto* c : { topBrowserController.get(), laneBrowserController.get() })
            if (c != nullptr && c->querySource == Service::PresetBrowserController::QuerySource::Online)
                c->refreshOnlineResults();
    };
    catalogStore->onSyncStateChanged = [this](Service::CommunityCatalogStore::SyncState state) {
        for (auto* c : { topBrowserController.get(), laneBrowserController.get() })
            if (c != nullptr && c->onSyncStateChanged)
                c->onSyncStateChanged(state);
    };
}

void PluginProcessorEditor::ensureTopLevelBrowserOverlay()
{
    if (topBrowserPanel != nullptr)
        return;
    topBrowserPanel = std::make_unique<Gui::PresetBrowserPanel>(*topBrowserController);
    topBrowserPanel->setName("topBrowser");
    topBrowserPanel->onInit = [this] {
        pluginProcessor.initPreset();
        topBrowserController->hide();
    };
}

void PluginProcessorEditor::openTopLevelBrowser()
{
    // Opening the whole-preset browser closes the curve browser at once.
    if (laneBrowserController != nullptr && laneBrowserController->visible)
    {
        topBrowserOpen = true;
        laneBrowserController->hide();
        topBrowserOpen = false;
    }

    ensureTopLevelBrowserOverlay();
    resetBrowserPanel(*topBrowserPanel);

    layOutTopLevelBrowser();
    addAndMakeVisible(*topBrowserPanel);

    const auto current = pluginProcessor.getPluginPresetManager().getCurrentPreset();
    if (current.existsAsFile())
    {
        topBrowserController->selectByFile(current);
        topBrowserPanel->scrollSelectedIntoView();
    }
}

void PluginProcessorEditor::closeTopLevelBrowser()
{
    if (topBrowserPanel != nullptr)
        removeChildComponent(topBrowserPanel.get());
}

void PluginProcessorEditor::layOutTopLevelBrowser()
{
    if (topBrowserPanel == nullptr || ! topBrowserController->visible)
        return;
    topBrowserPanel->setBounds(browser_layout::topBrowserBounds(getWidth(), getHeight(), 0));
}

//==============================================================================
void PluginProcessorEditor::loadPreviewedPreset(const juce::MemoryBlock& bytes, const Service::BrowserItem& row)
{
    const auto name = row.name.isNotEmpty() ? row.name : juce::String("Untitled");
    const auto size = (int) bytes.getSize();
    if (row.presetType == Service::PresetType::Curve)
        pluginProcessor.loadTransferFunctionFromData(bytes.getData(), size, {}, name);
    else
        pluginProcessor.restorePluginPresetWithUndo(bytes.getData(), size, juce::File(), name);

    auto& manager = pluginProcessor.getPluginPresetManager();
    manager.currentArtist = row.author;
    manager.currentDescription = row.description;
}

void PluginProcessorEditor::recordDownloadedFile(const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    auto& mixer = pluginProcessor.getLaneMixer();
    if (mixer.getNumLanes() > 0)
        mixer.setLanePresetSourcePath(0, file.getFullPathName());
    pluginProcessor.getCurvePresetManager().setCurrentPreset(file);
    pluginProcessor.getPluginPresetManager().setCurrentPreset(file);
}
