/*
 * Runs the device sign-in as a chain of asynchronous steps and draws its card. The owner calls
 * start(); the answer fills startResult and starts the timer, whose ticks poll until an answer or
 * the user ends the process. Every ending goes through finish(), and the finished flag it sets
 * makes results that arrive later harmless. Since finish() may lead the owner to delete the
 * dialog, it has to be the last thing a method does with the object.
 */
#include "gui/DeviceAuthDialog.h"

#include "gui/DesktopOpener.h"
#include "services/community/KorvelAuthStore.h"
#include "services/community/KorvelCommunityClient.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/Typography.h"
#include "ui_core/WidgetFactories.h"

#include <cmath>

namespace Gui
{
namespace
{
juce::Font codeFont()
{
    return ui_core::typography::make(DesignTokens::Typography::mono_body()).font.withHeight(28.0f);
}

const juce::String kTitle { "Connect this plugin to your account" };
const juce::String kInstruction { "Open the verification URL in your browser, sign in, and enter the code below." };
// Shown in the code's place until the service has sent one.
const juce::String kNoCode { "--------" };
} // namespace

DeviceAuthDialog::DeviceAuthDialog(Service::KorvelCommunityClient& clientToUse, Service::KorvelAuthStore& store,
                                   juce::String name)
    : client(clientToUse), authStore(store), clientName(std::move(name))
{
    copyButton = TextButtonFactory::makeNeutralDarkButton("deviceAuthCopy", "Copy code");
    openButton = TextButtonFactory::makeNeutralDarkButton("deviceAuthOpen", "Open browser");
    cancelButton = TextButtonFactory::makeNeutralDarkButton("deviceAuthCancel", "Cancel");
    // There is no code to copy and no page to open until handleStartResult has accepted an answer.
    copyButton->setEnabled(false);
    openButton->setEnabled(false);

    copyButton->onClick = [this] {
        if (userCode.isNotEmpty())
            juce::SystemClipboard::copyTextToClipboard(userCode);
    };
    openButton->onClick = [this] { openVerificationPage(); };
    cancelButton->onClick = [this] { cancel(); };

    for (auto* button : { copyButton.get(), openButton.get(), cancelButton.get() })
        addAndMakeVisible(*button);
    setName("deviceAuthDialog");
    // This calls resized(), which dereferences all three buttons, so it has to come after they are
    // created.
    setSize(kWidth, kHeight);
}

DeviceAuthDialog::~DeviceAuthDialog()
{
    stopTimer();
    // The weak-reference anchor is cleared with the dialog: later results find nothing.
}

void DeviceAuthDialog::start()
{
    client.startDeviceAuth(clientName, [weak = juce::WeakReference<DeviceAuthDialog>(this)](auto result) {
        if (auto* dialog = weak.get())
            dialog->handleStartResult(result);
    });
}

void DeviceAuthDialog::poll()
{
    pollInFlight = true;
    client.pollDeviceAuth(startResult.deviceCode, [weak = juce::WeakReference<DeviceAuthDialog>(this)](auto result) {
        if (auto* dialog = weak.get())
        {
            // Cleared before the result is handled, because handling can end in onFinished and the
            // dialog may be gone afterwards.
            dialog->pollInFlight = false;
            dialog->handlePollResult(result);
        }
    });
}

void DeviceAuthDialog::timerCallback()
{
    if (finished)
    {
        stopTimer();
        return;
    }
    // A slow answer is waited for: the next tick after it polls again.
    if (! pollInFlight)
        poll();
}

void DeviceAuthDialog::handleStartResult(const Service::DeviceAuthStartResult& result)
{
    // The user can cancel while the code request is still under way; without this check its answer
    // would start the timer on a finished dialog.
    if (finished)
        return;
    // An answer without a device code counts as a failure even if it carries no error text, since
    // polling needs that code. The dialog stays open with no timer running, and Cancel ends it.
    if (result.error.isNotEmpty() || result.deviceCode.isEmpty())
    {
        setStatus("Could not request code: " + result.error);
        return;
    }

    startResult = result;
    userCode = result.userCode;
    // The service's interval is raised to the minimum if needed: 0 or 1 becomes 2 seconds, while 5
    // stays 5.
    pollIntervalSeconds = juce::jmax(kMinPollSeconds, result.intervalSeconds);
    copyButton->setEnabled(true);
    openButton->setEnabled(true);
    setStatus("Waiting for approval...");
    // The first poll comes one full interval from now, for example after 5000 ms with an interval
    // of 5.
    startTimer(pollIntervalSeconds * 1000);
}

void DeviceAuthDialog::handlePollResult(const Service::DeviceAuthPollResult& result)
{
    // A poll that was under way when the user cancelled changes nothing any more.
    if (finished)
        return;

    using Status = Service::DeviceAuthPollResult::Status;
    switch (result.status)
    {
        // The timer keeps running, so the next tick asks again.
        case Status::Pending: return;
        case Status::Approved:
            // Stored before the client takes it, so a rotation by the client's first
            // refresh always lands after it.
            authStore.setRefreshToken(result.refreshToken);
            client.setSession(result.accessToken, result.refreshToken, result.accessExpiresIn);
            setStatus("Approved.");
            finish(true);
            return;
        case Status::Expired:
            setStatus("Code expired. Please try again.");
            finish(false);
            return;
        case Status::Denied:
            setStatus("Authorization denied.");
            finish(false);
            return;
        case Status::Error:
        // An error is shown but does not finish the dialog: the timer goes on, and a later poll
        // can still bring approval.
        default: setStatus("Error: " + result.error); return;
    }
}

void DeviceAuthDialog::openVerificationPage()
{
    if (startResult.verificationUrl.isEmpty())
        return;
    // The address comes from the service: it is opened only when it is a plain web address.
    const auto address = desktop_opener::withQueryParameter(startResult.verificationUrl, "code", userCode);
    // The address as received is checked before the one with the code added is opened, and
    // openWebPage checks that second one too. The order of the two conditions matters, because the
    // second starts the browser.
    if (! desktop_opener::isOpenableWebAddress(startResult.verificationUrl) || ! desktop_opener::openWebPage(address))
        setStatus("Could not open the verification page");
}

void DeviceAuthDialog::cancel()
{
    // The status is set first because the dialog may no longer exist once finish() returns.
    setStatus("Cancelled.");
    finish(false);
}

void DeviceAuthDialog::setStatus(const juce::String& text)
{
    statusText = text;
    repaint();
}

void DeviceAuthDialog::finish(bool approved)
{
    // Keeps onFinished to a single call when, for instance, Cancel is pressed after an approval.
    if (finished)
        return;
    finished = true;
    stopTimer();
    // Moved out first: the owner may delete this dialog from inside the call.
    auto callback = std::move(onFinished);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    onFinished = nullptr;
    if (callback != nullptr)
        callback(approved);
}

void DeviceAuthDialog::paint(juce::Graphics& g)
{
    namespace card = dialog_card;
    const auto& colours = DesignTokens::Semantic::color();
    const auto& space = DesignTokens::Semantic::space();

    card::paintCard(g, getLocalBounds(), colours.surface);
    // Each drawing step below takes its height off the top of this area, so the order of the calls
    // is the layout from top to bottom.
    auto area = card::contentArea(getLocalBounds());

    const auto title = card::titleFont(true);
    card::drawLine(g, area, kTitle, title, colours.textPrimary, card::titleHeight(title, kTitle),
                   juce::Justification::centredLeft);
    card::skip(area, space.sm);

    const auto text = card::messageFont(true);
    card::paintMessage(g, area,
                       card::layOutMessage(kInstruction, text, colours.textSecondary, (float) area.getWidth()));
    card::skip(area, space.md);

    const auto code = codeFont();
    // The height is measured on digits rather than on the text shown: dashes have a much flatter
    // glyph box, and the status line below would jump when the code arrives.
    card::drawLine(g, area, userCode.isNotEmpty() ? userCode : kNoCode, code, colours.textPrimary,
                   card::titleHeight(code, "00000000"), juce::Justification::centred);
    card::skip(area, space.sm);

    card::drawLine(g, area, statusText, text, colours.textSecondary, (int) std::ceil(text.getHeight()),
                   juce::Justification::centred);
}

void DeviceAuthDialog::resized()
{
    const auto content = dialog_card::contentArea(getLocalBounds());
    DialogButtonRow row(content);
    const auto gap = DesignTokens::Semantic::space().xs;
    // Integer division can leave a pixel or two over. With a content width of 371 and a gap of 8,
    // each third is 355 / 3 = 118, and the last button takes the remaining 119.
    const auto third = juce::jmax(0, (content.getWidth() - 2 * gap) / 3);
    row.placeFromLeft(*copyButton, third);
    row.placeFromLeft(*openButton, third);
    row.placeFromLeft(*cancelButton, row.getRemainingWidth());
}

//==============================================================================
DeviceAuthOverlay::DeviceAuthOverlay(Service::KorvelCommunityClient& client, Service::KorvelAuthStore& authStore,
                                     juce::String clientName)
    : DialogOverlay({ DeviceAuthDialog::kWidth, DeviceAuthDialog::kHeight }),
      dialog(client, authStore, std::move(clientName))
{
    setName("deviceAuthOverlay");
    // The card is a member of the overlay, so the two live and die together; the code request
    // still has to be started through dialog.start().
    addAndMakeVisible(dialog);
}
} // namespace Gui
