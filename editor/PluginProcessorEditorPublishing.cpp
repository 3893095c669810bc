// Publishing a preset or curve of the user's own library to the community service, from
// either browser: the sign-in first when needed, then the upload of the selected row's file,
// the slug stamped into it, and the outcome in the browser's status line.
#include "editor/PluginProcessorEditor.h"
#include "editor/UploadStatus.h"

void PluginProcessorEditor::requestUpload(Service::PresetBrowserController& controller, UploadReport report)
{
    if (communityClient == nullptr || authStore == nullptr)
        return;

    // The sign-in dialog runs the continuation only after approval, and then the selection is
    // tested again.
    auto again = [this, &controller, report] { requestUpload(controller, report); };
    if (! communityClient->hasActiveSession())
    {
        launchDeviceAuthThen(again);
        return;
    }

    auto show = [report](const juce::String& text) {
        if (report)
            report(text);
    };
    // The controller drops a reply that arrives after it is gone; the controllers go before
    // the catalog store and the client when the window closes.
    const bool started = controller.uploadSelected(
        [this, show](const juce::String& slug) {
        show(upload_status::uploaded(slug));
        if (catalogStore != nullptr)
            catalogStore->requestSync(Service::CommunityCatalogStore::SyncReason::Forced);
        },
        [this, show, again](int status, const juce::String& message) {
        if (const auto text = upload_status::failure(status, message))
            show(*text);
        else
            launchDeviceAuthThen(again);
    });
    if (! started)
        show(upload_status::kNoValidPreset);
}
