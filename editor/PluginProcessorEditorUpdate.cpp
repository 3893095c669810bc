// The update check of the editor window.
#include "editor/PluginProcessorEditor.h"

#include "gui/DesktopOpener.h"
#include "ui_core/RetireComponent.h"

void PluginProcessorEditor::checkForUpdates()
{
    // One request at a time: a second choice while one runs changes nothing.
    if (updateThread != nullptr && updateThread->isThreadRunning())
        return;
    showUpdateOverlay();

    // A finished thread of an earlier check goes here (it has already ended).
    updateThread = std::make_unique<update_check::UpdateCheckThread>(
        update_check::endpoint(),
        [safe = juce::Component::SafePointer<PluginProcessorEditor>(this), version = kVersionText](juce::String body) {
        // The request thread: only posts.
        juce::MessageManager::callAsync([safe, version, body = std::move(body)] {
            if (safe != nullptr)
                safe->handleUpdateCheckResult(body, version);
        });
        });
    updateThread->start();
}

void PluginProcessorEditor::showUpdateOverlay()
{
    ui_core::retireComponent(updateOverlay);
    updateOverlay = std::make_unique<UpdateCheckOverlay>();
    auto& dialog = updateOverlay->dialog;
    dialog.title = "Update Check";
    dialog.recalculateSize();
    dialog.message = "Checking for updates...";
    dialog.recalculateSize();
    dialog.repaint();
    dialog.onClose = [this] { dismissUpdateOverlay(); };

    addAndMakeVisible(*updateOverlay);
    updateOverlay->setAlwaysOnTop(true);
    updateOverlay->setBounds(getLocalBounds());
}

void PluginProcessorEditor::handleUpdateCheckResult(const juce::String& body, const juce::String& runningVersion)
{
    if (updateOverlay == nullptr)
        return;

    const auto outcome = update_check::interpret(body, runningVersion);
    auto& dialog = updateOverlay->dialog;
    dialog.title = outcome.title;
    dialog.message = outcome.message;
    dialog.changes = outcome.changes;
    if (outcome.answered)
    {
        // No download address is offered yet, so the Download button stays hidden.
        dialog.downloadUrl = {};
        dialog.updateDownloadButton();
        dialog.onDownload = [](const juce::String& url) { Gui::desktop_opener::openWebPage(url); };
    }
    dialog.recalculateSize();
    dialog.repaint();
    updateOverlay->resized();
}

void PluginProcessorEditor::dismissUpdateOverlay()
{
    if (updateOverlay == nullptr)
        return;
    // Closing the dialog ends its request: aborted, and waited for a bounded time; one that
    // does not end in time finishes by itself and its answer is dropped.
    if (updateThread != nullptr)
        updateThread->cancel();
    updateThread = nullptr;
    ui_core::retireComponent(updateOverlay);
}
