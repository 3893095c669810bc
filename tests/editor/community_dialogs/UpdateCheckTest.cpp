// The update check: the reading of the version answer, and the check of the editor window
// against a stand-in of the version address on this machine.
#include "DialogsFixture.h"

#include "editor/UpdateCheck.h"

#include <chrono>

namespace
{
using dialogs_test::DialogsTest;
using dialogs_test::EditorProbe;
using grs_test::pumpMessages;
using grs_test::pumpUntil;

const juce::String kUpToDate { "You're Up to Date" };
const juce::String kAvailable { "Update Available" };
// The window tests compare this text with what the running build reports, so the number has to
// change together with the plugin's version.
const juce::String kLatestMessage { "You are running the latest version. (v1.1.12)" };
// Belongs to an empty body, which is what a failed request leaves. A body that has text but no
// usable version gives kParseMessage instead.
const juce::String kConnectionMessage { "Unable to check for updates.\nPlease check your internet connection." };
const juce::String kParseMessage { "Unable to parse update information from server." };

// interpret takes the body and the running version and returns title, message and changes, so
// every kind of answer can be checked without a window or a request.
TEST(UpdateCheckAnswer, IsReadAgainstTheRunningVersion)
{
    struct Case
    {
        juce::String body;
        juce::String running;
        juce::String title;
        juce::String message;
        juce::StringArray changes;
    };
    // The change list is kept for a newer release and for a development build, and dropped when
    // the running version is up to date, even if the answer carries one. A running version such as
    // "dev-abc123" is not compared at all: the latest release is named whatever its number.
    // Numbers in the JSON are accepted as text, so version 2 reads "v2" and change 3 reads "3".
    const Case cases[] = {
        { R"({"version": "1.1.12", "changes": ["Faster"]})", "1.1.12", kUpToDate, kLatestMessage, {} },
        { R"({"version": "1.2", "changes": ["Faster", "Fixes"]})",
          "1.1.12",
          kAvailable,
          "A new version is available: v1.2\nYou have: v1.1.12",
          { "Faster", "Fixes" } },
        // Parts compare as numbers: 9 is less than 12.
        { R"({"version": "1.1.9", "changes": ["Old"]})", "1.1.12", kUpToDate, kLatestMessage, {} },
        // A missing part counts as 0.
        { R"({"version": "1.1.12.1"})",
          "1.1.12",
          kAvailable,
          "A new version is available: v1.1.12.1\nYou have: v1.1.12",
          {} },
        // A part without a number counts as 0: 1.x is 1.0.
        { R"({"version": "1.x"})", "1.1.12", kUpToDate, kLatestMessage, {} },
        { R"({"version": 2, "changes": [3, "Text"]})",
          "1.1.12",
          kAvailable,
          "A new version is available: v2\nYou have: v1.1.12",
          { "3", "Text" } },
        { R"({"version": "1.3", "changes": "not a list"})",
          "1.1.12",
          kAvailable,
          "A new version is available: v1.3\nYou have: v1.1.12",
          {} },
        { R"({"version": "1.0", "changes": ["A"]})",
          "dev-abc123",
          "Development Build",
          "You are running a development build.\n\nLatest release: v1.0",
          { "A" } },
        { "", "1.1.12", "Update Check", kConnectionMessage, {} },
        { R"({"version": ""})", "1.1.12", "Update Check", kParseMessage, {} },
        { R"({"changes": ["Faster"]})", "1.1.12", "Update Check", kParseMessage, {} },
        { R"(["1.2"])", "1.1.12", "Update Check", kParseMessage, {} },
        { "<html>busy</html>", "1.1.12", "Update Check", kParseMessage, {} },
    };
    for (const auto& c : cases)
    {
        const auto outcome = update_check::interpret(c.body, c.running);
        // The body is printed on failure because the cases share these lines, and it is what tells
        // them apart.
        EXPECT_EQ(outcome.title, c.title) << c.body;
        EXPECT_EQ(outcome.message, c.message) << c.body;
        EXPECT_EQ(outcome.changes, c.changes) << c.body;
    }
}

TEST(UpdateCheckAnswer, VersionsCompareByTheNumberAtTheStartOfEachPart)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    };
    // Each part counts by its leading digits: "2rc1.0" gives 2 and 0, equal to "2.0", and the
    // empty middle part of "1..2" gives 0, equal to "1.0.2". The very long number is too large for
    // a 64-bit integer and must still rank above 1 instead of wrapping round to something smaller.
    const Case cases[] = {
        { "1.1.12", "1.1.12", 0 },   { "1.2", "1.1.12", 1 }, { "1.1.9", "1.1.12", -1 },
        { "1.1.12.1", "1.1.12", 1 }, { "1.x", "1.0", 0 },    { "1.1.12.0", "1.1.12", 0 },
        { "2rc1.0", "2.0", 0 },      { "", "0.0", 0 },       { "99999999999999999999999", "1", 1 },
        { "1..2", "1.0.2", 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(update_check::compareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(update_check::compareVersions(c.b, c.a), -c.order) << c.b << " " << c.a;
    }
}

TEST(UpdateCheckAddress, IsTheVendorsUnlessATestPointsItAtThisMachine)
{
    // Taken before any override, so it can serve as the reference for the refusals and for the
    // return at the end.
    const auto shipped = update_check::endpoint();
    EXPECT_TRUE(shipped.startsWith("https://")) << shipped;
    EXPECT_TRUE(shipped.endsWith("/api/plugins/grisan-vazododavi/version")) << shipped;

    // One address with plain http, one with https and one file address: a secure scheme does not
    // make another host acceptable. A refusal must also leave the current address as it was.
    for (const char* refused : { "http://korvel.test/version", "https://korvel.test/version", "file:///etc/passwd" })
    {
        EXPECT_FALSE(update_check::setEndpointForTests(refused)) << refused;
        EXPECT_EQ(update_check::endpoint(), shipped);
    }
    // Nothing is sent to this port; the address is only stored and read back.
    EXPECT_TRUE(update_check::setEndpointForTests("http://127.0.0.1:9/version"));
    EXPECT_EQ(update_check::endpoint(), "http://127.0.0.1:9/version");
    // An empty address is accepted as the end of the override, which is also how the fixture below
    // cleans up.
    EXPECT_TRUE(update_check::setEndpointForTests({}));
    EXPECT_EQ(update_check::endpoint(), shipped);
}

//==============================================================================
class UpdateCheck : public DialogsTest
{
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the code would go on and use a service that may not be running.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(update_check::setEndpointForTests(service.getBaseUrl() + update_check::kVersionPath));
    }

    // The override ends after the base teardown, so a check still under way while the fixture
    // shuts down cannot go to the vendor's address.
    void TearDown() override
    {
        DialogsTest::TearDown();
        update_check::setEndpointForTests({});
    }

    // Returns null while no update dialog is open. The pointer leads into the overlay, so it is
    // valid only until that overlay closes.
    UpdateCheckDialog* dialogOf(PluginProcessorEditor& e)
    {
        auto* overlay = EditorProbe::updateOverlay(e);
        return overlay != nullptr ? &overlay->dialog : nullptr;
    }

    // Waits until the dialog no longer says it is checking.
    bool waitForAnswer(PluginProcessorEditor& e)
    {
        // The message text serves as the state, so it has to match the dialog's wording exactly;
        // otherwise the wait would end at once. A dialog that is not open counts as unanswered and
        // makes the wait run out and return false.
        return pumpUntil(
            [&] {
            auto* dialog = dialogOf(e);
            return dialog != nullptr && dialog->message != "Checking for updates...";
            },
            10000);
    }
};

TEST_F(UpdateCheck, TheDialogShowsWhatTheVersionAddressAnswers)
{
    struct Case
    {
        const char* reply;
        juce::String title;
        juce::String message;
        juce::StringArray changes;
    };
    const Case cases[] = {
        { R"({"json": {"version": "1.2", "changes": ["Faster", "Fixes"]}})",
          kAvailable,
          "A new version is available: v1.2\nYou have: v1.1.12",
          { "Faster", "Fixes" } },
        { R"({"json": {"version": "1.1.12", "changes": ["Faster"]}})", kUpToDate, kLatestMessage, {} },
        { R"({"json": {"version": "1.1.9"}})", kUpToDate, kLatestMessage, {} },
        // The status is not looked at: the body tells.
        { R"({"status": 503, "body": "Service Unavailable"})", "Update Check", kParseMessage, {} },
        { R"({"status": 200, "body": ""})", "Update Check", kConnectionMessage, {} },
    };
    auto& h = prepare();
    auto& e = openEditor();
    for (const auto& c : cases)
    {
        // Clears what the previous case left in the service, so that requests()[0] further down is
        // this case's own request.
        ASSERT_TRUE(service.reset());
        ASSERT_TRUE(service.script("GET", update_check::kVersionPath, c.reply));
        e.checkForUpdates();
        auto* dialog = dialogOf(e);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title, "Update Check");
        // Read before the test pumps any messages, while the answer is still outstanding.
        EXPECT_EQ(dialog->message, "Checking for updates...");
        EXPECT_EQ(named("updateOverlay")->getBounds(), e.getLocalBounds());

        ASSERT_TRUE(waitForAnswer(e)) << c.reply;
        // The pointer from before the wait is still used: the answer changes the open dialog in
        // place and does not build a new one.
        EXPECT_EQ(dialog->title, c.title) << c.reply;
        EXPECT_EQ(dialog->message, c.message) << c.reply;
        EXPECT_EQ(dialog->changes, c.changes) << c.reply;
        // No download address is offered.
        EXPECT_TRUE(dialog->downloadUrl.isEmpty());
        EXPECT_FALSE(named("downloadBtn")->isVisible());
        EXPECT_TRUE(named("closeBtn")->isVisible());
        // The card is centred and as high as its texts.
        const auto shown = dialog->getBounds();
        // Sizing again must change nothing, which proves that the dialog was already fitted to the
        // answer's texts and not left at the height of the waiting message. The bounds are copied
        // first because this call may alter them.
        dialog->recalculateSize();
        EXPECT_EQ(dialog->getHeight(), shown.getHeight());
        EXPECT_EQ(shown.getCentre(), e.getLocalBounds().getCentre());

        const auto request = service.requests()[0];
        EXPECT_EQ(request["method"].toString(), "GET");
        // The comparison happens in the plugin, so the running version is not sent along in the
        // query.
        EXPECT_EQ(request["query"].toString(), "");

        // Taken before the click, because afterwards the probe no longer returns the overlay,
        // although the component may live a little longer. The wait at the end keeps it from
        // overlapping with the next case.
        const juce::Component::SafePointer<juce::Component> closed(EditorProbe::updateOverlay(e));
        h.click(*named("closeBtn"));
        EXPECT_EQ(EditorProbe::updateOverlay(e), nullptr);
        EXPECT_EQ(h.find("updateOverlay"), nullptr);
        grs_test::waitUntilDeleted(closed);
    }

    // A development build names the latest release (the running version comes in with the answer).
    e.checkForUpdates();
    // What this answer says does not matter. It has to be in before the next call, or it could
    // overwrite the result handed in there.
    ASSERT_TRUE(waitForAnswer(e));
    // The build under test has a release version, so the development case is reached by handing
    // over the body and a running version directly.
    e.handleUpdateCheckResult(R"({"version": "1.2", "changes": ["Faster"]})", "dev-abc123");
    EXPECT_EQ(dialogOf(e)->title, "Development Build");
    EXPECT_EQ(dialogOf(e)->message, "You are running a development build.\n\nLatest release: v1.2");
    EXPECT_EQ(dialogOf(e)->changes, juce::StringArray("Faster"));
}

TEST_F(UpdateCheck, NoConnectionSaysSo)
{
    grs_test::ClosedPort closed;
    // Replaces the address that SetUp chose with a local port on which nothing listens. The
    // request ends without a body, which leads to the connection message.
    ASSERT_TRUE(update_check::setEndpointForTests(closed.getBaseUrl() + update_check::kVersionPath));
    prepare();
    auto& e = openEditor();
    e.checkForUpdates();
    ASSERT_TRUE(waitForAnswer(e));
    EXPECT_EQ(dialogOf(e)->title, "Update Check");
    EXPECT_EQ(dialogOf(e)->message, kConnectionMessage);
}

TEST_F(UpdateCheck, ASecondChoiceWhileTheRequestRunsStartsNothing)
{
    // The hold keeps the request open until service.release(), so the second choice certainly
    // falls while the first is running.
    ASSERT_TRUE(service.script("GET", update_check::kVersionPath,
                               R"({"hold": true, "json": {"version": "1.2", "changes": ["Faster"]}})"));
    prepare();
    auto& e = openEditor();
    e.checkForUpdates();
    auto* first = EditorProbe::updateOverlay(e);
    // The request has to reach the service before the second choice; otherwise a count of 1 later
    // would not tell which of the two sent it.
    ASSERT_TRUE(pumpUntil([&] { return service.requestsTo(update_check::kVersionPath) == 1; }, 10000));
    e.checkForUpdates();
    EXPECT_EQ(EditorProbe::updateOverlay(e), first);
    // Leaves time for a wrongly started second request to arrive before the count is checked.
    pumpMessages(200);
    EXPECT_EQ(service.requestsTo(update_check::kVersionPath), 1);

    ASSERT_TRUE(service.release());
    ASSERT_TRUE(waitForAnswer(e));
    EXPECT_EQ(dialogOf(e)->title, kAvailable);
    // Counted again after the answer, because a second check that was merely queued would have
    // gone out by now.
    EXPECT_EQ(service.requestsTo(update_check::kVersionPath), 1);
}

TEST_F(UpdateCheck, ClosingTheDialogOrTheWindowDuringAHeldRequestAbortsItAtOnce)
{
    // Two held replies are needed, one for the closed dialog and one for the closed window.
    // Neither is released, so just the abort or the bounded wait can end the closing.
    ASSERT_TRUE(
        service.script("GET", update_check::kVersionPath, R"({"hold": true, "times": 2, "json": {"version": "1.2"}})"));
    auto& h = prepare();
    auto& e = openEditor();

    // Closing the dialog aborts the request; nothing is shown afterwards.
    e.checkForUpdates();
    ASSERT_TRUE(pumpUntil([&] { return service.requestsTo(update_check::kVersionPath) == 1; }, 10000));
    h.click(*named("closeBtn"));
    EXPECT_EQ(EditorProbe::updateOverlay(e), nullptr);
    // The editor gives up the request's thread together with the overlay, which is what allows the
    // next check to start.
    EXPECT_EQ(EditorProbe::updateThread(e), nullptr);
    // An answer that slipped through would be handled here and could bring the dialog back.
    pumpMessages(200);
    EXPECT_EQ(EditorProbe::updateOverlay(e), nullptr);

    // Closing the window with a request held open returns long before the service would
    // answer (it holds for a minute).
    e.checkForUpdates();
    // The count runs on from the first half, so 2 means that the new request has arrived and is
    // being held.
    ASSERT_TRUE(pumpUntil([&] { return service.requestsTo(update_check::kVersionPath) == 2; }, 10000));
    const auto started = std::chrono::steady_clock::now();
    h.close();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Twenty seconds leaves room for a slow machine and is still far below the minute, so waiting
    // for the service's answer could not pass. The steady clock keeps changes of the system time
    // out of the measurement.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count(), 20);
    // Messages still queued for the closed window are delivered now, so a callback that reaches
    // into the destroyed editor would show up inside this test.
    pumpMessages(100);
}
} // namespace
