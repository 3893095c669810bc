// The running frame of the editor window: layout, painting, the 16 ms tick, the keyboard
// shortcuts, the undo and redo buttons and the settings widgets following the processor.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/KorvelSkiGameOverlay.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "gui/PresetBrowserPanel.h"
#include "gui/PresetPanel.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/DesignTokens.h"

void PluginProcessorEditor::resized()
{
    auto area = getLocalBounds();
    // Each piece is cut from what is left, never more than is left.
    const auto top = area.removeFromTop(kTopStripHeight);
    if (topStrip != nullptr)
        topStrip->setBounds(top);

    auto band = area.removeFromBottom(kBottomBandHeight);
    const auto logo = band.removeFromLeft(kLogoSize);
    if (logoButton != nullptr)
        logoButton->setBounds(logo);
    const auto settings = band.removeFromTop(kSettingsStripHeight);
    if (settingsStrip != nullptr)
        settingsStrip->setBounds(settings);

    auto statusRow = band.withTrimmedBottom(kStatusRowBottomMargin);
    // The right cell holds the status-row indicators.
    statusRow.removeFromRight(kIndicatorCellWidth);
    if (tooltipPanel != nullptr)
        tooltipPanel->setBounds(statusRow.reduced(kStatusLineInset, 0));

    // The curve area takes what is left between the two bands.
    if (transferFunctionPanel != nullptr)
        transferFunctionPanel->setBounds(area);
    layOutSettingsPopups();
    layOutOverlays();
    layOutTopLevelBrowser();
    if (skiGameOverlay != nullptr)
        skiGameOverlay->setBounds(getLocalBounds());
}

void PluginProcessorEditor::paint(juce::Graphics& g)
{
    const auto& colours = DesignTokens::Semantic::color();
    g.fillAll(colours.at(0));
    g.setColour(colours.at(1));
    g.fillRect(getLocalBounds().removeFromBottom(kBottomBandHeight));
}

void PluginProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    if (fileDragHover && topStrip != nullptr)
    {
        g.setColour(DesignTokens::Semantic::color().at(45).withAlpha(0.15f));
        g.fillRect(topStrip->getBounds());
    }
}

void PluginProcessorEditor::parentHierarchyChanged()
{
    updateStatusLinePolling();
    // Another window or none: the timer ticks until that window's first refresh.
    lastRefreshMs = -1.0;
    if (! displayRefresh.isEmpty() && ! isTimerRunning())
        startTimer(kTimerIntervalMs);
}

void PluginProcessorEditor::visibilityChanged()
{
    updateStatusLinePolling();
}

void PluginProcessorEditor::updateStatusLinePolling()
{
    statusLineOnScreen = tooltipPanel != nullptr && isShowing() && getPeer() != nullptr;
}

//==============================================================================
void PluginProcessorEditor::timerCallback()
{
    updateInputMeter();
    updateSkiGame();
    closeLogoMenuOnPressElsewhere();
    closeSlotPanelOnPressOutside();
    updateHoverPopups();
    updateModulationOverlays();
    if (mixerDisplay != nullptr)
        mixerDisplay->pickUpParameterChanges();
    // A request posted from another thread without a change of the parameter (a modulator
    // whose depth was just set) wakes the resting morph poll here.
    if (curveController.hasPendingMorphRequest())
        curveController.wakeMorphPoll();
    runPanelPolls();
}

void PluginProcessorEditor::startTickClock()
{
    lastRefreshMs = -1.0;
    sinceTickMs = 0.0;
    startTimer(kTimerIntervalMs);
    displayRefresh = juce::VBlankAttachment(this, [this] { onDisplayRefresh(); });
}

void PluginProcessorEditor::stopTickClock()
{
    displayRefresh = {};
    stopTimer();
}

void PluginProcessorEditor::onDisplayRefresh()
{
    if (isTimerRunning())
        stopTimer();
    const double now = juce::Time::getMillisecondCounterHiRes();
    sinceTickMs += lastRefreshMs < 0.0 ? (double) kTimerIntervalMs : now - lastRefreshMs;
    lastRefreshMs = now;
    // The tick keeps its period on any display: on a faster one some refreshes pass without
    // it, on a 60 Hz one it runs at every refresh. The tolerance absorbs the refresh's jitter.
    constexpr double toleranceMs = 1.0;
    if (sinceTickMs + toleranceMs < kTimerIntervalMs)
        return;
    sinceTickMs = juce::jlimit(0.0, (double) kTimerIntervalMs, sinceTickMs - kTimerIntervalMs);
    timerCallback();
}

void PluginProcessorEditor::runPanelPolls()
{
    // Each at the whole number of ticks nearest its own period: 32 ms for the lane mixer's 33.
    constexpr int laneMixerTicks = (LaneMixerPanel::kPollMilliseconds + kTimerIntervalMs / 2) / kTimerIntervalMs;
    if (transferFunctionPanel != nullptr && ++ticksSinceLaneMixerPoll >= laneMixerTicks)
    {
        ticksSinceLaneMixerPoll = 0;
        transferFunctionPanel->getLaneMixerPanel().pollModel();
    }
    if (statusLineOnScreen)
        tooltipPanel->advance(kTimerIntervalMs);
}

void PluginProcessorEditor::updateInputMeter()
{
    const double level = inputLevelFifo != nullptr ? inputMeter.drainPeak(*inputLevelFifo) : 0.0;
    inputMeter.advance(level);
    if (transferFunctionPanel == nullptr || ! transferFunctionPanel->levelDisplayEnabled)
        return;
    auto& display = transferFunctionPanel->getVisualizer();
    const double width = inputMeter.shownLevel();
    if (display.levelHighlightWidth != width)
    {
        display.levelHighlightWidth = width;
        if (display.levelHighlightVisible)
            display.repaint();
    }
}

void PluginProcessorEditor::updateSkiGame()
{
    if (skiGameOverlay == nullptr || logoButton == nullptr)
        return;
    // The running game lies over the logo, which then no longer counts as under the mouse: the
    // press that started it holds it, wherever the mouse moves, until the button is let go.
    const bool held = logoButton->getState() == juce::Button::buttonDown
                      || (skiGameHeld && logoButton->isMouseButtonDown());
    if (held)
    {
        // Also a new run when the last one ended while the logo stayed down.
        if (skiGameOverlay->isIdle())
        {
            skiGameOverlay->startGame();
            logoButton->setMouseCursor(juce::MouseCursor::NoCursor);
            logoCursorHidden = true;
        }
        skiGameHeld = true;
        return;
    }
    skiGameHeld = false;
    if (! skiGameOverlay->isIdle())
        skiGameOverlay->stopGame();
    // Also after a run that ended on its own just before the logo was let go.
    if (logoCursorHidden)
    {
        logoButton->setMouseCursor(juce::MouseCursor::NormalCursor);
        logoCursorHidden = false;
    }
}

//==============================================================================
bool PluginProcessorEditor::isTypingIntoTextField()
{
    return dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}

bool PluginProcessorEditor::keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent)
{
    const auto modifiers = key.getModifiers();
    const auto letter = juce::CharacterFunctions::toLowerCase((juce::juce_wchar) key.getKeyCode());
    auto& undo = pluginProcessor.getUndoCoordinator();

    if (modifiers.isCommandDown())
    {
        if (letter == 'z' && ! modifiers.isShiftDown())
        {
            if (undo.canUndo())
            {
                undo.undo();
                return true;
            }
        }
        else if (letter == 'z' || letter == 'y')
        {
            if (undo.canRedo())
            {
                undo.redo();
                return true;
            }
        }
        else if (letter == 'g')
        {
            toggleGridSnap();
            return true;
        }
        else if (letter == 'n')
        {
            pluginProcessor.initPreset();
            return true;
        }
    }

    // Lane keys: never for keys meant for a text field that let them pass.
    // Keys the browsers leave unused never edit the lanes beneath them.
    if (isTypingIntoTextField() || isInsideBrowser(originatingComponent)
        || isInsideBrowser(juce::Component::getCurrentlyFocusedComponent()) || isKeyTakingOverlayOpen())
        return false;
    auto* mixer = curveController.getLaneMixer();
    const int code = key.getKeyCode();
    const bool plain = ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown()
                       && ! modifiers.isCommandDown();
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain && mixer != nullptr
        && mixer->getNumLanes() > 1)
    {
        const int selected = curveController.getSelectedLane();
        curveController.removeLane(selected >= 0 ? selected : mixer->getNumLanes() - 1);
        return true;
    }
    const auto character = key.getTextCharacter();
    if ((character == '+' || character == '=') && mixer != nullptr
        && mixer->getNumLanes() < dsp_core::LaneMixer::kMaxLanes)
    {
        curveController.addLane(curveController.getSelectedLane());
        return true;
    }
    return false;
}

bool PluginProcessorEditor::isKeyTakingOverlayOpen() const
{
    for (auto* browser : { topBrowserPanel.get(), laneBrowserPanel.get() })
        if (browser != nullptr && browser->getDeleteOverlay() != nullptr)
            return true;
    if (transferFunctionPanel != nullptr && transferFunctionPanel->getLaneMixerPanel().getValueCard().isVisible())
        return true;
    return updateOverlay != nullptr || accountOverlay != nullptr || deviceAuthOverlay != nullptr
           || themeOverlay != nullptr || (presetPanel != nullptr && presetPanel->getArtistDialog() != nullptr);
}

void PluginProcessorEditor::toggleGridSnap()
{
    transfer_function_editor::TransferFunctionPanel::setGridSnapWithUndo(curveController,
                                                                         ! curveController.getGridSnap().snapEnabled);
}

//==============================================================================
void PluginProcessorEditor::updateUndoRedoButtons()
{
    auto* undoManager = curveController.getUndoManager();
    if (undoButton == nullptr || redoButton == nullptr || undoManager == nullptr)
        return;
    const bool canUndo = undoManager->canUndo();
    const bool canRedo = undoManager->canRedo();
    undoButton->setEnabled(canUndo);
    redoButton->setEnabled(canRedo);
    undoButton->setTooltip(canUndo ? "Undo: " + undoManager->getUndoDescription() : juce::String("Undo"));
    redoButton->setTooltip(canRedo ? "Redo: " + undoManager->getRedoDescription() : juce::String("Redo"));
}

void PluginProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &pluginProcessor.getUndoManager())
        updateUndoRedoButtons();
    else if (source == &pluginProcessor.getSettingsBroadcaster())
        followPluginSettings();
}
