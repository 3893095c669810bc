/*
 * Drives a CommunityCatalogStore through first syncs, deltas, failures, searches and background
 * loads against a scripted catalog service. A test queues replies in the order the requests are
 * expected, builds the store on the fixture's client, moves the fake clock and pumps messages
 * until the store has settled. It then compares the recorded query strings, the callback trail and
 * the resulting rows. Replies must be queued before the request that consumes them, and the
 * recorded requests have to be cleared between phases, since the query lists are compared whole.
 */
#include "CatalogFixture.h"

#include "services/community/CommunityCatalogStore.h"

using catalog_test::CatalogClientTest;
using catalog_test::generatedPage;
using catalog_test::listingReply;
using catalog_test::presetJson;
using catalog_test::queriesTo;
using Service::CommunityCatalogStore;
using SyncState = Service::CommunityCatalogStore::SyncState;
using SyncReason = Service::CommunityCatalogStore::SyncReason;

namespace
{
const juce::String kListing { "/api/community/presets" };
constexpr juce::int64 kStart = 1714550400000; // 2024-05-01T08:00:00Z
constexpr juce::int64 kDay = 86400000;

// A first sync asks for the popular rows in one page of 500, and later refreshes send the same
// query.
const juce::String kPopularCold { "sort=popular&limit=500&offset=0" };
// Builds the query the store should send for one page of the newest-first listing, so
// newestPage(1000) gives "sort=newest&limit=1000&offset=1000". Parameter order matters, because
// the tests compare complete strings.
juce::String newestPage(int offset, const juce::String& since = {})
{
    auto query = "sort=newest&limit=1000&offset=" + juce::String(offset);
    // An empty since means a full listing, and then the parameter is absent altogether. Otherwise
    // the value goes through the client's own escaper, so the expected text has the same escaped
    // form as the request.
    if (since.isNotEmpty())
        query << "&since=" << Service::KorvelCommunityClient::escapeUrlValue(since);
    return query;
}

// Holds the clock, the mirror folder and the callback records that the store under test shares
// with the test body.
class CatalogSyncTest : public CatalogClientTest
{
protected:
    // Creates the client first, because the store takes a raw pointer to it. The clock is passed
    // as a lambda over now, so moving now later is seen by a store that already exists. Both
    // callbacks are set before any request, so the first Syncing state is recorded too.
    CommunityCatalogStore& makeStore()
    {
        makeClient();
        store = std::make_unique<CommunityCatalogStore>(client.get(), folder, [this] { return now.load(); });
        store->onSyncStateChanged = [this](SyncState s) { states.push_back(s); };
        store->onCatalogChanged = [this] { ++catalogChanges; };
        return *store;
    }

    /** Asks for a sync and waits until it ended (at once when it did not start). */
    void syncAndWait(SyncReason reason)
    {
        // A throttled request leaves nothing in progress, so the wait returns at once and the
        // caller tells the two outcomes apart by the requests or the states.
        store->requestSync(reason);
        EXPECT_TRUE(grs_test::pumpUntil([this] { return ! store->isSyncInProgress(); }, 60000));
    }

    std::vector<juce::String> listings() { return queriesTo(service.requests(), kListing); }

    /** A finished first sync with one row "a" updated at the given time. */
    void coldSyncWithOneRow(const juce::String& updatedAt = "2024-05-01T10:00:00Z")
    {
        // The first reply answers the popular request and is empty, so row "a" can come only from
        // the full listing that follows. That listing also sets the delta mark to updatedAt.
        ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
        ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({ presetJson("a", "preset", updatedAt) })));
        syncAndWait(SyncReason::Open);
        ASSERT_EQ(store->getLastSyncIso(), updatedAt);
        // Drops the requests of the cold sync, and the two lines below clear the callback records,
        // so a caller's expectations start from zero.
        ASSERT_TRUE(service.reset());
        states.clear();
        catalogChanges = 0;
    }

    // The store goes first because it holds the client's raw pointer, and its callbacks write to
    // states and catalogChanges, which are declared after it and would otherwise be destroyed
    // before it.
    void TearDown() override
    {
        store.reset();
        CatalogClientTest::TearDown();
    }

    juce::File folder = home.folder().getChildFile("config/Korvel");
    // Atomic, so the store may read the clock from a thread other than the one that moves it.
    std::atomic<juce::int64> now { kStart };
    std::unique_ptr<CommunityCatalogStore> store;
    std::vector<SyncState> states;
    int catalogChanges = 0;
};

TEST_F(CatalogSyncTest, FirstSyncReadsThePopularRowsThenEveryPageNewestFirst)
{
    // Replies are consumed in this order: 3 popular rows, two full pages of 1000 and a short page
    // of 5. The short page ends the paging, so no request for offset 3000 follows. The newest time
    // sits on the middle page.
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(3, 0, "pop", "2024-05-02T00:00:00Z")));
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(1000, 0, "n", "2024-05-03T00:00:00Z")));
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(1000, 1000, "n", "2024-05-05T00:00:00Z")));
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(5, 2000, "n", "2024-05-04T00:00:00Z")));
    auto& s = makeStore();

    syncAndWait(SyncReason::Open);

    EXPECT_EQ(listings(),
              (std::vector<juce::String> { kPopularCold, newestPage(0), newestPage(1000), newestPage(2000) }));
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, SyncState::Idle }));
    // Slugs have the prefixes "pop" and "n", so no row replaces another and the counts simply add
    // up to 2008.
    EXPECT_EQ(s.getRows().size(), 3u + 2005u);
    EXPECT_EQ(s.getRows().front().remoteSlug, "pop0");
    // The mark is the greatest update time over all pages: 05-05 from the second page, not 05-04
    // from the last one read.
    EXPECT_EQ(s.getLastSyncIso(), "2024-05-05T00:00:00Z");
    EXPECT_EQ(s.getLastSyncMs(), kStart);
    EXPECT_EQ(s.getLastPopularSyncMs(), kStart);
    EXPECT_TRUE(s.getLastError().isEmpty());
    // Once for the popular rows, once for the whole listing.
    EXPECT_EQ(catalogChanges, 2);

    // The popular refresh time is kept on disk.
    const auto meta = juce::parseXML(folder.getChildFile("community-catalog.meta.xml"));
    // Fatal, because the next lines dereference the parsed document.
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getStringAttribute("lastSyncIso"), "2024-05-05T00:00:00Z");
    EXPECT_EQ(juce::Time::fromISO8601(meta->getStringAttribute("lastPopularSyncIso")).toMilliseconds(), kStart);
    EXPECT_EQ(juce::parseXML(folder.getChildFile("community-catalog.xml"))->getNumChildElements(), 2008);
}

TEST_F(CatalogSyncTest, LaterSyncsAskOnlyForChangesAndThePopularRowsOnceADay)
{
    makeStore();
    coldSyncWithOneRow("2024-05-01T10:00:00Z");

    // Right after: one delta page, no popular request (the last one is fresh).
    ASSERT_TRUE(
        service.scriptReplies("GET", kListing, listingReply({ presetJson("b", "curve", "2024-05-01T11:00:00Z") })));
    // The popular rows were read at kStart and are now one second old, far below the day that
    // makes them due.
    now += 1000;
    syncAndWait(SyncReason::Open);
    EXPECT_EQ(listings(), (std::vector<juce::String> { newestPage(0, "2024-05-01T10:00:00Z") }));
    EXPECT_EQ(store->getRows().size(), 2u);
    EXPECT_EQ(store->getLastSyncIso(), "2024-05-01T11:00:00Z");
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, SyncState::Idle }));

    // A day after the popular rows were read: the delta, then the popular refresh.
    ASSERT_TRUE(service.reset());
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    ASSERT_TRUE(
        service.scriptReplies("GET", kListing, listingReply({ presetJson("top", "preset", "2024-04-01T00:00:00Z") })));
    // Exactly one day after the popular read, which already counts as due. The delta read a second
    // after kStart does not matter here, as the two times are kept apart.
    now = kStart + kDay;
    syncAndWait(SyncReason::Forced);
    EXPECT_EQ(listings(), (std::vector<juce::String> { newestPage(0, "2024-05-01T11:00:00Z"), kPopularCold }));
    EXPECT_EQ(store->getLastPopularSyncMs(), kStart + kDay);
    EXPECT_EQ(store->getRows().size(), 3u);
    // The popular rows never move the delta mark.
    EXPECT_EQ(store->getLastSyncIso(), "2024-05-01T11:00:00Z");

    // A popular refresh that brings no rows still records its time on disk.
    ASSERT_TRUE(service.reset());
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    // Two days after the last popular read at kStart + kDay, so the refresh is due again and two
    // requests are expected.
    now = kStart + 3 * kDay;
    syncAndWait(SyncReason::Forced);
    EXPECT_EQ(listings().size(), 2u);
    // A second store without a client can only know what the first one wrote, so this checks the
    // file rather than memory.
    CommunityCatalogStore reloaded(nullptr, folder);
    reloaded.loadFromDisk();
    EXPECT_EQ(reloaded.getLastPopularSyncMs(), kStart + 3 * kDay);
}

// Checks each limit one millisecond below and exactly at it: 300000 ms for QueryChanged and 30000
// ms for EmptyResult. Open and Forced go through without such a wait.
TEST_F(CatalogSyncTest, ThrottlesHoldBackSyncsByReason)
{
    struct Case
    {
        SyncReason reason;
        juce::int64 after;
        bool syncs;
    };
    const Case cases[] = {
        { SyncReason::QueryChanged, 299999, false },
        { SyncReason::QueryChanged, 300000, true },
        { SyncReason::EmptyResult, 29999, false },
        { SyncReason::EmptyResult, 30000, true },
        { SyncReason::Open, 1, true },
        { SyncReason::Forced, 0, true },
        // A clock that went back never holds a sync back.
        { SyncReason::QueryChanged, -1000, true },
        { SyncReason::EmptyResult, -1, true },
    };

    makeStore();
    coldSyncWithOneRow();
    for (const auto& c : cases)
    {
        ASSERT_TRUE(service.reset());
        ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
        // Offsets count from the last sync that really ran. After the 299999 case is held back,
        // the time is unchanged, so the next case lands at 300000 from the same sync.
        const auto lastSync = store->getLastSyncMs();
        now = lastSync + c.after;

        syncAndWait(c.reason);
        // A sync makes exactly one request here: the page is empty, and the cases together advance
        // the clock by less than six minutes, so the popular refresh never becomes due.
        EXPECT_EQ(listings().size(), c.syncs ? 1u : 0u) << (int) c.reason << " after " << c.after;
        if (! c.syncs)
        {
            EXPECT_EQ(store->getLastSyncMs(), lastSync);
        }
    }
}

TEST_F(CatalogSyncTest, ARequestWhileASyncRunsDoesNothing)
{
    // The held reply belongs to the popular request and keeps the first sync open until release()
    // is called.
    ASSERT_TRUE(service.script("GET", kListing, R"({"hold": true, "json": {"presets": []}})"));
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    auto& s = makeStore();

    s.requestSync(SyncReason::Open);
    // Waits until the service has seen the request, so the calls below meet a sync that is really
    // under way.
    ASSERT_TRUE(waitForRequests(1));
    for (const auto reason :
         { SyncReason::Open, SyncReason::QueryChanged, SyncReason::EmptyResult, SyncReason::Forced })
        s.requestSync(reason);
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing }));

    ASSERT_TRUE(service.release());
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! s.isSyncInProgress(); }, 30000));
    // Only the two requests of the first sync appear: the four extra calls were neither run nor
    // queued for later.
    EXPECT_EQ(listings(), (std::vector<juce::String> { kPopularCold, newestPage(0) }));
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, SyncState::Idle }));
}

TEST_F(CatalogSyncTest, DeltaRowsReplaceEraseOrLeaveRowsBySlug)
{
    makeStore();
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    ASSERT_TRUE(
        service.scriptReplies("GET", kListing, listingReply({ presetJson("a"), presetJson("b"), presetJson("c") })));
    syncAndWait(SyncReason::Open);
    ASSERT_EQ(store->getRows().size(), 3u);

    // Covers one outcome per row: "a" is stored and gets removed, "b" has an unknown type, "c" is
    // replaced, and "d" is hidden and was never stored, so it must not be added.
    ASSERT_TRUE(service.scriptReplies("GET", kListing,
                                      listingReply({
                                          presetJson("a", "preset", "2024-05-09T00:00:00Z", "removed"),
                                          presetJson("b", "wavetable", "2024-05-08T00:00:00Z", "active", "New B"),
                                          presetJson("c", "curve", "2024-05-07T00:00:00Z", "active", "New C"),
                                          presetJson("d", "preset", "2024-05-06T00:00:00Z", "hidden"),
                                      })));
    now += 1000;
    syncAndWait(SyncReason::Open);

    ASSERT_EQ(store->getRows().size(), 2u);
    EXPECT_EQ(store->getRows()[0].remoteSlug, "b");
    EXPECT_EQ(store->getRows()[0].name, "Title b"); // an unknown type leaves the row as it was
    EXPECT_EQ(store->getRows()[1].remoteSlug, "c");
    EXPECT_EQ(store->getRows()[1].name, "New C");
    EXPECT_EQ(store->getRows()[1].presetType, Service::PresetType::Curve);
    // The greatest update time of the reply, erased rows included.
    EXPECT_EQ(store->getLastSyncIso(), "2024-05-09T00:00:00Z");
}

// Offsets count positions within one filtered listing, so since must stay fixed while paging.
// Moving it to the 05-02 of the first page would make offset 1000 point into a different list.
TEST_F(CatalogSyncTest, AFullDeltaPageKeepsPagingWithTheSameSince)
{
    makeStore();
    coldSyncWithOneRow("2024-05-01T10:00:00Z");

    ASSERT_TRUE(service.script("GET", kListing, generatedPage(1000, 0, "d", "2024-05-02T00:00:00Z")));
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(7, 1000, "d", "2024-05-03T00:00:00Z")));
    now += 1000;
    syncAndWait(SyncReason::Forced);

    EXPECT_EQ(listings(), (std::vector<juce::String> { newestPage(0, "2024-05-01T10:00:00Z"),
                                                       newestPage(1000, "2024-05-01T10:00:00Z") }));
    // The first page is full with 1000 rows, so a second is asked for; its 7 rows end the paging.
    // With row "a" from the cold sync that makes 1008.
    EXPECT_EQ(store->getRows().size(), 1u + 1007u);
    EXPECT_EQ(store->getLastSyncIso(), "2024-05-03T00:00:00Z");
    // Applied once, after the last page.
    EXPECT_EQ(catalogChanges, 1);
}

// A dropped connection ends Offline, while an answer that is an HTTP error or lacks the presets
// list ends in Error. The error text comes from the reply's own "error" field when there is one.
TEST_F(CatalogSyncTest, FailedSyncsEndOfflineOrInErrorAndKeepTheRows)
{
    makeStore();
    coldSyncWithOneRow();

    struct Case
    {
        const char* reply;
        SyncState state;
        juce::String error;
    };
    const Case cases[] = {
        { R"({"drop": true})", SyncState::Offline, "Network error" },
        { R"({"status": 503, "json": {"error": "maintenance"}})", SyncState::Error, "maintenance" },
        { R"({"status": 200, "json": {}})", SyncState::Error, "Malformed response" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(service.script("GET", kListing, c.reply));
        // Cleared per case, so each failure must show its own Syncing step even though the store
        // starts from the previous case's failed state.
        states.clear();
        now += 1000;
        syncAndWait(SyncReason::Forced);
        EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, c.state })) << c.reply;
        EXPECT_EQ(store->getState(), c.state);
        EXPECT_EQ(store->getLastError(), c.error);
        ASSERT_EQ(store->getRows().size(), 1u);
        EXPECT_EQ(store->getRows()[0].remoteSlug, "a");
    }
    // Counted over all three failures, as catalogChanges is not reset inside the loop.
    EXPECT_EQ(catalogChanges, 0);

    // The next successful sync returns to Idle and forgets the error.
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    states.clear();
    // The clock has not moved since the last failure; Forced needs no elapsed time.
    syncAndWait(SyncReason::Forced);
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, SyncState::Idle }));
    EXPECT_TRUE(store->getLastError().isEmpty());
}

// The popular rows are optional to a sync: their failure costs neither the listing nor the Idle
// end state, and it leaves no error text behind.
TEST_F(CatalogSyncTest, AFailedPopularRequestDoesNotStopTheFirstSync)
{
    ASSERT_TRUE(service.script("GET", kListing, R"({"status": 500})"));
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({ presetJson("a") })));
    auto& s = makeStore();

    syncAndWait(SyncReason::Open);
    EXPECT_EQ(s.getState(), SyncState::Idle);
    EXPECT_EQ(s.getRows().size(), 1u);
    // Zero stands for never read, which against the fake clock is far more than a day ago.
    EXPECT_EQ(s.getLastPopularSyncMs(), 0);

    // So the next delta sync refreshes the popular rows; a failed refresh ends Idle too.
    ASSERT_TRUE(service.reset());
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    // The same dropped connection ends a sync Offline when it hits the delta request; here it hits
    // the popular refresh after the delta has succeeded.
    ASSERT_TRUE(service.script("GET", kListing, R"({"drop": true})"));
    now += 1000;
    states.clear();
    syncAndWait(SyncReason::Open);
    EXPECT_EQ(listings(), (std::vector<juce::String> { newestPage(0, "2024-05-01T10:00:00Z"), kPopularCold }));
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, SyncState::Idle }));
    EXPECT_EQ(s.getLastPopularSyncMs(), 0);
    EXPECT_TRUE(s.getLastError().isEmpty());
}

// The throttle key is the text together with the tags, and a repeat of the same key is let through
// once 5000 ms have passed.
TEST_F(CatalogSyncTest, SearchFallbackIsThrottledPerTextAndTags)
{
    // The first search returns one active and one deleted row, and only "hit" may be stored. The
    // empty reply scripted next serves the later searches.
    ASSERT_TRUE(service.scriptReplies(
        "GET", kListing, listingReply({ presetJson("hit"), presetJson("gone", "preset", "x", "deleted") })));
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({}, -1)));
    auto& s = makeStore();

    s.requestSearchFallback("warm tube", { "Tube" });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return catalogChanges == 1; }, 20000));
    EXPECT_EQ(s.getRows().size(), 1u);
    EXPECT_EQ(s.getRows()[0].remoteSlug, "hit");
    // A search is no sync: neither the state nor the sync times move.
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(s.getLastSyncMs(), 0);
    EXPECT_TRUE(s.getLastSyncIso().isEmpty());

    now += 4999;
    s.requestSearchFallback("warm tube", { "Tube" }); // throttled
    // Sent although it comes in the same millisecond as the throttled call, because the extra tag
    // makes it a different search.
    s.requestSearchFallback("warm tube", { "Tube", "Lo-Fi" });
    now += 1;
    s.requestSearchFallback("warm tube", { "Tube" }); // 5 s after the first
    // An empty search is still sent, without the q and tag parameters.
    s.requestSearchFallback("", {});

    ASSERT_TRUE(grs_test::pumpUntil([&] { return listings().size() == 4; }, 20000));
    // Gives a wrongly sent fifth request, or a change caused by the empty replies, time to show up
    // before the exact comparison.
    grs_test::pumpMessages(50);
    EXPECT_EQ(listings(), (std::vector<juce::String> {
                              "sort=newest&limit=100&offset=0&q=warm%20tube&tag=Tube",
                              "sort=newest&limit=100&offset=0&q=warm%20tube&tag=Tube&tag=Lo-Fi",
                              "sort=newest&limit=100&offset=0&q=warm%20tube&tag=Tube",
                              "sort=newest&limit=100&offset=0",
                          }));
    // Empty replies change nothing.
    EXPECT_EQ(catalogChanges, 1);
}

TEST_F(CatalogSyncTest, AFailedSearchFallbackChangesNothing)
{
    ASSERT_TRUE(service.script("GET", kListing, R"({"status": 500})"));
    auto& s = makeStore();
    s.requestSearchFallback("x", {});
    ASSERT_TRUE(waitForRequests(1));
    // The request has only been seen by the service at this point; pumping lets the failed reply
    // reach the store before the checks that nothing happened.
    grs_test::pumpMessages(200);
    EXPECT_EQ(s.getState(), SyncState::Idle);
    EXPECT_TRUE(s.getLastError().isEmpty());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(catalogChanges, 0);
    EXPECT_FALSE(s.isSyncInProgress());
}

TEST_F(CatalogSyncTest, ResultsArrivingAfterTheStoreWasDestroyedAreDropped)
{
    // The delay keeps the first reply pending for 300 ms, long enough for the store to be
    // destroyed while its request is open.
    ASSERT_TRUE(service.script("GET", kListing, R"({"delay_ms": 300, "json": {"presets": []}})"));
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({ presetJson("a") }, -1)));
    auto& s = makeStore();
    s.requestSync(SyncReason::Open);
    s.requestSearchFallback("x", {});
    ASSERT_TRUE(waitForRequests(1));

    // Only the store goes away; the client lives on until TearDown and can still finish its work.
    store.reset();
    // The listings finish and post their results; nothing may reach the store.
    ASSERT_TRUE(waitForRequests(2));
    grs_test::pumpMessages(500);
    EXPECT_EQ(catalogChanges, 0);
    // Syncing was reported before the store was destroyed. An Idle after it would mean that a late
    // result had still reached the callbacks.
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing }));
    EXPECT_FALSE(folder.getChildFile("community-catalog.xml").exists());
}

TEST_F(CatalogSyncTest, ABackgroundLoadDeliversTheMirrorAndWhatWasAskedMeanwhileWaitsForIt)
{
    makeStore();
    coldSyncWithOneRow("2024-05-01T10:00:00Z");

    // The next window's store over the same files reads them on the client's worker.
    const auto reopen = [this] {
        // Repeats makeStore without makeClient, since the existing client has to be kept. The new
        // store is built before the assignment destroys the old one.
        store = std::make_unique<CommunityCatalogStore>(client.get(), folder, [this] { return now.load(); });
        store->onSyncStateChanged = [this](SyncState s) { states.push_back(s); };
        store->onCatalogChanged = [this] { ++catalogChanges; };
        store->loadInBackground();
    };
    reopen();
    // The loaded content is delivered while messages are pumped, and none have been pumped yet, so
    // the store is still empty and the two requests below have to wait.
    EXPECT_FALSE(store->isLoaded());
    EXPECT_TRUE(store->getRows().empty());
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    store->requestSync(SyncReason::Open);
    store->requestSearchFallback("warm", {});
    EXPECT_FALSE(store->isSyncInProgress());
    EXPECT_TRUE(states.empty());

    // The rows arrive, then the sync runs against the loaded times: a delta, then the search.
    ASSERT_TRUE(grs_test::pumpUntil([this] { return store->isLoaded(); }));
    EXPECT_EQ(store->getRows().size(), 1u);
    EXPECT_EQ(store->getLastSyncIso(), "2024-05-01T10:00:00Z");
    // This one change comes from the load itself; the empty delta that follows adds none.
    EXPECT_EQ(catalogChanges, 1);
    ASSERT_TRUE(grs_test::pumpUntil([this] { return listings().size() == 2 && ! store->isSyncInProgress(); }));
    // The waiting sync used the loaded mark. Had it run before the load, it would have been a
    // first sync, with a popular request and no since.
    EXPECT_EQ(listings(), (std::vector<juce::String> { newestPage(0, "2024-05-01T10:00:00Z"),
                                                       "sort=newest&limit=100&offset=0&q=warm" }));
    EXPECT_EQ(states, (std::vector<SyncState> { SyncState::Syncing, SyncState::Idle }));

    // A store closed before its content arrives receives nothing.
    catalogChanges = 0;
    reopen();
    // Destroyed before any message is pumped, so the load's result arrives when there is no store
    // left to take it.
    store.reset();
    grs_test::pumpMessages(50);
    EXPECT_EQ(catalogChanges, 0);
}

// Without a client even a Forced sync returns before reporting Syncing, so a listener sees no
// state change at all.
TEST(CatalogStoreWithoutClient, SyncsAndSearchesDoNothing)
{
    grs_test::TempHome home;
    CommunityCatalogStore store(nullptr, home.folder());
    int stateChanges = 0;
    store.onSyncStateChanged = [&](SyncState) { ++stateChanges; };
    store.requestSync(SyncReason::Forced);
    store.requestSearchFallback("x", {});
    EXPECT_FALSE(store.isSyncInProgress());
    EXPECT_EQ(stateChanges, 0);
    EXPECT_EQ(store.getState(), SyncState::Idle);
}
} // namespace
