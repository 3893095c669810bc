/*
 * Drives the client's device sign-in, its start and its polling, against a fake service with
 * scripted replies. Each test scripts the reply, builds the client with makeClient(), calls
 * start() or poll(), then checks the result and often the request the service logged. The two
 * helpers use the client pointer, so makeClient() has to come first. They wait for the
 * asynchronous callback and note in onMessageThread where it ran.
 */
#include "ClientFixture.h"

using client_test::ClientTest;
using client_test::describeAll;
using Service::DeviceAuthPollResult;
using Service::DeviceAuthStartResult;

namespace
{
class DeviceAuthTest : public ClientTest
{
protected:
    // Pumps messages until the callback has stored its result. If none comes within 20 seconds,
    // the test is marked as failed but goes on with a default result, so the checks that follow
    // may fail as well.
    DeviceAuthStartResult start(const juce::String& clientName)
    {
        std::optional<DeviceAuthStartResult> result;
        client->startDeviceAuth(clientName, [&](DeviceAuthStartResult r) {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            result = std::move(r);
        });
        EXPECT_TRUE(grs_test::pumpUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(DeviceAuthStartResult {});
    }

    // Works like start(), with the same limit and the same default result on a timeout.
    DeviceAuthPollResult poll(const juce::String& deviceCode)
    {
        std::optional<DeviceAuthPollResult> result;
        client->pollDeviceAuth(deviceCode, [&](DeviceAuthPollResult r) {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            result = std::move(r);
        });
        EXPECT_TRUE(grs_test::pumpUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(DeviceAuthPollResult {});
    }

    // Set only inside the callbacks, so true shows both that one ran and that it ran on the
    // message thread.
    bool onMessageThread = false;
};

TEST_F(DeviceAuthTest, StartSendsClientNameAndInstallationId)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", R"({"json": {
        "deviceCode": "dev-1", "userCode": "ABCD-EFGH", "verificationUrl": "https://example.test/device",
        "expiresIn": 600, "intervalSeconds": 5}})"));
    makeClient().setInstallationId("0f8e7d6c-1234-4abc-8def-0123456789ab");

    const auto result = start(juce::String(juce::CharPointer_UTF8("Grisan Vazododavi \xc2\xb7 studio")));

    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(result.deviceCode, "dev-1");
    EXPECT_EQ(result.userCode, "ABCD-EFGH");
    EXPECT_EQ(result.verificationUrl, "https://example.test/device");
    EXPECT_EQ(result.expiresIn, 600);
    EXPECT_EQ(result.intervalSeconds, 5);
    EXPECT_EQ(result.status, 200);
    EXPECT_TRUE(result.error.isEmpty());

    const auto log = service.requests();
    ASSERT_EQ(describeAll(log), (std::vector<juce::String> { "POST /api/auth/device" }));
    // Compares the whole text, so the order of the keys, the indentation and the CRLF line ends
    // all count. A change in how the client formats its JSON fails here even if the meaning stays
    // the same.
    EXPECT_EQ(log[0]["body"].toString(), "{\r\n  \"clientName\": \"Grisan Vazododavi \\u00b7 studio\",\r\n"
                                         "  \"installationId\": \"0f8e7d6c-1234-4abc-8def-0123456789ab\"\r\n}");
    EXPECT_EQ(grs_test::headerOf(log[0], "Content-Type"), "application/json");
    // Signing in is how tokens are obtained, so this request goes out without one.
    EXPECT_FALSE(grs_test::hasHeader(log[0], "Authorization"));
}

// No setInstallationId() call here: the key must be missing from the body, not sent as an empty
// string.
TEST_F(DeviceAuthTest, StartLeavesOutAnEmptyInstallationId)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", R"({"json": {"deviceCode": "dev-1"}})"));
    makeClient();

    start("Grisan Vazododavi");

    const auto log = service.requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["body"].toString(), "{\r\n  \"clientName\": \"Grisan Vazododavi\"\r\n}");
}

struct IntervalCase
{
    friend std::ostream& operator<<(std::ostream& out, const IntervalCase& c) { return out << c.name; }

    // Serves as the printed form and as the test's name suffix, so it has to be unique in its list
    // and use only characters GoogleTest allows in names.
    const char* name;
    const char* reply;
    int expectedInterval;
};

class StartInterval : public DeviceAuthTest, public ::testing::WithParamInterface<IntervalCase>
{
};

// The interval sets how long to wait between polls, so a reply of 0 or 1 is raised to 2 and cannot
// cause a rapid loop, while 7 passes unchanged.
TEST_P(StartInterval, IsNeverBelowTwoSeconds)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", GetParam().reply));
    makeClient();

    const auto result = start("c");

    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.intervalSeconds, GetParam().expectedInterval);
}

// A missing interval in an object counts as too small and gives 2. A reply that is no object at
// all gives 5, the value a failed start also reports, and still no error.
INSTANTIATE_TEST_SUITE_P(
    Replies, StartInterval,
    ::testing::Values(IntervalCase { "Zero", R"({"json": {"deviceCode": "d", "intervalSeconds": 0}})", 2 },
                      IntervalCase { "One", R"({"json": {"deviceCode": "d", "intervalSeconds": 1}})", 2 },
                      IntervalCase { "Missing", R"({"json": {"deviceCode": "d"}})", 2 },
                      IntervalCase { "Seven", R"({"json": {"deviceCode": "d", "intervalSeconds": 7}})", 7 },
                      IntervalCase { "NotAnObject", R"({"json": ["d"]})", 5 }),
    [](const auto& info) { return std::string(info.param.name); });

struct StartErrorCase
{
    friend std::ostream& operator<<(std::ostream& out, const StartErrorCase& c) { return out << c.name; }

    const char* name;
    const char* reply;
    int expectedStatus;
    const char* expectedError;
};

class StartError : public DeviceAuthTest, public ::testing::WithParamInterface<StartErrorCase>
{
};

// The server's own text is used when the reply is an object with a non-empty error; otherwise the
// text is built from the status, so 403 with an empty error becomes "HTTP 403".
TEST_P(StartError, ReportsTheServersTextOrTheStatus)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", GetParam().reply));
    makeClient();

    const auto result = start("c");

    EXPECT_EQ(result.status, GetParam().expectedStatus);
    EXPECT_EQ(result.error, GetParam().expectedError);
    EXPECT_TRUE(result.deviceCode.isEmpty());
    // A failed start still carries a usable interval, not 0.
    EXPECT_EQ(result.intervalSeconds, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StartError,
    ::testing::Values(StartErrorCase { "ErrorText", R"({"status": 400, "json": {"error": "client name too long"}})",
                                       400, "client name too long" },
                      StartErrorCase { "EmptyErrorText", R"({"status": 403, "json": {"error": ""}})", 403, "HTTP 403" },
                      StartErrorCase { "HtmlBody", R"({"status": 502, "body": "<html>bad gateway</html>"})", 502,
                                       "HTTP 502" },
                      StartErrorCase { "ArrayBody", R"({"status": 500, "json": ["error"]})", 500, "HTTP 500" },
                      StartErrorCase { "TooMany", R"({"status": 429})", 429, "HTTP 429" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceAuthTest, StartWithoutConnectionIsNetworkError)
{
    // Points the client at a port where nothing listens. This has to happen before makeClient(),
    // so that the client is built with the new address.
    baseUrl.emplace(closedPort.getBaseUrl());
    makeClient();

    const auto result = start("c");

    EXPECT_TRUE(onMessageThread);
    // Zero stands for no HTTP reply at all, which tells this apart from errors the server sent.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.error, "Network error");
}

TEST_F(DeviceAuthTest, PollSendsTheDeviceCode)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", R"({"json": {"status": "pending"}})"));
    makeClient();

    const auto result = poll("dev-1");

    EXPECT_TRUE(onMessageThread);
    EXPECT_EQ(result.status, DeviceAuthPollResult::Status::Pending);
    const auto log = service.requests();
    ASSERT_EQ(describeAll(log), (std::vector<juce::String> { "POST /api/auth/device/poll" }));
    EXPECT_EQ(log[0]["body"].toString(), "{\r\n  \"deviceCode\": \"dev-1\"\r\n}");
    EXPECT_EQ(grs_test::headerOf(log[0], "Content-Type"), "application/json");
    EXPECT_FALSE(grs_test::hasHeader(log[0], "Authorization"));
}

// The one reply in these tests whose tokens reach the caller: the word has to be exactly
// "approved".
TEST_F(DeviceAuthTest, ApprovedPollCarriesTheTokens)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", R"({"json": {
        "status": "approved", "accessToken": "acc-9", "refreshToken": "ref-9", "accessExpiresIn": 900}})"));
    makeClient();

    const auto result = poll("dev-1");

    EXPECT_EQ(result.status, DeviceAuthPollResult::Status::Approved);
    EXPECT_EQ(result.accessToken, "acc-9");
    EXPECT_EQ(result.refreshToken, "ref-9");
    EXPECT_EQ(result.accessExpiresIn, 900);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_TRUE(result.error.isEmpty());
}

struct PollCase
{
    friend std::ostream& operator<<(std::ostream& out, const PollCase& c) { return out << c.name; }

    const char* name;
    const char* reply;
    DeviceAuthPollResult::Status expectedStatus;
    int expectedHttpStatus;
    const char* expectedError;
};

class PollReply : public DeviceAuthTest, public ::testing::WithParamInterface<PollCase>
{
};

// Whatever the reply, no token and no lifetime may come through unless the poll was approved.
// ApprovedInOtherCase tests this hardest, since its reply does contain both tokens.
TEST_P(PollReply, GivesItsStatus)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", GetParam().reply));
    makeClient();

    const auto result = poll("dev-1");

    EXPECT_EQ(result.status, GetParam().expectedStatus);
    EXPECT_EQ(result.httpStatus, GetParam().expectedHttpStatus);
    EXPECT_EQ(result.error, GetParam().expectedError);
    EXPECT_TRUE(result.accessToken.isEmpty());
    EXPECT_TRUE(result.refreshToken.isEmpty());
    EXPECT_EQ(result.accessExpiresIn, 0);
}

using Status = DeviceAuthPollResult::Status;

// An unknown, missing or differently cased word in a 200 reply gives Status::Error with an empty
// error text, so a caller has to look at the status and not at the text. For 429 and 500 the text
// is built from the HTTP status; unlike in a start, the server's own "slow_down" or "boom" is not
// passed on.
INSTANTIATE_TEST_SUITE_P(
    Replies, PollReply,
    ::testing::Values(
        PollCase { "Pending", R"({"json": {"status": "pending"}})", Status::Pending, 200, "" },
        PollCase { "Expired", R"({"json": {"status": "expired"}})", Status::Expired, 200, "" },
        PollCase { "Denied", R"({"json": {"status": "denied"}})", Status::Denied, 200, "" },
        PollCase { "ApprovedInOtherCase",
                   R"({"json": {"status": "Approved", "accessToken": "a", "refreshToken": "r"}})", Status::Error, 200,
                   "" },
        PollCase { "UnknownWord", R"({"json": {"status": "waiting"}})", Status::Error, 200, "" },
        PollCase { "NoStatus", R"({"json": {}})", Status::Error, 200, "" },
        PollCase { "NotAnObject", R"({"body": "pending"})", Status::Error, 200, "" },
        PollCase { "TooMany", R"({"status": 429, "json": {"error": "slow_down"}})", Status::Error, 429, "HTTP 429" },
        PollCase { "ServerError", R"({"status": 500, "json": {"error": "boom"}})", Status::Error, 500, "HTTP 500" }),
    [](const auto& info) { return std::string(info.param.name); });

// With no HTTP status to go by, the poll reports Error and not Pending.
TEST_F(DeviceAuthTest, PollWithoutConnectionIsNetworkError)
{
    baseUrl.emplace(closedPort.getBaseUrl());
    makeClient();

    const auto result = poll("dev-1");

    EXPECT_EQ(result.status, DeviceAuthPollResult::Status::Error);
    EXPECT_EQ(result.httpStatus, 0);
    EXPECT_EQ(result.error, "Network error");
}
} // namespace
