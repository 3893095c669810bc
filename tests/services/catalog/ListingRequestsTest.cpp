/*
 * Drives the client's listing and profile calls against a scripted service and checks both ends:
 * the queries and headers that went out, and the result each callback delivers. A test queues
 * replies for a method and path, creates the client, waits for one result at a time and then reads
 * the request log. Replies queued for one path are used up in order, so the tables must be
 * requested in the order they were scripted. Paging is covered by what ends it: a short page, a
 * page without new rows, the page cap, a failure or a closed client.
 */
#include "CatalogFixture.h"

using catalog_test::CatalogClientTest;
using catalog_test::generatedPage;
using catalog_test::listingReply;
using catalog_test::presetJson;
using catalog_test::queriesTo;
using Service::CommunityListResult;
using Service::ErrorType;
using Service::KorvelCommunityClient;
using Service::ProfileResult;

namespace
{
const juce::String kListing { "/api/community/presets" };

using ListingTest = CatalogClientTest;

// Escaping works on the UTF-8 bytes, so the two bytes c3 a9 become %C3%A9. A space becomes %20 and
// a literal plus %2B, which keeps the two apart in a query. The percent sign is escaped as well,
// so a value that was already escaped would be escaped twice. Parentheses pass unchanged.
TEST(UrlValueEscaping, KeepsUnreservedBytesAndEscapesEveryOther)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "warm tube", "warm%20tube" },
        { "2024-05-01T10:00:00Z", "2024-05-01T10%3A00%3A00Z" },
        { "Lo-Fi", "Lo-Fi" },
        { "a_b.c~(d)", "a_b.c~(d)" },
        { "a/b?c&d=e+f#g", "a%2Fb%3Fc%26d%3De%2Bf%23g" },
        { "100%", "100%25" },
        { "*'!,;", "%2A%27%21%2C%3B" },
        { juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"), "%C3%A9t%C3%A9" },
        { "line\nbreak", "line%0Abreak" },
        { "", "" },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(KorvelCommunityClient::escapeUrlValue(value), expected) << value;
}

TEST_F(ListingTest, QueryStringsCarryTheFieldsInOrderEscaped)
{
    // The -1 lets this one reply answer each of the queries below.
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({}, -1)));
    auto& c = makeClient();

    struct Case
    {
        KorvelCommunityClient::ListQuery query;
        juce::String expected;
    };
    // Sort, limit and offset are sent even at their defaults (newest, 50, 0); type, q, tag and
    // since appear when set, in that order. Each tag gets its own pair, so two tags give
    // tag=Tube&tag=Lo-Fi and not a joined list.
    std::vector<Case> cases;
    {
        KorvelCommunityClient::ListQuery q;
        q.limit = 1000;
        q.since = "2024-05-01T10:00:00Z";
        cases.push_back({ q, "sort=newest&limit=1000&offset=0&since=2024-05-01T10%3A00%3A00Z" });
    }
    {
        KorvelCommunityClient::ListQuery q;
        q.q = "warm tube";
        q.tags = { "Tube", "Lo-Fi" };
        cases.push_back({ q, "sort=newest&limit=50&offset=0&q=warm%20tube&tag=Tube&tag=Lo-Fi" });
    }
    {
        KorvelCommunityClient::ListQuery q;
        q.sort = "popular";
        q.limit = 500;
        q.offset = 20;
        q.type = "curve";
        cases.push_back({ q, "sort=popular&limit=500&offset=20&type=curve" });
    }
    {
        KorvelCommunityClient::ListQuery q;
        q.sort = "new est";
        q.type = "a&b";
        q.q = "x=y";
        q.tags = { juce::String::fromUTF8("R\xc3\xb6hre") };
        q.since = "2024-05-01 10:00:00+02:00";
        cases.push_back({ q, "sort=new%20est&limit=50&offset=0&type=a%26b&q=x%3Dy&tag=R%C3%B6hre"
                             "&since=2024-05-01%2010%3A00%3A00%2B02%3A00" });
    }

    // Each call is awaited before the next one starts, so that queries[i] in the log belongs to
    // cases[i].
    for (const auto& c_ : cases)
        await<CommunityListResult>([&](auto done) { c.listPresets(c_.query, done); });

    const auto log = service.requests();
    const auto queries = queriesTo(log, kListing);
    ASSERT_EQ(queries.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(queries[i], cases[i].expected);

    // An anonymous GET: no token goes out with a listing.
    EXPECT_EQ(log[0]["method"].toString(), "GET");
    EXPECT_FALSE(grs_test::hasHeader(log[0], "Authorization"));
}

TEST_F(ListingTest, RowsAreReadMemberByMember)
{
    // Each odd row starts as a complete one and is then edited in place: status removed, status
    // empty, tags as a plain string. The 42 in the reply is an array element that is no object at
    // all.
    auto full = presetJson("warm-tube", "curve", "2024-05-03T00:00:00Z");
    auto noStatus = presetJson("no-status");
    noStatus.getDynamicObject()->removeProperty("status");
    auto emptyStatus = presetJson("empty-status");
    emptyStatus.getDynamicObject()->setProperty("status", "");
    auto oddTags = presetJson("odd-tags", "preset", "x", "deleted");
    oddTags.getDynamicObject()->setProperty("tags", "Tube");
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({ full, noStatus, emptyStatus, 42, oddTags })));
    auto& c = makeClient();

    const auto result = await<CommunityListResult>([&](auto done) { c.listPresets({}, done); });
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.errorType, ErrorType::None);
    EXPECT_EQ(result.status, 200);
    ASSERT_EQ(result.presets.size(), 5u);

    const auto& first = result.presets[0];
    EXPECT_EQ(first.slug, "warm-tube");
    EXPECT_EQ(first.title, "Title warm-tube");
    EXPECT_EQ(first.description, "About warm-tube");
    EXPECT_EQ(first.author, "Ann");
    EXPECT_EQ(first.type, "curve");
    EXPECT_EQ(first.tags, juce::StringArray({ "Warm", "Tube" }));
    EXPECT_EQ(first.fileSize, 1234);
    EXPECT_EQ(first.downloadCount, 7);
    EXPECT_EQ(first.createdAt, "2024-05-01T12:00:00Z");
    EXPECT_EQ(first.updatedAt, "2024-05-03T00:00:00Z");
    EXPECT_EQ(first.status, "active");

    // A missing or an empty status counts as "active". An explicit "deleted" is passed on with its
    // row, so a caller has to look at the status itself.
    EXPECT_EQ(result.presets[1].status, "active");
    EXPECT_EQ(result.presets[2].status, "active");
    // An element that is not an object still takes its place, empty.
    EXPECT_TRUE(result.presets[3].slug.isEmpty());
    EXPECT_TRUE(result.presets[3].type.isEmpty());
    EXPECT_EQ(result.presets[3].status, "active");
    // Tags that are not an array are read as none; the row keeps its place and its other members.
    EXPECT_TRUE(result.presets[4].tags.isEmpty());
    EXPECT_EQ(result.presets[4].status, "deleted");
}

TEST_F(ListingTest, FailuresCarryTheirTextAndKind)
{
    struct Case
    {
        const char* reply;
        int status;
        juce::String error;
        ErrorType type;
    };
    // A non-empty "error" member supplies the text, otherwise it is "HTTP" and the status. 4xx
    // maps to ClientError, 5xx to ServerError and 304 to Other. A 200 whose body has no "presets"
    // array is a failure too, but keeps its status of 200, so the status alone does not tell
    // success. A dropped connection has status 0.
    const Case cases[] = {
        { R"({"status": 404, "json": {"error": "no such page"}})", 404, "no such page", ErrorType::ClientError },
        { R"({"status": 429, "json": {"error": ""}})", 429, "HTTP 429", ErrorType::ClientError },
        { R"({"status": 502, "body": "<html>Bad gateway</html>"})", 502, "HTTP 502", ErrorType::ServerError },
        { R"({"status": 500, "json": {"error": "boom"}})", 500, "boom", ErrorType::ServerError },
        { R"({"status": 304})", 304, "HTTP 304", ErrorType::Other },
        { R"({"status": 200, "json": {}})", 200, "Malformed response", ErrorType::Other },
        { R"({"status": 200, "json": {"presets": {}}})", 200, "Malformed response", ErrorType::Other },
        { R"({"status": 200, "body": "not json"})", 200, "Malformed response", ErrorType::Other },
        { R"({"drop": true})", 0, "Network error", ErrorType::Network },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("GET", kListing, c.reply));
    auto& c = makeClient();

    for (const auto& expected : cases)
    {
        const auto result = await<CommunityListResult>([&](auto done) { c.listPresets({}, done); });
        EXPECT_EQ(result.status, expected.status) << expected.reply;
        EXPECT_EQ(result.error, expected.error) << expected.reply;
        EXPECT_EQ(result.errorType, expected.type) << expected.reply;
        EXPECT_TRUE(result.presets.empty()) << expected.reply;
    }
}

// An empty "presets" array has to stay apart from a missing one, which the failure table above
// reads as a malformed response.
TEST_F(ListingTest, AnEmptyArrayIsASuccessWithoutRows)
{
    ASSERT_TRUE(service.scriptReplies("GET", kListing, listingReply({})));
    auto& c = makeClient();
    const auto result = await<CommunityListResult>([&](auto done) { c.listPresets({}, done); });
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.errorType, ErrorType::None);
    EXPECT_TRUE(result.presets.empty());
}

//==============================================================================
TEST_F(ListingTest, PaginationWalksPagesUntilAShortOne)
{
    // The page sizes are the row counts of the scripted replies, the offsets what each request
    // must ask for. With 1000, 1000 and 999 rows, the third page falls short of the limit of 1000,
    // so paging stops with 2999 rows after offsets 0, 1000 and 2000.
    struct Case
    {
        std::vector<int> pages;
        std::vector<juce::String> offsets;
        size_t rows;
    };
    const Case cases[] = {
        { { 1000, 1000, 999 }, { "0", "1000", "2000" }, 2999 },
        // A full last page costs one more request that brings nothing.
        { { 1000, 0 }, { "0", "1000" }, 1000 },
        { { 3 }, { "0" }, 3 },
    };

    auto& c = makeClient();
    for (const auto& testCase : cases)
    {
        // One client runs through the cases, so the service starts afresh for each; otherwise the
        // exact comparison of queries at the end would also see those of earlier cases.
        ASSERT_TRUE(service.reset());
        int first = 0;
        for (const auto count : testCase.pages)
        {
            ASSERT_TRUE(service.script("GET", kListing, generatedPage(count, first)));
            first += count;
        }

        KorvelCommunityClient::ListQuery query;
        query.limit = 1000;
        query.offset = 123; // ignored: paging starts at the first row
        const auto result = await<CommunityListResult>([&](auto done) { c.paginatedListPresets(query, done); });
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.status, 200);
        ASSERT_EQ(result.presets.size(), testCase.rows);
        // Rows are numbered across the pages, so the last slug shows that they were joined in
        // order: 2999 rows end with p2998.
        EXPECT_EQ(result.presets.back().slug, "p" + juce::String((int) testCase.rows - 1));

        std::vector<juce::String> expected;
        for (const auto& offset : testCase.offsets)
            expected.push_back("sort=newest&limit=1000&offset=" + offset);
        EXPECT_EQ(queriesTo(service.requests(), kListing), expected);
    }
}

TEST_F(ListingTest, AFailedPageDiscardsThePagesAlreadyRead)
{
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(2, 0)));
    ASSERT_TRUE(service.script("GET", kListing, R"({"status": 503, "json": {"error": "busy"}})"));
    auto& c = makeClient();

    KorvelCommunityClient::ListQuery query;
    // The limit equals the two rows of the first page, so that page counts as full and the failing
    // second one is requested. With the default limit of 50 the first page would be short and end
    // the listing as a success.
    query.limit = 2;
    const auto result = await<CommunityListResult>([&](auto done) { c.paginatedListPresets(query, done); });
    EXPECT_EQ(result.error, "busy");
    EXPECT_EQ(result.status, 503);
    EXPECT_EQ(result.errorType, ErrorType::ServerError);
    // The two rows already read are not handed over beside the error.
    EXPECT_TRUE(result.presets.empty());
}

TEST_F(ListingTest, PaginationCannotLoopForever)
{
    auto& c = makeClient();

    // A page size below 1 counts as 1.
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(1, 0)));
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(0, 1)));
    KorvelCommunityClient::ListQuery query;
    // With 0 raised to 1, the one-row page is a full one and a second request at offset 1 follows;
    // its empty page ends the walk.
    query.limit = 0;
    auto result = await<CommunityListResult>([&](auto done) { c.paginatedListPresets(query, done); });
    EXPECT_EQ(result.presets.size(), 1u);
    EXPECT_EQ(queriesTo(service.requests(), kListing),
              (std::vector<juce::String> { "sort=newest&limit=1&offset=0", "sort=newest&limit=1&offset=1" }));

    // A service that ignores the offset answers the same full page every time: the
    // second page brings nothing new and ends the listing.
    ASSERT_TRUE(service.reset());
    ASSERT_TRUE(service.script("GET", kListing, R"({"presets": {"count": 3, "first": 0}, "times": -1})"));
    query.limit = 3;
    result = await<CommunityListResult>([&](auto done) { c.paginatedListPresets(query, done); });
    EXPECT_TRUE(result.error.isEmpty());
    // The repeated rows are not added again: two pages of 3 leave 3 rows.
    EXPECT_EQ(result.presets.size(), 3u);
    EXPECT_EQ(queriesTo(service.requests(), kListing).size(), 2u);

    // A service that always has one more full page: paging ends at the page cap.
    EXPECT_EQ(KorvelCommunityClient::kMaxListingPages, 1000);
    c.setMaxListingPages(25);
    ASSERT_TRUE(service.reset());
    ASSERT_TRUE(
        service.script("GET", kListing, R"({"presets": {"count": 1, "first": 0, "advance": true}, "times": -1})"));
    query.limit = 1;
    result = await<CommunityListResult>([&](auto done) { c.paginatedListPresets(query, done); });
    // Stopping at the cap is no error, so the result alone does not tell a capped listing from a
    // complete one.
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.presets.size(), 25u);
    EXPECT_EQ(queriesTo(service.requests(), kListing).size(), 25u);
}

TEST_F(ListingTest, ClosingBetweenPagesStopsThePagingAndPostsNothing)
{
    ASSERT_TRUE(service.script("GET", kListing, generatedPage(1, 0)));
    // The held reply keeps the second page in flight while the client is closed.
    ASSERT_TRUE(service.script("GET", kListing, R"({"hold": true, "presets": {"count": 1, "first": 1}})"));
    auto& c = makeClient();

    int callbacks = 0;
    KorvelCommunityClient::ListQuery query;
    query.limit = 1;
    c.paginatedListPresets(query, [&](CommunityListResult) { ++callbacks; });
    // Once the second request has arrived, the first page has been handled and paging is under
    // way; closing earlier would test another moment.
    ASSERT_TRUE(waitForRequests(2));

    // This destroys the object that c refers to, so c must not be used from here on.
    client.reset();
    // Gives a callback that was already posted the chance to run; without it a count of 0 would
    // prove little.
    grs_test::pumpMessages(100);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(queriesTo(service.requests(), kListing).size(), 2u);
}

//==============================================================================
TEST_F(ListingTest, ProfileWithoutTokensNeverReachesTheNetwork)
{
    auto& c = makeClient();
    const auto result = await<ProfileResult>([&](auto done) { c.fetchProfile(done); });
    EXPECT_EQ(result.error, "Not signed in");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(service.requests().size(), 0);
}

TEST_F(ListingTest, ProfileReadsTheHandleOrTheErrorTexts)
{
    struct Case
    {
        const char* reply;
        int status;
        juce::String handle, error;
    };
    // A reply without a "status" is sent as 200. "errorCode" wins over "error", so the 500 reads
    // "E_DB" and not "database down". A 200 that is no object gives neither handle nor error, so
    // callers must expect an empty handle on success. 401 has its own test below because it starts
    // a token refresh.
    const Case cases[] = {
        { R"({"json": {"handle": "ann"}})", 200, "ann", {} },
        { R"({"body": "[1, 2]"})", 200, {}, {} },
        { R"({"status": 500, "json": {"errorCode": "E_DB", "error": "database down"}})", 500, {}, "E_DB" },
        { R"({"status": 403, "json": {"error": "banned"}})", 403, {}, "banned" },
        { R"({"status": 418, "body": ""})", 418, {}, "HTTP 418" },
        { R"({"drop": true})", 0, {}, "Network error" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("GET", "/api/me", c.reply));
    auto& c = makeClient();
    // An access token is at hand, so the first request in the log is /api/me itself and not a
    // refresh.
    c.setSession("access-1", "refresh-1", 3600);

    for (const auto& expected : cases)
    {
        const auto result = await<ProfileResult>([&](auto done) { c.fetchProfile(done); });
        EXPECT_EQ(result.status, expected.status) << expected.reply;
        EXPECT_EQ(result.handle, expected.handle) << expected.reply;
        EXPECT_EQ(result.error, expected.error) << expected.reply;
    }

    const auto log = service.requests();
    ASSERT_GE(log.size(), 1);
    EXPECT_EQ(log[0]["path"].toString(), "/api/me");
    EXPECT_EQ(grs_test::headerOf(log[0], "Authorization"), "Bearer access-1");
}

TEST_F(ListingTest, ProfileRefusedAfterAFailedRefreshReadsSessionExpired)
{
    // The 401 makes the client try the refresh token, and that is refused as well. The result
    // keeps the 401 of the profile request; the refresh reply's 400 and its "revoked" text do not
    // show up in it.
    ASSERT_TRUE(service.script("GET", "/api/me", R"({"status": 401})"));
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"({"status": 400, "json": {"error": "revoked"}})"));
    auto& c = makeClient();
    c.setSession("access-1", "refresh-1", 3600);

    const auto result = await<ProfileResult>([&](auto done) { c.fetchProfile(done); });
    EXPECT_EQ(result.status, 401);
    EXPECT_EQ(result.error, "session_expired");
}
} // namespace
