// The lane browser: the curve controller's browser in the curve area's tool area, below the
// tool buttons, searched from the Preset tool's search field, loading a curve file or a
// previewed curve into the selected lane.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/PresetTool.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "gui/PresetBrowserPanel.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/DesignTokens.h"

// Opens, searches and closes the lane browser inside the curve area, and puts the curve picked
// there into the selected lane. The controller drives it through callbacks: showing builds the
// panel on first use, saves the curve area's heights, hangs the panel below the tool buttons and
// lends it the Preset tool's search field, and closing takes these steps back. A curve arrives as
// a file or as previewed bytes, and both paths end in the same lane loader before the Preset
// tool's name and author follow. The controller must exist before the callbacks are installed.
void PluginProcessorEditor::installLaneBrowserCallbacks()
{
    auto& controller = *laneBrowserController;
    controller.onShow = [this] { openLaneBrowser(); };
    controller.onHide = [this] { closeLaneBrowser(); };
    controller.onLoadCurveFile = [this](const juce::File& file) { loadCurveFileIntoSelectedLane(file); };
    controller.onPresetData = [this](const juce::MemoryBlock& bytes, const Service::BrowserItem& row) {
        loadPreviewedCurveIntoSelectedLane(bytes, row);
    };
}

void PluginProcessorEditor::ensureLaneBrowserOverlay()
{
    // Built once and then kept: closing only detaches the panel from the tool area, so a later
    // opening reuses the same object with its callback.
    if (laneBrowserPanel == nullptr)
    {
        laneBrowserPanel = std::make_unique<Gui::PresetBrowserPanel>(*laneBrowserController);
        laneBrowserPanel->setName("laneBrowser");
        laneBrowserPanel->onPublishRequested = [this] {
            publishFromBrowser(*laneBrowserController, *laneBrowserPanel);
        };
    }
    // The Preset tool's search field serves in place of the panel's own.
    if (! laneBrowserPanel->ownSearchBoxSuppressed)
    {
        // The flag is set before the two calls below so that both already work with the panel's
        // own search box gone. It also keeps this block from running again on the next opening.
        laneBrowserPanel->ownSearchBoxSuppressed = true;
        laneBrowserPanel->updateModeVisibility();
        laneBrowserPanel->resized();
    }
}

void PluginProcessorEditor::openLaneBrowser()
{
    ensureLaneBrowserOverlay();
    auto& browser = *laneBrowserPanel;
    browser.getSearchEditor().setText({}, false);
    browser.getTreeView().setSelectedRow(1);
    browser.getTreeView().getContent().repaint();
    browser.showListView();
    browser.refreshFromController();

    const bool laneSelected = curveController.getSelectedLane() >= 0;
    if (transferFunctionPanel != nullptr)
    {
        auto& panel = *transferFunctionPanel;
        // Must come before the animation starts, or the heights to restore on closing would be the
        // browser's own.
        rememberCurveAreaHeights(true);
        panel.resizeToolArea = true;
        const auto target = browser_layout::laneBrowserOpening(panel.mixerHeightFloor, laneSelected, panel.getHeight(),
                                                               panel.getStyle().margin,
                                                               DesignTokens::Semantic::space().xs);
        panel.startLayoutAnimation(target.mixer, target.toolArea);

        auto& tools = panel.getEditorPanel();
        // The tool area has one bottom slot. A different occupant is taken out first; it is not
        // deleted, since removing a child leaves its ownership alone. On a repeated opening the
        // browser itself is the occupant and stays.
        if (tools.bottomComponent != nullptr && tools.bottomComponent != &browser)
            tools.removeChildComponent(tools.bottomComponent);
        tools.bottomComponent = &browser;
        tools.addAndMakeVisible(browser);
        tools.resized();
    }

    wireLaneBrowserPresetToolSearch();

    if (const auto* mixer = curveController.getLaneMixer(); mixer != nullptr && laneSelected)
        if (const auto* lane = mixer->getLane(curveController.getSelectedLane());
            lane != nullptr && juce::File::isAbsolutePath(lane->presetSourcePath))
            if (const juce::File source(lane->presetSourcePath); source.existsAsFile())
            {
                // Reached only when the lane's source is an absolute path to a file that still
                // exists. The path is tested before a juce::File is made from it, because that
                // constructor expects an absolute path.
                laneBrowserController->selectByFile(source);
                browser.scrollSelectedIntoView();
            }
}

void PluginProcessorEditor::wireLaneBrowserPresetToolSearch()
{
    auto* tool = activePresetTool();
    if (tool == nullptr)
        return;
    auto& controller = *laneBrowserController;
    tool->onSearchTextChanged = [&controller](const juce::String& text) { controller.setSearchText(text); };
    // The arrow handlers use laneBrowserPanel unchecked, so the panel has to be built before they
    // are wired, as openLaneBrowser does.
    tool->searchField.onArrowUp = [this] { laneBrowserPanel->stepSelection(-1); };
    tool->searchField.onArrowDown = [this] { laneBrowserPanel->stepSelection(+1); };
    tool->searchField.onCancel = [this] { closeLaneBrowserLater(); };
    tool->setSearchMode(true);
}

void PluginProcessorEditor::closeLaneBrowser()
{
    if (auto* tool = activePresetTool())
    {
        tool->setSearchMode(false);
        tool->onSearchTextChanged = nullptr;
        tool->searchField.onArrowUp = nullptr;
        tool->searchField.onArrowDown = nullptr;
        tool->searchField.onCancel = nullptr;
    }
    if (transferFunctionPanel == nullptr)
        return;
    auto& panel = *transferFunctionPanel;
    auto& tools = panel.getEditorPanel();
    // Detaches the browser only while it still holds the slot; a component that has since replaced
    // it is left in place.
    if (laneBrowserPanel != nullptr && tools.bottomComponent == laneBrowserPanel.get())
    {
        tools.removeChildComponent(laneBrowserPanel.get());
        tools.bottomComponent = nullptr;
        tools.resized();
    }

    // Closed for the whole-preset browser: at once, so that browser saves the heights as they
    // were before this one opened.
    const bool immediate = topBrowserOpen;
    const auto target = curveAreaHeightsAfter(true, immediate);
    panel.resizeToolArea = false;
    if (immediate)
    {
        // Starting and then finishing the animation puts the final heights in place within this
        // call.
        panel.startLayoutAnimation(target.mixer, target.toolArea);
        panel.finishLayoutAnimation();
        return;
    }
    // The mixer does not close below its floor: with a floor of 120, a target of 80 becomes 120.
    panel.startLayoutAnimation(juce::jmax(target.mixer, panel.mixerHeightFloor), target.toolArea);
}

void PluginProcessorEditor::closeLaneBrowserLater()
{
    // Closing clears the search field's cancel handler, which is the function that called here, so
    // the work waits until that handler has returned. By then the editor may be gone or the
    // browser already hidden, hence the checks.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<PluginProcessorEditor>(this)] {
        if (safe == nullptr || safe->laneBrowserController == nullptr || ! safe->laneBrowserController->visible)
            return;
        safe->laneBrowserController->hide();
    });
}

//==============================================================================
void PluginProcessorEditor::loadCurveFileIntoSelectedLane(const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A missing or unreadable file leaves both the lane and the Preset tool's name as they were.
    if (! file.existsAsFile() || ! file.loadFileAsData(bytes))
        return;
    if (! loadPresetIntoSelectedLaneFromData(bytes.getData(), (int) bytes.getSize(), file.getFullPathName()))
        return;
    if (auto* tool = activePresetTool())
    {
        tool->setPresetName(file.getFileNameWithoutExtension());
        const auto& rows = laneBrowserController->results;
        const int selected = laneBrowserController->selectedIndex;
        // The author comes from the browser's selected row, not from the file. With no selection
        // (-1) or an index past the results, it is cleared so that the previous curve's author
        // does not linger.
        tool->presetAuthor = selected >= 0 && selected < (int) rows.size() ? rows[(size_t) selected].author
                                                                           : juce::String();
        tool->updateTooltip();
    }
}

void PluginProcessorEditor::loadPreviewedCurveIntoSelectedLane(const juce::MemoryBlock& bytes,
                                                               const Service::BrowserItem& row)
{
    // Rows of other preset types can be previewed too, but only a curve fits a lane.
    if (row.presetType != Service::PresetType::Curve)
        return;
    // The source path is left empty, as these bytes come from a preview and not from a file on
    // disk.
    if (! loadPresetIntoSelectedLaneFromData(bytes.getData(), (int) bytes.getSize(), {}))
        return;
    if (auto* tool = activePresetTool())
    {
        tool->setPresetName(row.name);
        tool->presetAuthor = row.author;
        tool->updateTooltip();
    }
}
