// The community service's replies, fed through the client's transport interface to the real
// client (its worker thread, its reply reading, its session handling) for each request kind
// that goes through it: a listing page, a paginated listing, the profile (with a token
// refresh first, whose reply is the same), the sign-in start and a sign-in poll. A listing's
// rows then go into the catalog store as a sync does. Input: the request kind, the status,
// then the body. Nothing reaches the network.
#include "FuzzSupport.h"

#include "services/common/Utf8Text.h"
#include "services/community/CommunityCatalogStore.h"
#include "services/community/KorvelCommunityClient.h"

#include <atomic>
#include <memory>

using namespace Service;

namespace
{
// The statuses a service can answer with, and 0 for a transport failure.
constexpr int kStatuses[] = { 200, 201, 204, 299, 301, 400, 401, 403, 404, 409, 413, 429, 500, 502, 503, 0 };

/** Answers every request with the current input, as a transport would. */
class ScriptedTransport final : public HttpTransport
{
public:
    HttpResponse perform(const HttpRequest&) override
    {
        ++requests;
        return status == 0 ? HttpResponse::networkError() : HttpResponse { status, body, {} };
    }

    int status = 200;
    juce::String body;
    std::atomic<int> requests { 0 };
};

struct Client
{
    Client()
    {
        grs_fuzz::initialiseFramework();
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        // No waits: the refresh back-off and the token clock stand still.
        KorvelCommunityClient::Timing timing { [] { return juce::uint32 { 5000000 }; },
                                               [](int) { return juce::Thread::currentThreadShouldExit(); },
                                               { 1, 1 } };
        client = std::make_unique<KorvelCommunityClient>(std::move(owned), std::move(timing));
        client->setMaxListingPages(3);
    }

    ScriptedTransport* transport = nullptr;
    std::unique_ptr<KorvelCommunityClient> client;
    std::unique_ptr<CommunityCatalogStore> store;
};


void expectListing(const CommunityListResult& result, int status, CommunityCatalogStore& store)
{
    if (result.error.isEmpty())
    {
        GRS_FUZZ_CHECK(HttpResponse::isSuccessStatus(result.status), "a listing without a 2xx status succeeded");
        store.applySyncResponse(result.presets);
    }
    else
    {
        GRS_FUZZ_CHECK(result.presets.empty(), "a failed listing kept rows");
        GRS_FUZZ_CHECK(result.errorType != ErrorType::None, "a failed listing without an error kind");
    }
    GRS_FUZZ_CHECK(result.status == status || result.status == 0 || result.error.isNotEmpty(), "listing status");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Client fixture;
    if (size < 2 || size > (std::size_t { 1 } << 20))
        return 0;
    auto& client = *fixture.client;
    auto& transport = *fixture.transport;
    const int status = kStatuses[data[1] % std::size(kStatuses)];
    transport.status = status;
    // The body as the transport decodes it.
    transport.body = Utf8Text::fromBytes(data + 2, size - 2);

    // Every input starts from the same session: signed in, the access token used up or not.
    const bool expired = (data[0] & 0x80) != 0;
    client.setSession(expired ? juce::String() : juce::String("access"), "refresh", 3600);

    switch (data[0] % 5)
    {
        case 0:
        case 1:
        {
            KorvelCommunityClient::ListQuery query;
            query.limit = 2;
            const bool paginated = data[0] % 5 == 1;
            const auto result = grs_fuzz::awaitResult<CommunityListResult>(
                [&](auto callback) {
                    if (paginated)
                        client.paginatedListPresets(query, std::move(callback));
                    else
                        client.listPresets(query, std::move(callback));
                },
                5000);
            // A store of its own for each input: one kept across inputs would gather every
            // input's rows and write them all again at each sync, ever slower.
            fixture.store = std::make_unique<CommunityCatalogStore>(
                nullptr, grs_fuzz::scratchFolder().getChildFile("catalog"), [] { return juce::int64 { 1700000000000 }; });
            expectListing(result, status, *fixture.store);
            break;
        }
        case 2:
        {
            const auto result = grs_fuzz::awaitResult<ProfileResult>([&](auto callback) { client.fetchProfile(std::move(callback)); }, 5000);
            if (result.error.isEmpty())
                GRS_FUZZ_CHECK(HttpResponse::isSuccessStatus(result.status), "a profile without a 2xx status");
            break;
        }
        case 3:
        {
            const auto result = grs_fuzz::awaitResult<DeviceAuthStartResult>(
                [&](auto callback) { client.startDeviceAuth("Fuzz", std::move(callback)); }, 5000);
            if (result.error.isEmpty())
            {
                GRS_FUZZ_CHECK(HttpResponse::isSuccessStatus(result.status), "a start without a 2xx status");
                GRS_FUZZ_CHECK(result.intervalSeconds >= 2, "a poll interval below 2 s");
            }
            break;
        }
        default:
        {
            const auto result = grs_fuzz::awaitResult<DeviceAuthPollResult>(
                [&](auto callback) { client.pollDeviceAuth("device", std::move(callback)); }, 5000);
            GRS_FUZZ_CHECK(static_cast<int>(result.status) <= 4, "poll status");
            if (result.status != DeviceAuthPollResult::Status::Approved)
                GRS_FUZZ_CHECK(result.accessToken.isEmpty() && result.refreshToken.isEmpty(),
                               "tokens without an approval");
            break;
        }
    }
    // A session dropped by a refused refresh posts its notice: let it run.
    grs_fuzz::runPostedMessages();
    return 0;
}
