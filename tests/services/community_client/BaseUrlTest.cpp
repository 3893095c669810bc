/*
 * Checks which base URLs the client accepts and which one it ends up using. A table runs the rule
 * directly through isAcceptableBaseUrl; the other tests build a client under an override and read
 * getBaseUrl(). The override has to be settled before the client is built, and a refused or empty
 * one leads back to the default.
 */
#include "ClientFixture.h"

using Service::KorvelCommunityClient;

namespace
{
struct UrlCase
{
    // GoogleTest prints this when a case fails, so the message names the URL.
    friend std::ostream& operator<<(std::ostream& out, const UrlCase& c) { return out << c.url; }

    const char* url;
    bool acceptable;
};

class BaseUrlRule : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P(BaseUrlRule, TokensGoOnlyOverHttpsOrToThisMachine)
{
    EXPECT_EQ(KorvelCommunityClient::isAcceptableBaseUrl(GetParam().url), GetParam().acceptable) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, BaseUrlRule,
    ::testing::Values(UrlCase { "https://community.example.com", true },
                      UrlCase { "HTTPS://Community.Example.com:8443/base", true },
                      UrlCase { "http://127.0.0.1:8080", true }, UrlCase { "http://127.1.2.3", true },
                      UrlCase { "http://localhost:3000", true }, UrlCase { "http://[::1]:3000", true },
                      UrlCase { "http://127.0.0.1", true }, UrlCase { "http://example.com", false },
                      UrlCase { "http://192.168.1.10:8080", false }, UrlCase { "http://127.0.0.1.example.com", false },
                      UrlCase { "http://127.0.0.1@example.com", false },
                      UrlCase { "http://example.com@127.0.0.1", true },
                      UrlCase { "http://localhost.example.com", false }, UrlCase { "http://127.0.0.256", false },
                      UrlCase { "http://127.0.0.1:80x", false }, UrlCase { "ftp://127.0.0.1", false },
                      UrlCase { "https://", false }, UrlCase { "community.example.com", false }));

// The variable is cleared first, since a value from the surrounding shell could replace the
// default.
TEST(BaseUrl, DefaultIsHttps)
{
    ::unsetenv(KorvelCommunityClient::kBaseUrlVariable);
    KorvelCommunityClient client(std::make_unique<Service::JuceHttpTransport>());
    EXPECT_EQ(client.getBaseUrl(), KorvelCommunityClient::kDefaultBaseUrl);
    EXPECT_TRUE(client.getBaseUrl().startsWith("https://"));
    EXPECT_FALSE(client.getBaseUrl().endsWithChar('/'));
}

TEST(BaseUrl, EmptyOverrideKeepsTheDefault)
{
    client_test::ScopedBaseUrl url("");
    KorvelCommunityClient client(std::make_unique<Service::JuceHttpTransport>());
    EXPECT_EQ(client.getBaseUrl(), KorvelCommunityClient::kDefaultBaseUrl);
}

TEST(BaseUrl, OverrideIsTakenAsWritten)
{
    // The trailing slash has to survive, although the default has none.
    client_test::ScopedBaseUrl exact("https://staging.example.com/");
    KorvelCommunityClient client(std::make_unique<Service::JuceHttpTransport>());
    EXPECT_EQ(client.getBaseUrl(), "https://staging.example.com/");
}

TEST(BaseUrl, PlainHttpOverrideOnlyForLoopback)
{
    {
        client_test::ScopedBaseUrl url("http://127.0.0.1:4321");
        KorvelCommunityClient client(std::make_unique<Service::JuceHttpTransport>());
        EXPECT_EQ(client.getBaseUrl(), "http://127.0.0.1:4321");
    }
    {
        // A refused override is not an error: the client silently uses its default.
        client_test::ScopedBaseUrl url("http://community.example.com");
        KorvelCommunityClient client(std::make_unique<Service::JuceHttpTransport>());
        EXPECT_EQ(client.getBaseUrl(), KorvelCommunityClient::kDefaultBaseUrl);
    }
}
} // namespace
