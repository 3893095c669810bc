// The replies to the community client's transfers, which read their own stream rather than
// a JSON response: a download into a folder, a preview fetch into memory and an upload. The
// client's transport opens each stream with the reply the input describes (a redirect gets
// the same reply again). Input: the request kind, the status, then four parts split at NUL
// bytes: the Content-Disposition value, the Content-Length value (empty: the body's length),
// the Location value (sent when not empty) and the body. A download that succeeds wrote
// exactly the body to a plain file directly inside its folder; one that fails leaves the
// folder empty.
#include "FuzzSupport.h"

#include "services/common/Utf8Text.h"
#include "services/community/KorvelCommunityClient.h"
#include "support/ScriptedHttpStream.h"

#include <cstring>
#include <memory>
#include <mutex>

using namespace Service;

namespace
{
constexpr int kStatuses[] = { 200, 201, 204, 206, 301, 302, 307, 308, 400, 401, 403, 404, 413, 429, 500, 503 };

/** Opens scripted streams; the token refresh an upload may ask for is refused. */
class ScriptedTransport final : public HttpTransport
{
public:
    HttpResponse perform(const HttpRequest&) override { return { 400, "{\"error\": \"invalid_grant\"}", {} }; }

    std::unique_ptr<HttpStream> openStream(const juce::URL&, bool, HttpCancellation& cancellation) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::make_unique<grs_test::ScriptedHttpStream>(reply, cancellation);
    }

    /** Message thread, between inputs; the streams are opened on the client's worker. */
    void setReply(grs_test::ScriptedReply replyToGive)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        reply = std::move(replyToGive);
    }

private:
    std::mutex mutex;
    grs_test::ScriptedReply reply;
};

struct Fixture
{
    Fixture()
    {
        grs_fuzz::initialiseFramework();
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        client = std::make_unique<KorvelCommunityClient>(std::move(owned));
        folder = grs_fuzz::scratchFolder().getChildFile("downloads");
        upload = grs_fuzz::scratchFolder().getChildFile("upload.tfunc");
        upload.replaceWithText("a preset");
    }

    // Owned by the client.
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<KorvelCommunityClient> client;
    juce::File folder;
    juce::File upload;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size < 2 || size > 65536)
        return 0;
    const int status = kStatuses[data[1] % std::size(kStatuses)];

    // The four parts.
    juce::StringArray headers;
    std::size_t at = 2;
    for (int part = 0; part < 3; ++part)
    {
        std::size_t end = at;
        while (end < size && data[end] != 0)
            ++end;
        // A header value is one line, as the framework reads a reply's headers.
        headers.add(Utf8Text::fromBytes(data + at, end - at).removeCharacters("\r\n"));
        at = std::min(size, end + 1);
    }
    const auto* body = data + at;
    const auto bodySize = size - at;
    // The stream delivers the whole body, so a complete transfer holds exactly it; a stated
    // length that differs (a connection that broke off early, or sent more than it said)
    // must fail the transfer.
    const auto statedLength = headers[1].trim();
    const bool lengthDiffers = statedLength.isNotEmpty() && statedLength.containsOnly("0123456789")
                               && statedLength.getLargeIntValue() != static_cast<juce::int64>(bodySize);
    const auto isTheBody = [&](const juce::MemoryBlock& got) {
        return got.getSize() == bodySize && (bodySize == 0 || std::memcmp(got.getData(), body, bodySize) == 0);
    };

    grs_test::ScriptedReply reply;
    reply.status = status;
    if (headers[0].isNotEmpty())
        reply.headers.set("Content-Disposition", headers[0]);
    reply.headers.set("Content-Length", headers[1].isNotEmpty() ? headers[1] : juce::String(static_cast<juce::int64>(bodySize)));
    if (headers[2].isNotEmpty())
        reply.headers.set("Location", headers[2]);
    reply.body.append(body, bodySize);
    fixture.transport->setReply(std::move(reply));

    auto& client = *fixture.client;
    switch (data[0] % 3)
    {
        case 0:
        {
            fixture.folder.deleteRecursively();
            const auto extension = (data[0] & 0x80) != 0 ? juce::String("grspreset") : juce::String("tfunc");
            const auto result = grs_fuzz::awaitResult<CommunityDownloadResult>([&](auto callback) {
                client.downloadPreset("fuzz-slug", fixture.folder, extension, std::move(callback));
            }, 30000);
            const auto left = fixture.folder.findChildFiles(juce::File::findFilesAndDirectories, true);
            if (result.error.isEmpty())
            {
                GRS_FUZZ_CHECK(result.file.getParentDirectory() == fixture.folder, "outside the folder: " + result.file.getFullPathName());
                GRS_FUZZ_CHECK(result.file.getFileName().endsWith("." + extension), result.file.getFileName());
                juce::MemoryBlock written;
                GRS_FUZZ_CHECK(result.file.loadFileAsData(written), "the download is not there");
                GRS_FUZZ_CHECK(isTheBody(written), "the file is not the body");
                GRS_FUZZ_CHECK(left.size() == 1, "more than the downloaded file in the folder");
                GRS_FUZZ_CHECK(! lengthDiffers, "a download of another length than stated");
            }
            else
            {
                GRS_FUZZ_CHECK(result.file == juce::File(), "a failed download named a file");
                GRS_FUZZ_CHECK(left.isEmpty(), "a failed download left " + left.getFirst().getFileName());
            }
            break;
        }
        case 1:
        {
            const auto result = grs_fuzz::awaitResult<CommunityFetchResult>(
                [&](auto callback) { client.fetchPresetBytes("fuzz-slug", std::move(callback)); }, 30000);
            if (result.error.isEmpty())
            {
                GRS_FUZZ_CHECK(isTheBody(result.data), "the preview is not the body");
                GRS_FUZZ_CHECK(! lengthDiffers, "a preview of another length than stated");
            }
            else
                GRS_FUZZ_CHECK(result.data.isEmpty(), "a failed preview kept bytes");
            break;
        }
        default:
        {
            client.setSession("access", "refresh", 3600);
            const auto result = grs_fuzz::awaitResult<CommunityUploadResult>([&](auto callback) {
                client.uploadPreset(fixture.upload, "Title", "About", "warm, bass", "curve", std::move(callback));
            }, 30000);
            if (result.error.isEmpty())
                GRS_FUZZ_CHECK(HttpResponse::isSuccessStatus(result.status), "an upload without a 2xx status");
            else
                GRS_FUZZ_CHECK(result.slug.isEmpty(), "a failed upload named a row");
            break;
        }
    }
    grs_fuzz::runPostedMessages();
    return 0;
}
