/*
 * Runs a client against a scripted service to establish when it refreshes its access token, which
 * token each request carries, and which outcomes keep or drop the session. A typical test scripts
 * the replies, makes the client, sets the session (access token, refresh token, seconds left),
 * runs an authorised request and then compares the service's log with the expected order. A due
 * refresh goes out ahead of the request, and a 401 on the request leads to one refresh and one
 * retry. A second 401, or a refresh that is refused, unreadable or unreachable, ends the session,
 * while rate limiting or having no refresh token leaves it in place. The expiry callback arrives
 * through the message loop, so tests pump messages before they check its counter.
 */
#include "ClientFixture.h"

using client_test::ClientTest;
using client_test::describeAll;

namespace
{
// The 3600 seconds are well clear of the one-minute margin, so the request that follows goes out
// with acc-1 without another refresh. It has to stay a single JSON object, because one test
// splices it into an array of replies.
constexpr const char*
    kRefreshOk = R"({"json": {"accessToken": "acc-1", "refreshToken": "ref-1", "accessExpiresIn": 3600}})";
// A times value of -1 keeps the reply in use for however many requests arrive.
constexpr const char* kMeOk = R"({"json": {"handle": "ann"}, "times": -1})";

// The tests compare this text exactly, line breaks and indentation included, so a change in how
// the client formats its JSON fails them even if the content is the same.
const juce::String kRefreshBody = "{\r\n  \"refreshToken\": \"ref-0\"\r\n}";

using SessionTest = ClientTest;

struct FreshnessCase
{
    // googletest uses this operator to print the parameter, so a failure shows the case name and
    // not the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& out, const FreshnessCase& c) { return out << c.name; }

    const char* name;
    const char* accessToken;
    int expiresInSeconds;
    bool refreshesFirst;
};

class TokenFreshness : public ClientTest, public ::testing::WithParamInterface<FreshnessCase>
{
};

TEST_P(TokenFreshness, RefreshesOnlyWhenWithinAMinuteOfExpiry)
{
    const auto& param = GetParam();
    // The refresh is scripted for every case, even those that should not need it, so an unwanted
    // refresh would succeed and show up as an extra entry in the log.
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", kRefreshOk));
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    auto& c = makeClient();
    c.setSession(param.accessToken, "ref-0", param.expiresInSeconds);

    const auto outcome = runAuthed();

    EXPECT_EQ(outcome.response.status, 200);
    const auto log = service.requests();
    if (param.refreshesFirst)
    {
        ASSERT_EQ(describeAll(log), (std::vector<juce::String> { "POST /api/auth/refresh", "GET /api/me" }));
        EXPECT_EQ(log[0]["body"].toString(), kRefreshBody);
        EXPECT_EQ(grs_test::headerOf(log[0], "Content-Type"), "application/json");
        // The refresh is authorised by the token in its body alone; the old access token is not
        // sent along, even where there is one.
        EXPECT_FALSE(grs_test::hasHeader(log[0], "Authorization"));
        EXPECT_EQ(grs_test::headerOf(log[1], "Authorization"), "Bearer acc-1");
        EXPECT_EQ(rotated(), (std::vector<juce::String> { "ref-1" }));
    }
    else
    {
        ASSERT_EQ(describeAll(log), (std::vector<juce::String> { "GET /api/me" }));
        EXPECT_EQ(grs_test::headerOf(log[0], "Authorization"), juce::String("Bearer ") + param.accessToken);
        EXPECT_TRUE(rotated().empty());
    }
    EXPECT_TRUE(c.hasActiveSession());
}

// The cases at 59 and 61 seconds lie on either side of the one-minute margin: the first refreshes
// before its request, the second sends acc-0 as it is. The case names become part of the test
// names, where googletest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sessions, TokenFreshness,
                         ::testing::Values(FreshnessCase { "Restored", "", 0, true },
                                           FreshnessCase { "NoTimeLeft", "acc-0", 0, true },
                                           FreshnessCase { "FiftyNineSecondsLeft", "acc-0", 59, true },
                                           FreshnessCase { "SixtyOneSecondsLeft", "acc-0", 61, false },
                                           FreshnessCase { "AnHourLeft", "acc-0", 3600, false }),
                         [](const auto& info) { return std::string(info.param.name); });

// Having an active session depends on the access token. A refresh token alone does not make one,
// while acc-0 with no time left does, since the expiry matters only when a request is made.
TEST_F(SessionTest, RestoredSessionStartsWithoutALiveSession)
{
    auto& c = makeClient();
    c.setSession("", "ref-0", 0);
    EXPECT_FALSE(c.hasActiveSession());
    c.setSession("acc-0", "ref-0", 0);
    EXPECT_TRUE(c.hasActiveSession());
    c.clearSession();
    EXPECT_FALSE(c.hasActiveSession());
}

TEST_F(SessionTest, NewRefreshTokenReachesTheOwnerBeforeItIsUsed)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", kRefreshOk));
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    makeClient().setSession("", "ref-0", 0);

    runAuthed();

    EXPECT_EQ(rotated(), (std::vector<juce::String> { "ref-1" }));
    // Only the refresh itself had been sent when the owner was told.
    EXPECT_EQ(requestsSeenAtRotation, (std::vector<int> { 1 }));
}

TEST_F(SessionTest, UnauthorisedThenRefreshThenRetry)
{
    ASSERT_TRUE(service.script("GET", "/api/me", R"([{"status": 401}, {"json": {"handle": "ann"}}])"));
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", kRefreshOk));
    auto& c = makeClient();
    // With an hour left the expiry check has no reason to refresh, so the refresh in the log can
    // only come from the 401.
    c.setSession("acc-0", "ref-0", 3600);

    const auto outcome = runAuthed();

    EXPECT_EQ(outcome.response.status, 200);
    EXPECT_EQ(outcome.response.body, "{\"handle\": \"ann\"}");
    const auto log = service.requests();
    ASSERT_EQ(describeAll(log), (std::vector<juce::String> { "GET /api/me", "POST /api/auth/refresh", "GET /api/me" }));
    EXPECT_EQ(grs_test::headerOf(log[0], "Authorization"), "Bearer acc-0");
    EXPECT_EQ(log[1]["body"].toString(), kRefreshBody);
    EXPECT_EQ(grs_test::headerOf(log[2], "Authorization"), "Bearer acc-1");
    EXPECT_TRUE(c.hasActiveSession());
    EXPECT_EQ(sessionExpiredCalls, 0);
}

TEST_F(SessionTest, SecondUnauthorisedDropsTheSession)
{
    // An array is played in turn, one entry per request: "first" answers acc-0, "second" answers
    // the retry with acc-1, and the last 401 answers the request made after the session is gone.
    ASSERT_TRUE(service.script(
        "GET", "/api/me", R"([{"status": 401, "body": "first"}, {"status": 401, "body": "second"}, {"status": 401}])"));
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", kRefreshOk));
    auto& c = makeClient();
    c.setSession("acc-0", "ref-0", 3600);

    const auto outcome = runAuthed();

    EXPECT_EQ(outcome.response.status, 401);
    // The caller gets the reply to the retry, not the one that set off the refresh.
    EXPECT_EQ(outcome.response.body, "second");
    EXPECT_EQ(outcome.errorText, "session_expired");
    EXPECT_FALSE(c.hasActiveSession());
    ASSERT_TRUE(grs_test::pumpUntil([&] { return sessionExpiredCalls == 1; }));
    EXPECT_TRUE(expiredOnMessageThread);

    // Dropped means forgotten: the next request goes out without any token.
    const auto next = runAuthed();
    const auto log = service.requests();
    // The log holds GET, refresh, GET and the new GET. The last 401 leads to no second refresh
    // because the refresh token has been forgotten too.
    ASSERT_EQ(describeAll(log).size(), 4u);
    EXPECT_FALSE(grs_test::hasHeader(log[3], "Authorization"));
    EXPECT_EQ(next.errorText, "session_expired");
}

struct FailedRefreshCase
{
    friend std::ostream& operator<<(std::ostream& out, const FailedRefreshCase& c) { return out << c.name; }

    const char* name;
    const char* reply;
};

class FailedRefresh : public ClientTest, public ::testing::WithParamInterface<FailedRefreshCase>
{
};

TEST_P(FailedRefresh, DropsTheSession)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", GetParam().reply));
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    auto& c = makeClient();
    c.setSession("acc-0", "ref-0", 0);

    const auto outcome = runAuthed();

    // The service never sent this 401 for /api/me. A failed refresh gives an empty 401 in place of
    // the request's reply, even when the refresh itself answered 503.
    EXPECT_EQ(outcome.response.status, 401);
    EXPECT_TRUE(outcome.response.body.isEmpty());
    EXPECT_TRUE(outcome.response.error.isEmpty());
    EXPECT_EQ(outcome.errorText, "session_expired");
    EXPECT_FALSE(c.hasActiveSession());
    EXPECT_EQ(describeAll(service.requests()), (std::vector<juce::String> { "POST /api/auth/refresh" }));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return sessionExpiredCalls == 1; }));
    EXPECT_TRUE(expiredOnMessageThread);
    // A reply is accepted whole or not at all: the EmptyAccessToken case does contain ref-1, yet
    // the owner is not told of it.
    EXPECT_TRUE(rotated().empty());
}

// The first three replies succeed as HTTP but lack a usable pair of tokens; the last two are
// refusals. They all end the session, unlike a 429, which is retried.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailedRefresh,
    ::testing::Values(
        FailedRefreshCase { "MissingRefreshToken", R"({"json": {"accessToken": "acc-1", "accessExpiresIn": 3600}})" },
        FailedRefreshCase { "EmptyAccessToken", R"({"json": {"accessToken": "", "refreshToken": "ref-1"}})" },
        FailedRefreshCase { "NotJson", R"({"body": "<html>ok</html>"})" },
        FailedRefreshCase { "Refused", R"({"status": 401, "json": {"error": "invalid_grant"}})" },
        FailedRefreshCase { "ServerError", R"({"status": 503})" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, UnreachableRefreshDropsTheSession)
{
    baseUrl.emplace(closedPort.getBaseUrl());
    auto& c = makeClient();
    c.setSession("", "ref-0", 0);

    const auto outcome = runAuthed();

    // The failed connection is reported as an ended session with status 401, not as a network
    // error with status 0.
    EXPECT_EQ(outcome.response.status, 401);
    EXPECT_EQ(outcome.errorText, "session_expired");
    EXPECT_TRUE(outcome.onMessageThread);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return sessionExpiredCalls == 1; }));
    EXPECT_TRUE(expiredOnMessageThread);
}

TEST_F(SessionTest, RateLimitedRefreshBacksOffSixTimesAndKeepsTheSession)
{
    // The six refusals use up every attempt of the first request, so the next refresh reaches the
    // successful reply scripted after them.
    ASSERT_TRUE(
        service.script("POST", "/api/auth/refresh", R"({"status": 429, "json": {"error": "slow down"}, "times": 6})"));
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", kRefreshOk));
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    auto& c = makeClient();
    c.setSession("acc-0", "ref-0", 0);

    const auto outcome = runAuthed();

    EXPECT_EQ(outcome.response.status, 401);
    EXPECT_EQ(outcome.errorText, "rate_limited");
    // Six attempts have five waits between them, doubling from 1000 to 16000 ms. There is no wait
    // after the sixth, as nothing is sent after it.
    EXPECT_EQ(clock.recordedWaits(), (std::vector<int> { 1000, 2000, 4000, 8000, 16000 }));
    const auto log = service.requests();
    EXPECT_EQ(describeAll(log), std::vector<juce::String>(6, "POST /api/auth/refresh"));
    for (int i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i]["body"].toString(), kRefreshBody);
    EXPECT_TRUE(c.hasActiveSession());
    // A callback that should not come can only be checked by giving the message loop time to
    // deliver it.
    grs_test::pumpMessages(50);
    EXPECT_EQ(sessionExpiredCalls, 0);

    // The session stayed as it was: the next request refreshes with the same token.
    const auto next = runAuthed();
    EXPECT_EQ(next.response.status, 200);
    const auto all = service.requests();
    // Six refused refreshes, one successful refresh and one GET make eight.
    ASSERT_EQ(all.size(), 8);
    EXPECT_EQ(all[6]["body"].toString(), kRefreshBody);
    EXPECT_EQ(grs_test::headerOf(all[7], "Authorization"), "Bearer acc-1");
}

TEST_F(SessionTest, RateLimitedOnceThenRefreshed)
{
    // Builds a two-entry array, so the first refresh gets 429 and the second gets the tokens. One
    // wait of 1000 ms lies between them.
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"([{"status": 429}, )" + juce::String(kRefreshOk) + "]"));
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    makeClient().setSession("", "ref-0", 0);

    const auto outcome = runAuthed();

    EXPECT_EQ(outcome.response.status, 200);
    EXPECT_EQ(clock.recordedWaits(), (std::vector<int> { 1000 }));
    EXPECT_EQ(describeAll(service.requests()),
              (std::vector<juce::String> { "POST /api/auth/refresh", "POST /api/auth/refresh", "GET /api/me" }));
}

TEST_F(SessionTest, WithoutRefreshTokenTheCurrentTokenIsUsed)
{
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    auto& c = makeClient();
    // With no time left this token would normally be refreshed first. Without a refresh token that
    // is impossible, so acc-0 is sent and the service decides.
    c.setSession("acc-0", "", 0);

    const auto outcome = runAuthed();

    EXPECT_EQ(outcome.response.status, 200);
    const auto log = service.requests();
    ASSERT_EQ(describeAll(log), (std::vector<juce::String> { "GET /api/me" }));
    EXPECT_EQ(grs_test::headerOf(log[0], "Authorization"), "Bearer acc-0");
}

TEST_F(SessionTest, RefreshWithoutRefreshTokenSendsNothing)
{
    auto& c = makeClient();
    c.setSession("acc-0", "", 0);
    std::optional<bool> refreshed;
    // The first function runs as a queued job and its result is passed to the second. Having
    // nothing to refresh with gives false, but it is not treated as an expired session: the access
    // token stays and the owner is not called.
    c.queueRequest([&c] { return c.refreshAccessTokenSync(); }, [&](bool ok) { refreshed = ok; });

    ASSERT_TRUE(grs_test::pumpUntil([&] { return refreshed.has_value(); }));
    EXPECT_FALSE(*refreshed);
    EXPECT_EQ(service.requests().size(), 0);
    EXPECT_TRUE(c.hasActiveSession());
    grs_test::pumpMessages(50);
    EXPECT_EQ(sessionExpiredCalls, 0);
}

TEST_F(SessionTest, TokensChangeInQueueOrder)
{
    ASSERT_TRUE(service.script("GET", "/api/me", kMeOk));
    auto& c = makeClient();
    c.setSession("acc-0", "ref-0", 3600);
    runAuthed();
    // Queued before the sign-out: still sees the old token.
    std::optional<juce::String> tokenBeforeSignOut;
    c.queueRequest([&c] { return c.currentAccessToken(); }, [&](juce::String t) { tokenBeforeSignOut = t; });
    // The sign-out shows in hasActiveSession at once, while the token used by requests changes
    // only when its turn in the queue comes. Jobs queued earlier therefore keep acc-0.
    c.clearSession();
    EXPECT_FALSE(c.hasActiveSession());
    const auto afterSignOut = runAuthed();

    // No separate wait is needed: this job was queued ahead of the request that runAuthed has just
    // waited for.
    ASSERT_TRUE(tokenBeforeSignOut.has_value());
    EXPECT_EQ(*tokenBeforeSignOut, "acc-0");
    const auto log = service.requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(grs_test::headerOf(log[0], "Authorization"), "Bearer acc-0");
    EXPECT_FALSE(grs_test::hasHeader(log[1], "Authorization"));
    EXPECT_EQ(afterSignOut.response.status, 200);
}

// Real time: the waits between the six refresh requests are the standard ones.
TEST_F(SessionTest, RealTimeBackOffWaitsBetweenRequests)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"({"status": 429, "times": -1})"));
    // Passing false leaves out the recorded clock, so the client really waits. The waits add up to
    // 31 seconds, which the 120000 ms limit below leaves ample room for.
    auto& c = makeClient(false);
    c.setSession("acc-0", "ref-0", 0);

    const auto outcome = runAuthed(120000);

    EXPECT_EQ(outcome.errorText, "rate_limited");
    const auto log = service.requests();
    ASSERT_EQ(describeAll(log), std::vector<juce::String>(6, "POST /api/auth/refresh"));
    const double expectedGaps[] = { 1.0, 2.0, 4.0, 8.0, 16.0 };
    for (int i = 1; i < log.size(); ++i)
    {
        // The logged times are in seconds, whereas the client's delays are in milliseconds. Only a
        // lower bound is checked, since a busy machine can lengthen a gap.
        const auto gap = (double) log[i]["time"] - (double) log[i - 1]["time"];
        // A wait never ends early; the slack covers the two clocks' rounding.
        EXPECT_GE(gap, expectedGaps[i - 1] - 0.02) << "before request " << i;
    }
    EXPECT_TRUE(c.hasActiveSession());
}
} // namespace
