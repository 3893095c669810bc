// Construction and shut-down of the editor window.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/KorvelSkiGameOverlay.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "editor/EditorStyles.h"
#include "editor/UpdateCheck.h"
#include "gui/PresetBrowserPanel.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/presets/LibraryMetadataReader.h"
#include "services/community/ClientName.h"
#include "services/community/JuceHttpTransport.h"
#include "services/community/KorvelAuthStore.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "ui_core/ErrorOverlayPanel.h"
#include "ui_core/RolePresets.h"

#include <algorithm>

//==============================================================================
PluginProcessorEditor::EditorBuffersLease::EditorBuffersLease(PluginAudioProcessor& p) : processor(p)
{
    processor.attachEditorBuffers();
}

PluginProcessorEditor::EditorBuffersLease::~EditorBuffersLease()
{
    processor.detachEditorBuffers();
}

//==============================================================================
PluginProcessorEditor::PluginProcessorEditor(PluginAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor),
      pluginProcessor(processor),
      editorBuffers(processor),
      inputLevelFifo(processor.getInputCapture()),
      curveController(processor.getController())
{
    // The theme first, so that every token record is rebuilt before the first widget is styled.
    theme_settings::apply(theme_settings::read());

    buildPresetLibraryIndex();
    addCustomScanFolders();
    buildKorvelCommunityClient();
    wireTopLevelBrowserController();
    wireLaneBrowserController();

    // No lane is selected while the panels are built.
    curveController.selectLane(-1);

    createTopPanel();
    createTransferFunctionPanel();
    createSettingsPanel();
    createOverlaysAndTooltip();

    wireCallbacks();
    updateUndoRedoButtons();
    showFirstCurve();

    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    setSize(kDefaultWidth, kDefaultHeight);
    // The window opens at its final layout, in every mode: no opening animation.
    transferFunctionPanel->finishLayoutAnimation();

    addKeyListener(this);
    setWantsKeyboardFocus(true);
    startTickClock();
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    stopTickClock();
    // Without the window nothing wakes the morph poll: it runs on its own again.
    curveController.setMorphPollMayRest(false);
    if (skiGameOverlay != nullptr)
        skiGameOverlay->stopGame();
    pluginProcessor.getTransferFunction().setVisualizerCallback(nullptr);

    pluginProcessor.getUndoManager().removeChangeListener(this);
    pluginProcessor.getSettingsBroadcaster().removeChangeListener(this);
    pluginProcessor.setOnTransferFunctionRestored(nullptr);
    pluginProcessor.setOnMixerModeChanged(nullptr);
    if (transferFunctionPanel != nullptr)
    {
        auto& coordinator = transferFunctionPanel->getToolCoordinator();
        coordinator.onModeChanged = nullptr;
        coordinator.onMorphGestureBegin = nullptr;
        coordinator.onMorphGestureValue = nullptr;
        coordinator.onMorphGestureEnd = nullptr;
        transferFunctionPanel->onLayoutChanged = nullptr;
        // The lane browser goes before the curve area: its slot must not point at it.
        auto& tools = transferFunctionPanel->getEditorPanel();
        if (laneBrowserPanel != nullptr && tools.bottomComponent == laneBrowserPanel.get())
            tools.bottomComponent = nullptr;
    }
    // An open "Save Curve Preset" chooser goes with the window; its answer is dropped.
    curveSaveChooser.reset();

    // Callbacks that other components hold on the editor.
    if (tooltipPanel != nullptr)
        tooltipPanel->textProvider = nullptr;
    if (undoButton != nullptr)
        undoButton->onClick = nullptr;
    if (menuButton != nullptr)
        menuButton->onClick = nullptr;
    if (redoButton != nullptr)
        redoButton->onClick = nullptr;
    clearPresetPanelCallbacks();
    mixerReadoutFeed.reset();
    if (mixerDisplay != nullptr)
    {
        // The readout outlives the cards it shows (the strip owns it).
        mixerDisplay->stopTimer();
        mixerDisplay->onShowControls = nullptr;
        mixerDisplay->onHideControls = nullptr;
        mixerDisplay->isControlsHovered = nullptr;
        mixerDisplay->isControlsInUse = nullptr;
        mixerDisplay->isIndicatorHovered = nullptr;
    }
    for (auto* knob : std::initializer_list<juce::Slider*> { morphKnob, hysteresisKnob, surgeKnob, inputGainKnob,
                                                             outputGainKnob, mixKnob })
        if (knob != nullptr)
            for (auto& listener : paramDragListeners)
                knob->removeListener(listener.get());
    const auto knobs = modulatableKnobs();
    for (size_t k = 0; k < knobs.size(); ++k)
        if (knobs[k] != nullptr && knobs[k]->hasDepthRing() && depthRingListeners[k] != nullptr)
            knobs[k]->getDepthRing().removeListener(depthRingListeners[k].get());
    for (auto* chip : modulatorChips)
        if (chip != nullptr)
        {
            chip->onClick = nullptr;
            chip->onRightClick = nullptr;
        }
    removeKeyListener(this);

    // The logo menu and the colour editor go at once: no handler of theirs is running. The
    // theme keeps the colours shown last, unsaved.
    menuPanel.reset();
    menuOpen = false;
    if (themeOverlay != nullptr)
    {
        themeOverlay->onChange = nullptr;
        themeOverlay->onApply = nullptr;
        themeOverlay->onCancel = nullptr;
        themeOverlay.reset();
    }

    // A running update check is aborted and waited for a bounded time (never killed); an open
    // sign-in dialog goes without reporting, and late network results find nothing.
    updateThread = nullptr;
    deviceAuthOverlay = nullptr;
    accountOverlay = nullptr;
    updateOverlay = nullptr;

    // The members go in reverse order of declaration: the subscriptions first, the community
    // client (which aborts a running request and waits a bounded time for its worker) before
    // the library index, the editor-only buffers last.
}

//==============================================================================
void PluginProcessorEditor::buildPresetLibraryIndex()
{
    libraryIndex = std::make_unique<Service::PresetLibraryIndex>(
        &pluginProcessor.getPluginPresetManager(), &pluginProcessor.getCurvePresetManager(),
        [](const juce::File& file) { return Presets::readLibraryMetadata(file); }, "GRS Presets", "Transfer Functions");
}

void PluginProcessorEditor::addCustomScanFolders()
{
    // The managers belong to the processor and outlive every window: a folder one of them
    // has already (from an earlier window, or added in the browser) is not added again.
    // Folders that do not exist are handed on all the same: the managers skip them when scanning.
    const auto addEach = [](Service::PresetType type, std::vector<juce::File>& folders) {
        for (const auto& path : Service::CustomScanPathsService::getPaths(type))
        {
            const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(path);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
    };
    addEach(Service::PresetType::WholePreset, pluginProcessor.getPluginPresetManager().customFolders);
    addEach(Service::PresetType::Curve, pluginProcessor.getCurvePresetManager().customFolders);
}

void PluginProcessorEditor::buildKorvelCommunityClient()
{
    authStore = &pluginProcessor.getAuthStore();
    // The client takes "KORVEL_BASE_URL" itself, when it names an address that may receive
    // sign-in tokens, and starts its worker at once.
    // Closing the window waits for the client's worker as long as for the update check; a job
    // still running then (a keyring that does not answer) finishes later with shares of what
    // it uses.
    auto timing = Service::KorvelCommunityClient::Timing::standard();
    timing.closeWaitMs = update_check::closeWaitMs();
    communityClient = std::make_unique<Service::KorvelCommunityClient>(std::make_unique<Service::JuceHttpTransport>(),
                                                                       std::move(timing));

    communityClient->onRefreshTokenChanged = [store = pluginProcessor.shareAuthStore()](const juce::String& token) {
        // Worker thread: the store takes the token from there.
        store->setRefreshToken(token);
    };
    hostNameSource = [] { return Service::readHostName(); };

    communityClient->onSessionExpired = [safe = juce::Component::SafePointer<PluginProcessorEditor>(this)] {
        if (safe != nullptr)
            safe->handleSessionExpired();
    };

    // Both read from disk on the client's worker, the catalog first: the secret service
    // behind the sign-in can take seconds (a locked keyring prompts), and the window must
    // not wait for it. Until the sign-in arrives the window shows the signed-out state.
    catalogStore = std::make_unique<Service::CommunityCatalogStore>(communityClient.get());
    catalogStore->loadInBackground();

    if (authStore->isLoaded())
        restoreStoredSignIn();
    else
        communityClient->queueRequest([store = pluginProcessor.shareAuthStore()] { return store->getRefreshToken(); },
                                      [safe = juce::Component::SafePointer<PluginProcessorEditor>(this)](juce::String) {
            if (safe != nullptr)
                safe->restoreStoredSignIn();
        });

    topBrowserSource = std::make_unique<Service::CommunityBrowserSource>(catalogStore.get());
    laneBrowserSource = std::make_unique<Service::CommunityBrowserSource>(catalogStore.get());
}

void PluginProcessorEditor::restoreStoredSignIn()
{
    // The id is kept by the processor's token store, so every window over it sends the same one.
    communityClient->setInstallationId(authStore->getOrCreateInstallationId());

    // A stored sign-in: no access token yet, so the first authorised request refreshes first.
    if (const auto refreshToken = authStore->getRefreshToken(); refreshToken.isNotEmpty())
        communityClient->setSession({}, refreshToken, 0);

    refreshAccountDialog();
    if (auto continuation = std::exchange(signInAfterLoad, std::nullopt))
        launchDeviceAuthThen(std::move(*continuation));
}

void PluginProcessorEditor::wireTopLevelBrowserController()
{
    topBrowserController = makeBrowserController(Service::PresetBrowserController::Mode::TopLevel,
                                                 topBrowserSource.get());
    installTopLevelBrowserCallbacks();
}

void PluginProcessorEditor::wireLaneBrowserController()
{
    laneBrowserController = makeBrowserController(Service::PresetBrowserController::Mode::Lane,
                                                  laneBrowserSource.get());
    installLaneBrowserCallbacks();
}

std::unique_ptr<Service::PresetBrowserController> PluginProcessorEditor::makeBrowserController(
    Service::PresetBrowserController::Mode mode, Service::CommunityBrowserSource* source)
{
    auto controller = std::make_unique<Service::PresetBrowserController>(
        *libraryIndex, &pluginProcessor.getPluginPresetManager(), &pluginProcessor.getCurvePresetManager(), mode);
    controller->client = communityClient.get();
    controller->browserSource = source;
    controller->catalogStore = catalogStore.get();
    return controller;
}

void PluginProcessorEditor::createOverlaysAndTooltip()
{
    // The ski game reads the table the curve plot draws and stands on the plot's curve. Always
    // on top; idle, it draws nothing and takes no clicks (a stopped game also hides it).
    skiGameOverlay = std::make_unique<transfer_function_editor::KorvelSkiGameOverlay>(
        pluginProcessor.getTransferFunction().getDispatcher(),
        transferFunctionPanel != nullptr ? &transferFunctionPanel->getVisualizer() : nullptr);
    skiGameOverlay->setName("skiGame");
    skiGameOverlay->setAlwaysOnTop(true);
    addAndMakeVisible(*skiGameOverlay);

    tooltipPanel = std::make_unique<ui_core::TooltipDisplayPanel>();
    tooltipPanel->setName("statusLine");
    tooltipPanel->setInterceptsMouseClicks(false, false);
    editor_styles::applyStatusLineLook(*tooltipPanel);
    addStatusSources();
    tooltipPanel->textProvider = [this] { return statusSources.text(); };
    // When no source answers, the line shows the tooltip under the mouse.
    tooltipPanel->root = this;
    // It asks the desktop where the mouse is: the tick polls it only while the window is on screen.
    tooltipPanel->leavePollingToOwner();
    addAndMakeVisible(*tooltipPanel);
}

void PluginProcessorEditor::wireCallbacks()
{
    // The Morph knob's change and the tick wake the controller's morph poll, which may then
    // rest while Morph is still.
    curveController.setMorphPollMayRest(true);
    pluginProcessor.getUndoManager().addChangeListener(this);
    pluginProcessor.getSettingsBroadcaster().addChangeListener(this);

    undoStateToken = curveController.subscribeUndoStateChanged([this](const tfe::events::UndoStateChanged& e) {
        handleUndoStateChanged(e.canUndo, e.canRedo, e.undoName, e.redoName);
    });

    pluginProcessor.setOnTransferFunctionRestored([this] { handlePresetLoaded(); });

    undoButton->onClick = [this] { pluginProcessor.getUndoCoordinator().undo(); };
    redoButton->onClick = [this] { pluginProcessor.getUndoCoordinator().redo(); };
    menuButton->onClick = [this] {
        if (menuPanel != nullptr)
            closeLogoMenu();
        else
            showLogoMenu();
    };
}

void PluginProcessorEditor::showFirstCurve()
{
    auto* dispatcher = pluginProcessor.getTransferFunction().getDispatcher();
    if (dispatcher == nullptr)
        return;
    dispatcher->runUpdate();
    dispatcher->markShown(pluginProcessor.getLaneMixer().getVersion(), curveController.getSelectedLane(),
                          dispatcher->nowMs());
}

//==============================================================================
void PluginProcessorEditor::handleUndoStateChanged(bool canUndo, bool canRedo, const juce::String& undoName,
                                                   const juce::String& redoName)
{
    if (undoButton != nullptr)
    {
        undoButton->setEnabled(canUndo);
        undoButton->setTooltip(canUndo ? "Undo: " + undoName : juce::String("Undo"));
    }
    if (redoButton != nullptr)
    {
        redoButton->setEnabled(canRedo);
        redoButton->setTooltip(canRedo ? "Redo: " + redoName : juce::String("Redo"));
    }
    // An undo or redo may have changed the current preset.
    refreshPresetPanel();
}

void PluginProcessorEditor::handlePresetLoaded()
{
    syncCurveAreaWithModel();
    auto& tree = pluginProcessor.getValueTreeState();
    for (int s = 0; s < 2; ++s)
    {
        const auto& id = s == 0 ? plugin_core::param_ids::kSlot1 : plugin_core::param_ids::kSlot2;
        if (const auto* input = tree.getRawParameterValue(id.envInput))
            slotUis[(size_t) s].lastEnvInput = (int) input->load();
        auto* type = tree.getParameter(id.type);
        if (type == nullptr)
            continue;
        showSlotType(s, (int) type->convertFrom0to1(type->getValue()));
        refreshSlotChipActive(s);
        applyModSurfaceState();
    }
    refreshPresetPanel();
    if (topBrowserController != nullptr && topBrowserController->visible)
    {
        const auto current = pluginProcessor.getPluginPresetManager().getCurrentPreset();
        if (current.existsAsFile())
            topBrowserController->selectByFile(current);
        else
            topBrowserController->selectIndex(-1);
    }
}

void PluginProcessorEditor::handleSessionExpired()
{
    if (authStore != nullptr)
        authStore->clear();
    if (accountOverlay != nullptr)
        accountOverlay->dialog.showAccount(false, {});
}
