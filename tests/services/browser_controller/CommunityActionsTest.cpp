/*
 * Tests the controller's online actions (searching, previewing, downloading and uploading) with
 * real HTTP requests to a fake service. The fixture fills a catalog store with three rows and
 * connects the controller to it. A test scripts the replies for a method and path, selects a row,
 * starts an action and pumps messages until a callback has run. Replies scripted for the same path
 * are used up in the order they were added. The checks cover which callbacks ran, with what text,
 * bytes or file, and what the service received.
 */
#include "ControllerFixture.h"

#include "../catalog/CatalogFixture.h"

#include "services/common/ValueTreeStreamReader.h"
#include "services/community/JuceHttpTransport.h"
#include "services/community/KorvelCommunityClient.h"

using controller_test::ControllerTest;
using controller_test::onlinePreset;
using Service::BrowserItem;
using Service::CommunityCatalogStore;
using Service::PresetBrowserController;

namespace
{
using Source = PresetBrowserController::QuerySource;
const juce::String kListing { "/api/community/presets" };

/** The controller with a client on the real transport, talking to a fresh fake
    service, and a catalog store on that client with a test clock. */
class CommunityActionsTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.isRunning());
        onlineStore.applySyncResponse({ onlinePreset("warm", "Warm", 5), onlinePreset("loud", "Loud", 50),
                                        onlinePreset("bend", "Bend", 9, "curve") });
        // The inherited source was built over a store without a client, so it is pointed at this
        // one. The controller's catalogStore is not set here; the test that wants syncs sets it
        // itself.
        source.store = &onlineStore;
        auto& c = *controller;
        c.client = client.get();
        c.browserSource = &source;
        c.query.scope = 0;
    }

    // The client and the online store are members of this class and die before the inherited
    // controller would. Resetting it here keeps it from outliving what it points to.
    void TearDown() override { controller.reset(); }

    /** Lists the catalog (without asking the store for a sync) and selects a row. */
    void selectOnline(const juce::String& slug)
    {
        auto& c = *controller;
        if (c.querySource != Source::Online)
            c.setQuerySource(Source::Online);
        // Set again on each call, because a test may have changed the scope and so hidden the row.
        c.query.scope = 0;
        c.refreshOnlineResults();
        settle();
        for (size_t i = 0; i < c.results.size(); ++i)
            if (c.results[i].remoteSlug == slug)
                c.selectIndex((int) i);
        // A fatal assertion in a helper leaves only the helper, so the calling test runs on after
        // a failure here. This one also guards the index used in the next check.
        ASSERT_GE(c.selectedIndex, 0) << slug;
        ASSERT_EQ(c.results[(size_t) c.selectedIndex].remoteSlug, slug);
    }

    std::vector<juce::String> listings() { return catalog_test::queriesTo(service.requests(), kListing); }

    static std::unique_ptr<Service::KorvelCommunityClient> makeClient()
    {
        return std::make_unique<Service::KorvelCommunityClient>(std::make_unique<Service::JuceHttpTransport>());
    }

    // The order of these members matters: the base URL needs the running service's address, and
    // the store needs the client and the clock, so each is declared after what it uses.
    grs_test::FakeCommunityService service;
    catalog_test::ScopedBaseUrl baseUrl { service.getBaseUrl() };
    std::unique_ptr<Service::KorvelCommunityClient> client = makeClient();
    // In milliseconds. It stands still until a test moves it, and being atomic it may be read from
    // another thread meanwhile.
    std::atomic<juce::int64> now { 1714550400000 };
    CommunityCatalogStore onlineStore { client.get(), home.folder().getChildFile("online"),
                                        [this] { return now.load(); } };
};

//==============================================================================
TEST_F(CommunityActionsTest, AnEmptyOnlineResultAsksForASearchOrASync)
{
    auto& c = *controller;
    // Gives the controller a store that it can ask for a sync; without this line the fixture
    // leaves it unconnected.
    c.catalogStore = &onlineStore;
    // A sync ran just now.
    ASSERT_TRUE(service.scriptReplies("GET", kListing, catalog_test::listingReply({}, -1)));
    // Switching to the online source starts a sync by itself, so its reply had to be scripted
    // first. Its end is awaited so that the next step starts from a fresh sync.
    c.setQuerySource(Source::Online);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! onlineStore.isSyncInProgress(); }, 20000));
    // Forgets the request of that first sync, so that listings() counts from zero below.
    ASSERT_TRUE(service.reset());
    ASSERT_TRUE(service.scriptReplies("GET", kListing, catalog_test::listingReply({}, -1)));

    // Search text that the mirror does not hold: a server-side search.
    c.query.searchText = "nomatch";
    c.refreshOnlineResults();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return listings().size() == 1; }, 20000));
    // The query tells the two kinds of request apart: a search has limit=100 and a q, a sync has
    // limit=1000 and a since.
    EXPECT_EQ(listings()[0], "sort=newest&limit=100&offset=0&q=nomatch");

    // No text and no tags: a sync, unless the last one is under 30 s old.
    c.query.searchText = {};
    c.query.presetType = Service::PresetType::Curve;
    c.query.scope = 1;
    c.refreshOnlineResults();
    // No request is expected, so there is no condition to wait for. Pumping for a moment gives an
    // unwanted one the chance to show up, and the count must still be 1 from the search.
    settle();
    EXPECT_EQ(listings().size(), 1u);
    EXPECT_TRUE(c.results.empty());

    // The age of the last sync becomes exactly 30 s, which checks that the limit itself already
    // counts as old enough.
    now += 30000;
    c.refreshOnlineResults();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return listings().size() == 2; }, 20000));
    EXPECT_TRUE(listings()[1].startsWith("sort=newest&limit=1000&offset=0&since="));
    // Leaves no sync running when the fixture is taken down.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! onlineStore.isSyncInProgress(); }, 20000));
}

//==============================================================================
TEST_F(CommunityActionsTest, PreviewHandsOverTheBytesOfTheLatestRequestOnly)
{
    // The delay makes the reply to the first preview arrive after the second preview has been
    // started, so that it is out of date.
    ASSERT_TRUE(service.script("GET", "/api/download/loud", R"({"body": "first", "delay_ms": 200})"));
    ASSERT_TRUE(service.script("GET", "/api/download/loud", R"({"body": "second"})"));
    selectOnline("loud");
    auto& c = *controller;

    juce::StringArray seen;
    c.onPresetData = [&](const juce::MemoryBlock& data, const BrowserItem& row) {
        seen.add("data:" + data.toString() + ":" + row.remoteSlug);
    };
    for (int i = 0; i < 2; ++i)
        c.previewSelected([&seen, i] { seen.add("done" + juce::String(i)); },
                          [&seen, i](juce::String e) { seen.add("error" + juce::String(i) + ":" + e); });
    // Each preview raises the generation by one. A reply that belongs to an older generation is
    // recognised by this and dropped.
    EXPECT_EQ(c.requestGeneration, 2);

    ASSERT_TRUE(grs_test::pumpUntil([&] { return seen.size() >= 2; }, 20000));
    settle();
    // The data callback comes before the done callback. The overtaken request reports nothing at
    // all, neither done0 nor error0.
    EXPECT_EQ(seen, juce::StringArray({ "data:second:loud", "done1" }));
}

TEST_F(CommunityActionsTest, PreviewFailuresAreReportedWithTheirTexts)
{
    struct Case
    {
        const char* reply;
        juce::String message;
    };
    // The order counts: the first preview gets the first reply, and so on. A successful reply with
    // an empty body is a failure too and must not reach onPresetData.
    const Case cases[] = {
        { R"({"status": 404})", "HTTP 404" },
        { R"({"drop": true})", "No internet connection" },
        { R"({"body": ""})", "Preview failed" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("GET", "/api/download/warm", c.reply));
    selectOnline("warm");
    int dataCalls = 0;
    controller->onPresetData = [&](const juce::MemoryBlock&, const BrowserItem&) { ++dataCalls; };

    for (const auto& expected : cases)
    {
        std::optional<juce::String> error;
        controller->previewSelected([] {}, [&](juce::String e) { error = e; });
        // Each error has to arrive before the next preview starts, since a newer request would
        // silence the older one and its case would time out.
        ASSERT_TRUE(grs_test::pumpUntil([&] { return error.has_value(); }, 20000)) << expected.reply;
        EXPECT_EQ(*error, expected.message);
    }
    EXPECT_EQ(dataCalls, 0);

    // An older failure is dropped as well when a newer request followed.
    ASSERT_TRUE(service.script("GET", "/api/download/warm", R"({"status": 500, "delay_ms": 200})"));
    ASSERT_TRUE(service.script("GET", "/api/download/warm", R"({"body": "ok"})"));
    juce::StringArray seen;
    // The late status 500 belongs to request 0, which request 1 has replaced by then, so error0
    // must not appear.
    controller->previewSelected([&] { seen.add("done0"); }, [&](juce::String e) { seen.add("error0:" + e); });
    controller->previewSelected([&] { seen.add("done1"); }, [&](juce::String e) { seen.add("error1:" + e); });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return seen.size() >= 1; }, 20000));
    settle();
    EXPECT_EQ(seen, juce::StringArray({ "done1" }));
}

//==============================================================================
TEST_F(CommunityActionsTest, DownloadWritesTheSelectedRowIntoTheFolder)
{
    // One script entry that answers twice, once for each of the two downloads below.
    ASSERT_TRUE(service.script("GET", "/api/download/bend", R"({"body": "curve bytes", "times": 2})"));
    ASSERT_TRUE(service.script(
        "GET", "/api/download/loud",
        R"({"body": "preset bytes", "headers": {"Content-Disposition": "attachment; filename=\"Loud.grspreset\""}})"));
    const auto downloads = home.folder().getChildFile("Downloads");

    // A curve without a name from the service: the slug with the curve extension. Both
    // replies of two downloads in a row arrive.
    selectOnline("bend");
    std::vector<juce::File> files;
    // The second download starts without waiting for the first. Unlike a preview it does not
    // replace the earlier one, so both callbacks are expected.
    for (int i = 0; i < 2; ++i)
        controller->downloadSelected(
            downloads, [&](juce::File f) { files.push_back(f); }, [](juce::String) {});
    ASSERT_TRUE(grs_test::pumpUntil([&] { return files.size() == 2; }, 20000));
    EXPECT_EQ(files[0], downloads.getChildFile("bend.tfunc"));
    // The name is taken by the first file, so the second gets a number instead of overwriting it.
    EXPECT_EQ(files[1], downloads.getChildFile("bend(2).tfunc"));
    EXPECT_EQ(files[0].loadFileAsString(), "curve bytes");

    selectOnline("loud");
    std::optional<juce::File> file;
    controller->downloadSelected(
        downloads, [&](juce::File f) { file = f; }, [](juce::String) {});
    ASSERT_TRUE(grs_test::pumpUntil([&] { return file.has_value(); }, 20000));
    // Here the name comes from the Content-Disposition header: the slug alone would have given a
    // lower-case "loud".
    EXPECT_EQ(*file, downloads.getChildFile("Loud.grspreset"));
}

TEST_F(CommunityActionsTest, DownloadFailuresAreReportedWithTheirTexts)
{
    struct Case
    {
        const char* reply;
        juce::String message;
    };
    // The first two texts equal those of a preview, but an empty body has its own text for
    // downloads.
    const Case cases[] = {
        { R"({"status": 404})", "HTTP 404" },
        { R"({"drop": true})", "No internet connection" },
        { R"({"body": ""})", "Downloaded file is empty" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("GET", "/api/download/warm", c.reply));
    selectOnline("warm");
    const auto downloads = home.folder().getChildFile("Downloads");

    for (const auto& expected : cases)
    {
        std::optional<juce::String> error;
        bool gotFile = false;
        controller->downloadSelected(
            downloads, [&](juce::File) { gotFile = true; }, [&](juce::String e) { error = e; });
        ASSERT_TRUE(grs_test::pumpUntil([&] { return error.has_value(); }, 20000)) << expected.reply;
        EXPECT_EQ(*error, expected.message);
        EXPECT_FALSE(gotFile);
    }
    // A failed download must leave nothing behind, not even an empty file.
    EXPECT_EQ(catalog_test::entriesIn(downloads), 0);
}

TEST_F(CommunityActionsTest, DownloadsAndPreviewsFollowRedirectsOnlyToSecureAddresses)
{
    // The service's own address is loopback http, which counts as secure here (as https does).
    struct Case
    {
        juce::String location;
        bool followed;
    };
    // A relative path stays on the service's host and is followed. "//example.com" keeps the http
    // scheme but changes the host, so it is refused like the full http address. The ftp case shows
    // that a loopback host is not enough without an accepted scheme, and an empty Location is
    // refused with the same text.
    const Case cases[] = {
        { service.getBaseUrl() + "/files/warm-1", true },
        { "/files/warm-2", true },
        { "http://example.com/files/warm", false },
        { "ftp://127.0.0.1/files/warm", false },
        { "file:///etc/hostname", false },
        { "//example.com/files/warm", false },
        { "", false },
    };
    selectOnline("warm");
    const auto downloads = home.folder().getChildFile("Downloads");

    for (const auto& c : cases)
    {
        // Each case scripts its replies afresh, because a refused redirect leaves those for the
        // /files paths unused.
        ASSERT_TRUE(service.reset());
        auto reply = std::make_unique<juce::DynamicObject>();
        reply->setProperty("status", 302);
        auto headers = std::make_unique<juce::DynamicObject>();
        headers->setProperty("Location", c.location);
        // A var keeps a reference-counted hold on a DynamicObject, so release() hands the object
        // over instead of having two owners delete it.
        reply->setProperty("headers", juce::var(headers.release()));
        // Twice, because the download and the preview each ask once.
        reply->setProperty("times", 2);
        ASSERT_TRUE(service.scriptReplies("GET", "/api/download/warm", juce::var(reply.release())));
        ASSERT_TRUE(service.script("GET", "/files/warm-1", R"({"body": "moved bytes", "times": 2})"));
        ASSERT_TRUE(service.script("GET", "/files/warm-2", R"({"body": "moved bytes", "times": 2})"));

        std::optional<juce::String> error;
        std::optional<juce::File> file;
        controller->downloadSelected(
            downloads, [&](juce::File f) { file = f; }, [&](juce::String e) { error = e; });
        // Waits for either outcome, so that a wrong one fails in the checks below at once instead
        // of running into the timeout.
        ASSERT_TRUE(grs_test::pumpUntil([&] { return error.has_value() || file.has_value(); }, 20000)) << c.location;

        std::optional<juce::String> previewError;
        std::optional<juce::String> previewBytes;
        controller->onPresetData = [&](const juce::MemoryBlock& bytes, const BrowserItem&) {
            previewBytes = bytes.toString();
        };
        controller->previewSelected([] {}, [&](juce::String e) { previewError = e; });
        ASSERT_TRUE(grs_test::pumpUntil([&] { return previewError.has_value() || previewBytes.has_value(); }, 20000))
            << c.location;
        // The callback refers to a local of this turn of the loop, so it is removed before that
        // local goes away.
        controller->onPresetData = {};

        if (c.followed)
        {
            ASSERT_TRUE(file.has_value()) << c.location;
            EXPECT_EQ(file->loadFileAsString(), "moved bytes");
            EXPECT_EQ(previewBytes.value_or("none"), "moved bytes") << c.location;
            // The refused cases that follow expect an empty folder, so the file must not stay.
            file->deleteFile();
        }
        else
        {
            EXPECT_EQ(error.value_or("none"), "Redirected to an address that is not secure") << c.location;
            EXPECT_EQ(previewError.value_or("none"), "Redirected to an address that is not secure") << c.location;
            EXPECT_EQ(catalog_test::entriesIn(downloads), 0) << c.location;
        }
    }
}

//==============================================================================
TEST_F(CommunityActionsTest, UploadPublishesTheSelectedFileAndStampsItsSlug)
{
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"status": 201, "json": {"slug": "mine-1"}})"));
    client->setSession("access-1", "", 3600);
    Service::BrowserMetadata meta;
    meta.description = "Mine, all mine";
    // Kept in the metadata as text with commas, but sent as a JSON array: "Tube, Warm" becomes
    // ["Tube", "Warm"].
    meta.tags = "Tube, Warm";
    meta.artist = "Ann";
    const auto mine = writePreset("Mine", meta);
    auto& c = *controller;
    // The rescan has to finish first, or there would be no row for the file to select.
    showAndWait(c);
    c.selectByFile(mine);
    ASSERT_GE(c.selectedIndex, 0);

    std::optional<juce::String> slug;
    // The return value just says that the upload was started. The slug arrives later through the
    // callback.
    EXPECT_TRUE(c.uploadSelected([&](juce::String s) { slug = s; }, [](int, juce::String) {}));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return slug.has_value(); }, 20000));
    EXPECT_EQ(*slug, "mine-1");

    const auto body = catalog_test::bodyBytesOf(service.requests()[0]).toString();
    // In a multipart body a blank line separates a field's header from its value. Matching it
    // together with the closing line break checks the whole value, not just a part of it.
    EXPECT_TRUE(body.contains("name=\"title\"\r\n\r\nMine\r\n"));
    EXPECT_TRUE(body.contains("name=\"description\"\r\n\r\nMine, all mine\r\n"));
    EXPECT_TRUE(body.contains("name=\"tags\"\r\n\r\n[\"Tube\", \"Warm\"]\r\n"));
    EXPECT_TRUE(body.contains("name=\"type\"\r\n\r\npreset\r\n"));
    EXPECT_TRUE(body.contains("filename=\"Mine.grspreset\""));

    // The file now carries the slug and the metadata it was published with.
    juce::MemoryBlock bytes;
    // Read from disk on purpose: writePreset() put the metadata into the test's map and wrote a
    // bare tree to the file, so what is found here was stamped by the upload.
    ASSERT_TRUE(mine.loadFileAsData(bytes));
    const auto stamped = Service::ValueTreeStreamReader::readFromData(bytes.getData(), bytes.getSize())
                             .getChildWithName("metadata");
    EXPECT_EQ(stamped["remoteSlug"].toString(), "mine-1");
    EXPECT_EQ(stamped["name"].toString(), "Mine");
    EXPECT_EQ(stamped["description"].toString(), "Mine, all mine");
    EXPECT_EQ(stamped["tags"].toString(), "Tube, Warm");
    EXPECT_EQ(stamped["artist"].toString(), "Ann");

    // Once the catalog lists it, selecting it online and going back to the library
    // reselects the file by that slug.
    metadata[mine.getFullPathName()].remoteSlug = stamped["remoteSlug"].toString();
    c.refreshAndSelect(mine);
    // Puts the row straight into the store, without a request to the service.
    onlineStore.ingestSearchResults({ onlinePreset("mine-1", "Mine", 0) });
    selectOnline("mine-1");
    c.setQuerySource(Source::Local);
    ASSERT_GE(c.selectedIndex, 0);
    EXPECT_EQ(c.results[(size_t) c.selectedIndex].file, mine);
}

TEST_F(CommunityActionsTest, UploadFailuresReportTheStatusAndText)
{
    struct Case
    {
        const char* reply;
        int status;
        juce::String message;
    };
    // Four ways to fail: the service's own error text wins over the status, a dropped connection
    // gives status 0, a 200 without a slug is still a failure, and a bare 503 falls back to "HTTP
    // 503".
    const Case cases[] = {
        { R"({"status": 400, "json": {"error": "title taken"}})", 400, "title taken" },
        { R"({"drop": true})", 0, "No internet connection" },
        { R"({"status": 200, "json": {}})", 200, "Upload failed" },
        { R"({"status": 503})", 503, "HTTP 503" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("POST", "/api/upload", c.reply));
    client->setSession("access-1", "", 3600);
    const auto mine = writePreset("Mine");
    auto& c = *controller;
    showAndWait(c);
    c.selectByFile(mine);

    for (const auto& expected : cases)
    {
        std::optional<std::pair<int, juce::String>> failure;
        bool succeeded = false;
        // The row stays selected from one case to the next. That the call returns true again shows
        // that a failed upload does not block the following one.
        ASSERT_TRUE(c.uploadSelected([&](juce::String) { succeeded = true; },
                                     [&](int status, juce::String text) {
            failure = std::pair { status, text };
        }));
        ASSERT_TRUE(grs_test::pumpUntil([&] { return failure.has_value(); }, 20000)) << expected.reply;
        EXPECT_EQ(failure->first, expected.status) << expected.reply;
        EXPECT_EQ(failure->second, expected.message) << expected.reply;
        EXPECT_FALSE(succeeded);
    }
}

TEST_F(CommunityActionsTest, UploadNeedsAnExistingLocalUserFileAndAClient)
{
    client->setSession("access-1", "", 3600);
    const auto factory = writePreset("Factory", {}, true);
    const auto gone = writePreset("Gone");
    auto& c = *controller;
    showAndWait(c);
    // A refusal is told by the return value alone, so either callback running is an error.
    const auto never = [](juce::String) { ADD_FAILURE() << "no upload may start"; };
    const auto neverFail = [](int, juce::String) { ADD_FAILURE() << "no upload may start"; };

    EXPECT_FALSE(c.uploadSelected(never, neverFail)); // nothing selected

    c.selectByFile(factory);
    ASSERT_GE(c.selectedIndex, 0);
    EXPECT_TRUE(c.results[(size_t) c.selectedIndex].isFactory);
    EXPECT_FALSE(c.uploadSelected(never, neverFail));

    c.selectByFile(gone);
    // Deleted after it was selected: the row is still in the list, so the refusal has to come from
    // looking at the file when the upload is asked for.
    gone.deleteFile();
    EXPECT_FALSE(c.uploadSelected(never, neverFail));

    c.selectIndex(-1);
    // Adds a row for an existing user file without a rescan, so that the missing client is the
    // sole reason left to refuse.
    c.results.push_back(c.index.buildItem(writePreset("Fine"), Service::PresetType::WholePreset, false));
    c.selectIndex((int) c.results.size() - 1);
    c.client = nullptr;
    EXPECT_FALSE(c.uploadSelected(never, neverFail));
    // Put back so that the next refusal is due to the online row and not to a missing client.
    c.client = client.get();

    selectOnline("warm");
    EXPECT_FALSE(c.uploadSelected(never, neverFail));
    settle();
    // None of the refused calls may have sent anything, and listing the online rows did not need a
    // request either.
    EXPECT_EQ(service.requests().size(), 0);
}

//==============================================================================
TEST_F(CommunityActionsTest, RepliesAfterTheControllerWasDestroyedAreDropped)
{
    ASSERT_TRUE(service.script("GET", "/api/download/warm", R"({"body": "x", "delay_ms": 200, "times": 2})"));
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"json": {"slug": "s"}})"));
    client->setSession("access-1", "", 3600);
    selectOnline("warm");

    int callbacks = 0;
    controller->onPresetData = [&](const juce::MemoryBlock&, const BrowserItem&) { ++callbacks; };
    controller->previewSelected([&] { ++callbacks; }, [&](juce::String) { ++callbacks; });
    controller->downloadSelected(
        home.folder().getChildFile("Downloads"), [&](juce::File) { ++callbacks; }, [&](juce::String) { ++callbacks; });
    // An upload needs a local row, so the source is switched while the preview and the download
    // are still waiting for their delayed replies.
    controller->setQuerySource(Source::Local);
    const auto mine = writePreset("Mine");
    showAndWait(*controller);
    controller->selectByFile(mine);
    ASSERT_TRUE(
        controller->uploadSelected([&](juce::String) { ++callbacks; }, [&](int, juce::String) { ++callbacks; }));

    // The client belongs to the fixture and lives on, so the requests still reach the service and
    // their replies come back to a controller that is gone.
    controller.reset();
    // Preview, download and upload make three. Without this wait the test could pass simply
    // because a request had not been sent yet.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return service.requests().size() == 3; }, 20000));
    // Longer than the 200 ms delay of the scripted replies, so they have time to arrive and would
    // raise the counter if they were delivered.
    grs_test::pumpMessages(300);
    EXPECT_EQ(callbacks, 0);
}
} // namespace
