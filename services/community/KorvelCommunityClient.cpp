/*
 * Runs the requests of a community service session on one worker thread and keeps that session's
 * tokens valid. A call on the client copies the owner's callbacks into Shared and puts a job on
 * the Worker's queue; the job then works through Shared, which sends requests, backs off on 429
 * and refreshes or drops the tokens. Tokens and expiry have no lock, because jobs run one at a
 * time and only they touch them, while the flags read across threads are atomic. Closing must mark
 * Shared first and stop the Worker second, so that a running job finds its transfer aborted while
 * the destructor waits for it.
 */
#include "services/community/KorvelCommunityClient.h"

#include "services/common/OutlivingThreads.h"
#include "services/community/CommunityJson.h"

#include <algorithm>

namespace Service
{
namespace
{
// Sleeps in slices of at most 100 ms, since asking a thread to exit only sets a flag and does not
// end a sleep; the request is thus noticed within about one slice. A delay of zero or less returns
// false at once, without looking at the flag.
bool waitUnlessAskedToExit(int delayMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    const auto target = start + (juce::uint32) std::max(0, delayMs);

    for (;;)
    {
        // The signed difference stays right when the 32-bit counter wraps: with a target of 50 and
        // a counter at 4294967246, the remainder is 100.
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

    // The length limit keeps the number small enough for getIntValue, and the empty check catches
    // "127..0.1", which also splits into four parts.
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
        // The bracketed form is cut at "]" because the address itself contains colons:
        // "[::1]:8080" gives the host "[::1]" and the port ":8080". Without a closing bracket the
        // whole text becomes the host and fails the loopback test.
        host = authority.upToFirstOccurrenceOf("]", true, false);
        port = authority.substring(host.length());
    }
    else
    {
        host = authority.upToFirstOccurrenceOf(":", false, false);
        port = authority.substring(host.length());
    }

    // The port text still carries its colon here. No port at all is fine, but a lone ":" or
    // anything else after the host, as in "[::1]x", is refused.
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

namespace
{
juce::String chosenBaseUrl()
{
    // Sign-in tokens only ever go to a service reached over https (or to this machine):
    // an override naming any other address is ignored.
    const auto overrideUrl = juce::SystemStats::getEnvironmentVariable(KorvelCommunityClient::kBaseUrlVariable, {});
    // The override is used exactly as written, so it must come without a trailing slash: request
    // paths are appended to it and begin with one.
    if (overrideUrl.isNotEmpty() && KorvelCommunityClient::isAcceptableBaseUrl(overrideUrl))
        return overrideUrl;
    return KorvelCommunityClient::kDefaultBaseUrl;
}
} // namespace

KorvelCommunityClient::KorvelCommunityClient(std::unique_ptr<HttpTransport> transportToUse, Timing timing)
    : worker(std::make_shared<Worker>()),
      baseUrl(chosenBaseUrl()),
      closeWaitMs(timing.closeWaitMs < 0 ? kCloseWaitMs : timing.closeWaitMs)
{
    // Built in the body because it needs baseUrl, which is declared after it and would not be
    // initialised yet in the initialiser list.
    shared = std::make_shared<Shared>(std::move(transportToUse), std::move(timing), baseUrl);
    worker->start();
}

KorvelCommunityClient::~KorvelCommunityClient()
{
    // Marking the state as closing before aborting the transfer makes the running job see
    // both. A job that does not end within the close wait keeps its shares of the worker
    // and of the state and finishes later, posting nothing.
    shared->close();
    worker->stop(closeWaitMs);
}

//==============================================================================
void KorvelCommunityClient::enqueue(std::function<void()> job)
{
    // Jobs never read the client's public callback members, only these copies. A callback assigned
    // later reaches the jobs with the next call that queues one.
    shared->takeCallbacks(onRefreshTokenChanged, onSessionExpired);
    worker->enqueue(std::move(job));
}

void KorvelCommunityClient::setSession(juce::String newAccessToken, juce::String newRefreshToken, int expiresInSeconds)
{
    // Changes at once, ahead of the tokens, so hasActiveSession answers for this call before the
    // job has run. A restore without an access token counts as inactive until a refresh succeeds.
    shared->hasSession = newAccessToken.isNotEmpty();
    enqueue([state = shared, newAccessToken, newRefreshToken, expiresInSeconds] {
        state->changeSession(newAccessToken, newRefreshToken, expiresInSeconds);
    });
}

void KorvelCommunityClient::clearSession()
{
    shared->hasSession = false;
    enqueue([state = shared] { state->changeSession({}, {}, -1); });
}

bool KorvelCommunityClient::hasActiveSession() const
{
    return shared->hasSession.load();
}

void KorvelCommunityClient::setMaxListingPages(int pages)
{
    shared->maxListingPages = pages < 1 ? 1 : pages;
}

bool KorvelCommunityClient::refreshAccessTokenSync()
{
    return shared->refreshAccessTokenSync();
}

HttpResponse KorvelCommunityClient::performAuthedWithRetry(std::function<HttpResponse(const juce::String&)> request)
{
    return shared->performAuthedWithRetry(std::move(request));
}

HttpResponse KorvelCommunityClient::send(const HttpRequest& request)
{
    return shared->send(request);
}

CommunityListResult KorvelCommunityClient::fetchPresetsSync(const ListQuery& query)
{
    return shared->fetchPresetsSync(query);
}

HttpRequest KorvelCommunityClient::makeJsonPost(const juce::String& path, const juce::var& body) const
{
    return shared->makeJsonPost(path, body);
}

juce::String KorvelCommunityClient::unauthorisedErrorText() const
{
    return shared->unauthorisedErrorText();
}

// The reference leads into the shared state, so a refresh changes the text behind it; copy it to
// keep the old token.
const juce::String& KorvelCommunityClient::currentAccessToken() const
{
    return shared->currentAccessToken();
}

const juce::String& KorvelCommunityClient::currentRefreshToken() const
{
    return shared->currentRefreshToken();
}

bool KorvelCommunityClient::isClosing() const
{
    return shared->isClosing();
}

HttpCancellation& KorvelCommunityClient::ownConnections()
{
    return shared->ownConnections();
}

//==============================================================================
KorvelCommunityClient::Shared::Shared(std::unique_ptr<HttpTransport> transportToUse, Timing timing,
                                      juce::String baseUrlToUse)
    : transport(std::move(transportToUse)),
      baseUrl(std::move(baseUrlToUse)),
      retryDelaysMs(std::move(timing.retryDelaysMs)),
      sleepFor(timing.sleepFor ? std::move(timing.sleepFor) : std::function<bool(int)>(waitUnlessAskedToExit)),
      nowMs(timing.nowMs ? std::move(timing.nowMs)
                         : std::function<juce::uint32()>([] { return juce::Time::getMillisecondCounter(); }))
{
}

void KorvelCommunityClient::Shared::takeCallbacks(const std::function<void(const juce::String&)>& refreshTokenChanged,
                                                  const std::function<void()>& sessionExpired)
{
    const std::lock_guard<std::mutex> guard(callbackLock);
    onRefreshTokenChanged = refreshTokenChanged;
    onSessionExpired = sessionExpired;
}

void KorvelCommunityClient::Shared::close()
{
    // A job between two requests meets this flag in send or openStream and starts nothing new; the
    // two aborts below deal with transfers already under way.
    closing = true;
    if (transport != nullptr)
        transport->abort();
    streams.cancel();
}

void KorvelCommunityClient::Shared::changeSession(juce::String newAccessToken, juce::String newRefreshToken,
                                                  int expiresInSeconds)
{
    accessToken = std::move(newAccessToken);
    refreshToken = std::move(newRefreshToken);
    // An expiry of 0 marks the token as stale, so the next authorised request refreshes first if
    // it can. Otherwise seconds become a counter value: 3600 seconds set at counter 5000 give
    // 3605000.
    accessExpiryMs = expiresInSeconds < 0 ? 0 : now() + (juce::uint32) expiresInSeconds * 1000u;
}

HttpResponse KorvelCommunityClient::Shared::send(const HttpRequest& request)
{
    if (transport == nullptr || isClosing())
        return HttpResponse::networkError();
    return transport->perform(request);
}

std::unique_ptr<HttpStream> KorvelCommunityClient::Shared::openStream(const juce::URL& url, bool usePost)
{
    if (transport == nullptr || isClosing())
        return nullptr;
    return transport->openStream(url, usePost, streams);
}

HttpRequest KorvelCommunityClient::Shared::makeJsonPost(const juce::String& path, const juce::var& body) const
{
    HttpRequest request;
    request.url = baseUrl + path;
    request.method = HttpRequest::Method::Post;
    request.body = CommunityJson::write(body);
    request.timeoutMs = kRequestTimeoutMs;
    return request;
}

juce::String KorvelCommunityClient::Shared::unauthorisedErrorText() const
{
    // performAuthedWithRetry returns the same 401 for a refresh put off by 429 and for a lost
    // session; this flag tells them apart, because only dropSession clears it on the worker.
    return hasSession.load() ? kRateLimited : kSessionExpired;
}

void KorvelCommunityClient::Shared::postToMessageThread(std::function<void()> message)
{
    juce::MessageManager::callAsync(std::move(message));
}

void KorvelCommunityClient::Shared::dropSession()
{
    accessExpiryMs = 0;
    accessToken = {};
    refreshToken = {};
    // Cleared before the message is posted, so the owner's handler does not find the dropped
    // session still marked active.
    hasSession = false;

    std::function<void()> expired;
    {
        const std::lock_guard<std::mutex> guard(callbackLock);
        expired = onSessionExpired;
    }
    // A closed client's owner may be gone: it hears nothing more.
    if (expired && ! isClosing())
        postToMessageThread([expired = std::move(expired)] { expired(); });
}

bool KorvelCommunityClient::Shared::refreshAccessTokenSync()
{
    if (refreshToken.isEmpty() || transport == nullptr)
        return false;

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty("refreshToken", refreshToken);
    const auto request = makeJsonPost("/api/auth/refresh", juce::var(body.release()));

    auto response = send(request);
    int waitedMs = 0;
    // Only a 429 is tried again; a transport error or any other status leaves the loop at once.
    for (size_t attempt = 0; response.error.isEmpty() && response.status == 429; ++attempt)
    {
        if (attempt >= retryDelaysMs.size())
            break;
        const auto delay = std::max(0, retryDelaysMs[attempt]);
        waitedMs += delay;
        // The delay is counted before it is slept. With the standard waits the first five add up
        // to 31000 ms; the sixth would make 61000, above the cap of 60000, so the loop ends after
        // six requests.
        if (waitedMs > kMaxBackoffTotalMs)
            break;
        // Being asked to exit says nothing about the tokens, so they stay as they are.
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
            std::function<void(const juce::String&)> rotated;
            {
                // The callback is copied and then called without the lock: if it queued a job,
                // takeCallbacks would lock the same mutex again and deadlock.
                const std::lock_guard<std::mutex> guard(callbackLock);
                rotated = onRefreshTokenChanged;
            }
            if (rotated)
                rotated(newRefreshToken);

            accessToken = newAccessToken;
            refreshToken = newRefreshToken;
            // A lifetime of zero or less makes the token stale at once, so the next authorised
            // request refreshes again.
            accessExpiryMs = now() + (juce::uint32) std::max(0, expiresIn) * 1000u;
            hasSession = true;
            return true;
        }
    }

    // Reached by a refused refresh token, by a failed transfer and by a success reply that lacks
    // either token.
    dropSession();
    return false;
}

// The request function may be called twice, so it must be repeatable and build its authorisation
// from the token it is handed, not from one captured earlier.
HttpResponse KorvelCommunityClient::Shared::performAuthedWithRetry(std::function<HttpResponse(const juce::String&)> request)
{
    const HttpResponse unauthorised { 401, {}, {} };

    // An expiry of 3605000 counts as fresh until the counter reaches 3545000, one margin earlier.
    // A stale token without a refresh token is still sent, and the server decides.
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
    // A 401 for a token issued a moment ago cannot be cured by another refresh, so the session
    // ends here.
    if (response.error.isEmpty() && response.status == 401 && ! isClosing())
        dropSession();
    return response;
}

//==============================================================================
bool KorvelCommunityClient::Worker::start()
{
    finished.reset();
    // Counted before the launch so that the thread never runs uncounted; both the thread's end and
    // a failed launch take the count back.
    OutlivingThreads::started();
    const bool launched = juce::Thread::launch(juce::Thread::Priority::normal, [share = shared_from_this()]() mutable {
        // Moved out of the closure into a local, so the share is released by the reset below and
        // not whenever the thread object destroys its closure.
        auto self = std::move(share);
        juce::Thread::setCurrentThreadName(self->getThreadName());
        {
            const std::lock_guard<std::mutex> guard(self->lock);
            self->thread = juce::Thread::getCurrentThread();
            // stop may have run before the thread registered itself, when there was no object to
            // signal; the request is passed on here.
            if (self->exitAsked && self->thread != nullptr)
                self->thread->signalThreadShouldExit();
        }
        self->run();
        {
            const std::lock_guard<std::mutex> guard(self->lock);
            // The thread object deletes itself after this function, so the pointer must go first,
            // or a later stop would signal a freed object.
            self->thread = nullptr;
        }
        self->finished.signal();
        // Its share goes before the count: the worker may be freed here, still inside the module.
        self.reset();
        OutlivingThreads::ended();
    });
    if (! launched)
    {
        // Lets a later stop return at once instead of waiting for a thread that never ran.
        finished.signal();
        OutlivingThreads::ended();
    }
    return launched;
}

bool KorvelCommunityClient::Worker::stop(int waitMs)
{
    // Declared outside the locked block so that the dropped jobs are destroyed on the caller's
    // thread with the lock free; destroying their captures may run code that calls back into the
    // worker.
    std::vector<std::function<void()>> dropped;
    {
        const std::lock_guard<std::mutex> guard(lock);
        exitAsked = true;
        // The client's waits (the refresh back-off) watch for this.
        if (thread != nullptr)
            thread->signalThreadShouldExit();
        dropped.swap(jobs);
    }
    wake.signal();
    // Bounded: a job stuck where the abort does not reach keeps its thread and its shares,
    // and ends by itself later.
    return finished.wait((double) waitMs);
}

void KorvelCommunityClient::Worker::enqueue(std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        jobs.push_back(std::move(job));
    }
    // A job added after stop is still stored, but it is never run and goes away with the worker.
    wake.signal();
}

bool KorvelCommunityClient::Worker::shouldExit() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return exitAsked;
}

void KorvelCommunityClient::Worker::run()
{
    while (! shouldExit())
    {
        std::function<void()> job;
        {
            // Held only to take the job out, so callers can queue more while a long request runs.
            const std::lock_guard<std::mutex> guard(lock);
            if (! jobs.empty())
            {
                job = std::move(jobs.front());
                jobs.erase(jobs.begin());
            }
        }

        if (! job)
        {
            // The event remembers a signal sent between the empty check and this wait, so no job
            // is missed. Several signals may merge into one, which is why the loop waits only
            // after finding the queue empty.
            wake.wait(1000);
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
