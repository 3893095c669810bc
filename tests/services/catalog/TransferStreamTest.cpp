// The transfers read the stream that the client's transport opens, set up as the real web
// stream needs it, and closing the client aborts that stream.
#include <gtest/gtest.h>

#include "services/community/KorvelCommunityClient.h"
#include "support/MessagePump.h"
#include "support/ScriptedHttpStream.h"
#include "support/TempHome.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using grs_test::ScriptedReply;
using grs_test::StreamSetup;
using Service::KorvelCommunityClient;

namespace
{
// One stream as the transport saw it when it connected. The same type holds the expected rows in
// the first test, which fill it by position, so the order of the fields matters there.
struct OpenedStream
{
    juce::String address;
    bool usePost = false;
    StreamSetup setup;
};

/** What the test and the transport (which the client may keep after it went) share. */
struct StreamLog
{
    // Guards reply and opened. The flags and the counter below are atomics instead, so a test can
    // poll them while a connect is being held.
    std::mutex mutex;
    ScriptedReply reply;
    std::vector<OpenedStream> opened;
    std::atomic<bool> holdConnect { false };
    // Counts connects that have begun, held or not. It goes up before the hold starts, so seeing 1
    // means the transfer has reached its connect.
    std::atomic<int> connecting { 0 };
    // Written once a connect stops waiting: true if the client had cancelled by then, false if the
    // hold ran out or was never asked for.
    std::atomic<bool> sawCancel { false };

    // Hands out a copy, so the caller can walk it without the lock while transfers may still be
    // adding streams.
    std::vector<OpenedStream> openedSoFar()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return opened;
    }
};

/** Answers every transfer with the log's reply and notes each stream as it connects;
    refuses every JSON request. */
class ScriptedStreamTransport final : public Service::HttpTransport
{
public:
    explicit ScriptedStreamTransport(std::shared_ptr<StreamLog> logToUse) : log(std::move(logToUse)) {}

    Service::HttpResponse perform(const Service::HttpRequest&) override { return { 400, {}, {} }; }

    std::unique_ptr<Service::HttpStream> openStream(const juce::URL& url, bool usePost,
                                                    Service::HttpCancellation& cancellation) override
    {
        // answer() replaces the reply under this same mutex, so the reply is handed to the stream
        // with the lock held.
        const std::lock_guard<std::mutex> lock(log->mutex);
        return std::make_unique<grs_test::ScriptedHttpStream>(
            log->reply, cancellation,
            [state = log, address = url.toString(false), usePost, &cancellation](const StreamSetup& setup) {
                {
                    // The lock covers this one push and is released before the hold below. Kept
                    // longer, it would block openedSoFar() and answer() for as long as the connect
                    // is held.
                    const std::lock_guard<std::mutex> guard(state->mutex);
                    state->opened.push_back({ address, usePost, setup });
                }
                ++state->connecting;
                // Held like a connection that does not answer, until the client aborts it.
                for (int i = 0; state->holdConnect && ! cancellation.isCancelled() && i < 10000; ++i)
                    juce::Thread::sleep(1);
                // At most 10000 sleeps of 1 ms pass before this line, so an abort that never comes
                // ends in false after ten seconds or a little more, not in a hang.
                state->sawCancel = cancellation.isCancelled();
                return true;
            });
    }

private:
    std::shared_ptr<StreamLog> log;
};

// Gives the same bytes on every run, but shifts them as it goes: byte 0 is 0, while byte 256 is
// 3328 + 1 = 3329, which is 1 in eight bits. Without the i / 251 term each run of 256 bytes would
// be equal, and pieces joined in the wrong order could go unnoticed.
juce::MemoryBlock patternBytes(std::size_t size)
{
    juce::MemoryBlock block(size);
    for (std::size_t i = 0; i < size; ++i)
        static_cast<juce::uint8*>(block.getData())[i] = static_cast<juce::uint8>(i * 13 + i / 251);
    return block;
}

// Turns a callback operation into a return value by pumping messages until the callback has stored
// its result. After 30 seconds it records a failure and returns an empty optional, so callers
// assert has_value() before they read it. Result cannot be deduced from the arguments and has to
// be named in the call.
template <typename Result, typename Start>
std::optional<Result> await(Start start)
{
    std::optional<Result> result;
    start([&result](Result r) { result = std::move(r); });
    EXPECT_TRUE(grs_test::pumpUntil([&] { return result.has_value(); }, 30000)) << "no result arrived";
    return result;
}

class TransferStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client = std::make_unique<KorvelCommunityClient>(std::make_unique<ScriptedStreamTransport>(log));
    }

    // Sets the reply for streams opened from now on. It stays in place until the next call, so
    // several transfers can read the same one.
    void answer(int status, juce::StringPairArray headers, juce::MemoryBlock body)
    {
        const std::lock_guard<std::mutex> lock(log->mutex);
        log->reply = { status, std::move(headers), std::move(body) };
    }

    // Declared first because folder is built from it; being first, it is also destroyed last,
    // after the client.
    grs_test::TempHome home;
    std::shared_ptr<StreamLog> log = std::make_shared<StreamLog>();
    std::unique_ptr<KorvelCommunityClient> client;
    juce::File folder = home.folder().getChildFile("Downloads");
};

TEST_F(TransferStreamTest, EachTransferReadsTheStreamItsTransportOpens)
{
    // More than one piece of the client's reading, so the pieces must join up.
    const auto body = patternBytes(150000);
    juce::StringPairArray headers;
    headers.set("Content-Disposition", "attachment; filename=\"Warm Tube.grspreset\"");
    headers.set("Content-Length", juce::String((int) body.getSize()));
    answer(200, headers, body);

    const auto downloaded = await<Service::CommunityDownloadResult>(
        [&](auto done) { client->downloadPreset("the-slug", folder, "grspreset", done); });
    ASSERT_TRUE(downloaded.has_value());
    EXPECT_TRUE(downloaded->error.isEmpty()) << downloaded->error;
    // The name comes from the Content-Disposition header, not from the slug in the request.
    EXPECT_EQ(downloaded->file, folder.getChildFile("Warm Tube.grspreset"));
    juce::MemoryBlock written;
    EXPECT_TRUE(downloaded->file.loadFileAsData(written));
    EXPECT_EQ(written, body);

    // No new answer() is needed: this transfer reads the same reply as the download, but gets the
    // bytes in memory.
    const auto previewed = await<Service::CommunityFetchResult>(
        [&](auto done) { client->fetchPresetBytes("the-slug", done); });
    ASSERT_TRUE(previewed.has_value());
    EXPECT_TRUE(previewed->error.isEmpty()) << previewed->error;
    EXPECT_EQ(previewed->data, body);

    const juce::String reply = R"({"slug": "warm-tube"})";
    answer(201, {}, juce::MemoryBlock(reply.toRawUTF8(), reply.getNumBytesAsUTF8()));
    // Set only after both downloads, whose expected rows have no Authorization line. The upload's
    // row must carry this access token.
    client->setSession("access-1", "refresh-1", 3600);
    const auto file = home.folder().getChildFile("Warm Tube.grspreset");
    ASSERT_TRUE(file.replaceWithData(body.getData(), body.getSize()));
    const auto uploaded = await<Service::CommunityUploadResult>(
        [&](auto done) { client->uploadPreset(file, "Warm Tube", "warm", "Tube", "preset", done); });
    ASSERT_TRUE(uploaded.has_value());
    EXPECT_TRUE(uploaded->error.isEmpty()) << uploaded->error;
    EXPECT_EQ(uploaded->status, 201);
    EXPECT_EQ(uploaded->slug, "warm-tube");

    // Redirects are the client's own (the download follows them hop by hop), so the stream
    // follows none.
    const auto base = client->getBaseUrl();
    const OpenedStream expected[] = {
        { base + "/api/download/the-slug", false, { "", 20000, 0 } },
        { base + "/api/download/the-slug", false, { "", 20000, 0 } },
        { base + "/api/upload", true, { "Authorization: Bearer access-1", 30000, 0 } },
    };
    const auto opened = log->openedSoFar();
    // Has to be fatal, since the loop below indexes both lists by the same i.
    ASSERT_EQ(opened.size(), std::size(expected));
    for (std::size_t i = 0; i < opened.size(); ++i)
    {
        EXPECT_EQ(opened[i].address, expected[i].address) << i;
        EXPECT_EQ(opened[i].usePost, expected[i].usePost) << i;
        EXPECT_EQ(opened[i].setup.extraHeaders, expected[i].setup.extraHeaders) << i;
        EXPECT_EQ(opened[i].setup.timeoutMs, expected[i].setup.timeoutMs) << i;
        EXPECT_EQ(opened[i].setup.redirects, expected[i].setup.redirects) << i;
    }
}

TEST_F(TransferStreamTest, ClosingAbortsTheTransferStreamAndPostsNothing)
{
    answer(200, {}, patternBytes(100));
    // Has to be set before the download starts, or the connect could finish before the client is
    // closed.
    log->holdConnect = true;

    int callbacks = 0;
    client->downloadPreset("the-slug", folder, "grspreset", [&](Service::CommunityDownloadResult) { ++callbacks; });
    // Closing any earlier could stop the transfer before it had a stream to abort.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return log->connecting.load() == 1; }, 10000));

    client.reset();

    // The transport shares the log, so its flag can still be read after the client is gone.
    EXPECT_TRUE(grs_test::pumpUntil([&] { return log->sawCancel.load(); }, 10000));
    // A callback that had been posted despite the close gets 100 ms to arrive, without which the
    // zero below would prove little.
    grs_test::pumpMessages(100);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 0);
}
} // namespace
