#include "services/community/KorvelCommunityClient.h"

#include "services/community/CommunityJson.h"

#include <algorithm>

namespace Service
{
namespace
{
bool waitUnlessAskedToExit(int delayMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto target = start + (juce::uint32) std::max(0, delayMs);

    for (;;)
    {
        const auto remaining = (juce::int32)(target - juce::Time::getMillisecondCounter());
        if (remaining <= 0)
            return false;
        if (juce::Thread::currentThreadShouldExit())
            return true;
        juce::Thread::sleep(std::min(100, (int) remaining));
    }
}

bool isLoopbackHost(const juce::String& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;

    juce::StringArray parts;
    parts.addTokens(host, ".", {});
    if (parts.size() != 4 || parts[0] != "127")
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly("0123456789") || part.getIntValue() > 255)
            return false;
    return true;
}
} // namespace

//==============================================================================
KorvelCommunityClient::Timing KorvelCommunityClient::Timing::standard()
{
    return { [] { return juce::Time::getMillisecondCounter(); },
             waitUnlessAskedToExit,
             { 1000, 2000, 4000, 8000, 16000, 30000 } };
}

bool KorvelCommunityClient::isAcceptableBaseUrl(const juce::String& url)
{
    const auto lower = url.toLowerCase();
    if (lower.startsWith("https://"))
        return lower.length() > 8;
    if (! lower.startsWith("http://"))
        return false;

    // Plain http only to this machine: the authority ends at the first "/", "?" or "#",
    // and any user part before an "@" is not the host.
    auto authority = lower.substring(7);
    const auto end = authority.indexOfAnyOf("/?#");
    if (end >= 0)
        authority = authority.substring(0, end);
    if (authority.containsChar('@'))
        authority = authority.fromLastOccurrenceOf("@", false, false);

    juce::String host, port;
    if (authority.startsWithChar('['))
    {
        host = authority.upToFirstOccurrenceOf("]", true, false);
        port = authority.substring(host.length());
    }
    else
    {
        host = authority.upToFirstOccurrenceOf(":", false, false);
        port = authority.substring(host.length());
    }

    if (port.isNotEmpty()
        && (! port.startsWithChar(':') || port.length() < 2 || ! port.substring(1).containsOnly("0123456789")))
        return false;
    return isLoopbackHost(host);
}

//==============================================================================
KorvelCommunityClient::KorvelCommunityClient(std::unique_ptr<HttpTransport> transportToUse)
    : KorvelCommunityClient(std::move(transportToUse), Timing::standard())
{
}

KorvelCommunityClient::KorvelCommunityClient(std::unique_ptr<HttpTransport> transportToUse, Timing timing)
    : transport(std::move(transportToUse)),
      worker(std::make_unique<Worker>()),
      baseUrl(kDefaultBaseUrl),
      retryDelaysMs(std::move(timing.retryDelaysMs)),
      sleepFor(timing.sleepFor ? std::move(timing.sleepFor) : std::function<bool(int)>(waitUnlessAskedToExit)),
      nowMs(timing.nowMs ? std::move(timing.nowMs)
                         : std::function<juce::uint32()>([] { return juce::Time::getMillisecondCounter(); }))
{
    // Sign-in tokens only ever go to a service reached over https (or to this machine):
    // an override naming any other address is ignored.
    const auto overrideUrl = juce::SystemStats::getEnvironmentVariable(kBaseUrlVariable, {});
    if (overrideUrl.isNotEmpty() && isAcceptableBaseUrl(overrideUrl))
        baseUrl = overrideUrl;

    worker->startThread(juce::Thread::Priority::normal);
}

KorvelCommunityClient::~KorvelCommunityClient()
{
    // The worker stops first, while every member that its running job may use is still
    // alive. Marking the client as closing before aborting the transfer makes the job
    // see both.
    closing = true;
    worker->signalThreadShouldExit();
    if (transport != nullptr)
        transport->abort();
    streams.cancel();
    worker->stop();
    worker.reset();
}

//==============================================================================
void KorvelCommunityClient::setSession(juce::String newAccessToken, juce::String newRefreshToken, int expiresInSeconds)
{
    hasSession = newAccessToken.isNotEmpty();
    worker->enqueue([this, newAccessToken, newRefreshToken, expiresInSeconds] {
        accessToken = newAccessToken;
        refreshToken = newRefreshToken;
        accessExpiryMs = now() + (juce::uint32) std::max(0, expiresInSeconds) * 1000u;
    });
}

void KorvelCommunityClient::clearSession()
{
    hasSession = false;
    worker->enqueue([this] {
        accessExpiryMs = 0;
        accessToken = {};
        refreshToken = {};
    });
}

//==============================================================================
bool KorvelCommunityClient::isClosing() const
{
    return closing.load();
}

HttpResponse KorvelCommunityClient::send(const HttpRequest& request)
{
    if (transport == nullptr || isClosing())
        return HttpResponse::networkError();
    return transport->perform(request);
}

HttpRequest KorvelCommunityClient::makeJsonPost(const juce::String& path, const juce::var& body) const
{
    HttpRequest request;
    request.url = baseUrl + path;
    request.method = HttpRequest::Method::Post;
    request.body = CommunityJson::write(body);
    request.timeoutMs = kRequestTimeoutMs;
    return request;
}

juce::String KorvelCommunityClient::unauthorisedErrorText() const
{
    return hasSession.load() ? kRateLimited : kSessionExpired;
}

void KorvelCommunityClient::postToMessageThread(std::function<void()> message)
{
    juce::MessageManager::callAsync(std::move(message));
}

void KorvelCommunityClient::dropSession()
{
    accessExpiryMs = 0;
    accessToken = {};
    refreshToken = {};
    hasSession = false;

    if (onSessionExpired)
        postToMessageThread([expired = onSessionExpired] {
            if (expired)
                expired();
        });
}

bool KorvelCommunityClient::refreshAccessTokenSync()
{
    if (refreshToken.isEmpty() || transport == nullptr)
        return false;

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty("refreshToken", refreshToken);
    const auto request = makeJsonPost("/api/auth/refresh", juce::var(body.release()));

    auto response = send(request);
    int waitedMs = 0;
    for (size_t attempt = 0; response.error.isEmpty() && response.status == 429; ++attempt)
    {
        if (attempt >= retryDelaysMs.size())
            break;
        const auto delay = std::max(0, retryDelaysMs[attempt]);
        waitedMs += delay;
        if (waitedMs > kMaxBackoffTotalMs)
            break;
        if (sleepFor(delay) || isClosing())
            return false;
        response = send(request);
    }

    // Refused for now: the session stays for a later try.
    if (response.error.isEmpty() && response.status == 429)
        return false;

    // Closing cut the refresh short: that says nothing about the session.
    if (isClosing())
        return false;

    if (response.isSuccess())
    {
        const auto reply = CommunityJson::parseObject(response.body);
        const auto newAccessToken = CommunityJson::text(reply, "accessToken");
        const auto newRefreshToken = CommunityJson::text(reply, "refreshToken");

        if (newAccessToken.isNotEmpty() && newRefreshToken.isNotEmpty())
        {
            const auto expiresIn = CommunityJson::int32(reply, "accessExpiresIn");
            // The server rotates the refresh token on every refresh: the owner keeps
            // the new one before the client relies on it.
            if (onRefreshTokenChanged)
                onRefreshTokenChanged(newRefreshToken);

            accessToken = newAccessToken;
            refreshToken = newRefreshToken;
            accessExpiryMs = now() + (juce::uint32) std::max(0, expiresIn) * 1000u;
            hasSession = true;
            return true;
        }
    }

    dropSession();
    return false;
}

HttpResponse KorvelCommunityClient::performAuthedWithRetry(std::function<HttpResponse(const juce::String&)> request)
{
    const HttpResponse unauthorised { 401, {}, {} };

    const auto fresh = accessExpiryMs > now() + kRefreshMarginMs;
    if (! fresh && refreshToken.isNotEmpty() && ! refreshAccessTokenSync())
        return unauthorised;

    if (isClosing())
        return HttpResponse::networkError();

    auto response = request(accessToken);
    if (response.error.isNotEmpty() || response.status != 401)
        return response;

    if (! refreshAccessTokenSync())
        return unauthorised;

    response = request(accessToken);
    if (response.error.isEmpty() && response.status == 401 && ! isClosing())
        dropSession();
    return response;
}

//==============================================================================
KorvelCommunityClient::Worker::Worker() : juce::Thread("KorvelCommunityClient") {}

KorvelCommunityClient::Worker::~Worker()
{
    stop();
}

void KorvelCommunityClient::Worker::stop()
{
    signalThreadShouldExit();
    notify();
    // A running job ends at its next step once its transfer is aborted; waiting for it
    // without a time-out means no job ever outlives the client.
    waitForThreadToExit(-1);

    std::vector<std::function<void()>> dropped;
    {
        const juce::ScopedLock sl(lock);
        dropped.swap(jobs);
    }
}

void KorvelCommunityClient::Worker::enqueue(std::function<void()> job)
{
    {
        const juce::ScopedLock sl(lock);
        jobs.push_back(std::move(job));
    }
    notify();
}

void KorvelCommunityClient::Worker::run()
{
    while (! threadShouldExit())
    {
        std::function<void()> job;
        {
            const juce::ScopedLock sl(lock);
            if (! jobs.empty())
            {
                job = std::move(jobs.front());
                jobs.erase(jobs.begin());
            }
        }

        if (! job)
        {
            wait(1000);
            continue;
        }

        try
        {
            job();
        }
        catch (...)
        {
            // A job reports its failures in its result; nothing may end the worker.
        }
    }
}
} // namespace Service
