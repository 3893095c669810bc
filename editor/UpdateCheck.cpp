#include "editor/UpdateCheck.h"

#include "dsp/StateTreeReading.h"
#include "services/common/Utf8Text.h"
#include "services/community/CommunityJson.h"
#include "services/community/HttpStream.h"
#include "services/community/KorvelCommunityClient.h"

#include <juce_events/juce_events.h>

#include <cstring>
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
#endif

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
UpdateCheckThread::UpdateCheckThread(juce::String addressToAsk, std::function<void(juce::String)> deliverBody)
    : juce::Thread("UpdateCheck"), address(std::move(addressToAsk)), deliver(std::move(deliverBody))
{
}

UpdateCheckThread::~UpdateCheckThread()
{
    cancel();
    // No time-out: the aborted request returns promptly, and a forced kill would leave the
    // network library's state behind half-changed.
    waitForThreadToExit(-1);
}

void UpdateCheckThread::cancel()
{
    signalThreadShouldExit();
    cancellation.cancel();
}

void UpdateCheckThread::run()
{
    juce::MemoryBlock bytes;
    {
        Service::HttpStream stream(juce::URL(address), false, cancellation);
        stream.withNumRedirectsToFollow(kMaxRedirects);
        // The status is not looked at: the body alone tells.
        if (stream.connect())
            stream.readBody(bytes, kMaxBodyBytes);
    }

    if (threadShouldExit() || cancellation.isCancelled())
        return;
    // Read strictly as UTF-8 (a byte-order mark skipped): the answer comes from the network.
    const bool marked = bytes.getSize() >= 3 && std::memcmp(bytes.getData(), "\xef\xbb\xbf", 3) == 0;
    const auto* text = static_cast<const char*>(bytes.getData()) + (marked ? 3 : 0);
    if (deliver != nullptr)
        deliver(Service::Utf8Text::fromBytes(text, bytes.getSize() - (marked ? 3u : 0u)));
}
} // namespace update_check
