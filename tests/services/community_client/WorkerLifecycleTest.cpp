/*
 * Checks that queued jobs run in order with their results arriving on the message thread, and that
 * a destroyed client delivers nothing more. The closing tests first bring the worker into a known
 * state, such as idle, held in a request, waiting to retry or blocked in a secret store. They then
 * destroy the client and pump messages, so that a late callback would be counted. Work cut short
 * by closing must not look like a failed refresh, which would end the session.
 */
#include "ClientFixture.h"

#include "services/common/OutlivingThreads.h"
#include "support/MemorySecretStore.h"

using client_test::ClientTest;
using client_test::describeAll;
using Service::DeviceAuthPollResult;
using Service::KorvelCommunityClient;

namespace
{
using WorkerTest = ClientTest;

TEST_F(WorkerTest, ResultsArriveOnTheMessageThreadInQueueOrder)
{
    // The replies are used in turn, one for each poll, so the third poll gets the 500 and arrives
    // as Error without stopping the two behind it.
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", R"([
        {"json": {"status": "pending"}}, {"json": {"status": "expired"}}, {"status": 500},
        {"json": {"status": "denied"}}, {"json": {"status": "approved", "accessToken": "a", "refreshToken": "r"}}])"));
    auto& c = makeClient();

    std::vector<std::pair<int, DeviceAuthPollResult::Status>> arrived;
    bool allOnMessageThread = true;
    // The callbacks run after the loop has ended, so i is captured by value, while the shared
    // vector and flag are captured by reference.
    for (int i = 0; i < 5; ++i)
        c.pollDeviceAuth("dev-" + juce::String(i), [&, i](DeviceAuthPollResult r) {
            allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
            arrived.emplace_back(i, r.status);
        });

    ASSERT_TRUE(grs_test::pumpUntil([&] { return arrived.size() == 5; }, 20000));
    using S = DeviceAuthPollResult::Status;
    const std::vector<std::pair<int, S>> expected {
        { 0, S::Pending }, { 1, S::Expired }, { 2, S::Error }, { 3, S::Denied }, { 4, S::Approved }
    };
    EXPECT_EQ(arrived, expected);
    EXPECT_TRUE(allOnMessageThread);

    // The requests went out in the same order.
    const auto log = service.requests();
    ASSERT_EQ(log.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(log[i]["body"].toString(), "{\r\n  \"deviceCode\": \"dev-" + juce::String(i) + "\"\r\n}");
}

TEST_F(WorkerTest, ClosingWithAHeldRequestAndQueuedJobsRunsNoneOfThem)
{
    // The held reply keeps the worker inside the first request, so the three jobs queued next
    // cannot start.
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", R"({"hold": true, "json": {"status": "pending"}})"));
    ASSERT_TRUE(service.script("POST", "/api/auth/device", R"({"json": {"deviceCode": "d"}, "times": -1})"));
    auto& c = makeClient();

    int callbacks = 0;
    c.pollDeviceAuth("held", [&](DeviceAuthPollResult) { ++callbacks; });
    for (int i = 0; i < 3; ++i)
        c.startDeviceAuth("queued", [&](Service::DeviceAuthStartResult) { ++callbacks; });
    // Without this wait the client could be closed before the poll was sent, and the test would no
    // longer cover a request in progress.
    ASSERT_TRUE(waitForRequests(1));

    client.reset();

    grs_test::pumpMessages(100);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(describeAll(service.requests()), (std::vector<juce::String> { "POST /api/auth/device/poll" }));
}

TEST_F(WorkerTest, ClosingDuringTheBackOffKeepsTheSession)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"({"status": 429, "times": -1})"));
    auto timing = KorvelCommunityClient::Timing::standard();
    // A single delay of 30 seconds is long enough for the close to fall inside the wait before the
    // second attempt.
    timing.retryDelaysMs = { 30000 };
    client = std::make_unique<KorvelCommunityClient>(std::make_unique<Service::JuceHttpTransport>(), timing);
    int expired = 0;
    int rotatedCalls = 0;
    int callbacks = 0;
    client->onSessionExpired = [&] { ++expired; };
    client->onRefreshTokenChanged = [&](const juce::String&) { ++rotatedCalls; };
    client->setSession("acc-0", "ref-0", 0);
    // The job holds the plain pointer because client.reset() empties the unique_ptr before it runs
    // the destructor, so a job reading client at that point would find null.
    client->queueRequest([c = client.get()] { return c->refreshAccessTokenSync(); }, [&](bool) { ++callbacks; });
    ASSERT_TRUE(waitForRequests(1));

    client.reset();

    grs_test::pumpMessages(100);
    // Breaking off the wait is neither an expired session nor a finished refresh, so none of the
    // three callbacks runs and no second request is sent.
    EXPECT_EQ(expired, 0);
    EXPECT_EQ(rotatedCalls, 0);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(WorkerTest, ClosingWhileARefreshIsHeldOpenDoesNotDropTheSession)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"({"hold": true})"));
    auto& c = makeClient();
    c.setSession("", "ref-0", 0);
    int callbacks = 0;
    c.queueRequest([&c] { return c.refreshAccessTokenSync(); }, [&](bool) { ++callbacks; });
    ASSERT_TRUE(waitForRequests(1));

    client.reset();

    grs_test::pumpMessages(100);
    // An unreachable service does end the session, so a refresh cut off by closing has to be told
    // apart from one that failed by itself.
    EXPECT_EQ(sessionExpiredCalls, 0);
    EXPECT_EQ(callbacks, 0);
}

// The real transport, with a count of what reaches it and a note of when it goes.
class CountingTransport final : public Service::HttpTransport
{
public:
    // The counters live outside the transport so they can be read after it is destroyed, and they
    // are atomic because the client's worker thread updates them while the test reads them.
    struct Counts
    {
        std::atomic<int> requests { 0 };
        std::atomic<int> aborts { 0 };
        std::atomic<bool> destroyed { false };
    };

    explicit CountingTransport(Counts& c) : counts(c) {}
    ~CountingTransport() override { counts.destroyed = true; }

    Service::HttpResponse perform(const Service::HttpRequest& request) override
    {
        // Counted before the call is passed on, so a request that never gets a reply is included.
        ++counts.requests;
        return inner.perform(request);
    }

    void abort() override
    {
        ++counts.aborts;
        inner.abort();
    }

private:
    Counts& counts;
    Service::JuceHttpTransport inner;
};

TEST(WorkerAlone, ClosingAnIdleClientIsQuiet)
{
    client_test::ScopedBaseUrl url("http://127.0.0.1:9");
    for (int i = 0; i < 3; ++i)
    {
        // Declared outside the client's scope, since the transport writes to it from its own
        // destructor.
        CountingTransport::Counts counts;
        int expired = 0;
        std::atomic<int> rotated { 0 };
        {
            KorvelCommunityClient c(std::make_unique<CountingTransport>(counts));
            c.onSessionExpired = [&] { ++expired; };
            c.onRefreshTokenChanged = [&](const juce::String&) { ++rotated; };
            c.setSession("a", "r", 60);
            c.clearSession();
            EXPECT_FALSE(c.hasActiveSession());
        }
        // The destructor has returned: the worker has exited and the transport is gone.
        EXPECT_TRUE(counts.destroyed.load()) << i;
        EXPECT_EQ(counts.aborts.load(), 1) << "closing aborts the transport once";
        grs_test::pumpMessages(20);
        EXPECT_EQ(counts.requests.load(), 0) << "an idle client sends nothing";
        EXPECT_EQ(expired, 0);
        EXPECT_EQ(rotated.load(), 0);
    }
}

TEST(WorkerAlone, ClosingLeavesAJobBlockedInTheSecretStoreToFinishAndDeliversNothing)
{
    client_test::ScopedBaseUrl url("http://127.0.0.1:9");
    auto items = std::make_shared<grs_test::MemorySecretStore::Items>();
    items->set("refresh_token", "stored");
    items->holdRetrieves();
    CountingTransport::Counts counts;
    auto timing = KorvelCommunityClient::Timing::standard();
    // No wait at all: closing returns at once and leaves the blocked job.
    timing.closeWaitMs = 0;
    auto c = std::make_unique<KorvelCommunityClient>(std::make_unique<CountingTransport>(counts), timing);
    int delivered = 0;
    // The job owns its store through the captured shared pointer and uses nothing of the client,
    // because it goes on running after the client is gone.
    c->queueRequest([secrets = std::make_shared<grs_test::MemorySecretStore>(items)] {
        return secrets->retrieve("refresh_token").value_or(juce::String());
    }, [&](juce::String) { ++delivered; });
    c->setSession("", "ref-0", 0);
    c->fetchProfile([&](Service::ProfileResult) { ++delivered; });
    // Closing before the job has reached the store would simply drop it, so the test waits until
    // the retrieve is blocked.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return items->waitingRetrieves() > 0; }));

    c.reset();

    // Returned while the store still holds the job; the job's thread still shares the transport.
    EXPECT_TRUE(items->isHeld());
    EXPECT_FALSE(counts.destroyed.load());
    items->releaseRetrieves();
    ASSERT_TRUE(grs_test::pumpUntil([] { return Service::OutlivingThreads::running() == 0; }));
    // The transport holds a reference to counts, a local of this test. Returning before the
    // transport is destroyed would let its destructor write to a variable that no longer exists.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return counts.destroyed.load(); }));
    grs_test::pumpMessages(50);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(counts.requests.load(), 0) << "the jobs queued behind it were dropped";
}

TEST(WorkerAlone, ThreadHasItsName)
{
    KorvelCommunityClient::Worker worker;
    EXPECT_EQ(worker.getThreadName(), "KorvelCommunityClient");
}
} // namespace
