// The community sign-in and the account dialog of the editor window.
#include "editor/PluginProcessorEditor.h"

#include "services/community/ClientName.h"
#include "services/community/KorvelAuthStore.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "ui_core/RetireComponent.h"

namespace
{
constexpr const char* kProductName = "Grisan Vazododavi";
constexpr int kMaxClientNameLength = 120;

void showOverWindow(juce::Component& editor, juce::Component& overlay)
{
    editor.addAndMakeVisible(overlay);
    overlay.setAlwaysOnTop(true);
    overlay.setBounds(editor.getLocalBounds());
}
} // namespace

void PluginProcessorEditor::launchDeviceAuthThen(std::function<void()> continuation)
{
    if (communityClient == nullptr || authStore == nullptr || deviceAuthOverlay != nullptr)
        return;
    if (! authStore->isLoaded())
    {
        // The sign-in stores its token and the start sends the installation id: both wait
        // for the store, which the worker is still reading.
        signInAfterLoad = std::move(continuation);
        return;
    }

    const auto hostName = hostNameSource != nullptr ? hostNameSource() : juce::String();
    deviceAuthOverlay = std::make_unique<Gui::DeviceAuthOverlay>(
        *communityClient, *authStore, Service::buildClientName(kProductName, hostName, kMaxClientNameLength));
    deviceAuthOverlay->dialog.onFinished = [this, continuation = std::move(continuation)](bool approved) mutable {
        finishDeviceAuth(approved, std::move(continuation));
    };

    // Above every other child, the account dialog included.
    showOverWindow(*this, *deviceAuthOverlay);
    deviceAuthOverlay->dialog.start();
}

void PluginProcessorEditor::finishDeviceAuth(bool approved, std::function<void()> continuation)
{
    // Called from inside the dialog (a button or a network result): the overlay leaves the
    // window now and is deleted on a later turn of the message loop.
    ui_core::retireComponent(deviceAuthOverlay);
    if (! approved)
        return;

    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<PluginProcessorEditor>(this), continuation = std::move(continuation)] {
        if (safe == nullptr)
            return;
        if (safe->communityClient != nullptr && safe->authStore != nullptr)
            safe->fetchProfileAndUpdateUI();
        if (continuation != nullptr)
            continuation();
    });
}

void PluginProcessorEditor::fetchProfileAndUpdateUI()
{
    if (communityClient == nullptr)
        return;
    communityClient->fetchProfile(
        [safe = juce::Component::SafePointer<PluginProcessorEditor>(this)](Service::ProfileResult result) {
        if (safe != nullptr)
            safe->handleProfileResult(result);
    });
}

void PluginProcessorEditor::handleProfileResult(const Service::ProfileResult& result)
{
    if (result.error.isEmpty() && result.handle.isNotEmpty())
    {
        if (authStore != nullptr)
        {
            auto& properties = authStore->getProperties();
            properties.setValue(Service::KorvelAuthStore::kUserHandleKey, result.handle);
            properties.saveIfNeeded();
        }
        // The first sign-in names the artist; a name already set is kept.
        if (Service::ArtistSettingsService::getArtistName().isEmpty())
            Service::ArtistSettingsService::setArtistName(result.handle);
    }
    refreshAccountDialog();
}

void PluginProcessorEditor::refreshAccountDialog()
{
    if (accountOverlay == nullptr || authStore == nullptr || ! authStore->isLoaded())
        return;
    auto& dialog = accountOverlay->dialog;
    const auto handle = authStore->getProperties().getValue(Service::KorvelAuthStore::kUserHandleKey, {});
    dialog.showAccount(authStore->getRefreshToken().isNotEmpty(), handle);
    if (dialog.nameEditor.isEmpty() && handle.isNotEmpty())
        dialog.nameEditor.setText(handle, false);
}

void PluginProcessorEditor::showManageAccountDialog()
{
    if (accountOverlay != nullptr)
        return;

    accountOverlay = std::make_unique<ManageAccountOverlay>();
    auto& dialog = accountOverlay->dialog;
    // Signed out until the worker has read the store (refreshAccountDialog follows then).
    const auto loaded = authStore != nullptr && authStore->isLoaded();
    const auto signedIn = loaded && authStore->getRefreshToken().isNotEmpty();
    const auto handle = loaded ? authStore->getProperties().getValue(Service::KorvelAuthStore::kUserHandleKey, {})
                               : juce::String();
    dialog.showAccount(signedIn, handle);
    dialog.nameEditor.setText(Service::ArtistSettingsService::getArtistName(), false);

    dialog.onSignIn = [this] { launchDeviceAuthThen({}); };
    dialog.onSignOut = [this] { signOut(); };
    dialog.onSaveName = [](const juce::String& name) { Service::ArtistSettingsService::setArtistName(name); };
    dialog.onClose = [this] { closeAccountDialog(); };

    showOverWindow(*this, *accountOverlay);
    // A sign-in still open stays above it.
    if (deviceAuthOverlay != nullptr)
        deviceAuthOverlay->toFront(false);
}

void PluginProcessorEditor::signOut()
{
    if (authStore != nullptr)
        authStore->clear();
    if (communityClient != nullptr)
        communityClient->clearSession();
    if (accountOverlay != nullptr)
        accountOverlay->dialog.showAccount(false, {});
}

void PluginProcessorEditor::closeAccountDialog()
{
    // Called from the dialog's own button, key or click handler.
    ui_core::retireComponent(accountOverlay);
}
