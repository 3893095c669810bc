#pragma once

#include "services/community/HttpCancellation.h"

#include <juce_core/juce_core.h>

#include <functional>

// The update check of the logo menu: one GET of the vendor's version address on a thread of
// its own, and the reading of its answer into the texts of the update dialog.
namespace update_check
{
// The path of the version address on the vendor's web host.
inline constexpr const char* kVersionPath = "/api/plugins/grisan-vazododavi/version";
// A version answer is a few hundred bytes: anything past this is not read.
inline constexpr std::size_t kMaxBodyBytes = 1 << 20;
inline constexpr int kMaxRedirects = 5;

// The address the check asks: compiled in (the service base address and its override do
// not apply to it).
juce::String endpoint();

#if GRS_UPDATE_CHECK_TEST_ENDPOINT
// Test builds only: points the check at a stand-in on this machine (plain http to a
// loopback host). Any other address is refused (false); an empty one restores the
// compiled-in address. Message thread.
bool setEndpointForTests(const juce::String& url);
#endif

// Compares two versions part by part (split at "."), each part read as the decimal number
// at its start (0 when it has none; a missing part counts as 0). -1, 0 or 1 as a is lower
// than, equal to or higher than b.
int compareVersions(const juce::String& a, const juce::String& b);

// What the dialog shows for an answer.
struct Outcome
{
    juce::String title;
    juce::String message;
    juce::StringArray changes;
    // Whether the answer named a version (the dialog then lays itself out again).
    bool answered = false;
};

// Reads the body of the version answer against the running version.
Outcome interpret(const juce::String& body, const juce::String& runningVersion);

// The one request of a check. The destructor cancels a running request and joins the
// thread without a time-out: the request is aborted, never the thread killed.
class UpdateCheckThread final : public juce::Thread
{
public:
    // `deliver` runs on this thread with the body (empty when no answer came) unless the
    // check was cancelled first; it must only post to the message thread.
    UpdateCheckThread(juce::String address, std::function<void(juce::String body)> deliver);
    ~UpdateCheckThread() override;

    // Aborts the request; the thread then ends soon and delivers nothing. Any thread.
    void cancel();

    void run() override;

private:
    const juce::String address;
    const std::function<void(juce::String)> deliver;
    Service::HttpCancellation cancellation;

    JUCE_DECLARE_NON_COPYABLE(UpdateCheckThread)
};
} // namespace update_check
