#pragma once

#include "services/community/HttpCancellation.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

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

// How long closing the dialog or the window waits for an aborted request to end before it
// leaves the request to finish on its own.
inline constexpr int kCloseWaitMs = 2000;
// kCloseWaitMs, or the test setting below. The window's community client waits as long.
int closeWaitMs();

// Fetches the body at the address (empty when no answer came); runs on the request's thread
// and should end soon after the cancellation is cancelled.
using Transport = std::function<juce::String(const juce::String& address, Service::HttpCancellation& cancellation)>;

// A GET through the service's web stream, at most kMaxBodyBytes, following redirects.
juce::String fetchOverHttp(const juce::String& address, Service::HttpCancellation& cancellation);

#if GRS_UPDATE_CHECK_TEST_ENDPOINT
// Test builds only: the transport and close wait of later checks (empty and negative restore
// the web stream and kCloseWaitMs). Message thread.
void setTransportForTests(Transport transport);
void setCloseWaitForTests(int milliseconds);
#endif

// The one request of a check, on a thread of its own started at low priority. The thread
// owns what it works on together with this object, so it may outlive it: the destructor
// cancels the request and waits at most the close wait for it; a request that does not end
// in time is left to finish by itself and its answer is dropped. No thread is ever killed.
class UpdateCheckThread final
{
public:
    // `deliver` runs on the request's thread with the body (empty when no answer came)
    // unless the check was cancelled first; it must only post to the message thread.
    UpdateCheckThread(juce::String address, std::function<void(juce::String body)> deliver);
    ~UpdateCheckThread();

    // Starts the request; false when no thread could be started.
    bool start();
    // Whether the request is still under way.
    bool isThreadRunning() const;
    // Aborts the request; the thread then ends soon and delivers nothing. Any thread.
    void cancel();

private:
    struct Request;
    std::shared_ptr<Request> request;

    JUCE_DECLARE_NON_COPYABLE(UpdateCheckThread)
};
} // namespace update_check
