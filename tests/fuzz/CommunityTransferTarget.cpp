// The replies to the community client's transfers, which open their own connections rather
// than going through the transport: a download into a folder, a preview fetch into memory and
// an upload. A stand-in service on a loopback port of this machine answers each request with
// the reply the input describes. Input: the request kind, the status, then four parts split
// at NUL bytes: the Content-Disposition value, the Content-Length value (empty: the body's
// length), the Location value (sent when not empty) and the body. A download that succeeds
// wrote exactly the body to a plain file directly inside its folder; one that fails leaves
// the folder empty.
#include "FuzzSupport.h"

#include "services/common/Utf8Text.h"
#include "services/community/KorvelCommunityClient.h"

#include <atomic>
#include <memory>
#include <mutex>

using namespace Service;

namespace
{
constexpr int kStatuses[] = { 200, 201, 204, 206, 301, 302, 307, 308, 400, 401, 403, 404, 413, 429, 500, 503 };

/** One reply at a time, to one connection at a time, on 127.0.0.1. */
class LoopbackService final : public juce::Thread
{
public:
    LoopbackService() : juce::Thread("fuzz loopback service")
    {
        GRS_FUZZ_CHECK(listener.createListener(0, "127.0.0.1"), "no loopback port");
        startThread();
    }

    ~LoopbackService() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread(5000);
    }

    int port() const { return listener.getBoundPort(); }

    void setReply(juce::MemoryBlock bytes)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        reply = std::move(bytes);
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> connection(listener.waitForNextConnection());
            if (connection == nullptr)
                continue;
            readRequest(*connection);
            juce::MemoryBlock bytes;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                bytes = reply;
            }
            connection->write(bytes.getData(), static_cast<int>(bytes.getSize()));
            connection->close();
        }
    }

private:
    // The request's head and its body (an upload's), so the client's send completes.
    static void readRequest(juce::StreamingSocket& connection)
    {
        juce::MemoryBlock head;
        char c;
        while (head.getSize() < 65536 && connection.waitUntilReady(true, 2000) == 1 && connection.read(&c, 1, true) == 1)
        {
            head.append(&c, 1);
            if (head.getSize() >= 4 && std::memcmp(static_cast<const char*>(head.getData()) + head.getSize() - 4, "\r\n\r\n", 4) == 0)
                break;
        }
        const auto text = head.toString();
        const auto at = text.indexOfIgnoreCase("\ncontent-length:");
        if (at < 0)
            return;
        auto remaining = text.substring(at + 16).upToFirstOccurrenceOf("\r", false, false).trim().getLargeIntValue();
        char buffer[8192];
        while (remaining > 0 && connection.waitUntilReady(true, 2000) == 1)
        {
            const int got = connection.read(buffer, static_cast<int>(std::min<juce::int64>(remaining, sizeof buffer)), false);
            if (got <= 0)
                break;
            remaining -= got;
        }
    }

    juce::StreamingSocket listener;
    std::mutex mutex;
    juce::MemoryBlock reply;
};

/** The token refresh an upload may ask for goes through the transport: refused. */
class RefusingTransport final : public HttpTransport
{
public:
    HttpResponse perform(const HttpRequest&) override { return { 400, "{\"error\": \"invalid_grant\"}", {} }; }
};

struct Fixture
{
    Fixture()
    {
        grs_fuzz::initialiseFramework();
        service = std::make_unique<LoopbackService>();
        const auto base = "http://127.0.0.1:" + juce::String(service->port());
        ::setenv(KorvelCommunityClient::kBaseUrlVariable, base.toRawUTF8(), 1);
        client = std::make_unique<KorvelCommunityClient>(std::make_unique<RefusingTransport>());
        GRS_FUZZ_CHECK(client->getBaseUrl() == base, "the client took another address: " + client->getBaseUrl());
        folder = grs_fuzz::scratchFolder().getChildFile("downloads");
        upload = grs_fuzz::scratchFolder().getChildFile("upload.tfunc");
        upload.replaceWithText("a preset");
    }

    std::unique_ptr<LoopbackService> service;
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
        // A line break would end the header early and move the body: the values stay one line.
        headers.add(Utf8Text::fromBytes(data + at, end - at).removeCharacters("\r\n"));
        at = std::min(size, end + 1);
    }
    const auto* body = data + at;
    const auto bodySize = size - at;
    // What a complete transfer holds: the body, or as much of it as a stated length names
    // (the connection closes after the body, so a longer stated length fails the transfer).
    const auto expectedSize = headers[1].isEmpty() ? bodySize
                                                   : std::min<std::size_t>(bodySize, static_cast<std::size_t>(juce::jmax<juce::int64>(0, headers[1].getLargeIntValue())));
    const auto isTheBody = [&](const juce::MemoryBlock& got) {
        return got.getSize() == expectedSize && (expectedSize == 0 || std::memcmp(got.getData(), body, expectedSize) == 0);
    };

    juce::String head = "HTTP/1.1 " + juce::String(status) + " Fuzz\r\nConnection: close\r\n";
    if (headers[0].isNotEmpty())
        head << "Content-Disposition: " << headers[0] << "\r\n";
    head << "Content-Length: " << (headers[1].isNotEmpty() ? headers[1] : juce::String(static_cast<int>(bodySize))) << "\r\n";
    if (headers[2].isNotEmpty())
        head << "Location: " << headers[2] << "\r\n";
    head << "\r\n";
    juce::MemoryBlock reply(head.toRawUTF8(), head.getNumBytesAsUTF8());
    reply.append(body, bodySize);
    fixture.service->setReply(reply);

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
                GRS_FUZZ_CHECK(isTheBody(result.data), "the preview is not the body");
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
