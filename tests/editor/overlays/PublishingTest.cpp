/*
 * Runs the editor's upload path against a fake community service and checks the status text, the
 * request sent and the slug stamped into the preset file. The fixture writes a preset into the
 * user folder, selects its row in the top browser, gives the client a session and then asks for
 * the upload, pumping messages until a report comes back. A test scripts the service's replies
 * before it publishes and afterwards reads the service's request log. A second fixture points the
 * client at a closed port instead, for the text shown without a connection.
 */
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/ScopedBaseUrl.h"

#include "FakeCommunityService.h"
#include "editor/UploadStatus.h"
#include "gui/fixtures/TestLibrary.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;

TEST(UploadStatus, MapsEachFailureToItsStatusText)
{
    struct Case
    {
        int status;
        const char* message;
        // Empty when the failure must put no text on the status line.
        std::optional<juce::String> expected;
    };
    // The pairs pin which input decides: "session_expired" silences a 409 too, while
    // "rate_limited" under a 409 still reads as already shared. Other failures append the message,
    // so 500 with "server exploded" gives "Upload failed: server exploded".
    const Case cases[] = {
        // The service ended the sign-in: sign in again, show nothing.
        { 401, "session_expired", std::nullopt },
        { 409, "session_expired", std::nullopt },
        { 409, "conflict", upload_status::kAlreadyShared },
        { 409, "rate_limited", upload_status::kAlreadyShared },
        { 429, "rate_limited", upload_status::kRateLimited },
        { 0, "No internet connection", juce::String("Upload failed: No internet connection") },
        { 500, "server exploded", juce::String("Upload failed: server exploded") },
        // A reply without a slug or text.
        { 200, "Upload failed", juce::String("Upload failed: Upload failed") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(upload_status::failure(c.status, c.message), c.expected) << c.status << " " << c.message;
    EXPECT_EQ(upload_status::uploaded("warm-tube"), "Uploaded: warm-tube");
    // The three bytes are one em dash in UTF-8; the check fails if the constant was built byte by
    // byte instead of being decoded.
    EXPECT_TRUE(upload_status::kRateLimited.contains(juce::String::fromUTF8("\xe2\x80\x94")));
}

class Publishing : public grs_test::EditorTest
{
protected:
    void SetUp() override
    {
        grs_test::EditorTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rest
        // would still run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(service.isRunning());
        harness.open();
        preset = writePreset("Warm Tube");
    }

    // The artist, tags and description given here are the values the upload test looks for in the
    // request body.
    juce::File writePreset(const juce::String& name)
    {
        const auto folder = harness.processor().getPluginPresetManager().userFolder;
        const auto file = folder.getChildFile(name + ".grspreset");
        folder.createDirectory();
        const auto bytes = gui_test::treeBytes(
            gui_test::TestLibrary::presetTree(gui_test::PresetContents(name, "Ann", "Tube,Warm", "Round and soft")));
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }

    Service::PresetBrowserController& controller() { return *EditorProbe::topBrowserController(harness.editor()); }

    // Returns nothing because the ASSERT macros need a void function. The library wait comes
    // before the selection, since the row can be found only once the preset is listed.
    void selectPreset()
    {
        controller().show();
        ASSERT_TRUE(harness.waitForLibrary());
        controller().selectByFile(preset);
        ASSERT_GE(controller().selectedIndex, 0);
    }

    // Sets the session directly, with no sign-in request; the first token is the one expected in
    // the Authorization header.
    void signIn() { EditorProbe::communityClient(harness.editor())->setSession("access-1", "refresh-1", 3600); }

    // Publishes the selected row and waits for the first report.
    juce::String publish(int timeoutMs = 10000)
    {
        reports.clear();
        // The callback writes to a field, not a local, so a report that arrives after the timeout
        // still has somewhere to go.
        EditorProbe::requestUpload(harness.editor(), controller(),
                                   [this](const juce::String& text) { reports.add(text); });
        // The wait's result is ignored: a timeout yields the placeholder text, which the
        // signed-out test expects.
        grs_test::pumpUntil([this] { return ! reports.isEmpty(); }, timeoutMs);
        return reports.isEmpty() ? juce::String("(nothing reported)") : reports[0];
    }

    // Gives an array in the log's order, empty when nothing matches, so callers can test its size
    // before indexing.
    juce::var requestsTo(const juce::String& method, const juce::String& path)
    {
        juce::Array<juce::var> found;
        const auto requests = service.requests();
        if (const auto* log = requests.getArray())
            for (const auto& request : *log)
                if (request["method"].toString() == method && request["path"].toString() == path)
                    found.add(request);
        return found;
    }

    // Reads the file again from disk, so it sees what was really saved; a preset without a stamp
    // gives an empty string.
    juce::String stampedSlug() const
    {
        return gui_test::readTree(preset).getChildWithName("metadata")["remoteSlug"].toString();
    }

    // The order matters: the base URL is read from the running service, and on destruction the
    // editor goes first, then the URL override, then the service.
    grs_test::FakeCommunityService service;
    grs_test::ScopedBaseUrl baseUrl { service.getBaseUrl() };
    // Stays closed until SetUp has checked the service and opens it.
    EditorHarness harness { false };
    juce::File preset;
    juce::StringArray reports;
};

TEST_F(Publishing, UploadsTheSelectedPresetStampsTheSlugAndSyncsTheCatalog)
{
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"status": 201, "json": {"slug": "warm-tube"}})"));
    ASSERT_TRUE(service.script("GET", "/api/community/presets", R"({"json": {"presets": []}, "times": -1})"));
    selectPreset();
    signIn();

    EXPECT_EQ(publish(), "Uploaded: warm-tube");
    EXPECT_EQ(stampedSlug(), "warm-tube");
    // The stamp keeps what the file said.
    const auto metadata = gui_test::readTree(preset).getChildWithName("metadata");
    EXPECT_EQ(metadata["name"].toString(), "Warm Tube");
    EXPECT_EQ(metadata["artist"].toString(), "Ann");

    const auto uploads = requestsTo("POST", "/api/upload");
    ASSERT_EQ(uploads.size(), 1);
    const auto body = uploads[0]["body"].toString();
    // Matching from the field name through the closing line break pins the whole value, not just
    // its start.
    EXPECT_TRUE(body.contains("name=\"title\"\r\n\r\nWarm Tube\r\n")) << body.substring(0, 600);
    EXPECT_TRUE(body.contains("name=\"type\"\r\n\r\npreset\r\n"));
    // The preset's comma-separated "Tube,Warm" travels as a JSON array, with a space after the
    // comma.
    EXPECT_TRUE(body.contains("name=\"tags\"\r\n\r\n[\"Tube\", \"Warm\"]\r\n"));
    EXPECT_TRUE(body.contains("name=\"description\"\r\n\r\nRound and soft\r\n"));
    EXPECT_EQ(grs_test::headerOf(uploads[0], "Authorization"), "Bearer access-1");

    // The catalog mirror asks for the new preset at once, however recent its last sync.
    EXPECT_TRUE(grs_test::pumpUntil([this] { return requestsTo("GET", "/api/community/presets").size() > 0; }));
}

TEST_F(Publishing, ASecondUploadAnsweredWithAConflictSaysItIsAlreadyShared)
{
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"status": 409, "json": {"error": "already_exists"}})"));
    selectPreset();
    signIn();
    EXPECT_EQ(publish(), "Already shared on Korvel Community");
    EXPECT_TRUE(stampedSlug().isEmpty());
    EXPECT_EQ(requestsTo("GET", "/api/community/presets").size(), 0);
}

TEST_F(Publishing, OnlyAValidLocalRowIsSentAnythingElseSaysSoAndSendsNothing)
{
    selectPreset();
    signIn();
    const auto index = controller().selectedIndex;
    struct Case
    {
        const char* what;
        // Null stands for the case that clears the selection instead of altering the row.
        std::function<void(Service::BrowserItem&)> change;
    };
    const Case cases[] = {
        { "a factory row", [](Service::BrowserItem& row) { row.isFactory = true; } },
        { "an online row", [](Service::BrowserItem& row) { row.isOnline = true; } },
        { "a row whose file is gone",
          [](Service::BrowserItem& row) { row.file = row.file.getSiblingFile("Gone.grspreset"); } },
        { "a row of no single type", [](Service::BrowserItem& row) { row.presetType = Service::PresetType::Any; } },
        { "no row", nullptr },
    };
    for (const auto& c : cases)
    {
        // Rebuilds the rows so that one case's change does not carry over into the next; the index
        // check confirms the same starting row.
        controller().recomputeResults();
        controller().selectByFile(preset);
        ASSERT_EQ(controller().selectedIndex, index) << c.what;
        if (c.change)
            c.change(controller().results[(size_t) index]);
        else
            controller().selectIndex(-1);
        EXPECT_EQ(publish(), "Upload failed: no valid local preset selected") << c.what;
    }
    EXPECT_EQ(requestsTo("POST", "/api/upload").size(), 0);
}

TEST_F(Publishing, WhileSignedOutNothingIsSentBeforeTheSignIn)
{
    selectPreset();
    ASSERT_FALSE(EditorProbe::communityClient(harness.editor())->hasActiveSession());
    // Waits half a second only, as no report is expected here.
    EXPECT_EQ(publish(500), "(nothing reported)");
    // Pumps a little longer, so that a request sent late would still reach the log.
    harness.pump(100);
    EXPECT_EQ(requestsTo("POST", "/api/upload").size(), 0);
}

class PublishingOffline : public grs_test::EditorTest
{
protected:
    // Declared first because the base URL is taken from it, and both are in place before the
    // harness is built.
    grs_test::ClosedPort closed;
    grs_test::ScopedBaseUrl baseUrl { closed.getBaseUrl() };
    EditorHarness harness;
};

TEST_F(PublishingOffline, WithTheNetworkDownTheStatusSaysThereIsNoConnection)
{
    const auto folder = harness.processor().getCurvePresetManager().userFolder;
    ASSERT_TRUE(folder.createDirectory());
    const auto curve = folder.getChildFile("Soft Knee.tfunc");
    // Any bytes: the row's file only has to exist for the upload to start.
    ASSERT_TRUE(curve.replaceWithText("curve"));
    auto& lane = *EditorProbe::laneBrowserController(harness.editor());
    lane.show();
    ASSERT_TRUE(harness.waitForLibrary());
    // Builds the row by hand with what the upload asks for: a single type and an existing local
    // file. It goes in after the library wait, so the test does not depend on the curve file being
    // readable.
    Service::BrowserItem row;
    row.name = "Soft Knee";
    row.presetType = Service::PresetType::Curve;
    row.file = curve;
    lane.results = { row };
    lane.selectedIndex = 0;
    EditorProbe::communityClient(harness.editor())->setSession("access-1", "refresh-1", 3600);

    juce::StringArray reports;
    EditorProbe::requestUpload(harness.editor(), lane, [&reports](const juce::String& text) { reports.add(text); });
    ASSERT_TRUE(grs_test::pumpUntil([&reports] { return ! reports.isEmpty(); }, 10000));
    // The same text as the table's case with status 0.
    EXPECT_EQ(reports[0], "Upload failed: No internet connection");
}
} // namespace
