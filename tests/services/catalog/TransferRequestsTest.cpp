/*
 * Runs the client's preset downloads, in-memory previews and uploads against a scripted service,
 * and checks the results together with what reached the disk and the wire. The fixture's helpers
 * turn each asynchronous call into a blocking one, so a test reads as script, create the client,
 * call, compare. Downloads are judged by the file name, the bytes and the number of entries left
 * in the folder, uploads by the exact multipart body in the request log. An upload needs a session
 * set on the client first, while downloads and previews run without one.
 */
#include "CatalogFixture.h"

#include "services/common/AtomicFileWriter.h"
#include "support/ScopedFileSizeLimit.h"

using catalog_test::bodyBytesOf;
using catalog_test::CatalogClientTest;
using catalog_test::entriesIn;
using Service::CommunityDownloadResult;
using Service::CommunityFetchResult;
using Service::CommunityUploadResult;
using Service::ErrorType;
using Service::KorvelCommunityClient;

namespace
{
// Builds a reply whose body travels as Base64, so that arbitrary bytes survive the JSON script. An
// empty disposition leaves the headers out altogether, which is how the fallback to the slug is
// reached. The header's name is a parameter so that a test can vary its letter case.
juce::var bytesReply(const juce::MemoryBlock& bytes, const juce::String& disposition = {},
                     const juce::String& headerName = "Content-Disposition")
{
    auto reply = std::make_unique<juce::DynamicObject>();
    reply->setProperty("body_b64", juce::Base64::toBase64(bytes.getData(), bytes.getSize()));
    if (disposition.isNotEmpty())
    {
        auto headers = std::make_unique<juce::DynamicObject>();
        headers->setProperty(headerName, disposition);
        reply->setProperty("headers", juce::var(headers.release()));
    }
    // The var takes over the released object and counts references to it, so it must not be
    // deleted here.
    return juce::var(reply.release());
}

// A scripted reply of the download endpoint and the failure it gives; a status of -1 is
// not checked.
struct FailureCase
{
    juce::String reply;
    int status;
    juce::String error;
    ErrorType type;
};

// The cast wraps at 256: i = 37 gives 259, stored as 3. As 7 and 256 share no factor, the first
// 256 bytes hold each byte value once, zero, CR and LF among them, so a transfer that treats the
// data as text would show up. The default of 300 is just long enough for that.
juce::MemoryBlock someBytes(int size = 300)
{
    juce::MemoryBlock block((size_t) size);
    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*>(block.getData())[i] = (juce::uint8)(i * 7);
    return block;
}

// Both helpers go through the fixture's client, so makeClient() has to run before the first call.
// They return once the callback has delivered its result.
class TransferTest : public CatalogClientTest
{
protected:
    CommunityDownloadResult download(const juce::String& slug, const juce::File& folder,
                                     const juce::String& extension = "grspreset")
    {
        return await<CommunityDownloadResult>(
            [&](auto done) { client->downloadPreset(slug, folder, extension, done); });
    }

    CommunityUploadResult upload(const juce::File& file, const juce::String& title = "Warm Tube",
                                 const juce::String& description = "warm", const juce::String& tags = "Tube",
                                 const juce::String& type = "preset")
    {
        return await<CommunityUploadResult>(
            [&](auto done) { client->uploadPreset(file, title, description, tags, type, done); });
    }

    // Names a path without creating it, so tests can see whether a call makes the folder. The base
    // class is constructed first, which is why home can be used here.
    juce::File folder = home.folder().getChildFile("Downloads");
};

//==============================================================================
TEST_F(TransferTest, DownloadNamesTheFileAfterTheServiceSafely)
{
    struct Case
    {
        juce::String headerName, disposition, extension, expected;
    };
    const juce::String longStem = juce::String::repeatedString("x", 300);
    // The header's name and its "filename" key match in any letter case. A name is reduced to its
    // last part, with "/" and "\" both separating, then freed of leading dots and control
    // characters: "a", tab, "b.tfunc" becomes "ab.tfunc". A foreign extension stays but gets the
    // expected one behind it, as in "run.sh.grspreset". The 300 x are cut to 190, which with the
    // 10 characters of ".grspreset" makes 200 bytes.
    const Case cases[] = {
        { "Content-Disposition", "attachment; filename=\"Warm Tube.grspreset\"", "grspreset", "Warm Tube.grspreset" },
        { "Content-Disposition", "attachment; filename=Warm.tfunc; size=10", "tfunc", "Warm.tfunc" },
        { "Content-Disposition", "attachment", "grspreset", "the-slug.grspreset" },
        { "content-disposition", "attachment; FILENAME=\"lower.grspreset\"", "grspreset", "lower.grspreset" },
        { "", "", "tfunc", "the-slug.tfunc" },
        { "Content-Disposition", "attachment; filename=\"../x.grspreset\"", "grspreset", "x.grspreset" },
        { "Content-Disposition", "attachment; filename=\"..\\\\..\\\\y.grspreset\"", "grspreset", "y.grspreset" },
        { "Content-Disposition", "attachment; filename=\"/etc/passwd\"", "grspreset", "passwd.grspreset" },
        { "Content-Disposition", "attachment; filename=\".hidden.grspreset\"", "grspreset", "hidden.grspreset" },
        { "Content-Disposition", "attachment; filename=\"..\"", "grspreset", "the-slug.grspreset" },
        { "Content-Disposition", "attachment; filename=\"run.sh\"", "grspreset", "run.sh.grspreset" },
        { "Content-Disposition", "attachment; filename=\"Loud.GRSPRESET\"", "grspreset", "Loud.grspreset" },
        { "Content-Disposition", "attachment; filename=\"a\tb.tfunc\"", "tfunc", "ab.tfunc" },
        { "Content-Disposition", "attachment; filename=\"" + longStem + ".grspreset\"", "grspreset",
          juce::String::repeatedString("x", 190) + ".grspreset" },
    };
    const auto bytes = someBytes();
    makeClient();

    int index = 0;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(service.scriptReplies("GET", "/api/download/the-slug",
                                          c.headerName.isEmpty() ? bytesReply(bytes)
                                                                 : bytesReply(bytes, c.disposition, c.headerName)));
        // Each case gets a folder of its own. Two of them expect "the-slug.grspreset", and in a
        // shared folder the second would be given a numbered name instead.
        const auto target = folder.getChildFile("case" + juce::String(index++));
        const auto result = download("the-slug", target, c.extension);

        EXPECT_TRUE(result.error.isEmpty()) << c.disposition << ": " << result.error;
        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.file.getFileName(), c.expected) << c.disposition;
        EXPECT_EQ(result.file.getParentDirectory(), target) << c.disposition;
        juce::MemoryBlock written;
        EXPECT_TRUE(result.file.loadFileAsData(written));
        EXPECT_EQ(written, bytes);
        // A single entry means that no temporary file was left beside the download.
        EXPECT_EQ(entriesIn(target), 1) << c.disposition;
    }
}

// An existing file is kept and the new one gets a number before its extension, starting with 2,
// since the file without a number counts as the first.
TEST_F(TransferTest, DownloadingTwiceChoosesAFreeName)
{
    ASSERT_TRUE(service.script(
        "GET", "/api/download/warm",
        R"({"body": "one", "headers": {"Content-Disposition": "attachment; filename=\"Warm.grspreset\""}, "times": 3})"));
    makeClient();

    EXPECT_EQ(download("warm", folder).file.getFileName(), "Warm.grspreset");
    EXPECT_EQ(download("warm", folder).file.getFileName(), "Warm(2).grspreset");
    EXPECT_EQ(download("warm", folder).file.getFileName(), "Warm(3).grspreset");
    EXPECT_EQ(entriesIn(folder), 3);
}

TEST_F(TransferTest, DownloadSlugIsOnePathSegment)
{
    // The slashes and the question mark of the slug are escaped, so the dots between them cannot
    // climb to another path and nothing is split off as a query.
    ASSERT_TRUE(service.script("GET", "/api/download/a%20b%2F..%2Fc%3Fd", R"({"body": "x"})"));
    makeClient();

    const auto result = download("a b/../c?d", folder);
    EXPECT_TRUE(result.error.isEmpty()) << result.error;
    // No header: the slug names the file, reduced to its last part.
    EXPECT_EQ(result.file.getFileName(), "c?d.grspreset");
    EXPECT_EQ(result.file.getParentDirectory(), folder);

    const auto log = service.requests();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["path"].toString(), "/api/download/a%20b%2F..%2Fc%3Fd");
    EXPECT_FALSE(grs_test::hasHeader(log[0], "Authorization"));
}

TEST_F(TransferTest, DownloadFailuresLeaveNoFile)
{
    // Taken as an int for building the JSON texts below; limit + 100000 has to fit an int as well.
    const auto limit = (int) KorvelCommunityClient::kMaxDownloadBytes;
    // Here the reply's own "error" text is not used: the 404 with "gone" reads "HTTP 404", unlike
    // in listings and uploads. Failures found after the reply's head was read keep its status, so
    // an oversized or empty download reports 200 together with an error.
    const FailureCase cases[] = {
        { R"({"status": 404, "json": {"error": "gone"}})", 404, "HTTP 404", ErrorType::ClientError },
        { R"({"status": 503})", 503, "HTTP 503", ErrorType::ServerError },
        { R"({"status": 304})", 304, "HTTP 304", ErrorType::Other },
        { R"({"drop": true})", 0, "Network error", ErrorType::Network },
        // Declared too large: refused before the body is read.
        { "{\"body_size\": " + juce::String(limit + 1) + "}", 200, "Download exceeds the size limit",
          ErrorType::Other },
        // Too large without a declared length: stopped while streaming.
        { "{\"body_size\": " + juce::String(limit + 100000) + ", \"no_length\": true}", 200,
          "Download exceeds the size limit", ErrorType::Other },
        // The connection broke off before the declared length (the status may or may
        // not have been read by then: -1 takes either).
        { R"({"body_size": 5000, "short_by": 100})", -1, "Network error", ErrorType::Network },
        { R"({"body": ""})", 200, "Downloaded file is empty", ErrorType::Other },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("GET", "/api/download/s", c.reply));
    makeClient();

    for (const auto& expected : cases)
    {
        const auto result = download("s", folder);
        if (expected.status >= 0)
        {
            EXPECT_EQ(result.status, expected.status) << expected.reply;
        }
        EXPECT_EQ(result.error, expected.error) << expected.reply;
        EXPECT_EQ(result.errorType, expected.type) << expected.reply;
        // The result names no file and the folder stays empty, partial data included. The cases
        // share one folder, so a leftover would also fail the cases after it.
        EXPECT_EQ(result.file, juce::File()) << expected.reply;
        EXPECT_EQ(entriesIn(folder), 0) << expected.reply;
    }
}

// A missing length is no failure by itself: the end of the stream then ends the file. This is the
// counterpart to the body that breaks off before its declared length, which is a network error.
TEST_F(TransferTest, ABodyWithoutADeclaredLengthWithinTheCapIsKept)
{
    ASSERT_TRUE(service.script("GET", "/api/download/s", R"({"body_size": 200000, "fill": "z", "no_length": true})"));
    makeClient();
    const auto result = download("s", folder);
    EXPECT_TRUE(result.error.isEmpty()) << result.error;
    EXPECT_EQ(result.file.getSize(), 200000);
}

TEST_F(TransferTest, DownloadThatCannotBeWrittenKeepsTheStatusAndLeavesNoFile)
{
    ASSERT_TRUE(service.script("GET", "/api/download/s", R"({"body_size": 100000})"));
    makeClient();
    // The folder exists beforehand, so the failure below comes from writing the file and not from
    // creating its folder.
    folder.createDirectory();

    CommunityDownloadResult result;
    {
        // The body of 100000 bytes runs into the limit of 1000 while it is being written. The
        // limit is lifted at the end of the block, before the checks; that is why the result is
        // declared outside it.
        const grs_test::ScopedFileSizeLimit limit(1000);
        result = download("s", folder);
    }
    EXPECT_EQ(result.error, "Could not write file to disk");
    EXPECT_EQ(result.errorType, ErrorType::Other);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(entriesIn(folder), 0);
}

TEST_F(TransferTest, DownloadIntoAFolderThatCannotBeCreated)
{
    makeClient();
    const auto blocker = home.folder().getChildFile("blocker");
    blocker.replaceWithText("a file, not a folder");

    // A path below a regular file cannot become a folder, so creating it fails.
    const auto result = download("s", blocker.getChildFile("Downloads"));
    EXPECT_TRUE(result.error.startsWith("Could not create target directory: ")) << result.error;
    // The text has to go on after the prefix, with some detail of what went wrong.
    EXPECT_GT(result.error.length(), juce::String("Could not create target directory: ").length());
    EXPECT_EQ(result.errorType, ErrorType::Other);
    EXPECT_EQ(result.status, 0);
    // The folder is prepared before the request is sent, so a bad target costs no download and the
    // status stays 0.
    EXPECT_EQ(service.requests().size(), 0);
}

// All three levels of a/b/Downloads are missing at first. Without a Content-Disposition header the
// slug "s" supplies the file's name.
TEST_F(TransferTest, DownloadCreatesTheTargetFolderWithItsParents)
{
    ASSERT_TRUE(service.script("GET", "/api/download/s", R"({"body": "data"})"));
    makeClient();
    const auto nested = home.folder().getChildFile("a/b/Downloads");
    const auto result = download("s", nested);
    EXPECT_TRUE(result.error.isEmpty()) << result.error;
    EXPECT_EQ(result.file, nested.getChildFile("s.grspreset"));
    EXPECT_EQ(result.file.loadFileAsString(), "data");
}

//==============================================================================
TEST_F(TransferTest, PreviewKeepsTheBodyInMemory)
{
    // Each slug below has its own scripted reply, so these calls do not depend on the order of the
    // scripts. The file name in the header has no effect on a preview.
    const auto bytes = someBytes(70000);
    ASSERT_TRUE(
        service.scriptReplies("GET", "/api/download/warm", bytesReply(bytes, "attachment; filename=\"x.grspreset\"")));
    ASSERT_TRUE(service.script("GET", "/api/download/gone", R"({"status": 410})"));
    ASSERT_TRUE(service.script("GET", "/api/download/huge",
                               "{\"body_size\": " + juce::String((int) KorvelCommunityClient::kMaxDownloadBytes + 10)
                                   + ", \"no_length\": true}"));
    ASSERT_TRUE(service.script("GET", "/api/download/offline", R"({"drop": true})"));
    makeClient();

    auto result = await<CommunityFetchResult>([&](auto done) { client->fetchPresetBytes("warm", done); });
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.data, bytes);

    result = await<CommunityFetchResult>([&](auto done) { client->fetchPresetBytes("gone", done); });
    EXPECT_EQ(result.error, "HTTP 410");
    EXPECT_EQ(result.errorType, ErrorType::ClientError);
    EXPECT_TRUE(result.data.isEmpty());

    result = await<CommunityFetchResult>([&](auto done) { client->fetchPresetBytes("huge", done); });
    EXPECT_EQ(result.error, "Download exceeds the size limit");
    EXPECT_EQ(result.errorType, ErrorType::Other);
    // What was read before the cap was passed is dropped, so data never holds a truncated preset
    // beside an error.
    EXPECT_TRUE(result.data.isEmpty());

    result = await<CommunityFetchResult>([&](auto done) { client->fetchPresetBytes("offline", done); });
    EXPECT_EQ(result.error, "Network error");
    EXPECT_EQ(result.errorType, ErrorType::Network);
    EXPECT_EQ(result.status, 0);

    // Nothing is written anywhere.
    EXPECT_FALSE(folder.exists());
}

// Previews follow the same rules as downloads: "HTTP" and the status instead of the reply's
// "error" text, and status 200 for a body that is too large. In place of a missing file, the check
// is that no bytes are handed over, not even the 4900 that arrive of the declared 5000.
TEST_F(TransferTest, PreviewFailuresCarryTheirKind)
{
    const auto limit = (int) KorvelCommunityClient::kMaxDownloadBytes;
    const FailureCase cases[] = {
        { R"({"status": 503, "json": {"error": "down"}})", 503, "HTTP 503", ErrorType::ServerError },
        { R"({"status": 304})", 304, "HTTP 304", ErrorType::Other },
        { "{\"body_size\": " + juce::String(limit + 1) + "}", 200, "Download exceeds the size limit",
          ErrorType::Other },
        // Broken off before the declared length (-1: the status may not have been read).
        { R"({"body_size": 5000, "short_by": 100})", -1, "Network error", ErrorType::Network },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("GET", "/api/download/s", c.reply));
    makeClient();

    for (const auto& expected : cases)
    {
        const auto result = await<CommunityFetchResult>([&](auto done) { client->fetchPresetBytes("s", done); });
        if (expected.status >= 0)
        {
            EXPECT_EQ(result.status, expected.status) << expected.reply;
        }
        EXPECT_EQ(result.error, expected.error) << expected.reply;
        EXPECT_EQ(result.errorType, expected.type) << expected.reply;
        EXPECT_TRUE(result.data.isEmpty()) << expected.reply;
    }
}

//==============================================================================
TEST_F(TransferTest, UploadSendsTheExactMultipartBody)
{
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"status": 201, "json": {"slug": "warm-tube"}})"));
    makeClient();
    client->setSession("access-1", "refresh-1", 3600);

    const auto file = home.folder().getChildFile("Warm Tube.grspreset");
    const auto bytes = someBytes(5000);
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    // Holds a line break and a two-byte character; both must arrive unchanged in the form field.
    const auto description = juce::String::fromUTF8("Line one\r\nLine two \xc3\xbc");

    const auto result = upload(file, "Warm Tube", description, " Tube , ,Warm ", "preset");
    EXPECT_TRUE(result.error.isEmpty()) << result.error;
    EXPECT_EQ(result.slug, "warm-tube");
    EXPECT_EQ(result.status, 201);

    const auto log = service.requests();
    ASSERT_EQ(log.size(), 1);
    const auto& request = log[0];
    EXPECT_EQ(request["method"].toString(), "POST");
    EXPECT_EQ(request["path"].toString(), "/api/upload");
    EXPECT_EQ(grs_test::headerOf(request, "Authorization"), "Bearer access-1");

    const auto contentType = grs_test::headerOf(request, "Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary=")) << contentType;
    // The boundary is not known in advance, so it is read from the request and the expected body
    // is built around it.
    const auto boundary = contentType.fromFirstOccurrenceOf("boundary=", false, false);
    EXPECT_TRUE(boundary.isNotEmpty() && boundary.containsOnly("0123456789abcdef") && ! boundary.startsWith("0"))
        << boundary;

    // The first delimiter stands alone; from then on each part begins with a line break and ends
    // with the next delimiter, so the one that closes a part also opens the following one. The
    // parts are compared in their exact order: title, description, tags, type, file.
    juce::MemoryOutputStream expected;
    expected << "--" << boundary;
    const std::pair<const char*, juce::String> fields[] = { { "title", "Warm Tube" },
                                                            { "description", description },
                                                            { "tags", "[\"Tube\", \"Warm\"]" },
                                                            { "type", "preset" } };
    for (const auto& [name, value] : fields)
        expected << "\r\nContent-Disposition: form-data; name=\"" << name << "\"\r\n\r\n"
                 << value << "\r\n--" << boundary;
    expected << "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Warm Tube.grspreset\"\r\n"
             << "Content-Type: application/octet-stream\r\n"
             << "Content-Transfer-Encoding: binary\r\n\r\n";
    // Written as raw bytes, since the data contains zeros and other values that are not text.
    expected.write(bytes.getData(), bytes.getSize());
    // The two dashes after the last boundary mark the end of the multipart body.
    expected << "\r\n--" << boundary << "--\r\n";

    EXPECT_EQ(bodyBytesOf(request), expected.getMemoryBlock());
}

TEST_F(TransferTest, UploadTagsBecomeAJsonArray)
{
    // The text is split at commas, each piece is trimmed and empty pieces are dropped, so " , "
    // gives an empty array. A comma inside quotes does not split: "a,b" stays one tag, and its
    // quotes become part of the tag, escaped in the JSON.
    const std::pair<juce::String, juce::String> cases[] = {
        { " Tube , ,Warm ", "[\"Tube\", \"Warm\"]" }, { "", "[]" }, { " , ", "[]" }, { "Lo-Fi", "[\"Lo-Fi\"]" },
        { "\"a,b\", c", "[\"\\\"a,b\\\"\", \"c\"]" },
    };
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"json": {"slug": "s"}, "times": -1})"));
    makeClient();
    // An empty refresh token is enough here, as the access token is accepted at once.
    client->setSession("access-1", "", 3600);
    const auto file = home.folder().getChildFile("p.grspreset");
    file.replaceWithText("preset");

    for (const auto& [tags, json] : cases)
    {
        ASSERT_TRUE(upload(file, "t", "d", tags).error.isEmpty());
        // The log grows with each upload, so the last entry is the one just sent.
        const auto log = service.requests();
        const auto body = bodyBytesOf(log[log.size() - 1]).toString();
        // The line break and dashes after the JSON make sure that the whole field was matched and
        // not just its beginning.
        EXPECT_TRUE(body.contains("name=\"tags\"\r\n\r\n" + json + "\r\n--")) << tags << "\n" << body;
    }
}

// A quote in the name would end the quoted filename, and a line break would start a new header
// line within the part. They are sent as %22, %0D and %0A, so the text after the break stays
// inside the name.
TEST_F(TransferTest, UploadEscapesQuotesAndLineBreaksInTheFileName)
{
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"json": {"slug": "s"}})"));
    makeClient();
    client->setSession("access-1", "", 3600);
    // Written as "text-html" because a slash would make getChildFile treat the name as a folder
    // and a file.
    const auto file = home.folder().getChildFile("a\"b\r\nContent-Type: text-html.grspreset");
    ASSERT_TRUE(file.replaceWithText("preset"));

    ASSERT_TRUE(upload(file).error.isEmpty());
    const auto body = bodyBytesOf(service.requests()[0]).toString();
    EXPECT_TRUE(body.contains("; filename=\"a%22b%0D%0AContent-Type: text-html.grspreset\"\r\n"
                              "Content-Type: application/octet-stream\r\n"))
        << body;
}

TEST_F(TransferTest, UploadRefusesLocallyWithoutSignInOrFile)
{
    makeClient();
    const auto file = home.folder().getChildFile("p.grspreset");
    file.replaceWithText("preset");

    // The file exists, so the missing session is the only reason for this refusal.
    auto result = upload(file);
    EXPECT_EQ(result.error, "Not signed in");
    EXPECT_EQ(result.errorType, ErrorType::Other);
    EXPECT_EQ(result.status, 0);

    client->setSession("access-1", "refresh-1", 3600);
    result = upload(home.folder().getChildFile("missing.grspreset"));
    EXPECT_EQ(result.error, "File not found");
    EXPECT_EQ(result.errorType, ErrorType::Other);

    // A folder exists but is not a file, and gets the same answer as a missing path.
    result = upload(home.folder());
    EXPECT_EQ(result.error, "File not found");

    EXPECT_EQ(service.requests().size(), 0);
}

TEST_F(TransferTest, UploadFailuresCarryTheirTextStatusAndKind)
{
    struct Case
    {
        const char* reply;
        int status;
        juce::String slug, error;
        ErrorType type;
    };
    // Uploads do take the reply's "error" text, here "title taken", and fall back to "HTTP" and
    // the status. The 307 is reported as it stands. The last case is a success whose body is no
    // object: the slug stays empty without an error, so a caller cannot rely on having one.
    const Case cases[] = {
        { R"({"status": 400, "json": {"error": "title taken"}})", 400, {}, "title taken", ErrorType::ClientError },
        { R"({"status": 500, "body": "oops"})", 500, {}, "HTTP 500", ErrorType::ServerError },
        { R"({"status": 307})", 307, {}, "HTTP 307", ErrorType::Other },
        { R"({"drop": true})", 0, {}, "Network error", ErrorType::Network },
        { R"({"body": "[\"not an object\"]"})", 200, {}, {}, ErrorType::None },
    };
    for (const auto& c : cases)
        ASSERT_TRUE(service.script("POST", "/api/upload", c.reply));
    makeClient();
    client->setSession("access-1", "refresh-1", 3600);
    const auto file = home.folder().getChildFile("p.grspreset");
    file.replaceWithText("preset");

    for (const auto& expected : cases)
    {
        const auto result = upload(file);
        EXPECT_EQ(result.status, expected.status) << expected.reply;
        EXPECT_EQ(result.slug, expected.slug) << expected.reply;
        EXPECT_EQ(result.error, expected.error) << expected.reply;
        EXPECT_EQ(result.errorType, expected.type) << expected.reply;
    }
}

TEST_F(TransferTest, UploadWithASessionThatCannotBeRefreshedReadsSessionExpired)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"({"status": 401})"));
    makeClient();
    // A restored session refreshes before its first authorised request.
    client->setSession("", "refresh-1", 0);
    const auto file = home.folder().getChildFile("p.grspreset");
    file.replaceWithText("preset");

    const auto result = upload(file);
    EXPECT_EQ(result.status, 401);
    EXPECT_EQ(result.error, "session_expired");
    EXPECT_EQ(result.errorType, ErrorType::ClientError);
    // The upload was never sent: the 401 in the result comes from the failed refresh, and the
    // caller sees the same status and text as if the upload itself had been refused.
    EXPECT_EQ(catalog_test::queriesTo(service.requests(), "/api/upload").size(), 0u);
}

// A refresh answered with 429 does not say that the tokens are invalid, so the error differs from
// "session_expired": the caller can try again later instead of asking for a new sign-in.
TEST_F(TransferTest, UploadRefusedWhileTheSessionIsKeptReadsRateLimited)
{
    // Two refusals are scripted, which leaves room for a second attempt at the upload; the refresh
    // answers 429 however often it is asked.
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"status": 401, "times": 2})"));
    ASSERT_TRUE(service.script("POST", "/api/auth/refresh", R"({"status": 429, "times": -1})"));
    makeClient();
    client->setSession("access-1", "refresh-1", 3600);
    const auto file = home.folder().getChildFile("p.grspreset");
    file.replaceWithText("preset");

    const auto result = upload(file);
    // Status and kind belong to the refused upload (401), not to the refresh's 429; only the text
    // tells of the rate limit.
    EXPECT_EQ(result.status, 401);
    EXPECT_EQ(result.error, "rate_limited");
    EXPECT_EQ(result.errorType, ErrorType::ClientError);
}
} // namespace
