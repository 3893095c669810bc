#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "services/community/CommunityDownloadResult.h"
#include "services/community/CommunityFetchResult.h"
#include "services/community/CommunityListResult.h"
#include "services/community/CommunityUploadResult.h"
#include "services/community/DeviceAuthPollResult.h"
#include "services/community/DeviceAuthStartResult.h"
#include "services/community/HttpCancellation.h"
#include "services/community/HttpTransport.h"
#include "services/community/ProfileResult.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace Service
{
/** The one client of the vendor's community service. Every network operation is a job
    on a worker thread with a first-in-first-out queue, so requests never block the
    message thread and run strictly one after another. The client keeps the sign-in
    session (access token with expiry, refresh token), refreshes the access token when
    it is about to run out or the server refuses it, and posts every result to the
    message thread.

    Closing: the destructor aborts the transfer in progress, drops the jobs still queued
    without running them and waits at most the close wait (Timing::closeWaitMs) for the
    running job to stop at its next step. A job that does not end in time (blocked in the
    desktop's secret service, or in a transfer the abort does not reach) is left to finish
    on its own: the worker thread and its jobs own what they use (the transport, the
    session, the queue) together with the client, so the thread may outlive the client,
    and its result is dropped. No thread is ever killed. A job stopped or left this way
    posts no result. Jobs queued from outside must likewise not use objects that the
    owner frees when it closes (capture shared ownership of them). */
class KorvelCommunityClient
{
public:
    class Worker;
    class Shared;

    /** The clock and the waits of the refresh back-off and the token expiry. */
    struct Timing
    {
        /** The framework's millisecond counter, or a stand-in. */
        std::function<juce::uint32()> nowMs;
        /** Waits the given milliseconds; returns true when the waiting thread has been
            asked to exit. */
        std::function<bool(int)> sleepFor;
        /** The waits between refresh requests answered 429. */
        std::vector<int> retryDelaysMs;
        /** How long closing waits for the running job before it leaves it; negative
            means kCloseWaitMs. */
        int closeWaitMs = -1;

        static Timing standard();
    };

    static constexpr const char* kDefaultBaseUrl = "https://community.korvel.audio";
    static constexpr const char* kBaseUrlVariable = "KORVEL_BASE_URL";
    static constexpr int kRequestTimeoutMs = 10000;
    /** An access token with less than this left is refreshed before use. */
    static constexpr juce::uint32 kRefreshMarginMs = 60000;
    /** The refresh back-off never waits longer than this in all. */
    static constexpr int kMaxBackoffTotalMs = 60000;
    /** Closing never waits longer than this for the running job. */
    static constexpr int kCloseWaitMs = 2000;

    static constexpr const char* kNotSignedIn = "Not signed in";
    static constexpr const char* kRateLimited = "rate_limited";
    static constexpr const char* kSessionExpired = "session_expired";

    explicit KorvelCommunityClient(std::unique_ptr<HttpTransport> transport);
    KorvelCommunityClient(std::unique_ptr<HttpTransport> transport, Timing timing);
    ~KorvelCommunityClient();

    KorvelCommunityClient(const KorvelCommunityClient&) = delete;
    KorvelCommunityClient& operator=(const KorvelCommunityClient&) = delete;

    /** Called on the worker thread after a successful refresh with the new refresh
        token, before the client stores it. Assign before queuing any operation. */
    std::function<void(const juce::String&)> onRefreshTokenChanged;
    /** Posted to the message thread when the client drops its session. */
    std::function<void()> onSessionExpired;

    //==============================================================================
    // Message thread.

    /** Scheme and host of the service without a trailing slash. */
    const juce::String& getBaseUrl() const { return baseUrl; }

    /** Sent with every device sign-in start; captured when the start is queued. */
    void setInstallationId(const juce::String& id) { installationId = id; }
    const juce::String& getInstallationId() const { return installationId; }

    /** Starts a sign-in (both tokens) or restores one (an empty access token: the first
        authorised request refreshes first). The tokens change through a queued job, so
        jobs queued earlier still see the old ones. */
    void setSession(juce::String accessToken, juce::String refreshToken, int expiresInSeconds);
    /** Signs out; the tokens go through a queued job as in setSession. */
    void clearSession();
    /** Whether the client believes it holds a live session. */
    bool hasActiveSession() const;

    // Request operations: each takes its arguments by value and a result callback,
    // queues one job through queueRequest and returns at once. Each group lives in a
    // source file of its own (KorvelCommunityClientDeviceAuth.cpp for these two).

    /** POST "/api/auth/device": asks for a user code. */
    void startDeviceAuth(juce::String clientName, std::function<void(DeviceAuthStartResult)> callback);
    /** POST "/api/auth/device/poll": one poll of a started sign-in. */
    void pollDeviceAuth(juce::String deviceCode, std::function<void(DeviceAuthPollResult)> callback);

    /** The parameters of a catalog listing. */
    struct ListQuery
    {
        /** Free search text; sent when not empty. */
        juce::String q;
        /** Each sent as its own tag parameter. */
        juce::StringArray tags;
        juce::String sort { "newest" };
        /** Preset kind filter; sent when not empty. */
        juce::String type;
        int limit = 50;
        int offset = 0;
        /** An ISO 8601 time: only rows updated after it; sent when not empty. */
        juce::String since;
    };

    /** Download and preview bodies beyond this are refused: presets are small. */
    static constexpr std::size_t kMaxDownloadBytes = 33554432;
    /** A paginated listing reads at most this many pages (unless lowered). */
    static constexpr int kMaxListingPages = 1000;
    /** The page cap of paginated listings from now on; at least 1. */
    void setMaxListingPages(int pages);

    // Catalog requests (KorvelCommunityClientCatalog.cpp).

    /** GET "/api/community/presets": one page. */
    void listPresets(ListQuery query, std::function<void(CommunityListResult)> callback);
    /** Every page of a listing, as one result; a failed page fails the whole listing. */
    void paginatedListPresets(ListQuery query, std::function<void(CommunityListResult)> callback);
    /** GET "/api/me": the account's public handle. */
    void fetchProfile(std::function<void(ProfileResult)> callback);
    /** GET "/api/download/" + slug into memory (a preview). */
    void fetchPresetBytes(juce::String slug, std::function<void(CommunityFetchResult)> callback);
    /** GET "/api/download/" + slug into a file inside the folder; fallbackExtension
        comes without a dot. */
    void downloadPreset(juce::String slug, juce::File targetFolder, juce::String fallbackExtension,
                        std::function<void(CommunityDownloadResult)> callback);
    /** POST "/api/upload" (multipart): tags is one comma-separated text, type "preset"
        or "curve". */
    void uploadPreset(juce::File file, juce::String title, juce::String description, juce::String tags,
                      juce::String type, std::function<void(CommunityUploadResult)> callback);

    /** A value placed in a URL: the UTF-8 bytes, letters, digits and _ - . ~ ( ) kept,
        every other byte "%" and two upper-case hexadecimal digits. */
    static juce::String escapeUrlValue(const juce::String& value);

    /** Queues one request job: `work` runs on the worker thread and returns a result
        record, which is then posted to the message thread and handed, moved in, to
        `callback` there. Callbacks arrive in the order in which their jobs were
        queued. `callback` must not be empty; `work` must be copyable. A job that the
        closing client cut short or left posts nothing. */
    template <typename Work, typename Result = std::invoke_result_t<Work&>>
    void queueRequest(Work work, std::function<void(std::type_identity_t<Result>)> callback);

    //==============================================================================
    // Worker thread only: the building blocks of the request jobs (see Shared; the
    // client's own jobs use them through its share, so that they may outlive it).

    bool refreshAccessTokenSync();
    HttpResponse performAuthedWithRetry(std::function<HttpResponse(const juce::String& accessToken)> request);
    HttpResponse send(const HttpRequest& request);
    CommunityListResult fetchPresetsSync(const ListQuery& query);
    HttpRequest makeJsonPost(const juce::String& path, const juce::var& body) const;
    juce::String unauthorisedErrorText() const;
    const juce::String& currentAccessToken() const;
    const juce::String& currentRefreshToken() const;
    bool isClosing() const;
    HttpCancellation& ownConnections();

    /** Whether an address may receive sign-in tokens: https, or plain http to a
        loopback address only. */
    static bool isAcceptableBaseUrl(const juce::String& url);

private:
    /** Hands the owner's callbacks to the shared state, then queues the job. */
    void enqueue(std::function<void()> job);

    std::shared_ptr<Shared> shared;
    std::shared_ptr<Worker> worker;
    juce::String baseUrl;
    juce::String installationId;
    int closeWaitMs = kCloseWaitMs;
};

/** What the client, its worker thread and its jobs own together: the transport, the
    session and the closing state. Whichever lets go last frees it, so a job left
    running by a closed client still finds all of it. */
class KorvelCommunityClient::Shared
{
public:
    Shared(std::unique_ptr<HttpTransport> transport, Timing timing, juce::String baseUrl);

    /** The owner's callbacks as the jobs see them (copied under a lock). Message thread. */
    void takeCallbacks(const std::function<void(const juce::String&)>& refreshTokenChanged,
                       const std::function<void()>& sessionExpired);

    /** Marks the state as closing and aborts the transfers in progress. Any thread. */
    void close();

    // The building blocks of the request jobs, documented here; worker thread only.

    /** Refreshes the access token. False when there is no refresh token, when the
        refresh was refused with 429 beyond the back-off (session unchanged), when the
        client is closing (session unchanged), or after any other failure (session
        dropped and onSessionExpired posted). */
    bool refreshAccessTokenSync();

    /** Sends an authorised request with a fresh access token, refreshing before it
        when needed and once after a 401. */
    HttpResponse performAuthedWithRetry(std::function<HttpResponse(const juce::String& accessToken)> request);

    /** One request through the transport; "Network error" once the client is closing. */
    HttpResponse send(const HttpRequest& request);

    /** One page of a listing (used by both listing jobs). */
    CommunityListResult fetchPresetsSync(const ListQuery& query);

    /** A JSON POST of `body` (an object) to baseUrl + path, without a token. */
    HttpRequest makeJsonPost(const juce::String& path, const juce::var& body) const;

    /** The error text of an authorised request that ended with status 401:
        "rate_limited" while the session is kept, "session_expired" otherwise. */
    juce::String unauthorisedErrorText() const;

    /** Both tokens, as the worker sees them. */
    const juce::String& currentAccessToken() const { return accessToken; }
    const juce::String& currentRefreshToken() const { return refreshToken; }

    /** Sets or clears both tokens (the jobs of setSession and clearSession). */
    void changeSession(juce::String newAccessToken, juce::String newRefreshToken, int expiresInSeconds);

    /** True once the client is closing; a job checks it between its steps. */
    bool isClosing() const { return closing.load(); }

    /** Aborts, when the client closes, the connections that a job opens itself (uploads,
        downloads) through openStream. */
    HttpCancellation& ownConnections() { return streams; }

    /** The unconnected stream of a transfer, opened by the transport and aborted when the
        client closes; none without a transport or once the client is closing. */
    std::unique_ptr<HttpStream> openStream(const juce::URL& url, bool usePost);

    const juce::String& getBaseUrl() const { return baseUrl; }
    int getMaxListingPages() const { return maxListingPages.load(); }

    /** Posts to the message thread. */
    static void postToMessageThread(std::function<void()> message);

private:
    friend class KorvelCommunityClient;

    void dropSession();
    juce::uint32 now() const { return nowMs(); }

    const std::unique_ptr<HttpTransport> transport;
    HttpCancellation streams;
    const juce::String baseUrl;
    const std::vector<int> retryDelaysMs;
    const std::function<bool(int)> sleepFor;
    const std::function<juce::uint32()> nowMs;
    std::mutex callbackLock;
    std::function<void(const juce::String&)> onRefreshTokenChanged;
    std::function<void()> onSessionExpired;
    // Worker-thread state: changed only by jobs.
    juce::String accessToken;
    juce::String refreshToken;
    juce::uint32 accessExpiryMs = 0;
    // Written on the message thread by setSession and clearSession and on the worker.
    std::atomic<bool> hasSession { false };
    std::atomic<bool> closing { false };
    std::atomic<int> maxListingPages { kMaxListingPages };
};

/** The worker of the client: one thread that runs queued jobs one at a time, in order.
    The thread shares the worker with its owner and may outlive it; it deletes its thread
    object itself when it ends. */
class KorvelCommunityClient::Worker final : public std::enable_shared_from_this<Worker>
{
public:
    Worker() = default;

    /** The name the thread runs under. */
    juce::String getThreadName() const { return "KorvelCommunityClient"; }

    /** Starts the thread; false when none could be started (queued jobs then never run). */
    bool start();

    /** Asks the thread to exit, destroys the queued jobs without running them and waits
        at most waitMs (negative: no time-out) for the running job to end. True when the
        thread has exited; otherwise it ends by itself after its job. Never kills it.
        Safe to call more than once. */
    bool stop(int waitMs);

    /** Appends a job; never refuses one. */
    void enqueue(std::function<void()> job);

private:
    void run();
    bool shouldExit() const;

    mutable std::mutex lock;
    std::vector<std::function<void()>> jobs;
    bool exitAsked = false;
    // The running thread's object while it runs (to ask it to exit: the client's waits
    // watch for that), under the lock.
    juce::Thread* thread = nullptr;
    juce::WaitableEvent wake;
    juce::WaitableEvent finished { true };
};

template <typename Work, typename Result>
void KorvelCommunityClient::queueRequest(Work work, std::function<void(std::type_identity_t<Result>)> callback)
{
    enqueue([state = shared, work = std::move(work), callback = std::move(callback)]() mutable {
        auto result = work();
        // Closing: nobody waits for this result, and a transfer cut short would only
        // report a false failure.
        if (state->isClosing())
            return;
        Shared::postToMessageThread(
            [callback = std::move(callback), result = std::move(result)]() mutable { callback(std::move(result)); });
    });
}
} // namespace Service
