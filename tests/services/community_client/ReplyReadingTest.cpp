// How every request turns a reply into the status, error text and error kind of its result
// record, for each kind of record.

#include "services/community/CommunityJson.h"
#include "services/community/CommunityListResult.h"
#include "services/community/CommunityReply.h"
#include "services/community/DeviceAuthPollResult.h"
#include "services/community/ProfileResult.h"

#include <gtest/gtest.h>

#include <limits>

using Service::CommunityListResult;
using Service::ErrorType;
using Service::HttpResponse;
namespace reply = Service::CommunityReply;

namespace
{
// The third member stays empty, so any error text the tests expect can come only from the body or
// the status number.
HttpResponse answered(int status, juce::String body = {})
{
    return { status, std::move(body), {} };
}
} // namespace

TEST(ReplyReading, ErrorKindsOfTheReplies)
{
    struct Case
    {
        HttpResponse response;
        bool read;
        int status;
        juce::String error;
        ErrorType kind;
    };
    // The rows sit on the edges of the ranges. 204 still counts as read, 304 and 399 fall below
    // 400 and give Other, 400 to 499 give ClientError, and 500 upwards gives ServerError, with 600
    // included because that range does not stop at 599. An empty error member, an absent body,
    // plain text and a JSON array all fall back to "HTTP " and the number.
    const Case cases[] = {
        { HttpResponse::networkError(), false, 0, "Network error", ErrorType::Network },
        { answered(200, R"({"presets": []})"), true, 200, {}, ErrorType::None },
        { answered(204), true, 204, {}, ErrorType::None },
        { answered(400, R"({"error": "bad query"})"), false, 400, "bad query", ErrorType::ClientError },
        { answered(401), false, 401, "HTTP 401", ErrorType::ClientError },
        { answered(404, R"({"error": ""})"), false, 404, "HTTP 404", ErrorType::ClientError },
        { answered(499, "not json"), false, 499, "HTTP 499", ErrorType::ClientError },
        { answered(500, R"({"error": "boom"})"), false, 500, "boom", ErrorType::ServerError },
        { answered(503, R"(["error"])"), false, 503, "HTTP 503", ErrorType::ServerError },
        { answered(304), false, 304, "HTTP 304", ErrorType::Other },
        { answered(100), false, 100, "HTTP 100", ErrorType::Other },
        { answered(399, R"({"error": "moved"})"), false, 399, "moved", ErrorType::Other },
        { answered(600), false, 600, "HTTP 600", ErrorType::ServerError },
    };
    for (const auto& c : cases)
    {
        CommunityListResult result;
        // A value here means only that the reply succeeded. The 204 row has one although its body
        // is empty.
        const auto body = reply::read(c.response, result);
        const auto what = juce::String(c.response.status) + " " + c.response.body;
        EXPECT_EQ(body.has_value(), c.read) << what;
        EXPECT_EQ(result.status, c.status) << what;
        EXPECT_EQ(result.error, c.error) << what;
        EXPECT_EQ(result.errorType, c.kind) << what;
    }
}

TEST(ReplyReading, ASuccessfulReplyGivesItsObjectOrNothingReadable)
{
    CommunityListResult result;
    const auto object = reply::read(answered(200, R"({"slug": "warm"})"), result);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->getProperty("slug", {}).toString(), "warm");

    // An array and a string are valid JSON but not objects, so they come back void like an empty
    // or unreadable body. The reply still counts as successful and no error is set, so a caller
    // that needs members has to check for void as well as for a value.
    for (const auto* body : { "", "not json", "[1, 2]", "\"text\"" })
    {
        const auto other = reply::read(answered(201, body), result);
        ASSERT_TRUE(other.has_value()) << body;
        EXPECT_TRUE(other->isVoid()) << body;
        EXPECT_TRUE(result.error.isEmpty()) << body;
    }
}

TEST(ReplyReading, AuthorisedRequestsExplainA401ByTheSession)
{
    // The first part lists the body members to try for the error text; the second is the text that
    // a 401 gives whatever its body says.
    const reply::Refusal refusal { { "error" }, "session_expired" };
    CommunityListResult result;
    // The body's "token expired" is passed over for the fixed text, while the status and error
    // kind follow the usual rules.
    EXPECT_FALSE(reply::read(answered(401, R"({"error": "token expired"})"), result, refusal));
    EXPECT_EQ(result.status, 401);
    EXPECT_EQ(result.error, "session_expired");
    EXPECT_EQ(result.errorType, ErrorType::ClientError);

    // Any other refusal is read as usual.
    EXPECT_FALSE(reply::read(answered(403, R"({"error": "not yours"})"), result, refusal));
    // The same record is read into twice, so this also shows that a new refusal replaces the
    // earlier "session_expired".
    EXPECT_EQ(result.error, "not yours");
}

TEST(ReplyReading, ErrorMembersAreTriedInTurn)
{
    // The order of the names matters, as the first member with text wins. The fixed text plays no
    // part in these cases because the status is 409, not 401.
    const reply::Refusal profile { { "errorCode", "error" }, "rate_limited" };
    struct Case
    {
        const char* body;
        juce::String error;
    };
    // An empty errorCode counts as absent, so the second row moves on to "No handle". With neither
    // member present, the status number supplies the text.
    const Case cases[] = {
        { R"({"errorCode": "handle_missing", "error": "No handle"})", "handle_missing" },
        { R"({"errorCode": "", "error": "No handle"})", "No handle" },
        { R"({"other": 1})", "HTTP 409" },
    };
    for (const auto& c : cases)
    {
        Service::ProfileResult result;
        EXPECT_FALSE(reply::read(answered(409, c.body), result, profile));
        EXPECT_EQ(result.status, 409) << c.body;
        EXPECT_EQ(result.error, c.error) << c.body;
    }
}

TEST(ReplyReading, WithoutErrorMembersTheBodyOfARefusalIsNotRead)
{
    Service::DeviceAuthPollResult result;
    // The empty list leaves no member to look in, so "slow down" is ignored and the text is built
    // from 429.
    EXPECT_FALSE(reply::read(answered(429, R"({"error": "slow down"})"), result, { {} }));
    // In this record, status is the state of the poll, so the HTTP number is kept in httpStatus.
    // After a refusal the state reads Error.
    EXPECT_EQ(result.httpStatus, 429);
    EXPECT_EQ(result.error, "HTTP 429");
    EXPECT_EQ(result.status, Service::DeviceAuthPollResult::Status::Error);
}

TEST(ReplyReading, LocalFailuresKeepTheStatus)
{
    CommunityListResult result;
    ASSERT_TRUE(reply::read(answered(200, "{}"), result));
    // This replaces the error text and kind but leaves the status from the earlier read. A result
    // can therefore hold 200 together with an error, and the status alone does not prove success.
    reply::fail(result, "Malformed response", ErrorType::Other);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.error, "Malformed response");
    EXPECT_EQ(result.errorType, ErrorType::Other);

    Service::ProfileResult profile;
    // No reply was read into this record, so its status is still 0, the same number a network
    // error gives.
    reply::fail(profile, "Not signed in", ErrorType::Other);
    EXPECT_EQ(profile.status, 0);
    EXPECT_EQ(profile.error, "Not signed in");
}

TEST(ReplyReading, NumbersBeyondThe32BitRangeSaturate)
{
    struct Case
    {
        const char* body;
        int expected;
    };
    // Values outside the range of int are clamped to its nearest end, a fraction is dropped (2.5
    // gives 2), and a missing member gives 0. A caller cannot tell a missing number from a real 0.
    const Case cases[] = {
        { "{\"n\": 42}", 42 },
        { "{\"n\": 1e300}", std::numeric_limits<int>::max() },
        { "{\"n\": -1e300}", std::numeric_limits<int>::min() },
        { "{\"n\": 2.5}", 2 },
        { "{}", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Service::CommunityJson::int32(Service::CommunityJson::parseObject(c.body), "n"), c.expected) << c.body;
    // NaN cannot be written in JSON; it reaches the reader from a parsed value all the same.
    auto* object = new juce::DynamicObject();
    object->setProperty("n", std::numeric_limits<double>::quiet_NaN());
    // The temporary var owns the object through its reference count and frees it after this check,
    // so the raw pointer must not be used below.
    EXPECT_EQ(Service::CommunityJson::int32(juce::var(object), "n"), 0);
}

TEST(ReplyReading, ABodyNestedBeyondTheLimitIsNotRead)
{
    // The outer object counts as one level, hence depth - 1 arrays inside it: nested(3) gives
    // {"a": [[1]]}.
    const auto nested = [](int depth) {
        return "{\"a\": " + juce::String::repeatedString("[", depth - 1) + "1" + juce::String::repeatedString("]", depth - 1)
               + "}";
    };
    // The limit is inclusive: exactly kMaxDepth levels are read, and one more gives void.
    EXPECT_TRUE(Service::CommunityJson::parseObject(nested(Service::CommunityJson::kMaxDepth)).isObject());
    EXPECT_TRUE(Service::CommunityJson::parseObject(nested(Service::CommunityJson::kMaxDepth + 1)).isVoid());
    // Brackets inside strings do not count; a reply of nothing but brackets is refused at once.
    EXPECT_TRUE(Service::CommunityJson::parseObject("{\"a\": \"" + juce::String::repeatedString("[", 100000) + "\\\"\"}")
                    .isObject());
    // This calls parse directly, so the limit is seen to hold there and not just in parseObject.
    EXPECT_TRUE(Service::CommunityJson::parse(juce::String::repeatedString("[", 500000)).isVoid());
}
