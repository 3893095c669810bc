#include "editor/UpdateCheck.h"

#include "dsp/StateTreeReading.h"
#include "services/common/OutlivingThreads.h"
#include "services/common/Utf8Text.h"
#include "services/community/CommunityJson.h"
#include "services/community/HttpStream.h"
#include "services/community/KorvelCommunityClient.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <limits>

#ifndef GRS_UPDATE_CHECK_HOST
#define GRS_UPDATE_CHECK_HOST "https://korvel.audio"
#endif

namespace update_check
{
namespace
{
juce::String compiledInEndpoint()
{
    return juce::String(GRS_UPDATE_CHECK_HOST) + kVersionPath;
}

#if GRS_UPDATE_CHECK_TEST_ENDPOINT
juce::String& testEndpoint()
{
    static juce::String address;
    return address;
}

Transport& testTransport()
{
    static Transport transport;
    return transport;
}

int& testCloseWaitMs()
{
    static int milliseconds = -1;
    return milliseconds;
}
#endif
} // namespace

int closeWaitMs()
{
#if GRS_UPDATE_CHECK_TEST_ENDPOINT
    if (testCloseWaitMs() >= 0)
        return testCloseWaitMs();
#endif
    return kCloseWaitMs;
}

namespace
{
// The decimal number at the start of a version part; 0 when there is none. Saturates, so a
// giant part still compares as large.
juce::int64 leadingNumber(const juce::String& part)
{
    juce::int64 value = 0;
    for (auto p = part.getCharPointer(); juce::CharacterFunctions::isDigit(*p); ++p)
    {
        const auto digit = (juce::int64)(*p - '0');
        if (value > (std::numeric_limits<juce::int64>::max() - digit) / 10)
            return std::numeric_limits<juce::int64>::max();
        value = value * 10 + digit;
    }
    return value;
}

Outcome withMessage(juce::String title, juce::String message)
{
    Outcome outcome;
    outcome.title = std::move(title);
    outcome.message = std::move(message);
    return outcome;
}
} // namespace

juce::String endpoint()
{
#if GRS_UPDATE_CHECK_TEST_ENDPOINT
    if (testEndpoint().isNotEmpty())
        return testEndpoint();
#endif
    return compiledInEndpoint();
}

#if GRS_UPDATE_CHECK_TEST_ENDPOINT
bool setEndpointForTests(const juce::String& url)
{
    if (url.isEmpty())
    {
        testEndpoint() = {};
        return true;
    }
    // The client's rule for plain http: a loopback host only.
    if (! url.startsWithIgnoreCase("http://") || ! Service::KorvelCommunityClient::isAcceptableBaseUrl(url))
        return false;
    testEndpoint() = url;
    return true;
}

void setTransportForTests(Transport transport)
{
    testTransport() = std::move(transport);
}

void setCloseWaitForTests(int milliseconds)
{
    testCloseWaitMs() = milliseconds;
}
#endif

int compareVersions(const juce::String& a, const juce::String& b)
{
    const auto partsA = juce::StringArray::fromTokens(a, ".", {});
    const auto partsB = juce::StringArray::fromTokens(b, ".", {});
    for (int i = 0; i < juce::jmax(partsA.size(), partsB.size()); ++i)
    {
        const auto x = leadingNumber(partsA[i]);
        const auto y = leadingNumber(partsB[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Outcome interpret(const juce::String& body, const juce::String& runningVersion)
{
    if (body.isEmpty())
        return withMessage("Update Check", "Unable to check for updates.\nPlease check your internet connection.");

    const auto reply = Service::CommunityJson::parse(body);
    const auto latest = reply.isObject() ? dsp_core::state_tree::textOf(reply.getProperty("version", {})) : juce::String();
    if (latest.isEmpty())
        return withMessage("Update Check", "Unable to parse update information from server.");

    juce::StringArray changes;
    if (const auto* list = reply.getProperty("changes", {}).getArray())
        for (const auto& change : *list)
            changes.add(dsp_core::state_tree::textOf(change));

    Outcome outcome;
    outcome.answered = true;
    if (runningVersion.startsWith("dev-"))
    {
        outcome.title = "Development Build";
        outcome.message = "You are running a development build.\n\nLatest release: v" + latest;
        outcome.changes = changes;
    }
    else if (compareVersions(latest, runningVersion) > 0)
    {
        outcome.title = "Update Available";
        outcome.message = "A new version is available: v" + latest + "\nYou have: v" + runningVersion;
        outcome.changes = changes;
    }
    else
    {
        outcome.title = "You're Up to Date";
        outcome.message = "You are running the latest version. (v" + runningVersion + ")";
    }
    return outcome;
}

//==============================================================================
juce::String fetchOverHttp(const juce::String& address, Service::HttpCancellation& cancellation)
{
    juce::MemoryBlock bytes;
    Service::WebHttpStream stream(juce::URL(address), false, cancellation);
    stream.withNumRedirectsToFollow(kMaxRedirects);
    // The status is not looked at: the body alone tells.
    if (stream.connect())
        stream.readBody(bytes, kMaxBodyBytes);
    // Read strictly as UTF-8 (a byte-order mark skipped): the answer comes from the network.
    const auto text = Service::Utf8Text::afterByteOrderMark(bytes.getData(), bytes.getSize());
    return Service::Utf8Text::fromBytes(text.data, text.size);
}

// Shared by the owner and the thread: whichever goes last frees it.
struct UpdateCheckThread::Request
{
    juce::String address;
    std::function<void(juce::String)> deliver;
    Transport transport;
    Service::HttpCancellation cancellation;
    std::atomic<bool> running { false };
    juce::WaitableEvent finished { true };
    // The framework's launch still holds its thread object's lock when it returns; a thread
    // that ended (and deleted that object) before then would free the lock under it.
    juce::WaitableEvent launched;
};

UpdateCheckThread::UpdateCheckThread(juce::String addressToAsk, std::function<void(juce::String)> deliverBody)
    : request(std::make_shared<Request>())
{
    request->address = std::move(addressToAsk);
    request->deliver = std::move(deliverBody);
#if GRS_UPDATE_CHECK_TEST_ENDPOINT
    request->transport = testTransport();
#endif
    if (request->transport == nullptr)
        request->transport = fetchOverHttp;
    request->finished.signal();
}

UpdateCheckThread::~UpdateCheckThread()
{
    cancel();
    // A bounded wait: a request stuck where the abort does not reach (a name look-up, say)
    // keeps its thread and its share of the request, and ends by itself later.
    request->finished.wait(closeWaitMs());
}

bool UpdateCheckThread::start()
{
    if (request->running.load())
        return false;
    request->running.store(true);
    request->finished.reset();
    request->launched.reset();
    Service::OutlivingThreads::started();
    const bool started = juce::Thread::launch(juce::Thread::Priority::low, [share = request]() mutable {
        auto shared = std::move(share);
        shared->launched.wait();
        const auto body = shared->transport(shared->address, shared->cancellation);
        if (! shared->cancellation.isCancelled() && shared->deliver != nullptr)
            shared->deliver(body);
        shared->running.store(false);
        shared->finished.signal();
        // Its share goes before the count: the request may be freed here, still inside the module.
        shared.reset();
        Service::OutlivingThreads::ended();
    });
    request->launched.signal();
    if (! started)
    {
        request->running.store(false);
        request->finished.signal();
        Service::OutlivingThreads::ended();
    }
    return started;
}

bool UpdateCheckThread::isThreadRunning() const
{
    return request->running.load();
}

void UpdateCheckThread::cancel()
{
    request->cancellation.cancel();
}
} // namespace update_check
