#pragma once

#include "gui/DialogOverlay.h"
#include "services/community/DeviceAuthPollResult.h"
#include "services/community/DeviceAuthStartResult.h"
#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Service
{
class KorvelAuthStore;
class KorvelCommunityClient;
} // namespace Service

namespace Gui
{
// Signs the plug-in in with a device code: asks the service for a user code, shows it,
// lets the user copy it or open the verification page, and polls until the code is
// approved, denied or expired. On approval it stores the refresh token and hands both
// tokens to the client. It reports the end once, through onFinished.
//
// Requests run on the client's worker; their results come back on the message thread and
// find the dialog through a weak reference, so a result that arrives after the dialog is
// gone is dropped. Message thread only.
class DeviceAuthDialog : public juce::Component, public juce::Timer
{
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 280;
    static constexpr int kStartPollSeconds = 5;
    static constexpr int kMinPollSeconds = 2;

    // The owner assigns it; true when the user approved. Called at most once.
    std::function<void(bool approved)> onFinished;

    DeviceAuthDialog(Service::KorvelCommunityClient& client, Service::KorvelAuthStore& authStore,
                     juce::String clientName);
    ~DeviceAuthDialog() override;

    // Queues the code request.
    void start();
    // The cancel action of the Cancel button and of a click beside the card.
    void cancel();

    const juce::String& getStatusText() const noexcept { return statusText; }
    const juce::String& getUserCode() const noexcept { return userCode; }
    int getPollIntervalSeconds() const noexcept { return pollIntervalSeconds; }
    bool isFinished() const noexcept { return finished; }
    // The milliseconds between polls while waiting; 0 while no poll is due.
    int getPollPeriodMs() const noexcept { return isTimerRunning() ? getTimerInterval() : 0; }

    // A tick of the poll timer: polls unless a poll is still under way.
    void timerCallback() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void poll();
    void handleStartResult(const Service::DeviceAuthStartResult& result);
    void handlePollResult(const Service::DeviceAuthPollResult& result);
    void openVerificationPage();
    void setStatus(const juce::String& text);
    void finish(bool approved);

    Service::KorvelCommunityClient& client;
    Service::KorvelAuthStore& authStore;
    juce::String clientName;
    Service::DeviceAuthStartResult startResult;
    juce::String userCode;
    int pollIntervalSeconds = kStartPollSeconds;
    juce::String statusText { "Requesting code..." };
    bool finished = false;
    // A poll is queued only when the previous one has answered.
    bool pollInFlight = false;
    std::unique_ptr<ui_core::TextButton> copyButton;
    std::unique_ptr<ui_core::TextButton> openButton;
    std::unique_ptr<ui_core::TextButton> cancelButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE(DeviceAuthDialog)
    JUCE_DECLARE_NON_COPYABLE(DeviceAuthDialog)
};

// The full-window overlay holding the sign-in card: a click beside the card runs the
// dialog's cancel action.
class DeviceAuthOverlay : public DialogOverlay
{
public:
    DeviceAuthOverlay(Service::KorvelCommunityClient& client, Service::KorvelAuthStore& authStore,
                      juce::String clientName);

    DeviceAuthDialog dialog;

protected:
    juce::Component& getCard() override { return dialog; }
    void clickedBesideCard() override { dialog.cancel(); }
};
} // namespace Gui
