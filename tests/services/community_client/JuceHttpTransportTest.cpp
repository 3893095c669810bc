/*
 * Tests the real HTTP transport against a fake service on this machine, which logs what it
 * receives. Requests go out through perform(), and the tests compare the response with the script
 * and the log with what was sent. They rest on one division: any HTTP status comes back as a
 * response with an empty error, while a failed, refused or aborted connection gives status 0 and
 * "Network error". abort() is final for its transport, so each test has a fresh one.
 */
#include "ClientFixture.h"

#include <thread>

using Service::HttpRequest;
using Service::HttpResponse;
using Service::JuceHttpTransport;

namespace
{
class TransportTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a service
    // that did not start.
    void SetUp() override { ASSERT_TRUE(service.isRunning()); }

    // Builds a request to the fake service. An empty token means no Authorization header, and the
    // timeout of 10 seconds bounds a request that gets no answer.
    HttpRequest request(HttpRequest::Method method, const juce::String& pathAndQuery, const juce::String& token = {},
                        const juce::String& body = {}) const
    {
        HttpRequest r;
        r.url = service.getBaseUrl() + pathAndQuery;
        r.method = method;
        r.bearerToken = token;
        r.body = body;
        r.timeoutMs = 10000;
        return r;
    }

    grs_test::FakeCommunityService service;
    JuceHttpTransport transport;
};

struct HeaderCase
{
    friend std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.name; }

    const char* name;
    HttpRequest::Method method;
    const char* token;
    const char* expectedHeaders;
};

class ExtraHeaderText : public ::testing::TestWithParam<HeaderCase>
{
};

// Checks the text itself without sending anything: lines are joined by CRLF, with none after the
// last, and a GET without a token gives an empty string.
TEST_P(ExtraHeaderText, IsExactlyTheseLines)
{
    HttpRequest r;
    r.method = GetParam().method;
    r.bearerToken = GetParam().token;
    EXPECT_EQ(JuceHttpTransport::extraHeadersFor(r), juce::String(GetParam().expectedHeaders));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExtraHeaderText,
    ::testing::Values(HeaderCase { "GetWithoutToken", HttpRequest::Method::Get, "", "" },
                      HeaderCase { "GetWithToken", HttpRequest::Method::Get, "tok", "Authorization: Bearer tok" },
                      HeaderCase { "PostWithoutToken", HttpRequest::Method::Post, "",
                                   "Content-Type: application/json" },
                      HeaderCase { "PostWithToken", HttpRequest::Method::Post, "tok",
                                   "Content-Type: application/json\r\nAuthorization: Bearer tok" }),
    [](const auto& info) { return std::string(info.param.name); });

// Each route is requested twice, with and without a token, so its scripted reply has to serve more
// than once.
TEST_F(TransportTest, RequestsReachTheServiceAsBuilt)
{
    ASSERT_TRUE(service.script("GET", "/api/me", R"({"json": {"handle": "ann"}, "times": -1})"));
    ASSERT_TRUE(service.script("POST", "/api/auth/device", R"({"json": {"ok": true}, "times": -1})"));

    const auto getPlain = transport.perform(request(HttpRequest::Method::Get, "/api/me"));
    const auto getAuthed = transport.perform(request(HttpRequest::Method::Get, "/api/me", "acc-1"));
    const auto postPlain = transport.perform(request(HttpRequest::Method::Post, "/api/auth/device", {}, "{\"a\": 1}"));
    const auto postAuthed = transport.perform(request(HttpRequest::Method::Post, "/api/auth/device", "acc-2", "{}"));

    for (const auto* response : { &getPlain, &getAuthed, &postPlain, &postAuthed })
    {
        EXPECT_EQ(response->status, 200);
        EXPECT_TRUE(response->error.isEmpty());
    }
    // The space after the colon shows that the body is handed back as received, not parsed and
    // written again.
    EXPECT_EQ(getPlain.body, "{\"handle\": \"ann\"}");

    const auto log = service.requests();
    // Fatal, because the checks below index the log; its order is that of the four calls above.
    ASSERT_EQ(log.size(), 4);

    EXPECT_EQ(client_test::describe(log[0]), "GET /api/me");
    EXPECT_FALSE(grs_test::hasHeader(log[0], "Authorization"));
    EXPECT_FALSE(grs_test::hasHeader(log[0], "Content-Type"));
    EXPECT_EQ(log[0]["body"].toString(), "");

    EXPECT_EQ(client_test::describe(log[1]), "GET /api/me");
    EXPECT_EQ(grs_test::headerOf(log[1], "Authorization"), "Bearer acc-1");

    EXPECT_EQ(client_test::describe(log[2]), "POST /api/auth/device");
    EXPECT_EQ(grs_test::headerOf(log[2], "Content-Type"), "application/json");
    EXPECT_FALSE(grs_test::hasHeader(log[2], "Authorization"));
    EXPECT_EQ(log[2]["body"].toString(), "{\"a\": 1}");

    EXPECT_EQ(grs_test::headerOf(log[3], "Content-Type"), "application/json");
    EXPECT_EQ(grs_test::headerOf(log[3], "Authorization"), "Bearer acc-2");
    EXPECT_EQ(log[3]["body"].toString(), "{}");
}

// The query is already escaped, so escaping it again would turn %20 into %2520, and decoding %2B
// would leave a plus sign, which many servers read as a space. The repeated tag key must survive
// too.
TEST_F(TransportTest, EscapedQueryIsSentUnchanged)
{
    ASSERT_TRUE(service.script("GET", "/api/community/presets", R"({"json": {}})"));
    const juce::String
        query = "sort=newest&limit=1000&offset=0&q=warm%20tube&tag=Lo-Fi&tag=a%2Bb&since=2024-05-01T10%3A00%3A00Z";

    const auto response = transport.perform(request(HttpRequest::Method::Get, "/api/community/presets?" + query));

    EXPECT_EQ(response.status, 200);
    const auto log = service.requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["query"].toString(), query);
}

// A 500 is still a completed exchange: error stays empty, and callers have to check the status.
TEST_F(TransportTest, ErrorStatusComesBackWithItsBody)
{
    ASSERT_TRUE(service.script("GET", "/boom", R"({"status": 500, "body": "<html>down</html>"})"));

    const auto response = transport.perform(request(HttpRequest::Method::Get, "/boom"));

    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "<html>down</html>");
    EXPECT_TRUE(response.error.isEmpty());
}

// The service offers 3145728 bytes, three mebibytes, and 2097152 are kept. The cut is not
// reported: the status stays 200 and the error empty.
TEST_F(TransportTest, LongBodyIsCutAtTwoMebibytes)
{
    ASSERT_TRUE(service.script("GET", "/big", R"({"body_size": 3145728, "fill": "x"})"));

    const auto response = transport.perform(request(HttpRequest::Method::Get, "/big"));

    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.error.isEmpty());
    EXPECT_EQ(response.body.getNumBytesAsUTF8(), JuceHttpTransport::kMaxBodyBytes);
    // The line above ties the cut to the constant; this one fixes the constant's value, so
    // changing it fails here.
    EXPECT_EQ(response.body.getNumBytesAsUTF8(), (size_t) 2097152);
    EXPECT_TRUE(response.body.containsOnly("x"));
}

// The middle dot takes two bytes in UTF-8 and must come back as one character. Reading each byte
// as a character would give two.
TEST_F(TransportTest, BodyIsDecodedAsUtf8)
{
    ASSERT_TRUE(service.script("GET", "/text", R"({"body": "Warm \u00b7 Tube"})"));

    const auto response = transport.perform(request(HttpRequest::Method::Get, "/text"));

    EXPECT_EQ(response.body, juce::String(juce::CharPointer_UTF8("Warm \xc2\xb7 Tube")));
}

TEST(TransportWithoutService, ClosedPortIsNetworkError)
{
    grs_test::ClosedPort closedPort;
    JuceHttpTransport transport;
    HttpRequest r;
    r.url = closedPort.getBaseUrl() + "/api/me";

    const auto response = transport.perform(r);

    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "Network error");
    EXPECT_TRUE(response.body.isEmpty());
}

TEST_F(TransportTest, AbortEndsARequestHeldOpen)
{
    ASSERT_TRUE(service.script("GET", "/slow", R"({"hold": true})"));

    // Starts at 999, so the 0 checked below can only have come from perform().
    HttpResponse response { 999, {}, {} };
    // perform() blocks until the exchange ends, so it runs on a thread of its own while this one
    // aborts it.
    std::thread requester([&] { response = transport.perform(request(HttpRequest::Method::Get, "/slow")); });

    // Waits up to ten seconds for the service to log the request. Aborting sooner would test a
    // request that was never sent, which is the next test's case.
    for (int i = 0; i < 1000 && service.requests().size() == 0; ++i)
        juce::Thread::sleep(10);
    transport.abort();
    // The response is written on the other thread and may be read only after the join.
    requester.join();

    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "Network error");
}

// An abort also counts for later requests: they fail at once, and the empty log shows that none
// reached the service.
TEST_F(TransportTest, AfterAbortNothingIsSent)
{
    ASSERT_TRUE(service.script("GET", "/api/me", R"({"json": {}})"));
    transport.abort();

    const auto response = transport.perform(request(HttpRequest::Method::Get, "/api/me"));

    EXPECT_EQ(response.error, "Network error");
    EXPECT_EQ(service.requests().size(), 0);
}

// A 307 asks for the same method and body to be sent again, so following it would pass the refresh
// token in the body on to another address. The single logged request shows that this does not
// happen.
TEST_F(TransportTest, RedirectIsReturnedNotFollowed)
{
    ASSERT_TRUE(
        service.script("POST", "/api/auth/refresh", R"({"status": 307, "headers": {"Location": "/elsewhere"}})"));

    const auto response = transport.perform(
        request(HttpRequest::Method::Post, "/api/auth/refresh", {}, "{\"refreshToken\": \"r\"}"));

    EXPECT_EQ(response.status, 307);
    EXPECT_EQ(service.requests().size(), 1);
}
} // namespace

namespace
{
// The service's certificate is checked: a self-signed one is refused.
TEST(TransportTls, UntrustedCertificateIsRefused)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("grs-tls", {}, false);
    ASSERT_TRUE(folder.createDirectory());
    const auto cert = folder.getChildFile("cert.pem");
    const auto key = folder.getChildFile("key.pem");
    juce::ChildProcess openssl;
    // The steps are chained: the exit code is read only if openssl started and finished within 60
    // seconds. The certificate is signed with its own key, so no authority vouches for it.
    const bool made = openssl.start(juce::StringArray { "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                        "-subj", "/CN=127.0.0.1", "-days", "1", "-keyout",
                                                        key.getFullPathName(), "-out", cert.getFullPathName() },
                                    0)
                      && openssl.waitForProcessToFinish(60000) && openssl.getExitCode() == 0;
    if (! made)
    {
        // GTEST_SKIP leaves the test at once, so the folder has to be removed before it.
        folder.deleteRecursively();
        GTEST_SKIP() << "openssl could not make a certificate";
    }

    {
        // The block ends the service's life before the folder with its certificate and key is
        // deleted.
        grs_test::FakeCommunityService tlsService(
            { "--tls-cert", cert.getFullPathName(), "--tls-key", key.getFullPathName() });
        ASSERT_TRUE(tlsService.isRunning());
        JuceHttpTransport transport;
        HttpRequest r;
        r.url = "https://127.0.0.1:" + juce::String(tlsService.getPort()) + "/api/me";
        r.bearerToken = "acc-1";

        const auto response = transport.perform(r);

        // The refusal looks just like a closed port: no HTTP status, only the network error.
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.error, "Network error");
    }
    folder.deleteRecursively();
}
} // namespace
