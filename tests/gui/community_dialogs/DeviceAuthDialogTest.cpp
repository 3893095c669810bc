// The device sign-in dialog against the scripted stand-in of the community service, in a
// window whose peer takes the clicks.
#include "FakeCommunityService.h"
#include "gui/DeviceAuthDialog.h"
#include "services/community/JuceHttpTransport.h"
#include "services/community/KorvelAuthStore.h"
#include "services/community/KorvelCommunityClient.h"
#include "support/MemorySecretStore.h"
#include "support/MessagePump.h"
#include "support/Screen.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using grs_test::findByName;
using grs_test::pumpMessages;
using grs_test::pumpUntil;

// Runs the sign-in dialog over real HTTP against a scripted local service and watches its status
// text, its reports and the stored secrets. A test scripts the code answer, which startReply
// builds, and any poll answer before calling open(), because open() starts the dialog at once. It
// then waits for the waiting status and calls timerCallback by hand, so no test has to sit through
// a poll period. Answers come in while the message loop is pumped, so each expected change is
// waited for.
juce::String startReply(int intervalSeconds, const juce::String& verificationUrl = "https://korvel.test/device")
{
    auto reply = std::make_unique<juce::DynamicObject>();
    reply->setProperty("deviceCode", "device-1");
    reply->setProperty("userCode", "ABCD-1234");
    reply->setProperty("verificationUrl", verificationUrl);
    reply->setProperty("expiresIn", 600);
    reply->setProperty("intervalSeconds", intervalSeconds);
    // The var takes over the released object, so nothing here has to delete it. The service's
    // script format expects the body under "json".
    return R"({"json": )" + juce::JSON::toString(juce::var(reply.release()), true) + "}";
}

class DeviceAuthDialogTest : public grs_test::ScreenTest
{
protected:
    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(service.isRunning());
        ::setenv(Service::KorvelCommunityClient::kBaseUrlVariable, service.getBaseUrl().toRawUTF8(), 1);
        // The address variable is set before the client exists, so the client finds the scripted
        // service whenever it reads it.
        client = std::make_unique<Service::KorvelCommunityClient>(std::make_unique<Service::JuceHttpTransport>());
        // The secret store shares its items with the fixture, so a test can look at what was saved
        // without asking the auth store.
        store = std::make_unique<Service::KorvelAuthStore>(std::make_unique<grs_test::MemorySecretStore>(secrets));
    }

    void TearDown() override
    {
        // The overlay goes first: it was built on the client and sits in the window. The pump at
        // the end lets messages still queued run now instead of during the next test.
        overlay = nullptr;
        window = nullptr;
        client = nullptr;
        ::unsetenv(Service::KorvelCommunityClient::kBaseUrlVariable);
        pumpMessages(5);
    }

    // The overlay over a window, its dialog started; onFinished counts the reports.
    Gui::DeviceAuthDialog& open()
    {
        // In the tests that loop, this assignment destroys the previous overlay while its old
        // window still exists; the window is replaced only after that.
        overlay = std::make_unique<Gui::DeviceAuthOverlay>(*client, *store, "Grisan Vazododavi");
        window = std::make_unique<grs_test::TestWindow>(600, 420);
        window->add(*overlay, { 0, 0, 600, 420 });
        // Set before start() so that no report can be missed.
        overlay->dialog.onFinished = [this](bool approved) { reports.push_back(approved); };
        overlay->dialog.start();
        return overlay->dialog;
    }

    bool waitForStatus(const juce::String& status)
    {
        return pumpUntil([&] { return overlay->dialog.getStatusText() == status; }, 10000);
    }

    juce::Component& button(const juce::String& name)
    {
        auto* found = findByName(*overlay, name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // Declared first, so it is set up before the service and the client and is destroyed after
    // them.
    grs_test::TempHome home;
    grs_test::FakeCommunityService service;
    std::shared_ptr<grs_test::MemorySecretStore::Items>
        secrets = std::make_shared<grs_test::MemorySecretStore::Items>();
    std::unique_ptr<Service::KorvelCommunityClient> client;
    std::unique_ptr<Service::KorvelAuthStore> store;
    std::unique_ptr<grs_test::TestWindow> window;
    std::unique_ptr<Gui::DeviceAuthOverlay> overlay;
    // One entry per onFinished call: the size tells how often it was called, the value whether the
    // sign-in was approved.
    std::vector<bool> reports;
};

TEST_F(DeviceAuthDialogTest, TheCodeArrivesAndPollingFollowsTheServiceIntervalOfAtLeastTwoSeconds)
{
    struct Case
    {
        int interval;
        int periodMs;
    };
    // An interval of 1 s is raised to the minimum of 2000 ms, while 7 s is taken as it is.
    for (const auto c : { Case { 1, 2000 }, Case { 7, 7000 } })
    {
        // Each round needs a fresh service, because requests()[0] below has to be the request of
        // this round.
        ASSERT_TRUE(service.reset());
        ASSERT_TRUE(service.script("POST", "/api/auth/device", startReply(c.interval)));
        auto& dialog = open();

        // Before the code: nothing to copy or open, no poll due.
        EXPECT_EQ(dialog.getStatusText(), "Requesting code...");
        EXPECT_TRUE(dialog.getUserCode().isEmpty());
        EXPECT_FALSE(button("deviceAuthCopy").isEnabled());
        EXPECT_FALSE(button("deviceAuthOpen").isEnabled());
        EXPECT_TRUE(button("deviceAuthCancel").isEnabled());
        // A period of 0 means that the poll timer is not running.
        EXPECT_EQ(dialog.getPollPeriodMs(), 0);

        ASSERT_TRUE(waitForStatus("Waiting for approval...")) << c.interval;
        EXPECT_EQ(dialog.getUserCode(), "ABCD-1234");
        EXPECT_TRUE(button("deviceAuthCopy").isEnabled());
        EXPECT_TRUE(button("deviceAuthOpen").isEnabled());
        EXPECT_EQ(dialog.getPollPeriodMs(), c.periodMs) << c.interval;

        // The device name went with the request.
        const auto request = service.requests()[0];
        // The recorded body is itself JSON text, so it is parsed once more to reach the name.
        EXPECT_EQ(juce::JSON::parse(request["body"].toString())["clientName"].toString(), "Grisan Vazododavi");
    }
}

TEST_F(DeviceAuthDialogTest, AFailedCodeRequestSaysWhyAndLeavesOnlyCancel)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", R"({"status": 503, "json": {"error": "maintenance"}})"));
    auto& dialog = open();
    // Only the start of the text is compared; the reason after it depends on the failure.
    ASSERT_TRUE(pumpUntil([&] { return dialog.getStatusText().startsWith("Could not request code: "); }, 10000))
        << dialog.getStatusText();
    EXPECT_FALSE(button("deviceAuthCopy").isEnabled());
    EXPECT_FALSE(button("deviceAuthOpen").isEnabled());
    EXPECT_EQ(dialog.getPollPeriodMs(), 0);
    // A failed request does not count as the end of the sign-in, so the owner gets no report.
    EXPECT_TRUE(reports.empty());
}

TEST_F(DeviceAuthDialogTest, PollAnswersEndOrContinueTheSignIn)
{
    struct Case
    {
        const char* reply;
        const char* status;
        std::optional<bool> report; // none: still waiting
    };
    // Expired and denied end the sign-in with one false report and stop the timer. Pending and a
    // server error do not: the period stays at 2000 ms, so a passing failure of the service does
    // not cost the user the code.
    const Case cases[] = {
        { R"({"json": {"status": "pending"}})", "Waiting for approval...", std::nullopt },
        { R"({"json": {"status": "expired"}})", "Code expired. Please try again.", false },
        { R"({"json": {"status": "denied"}})", "Authorization denied.", false },
        { R"({"status": 500, "json": {"error": "boom"}})", "Error: ", std::nullopt },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(service.reset());
        // open() installs a handler that only appends, so reports of the round before have to be
        // removed.
        reports.clear();
        ASSERT_TRUE(service.script("POST", "/api/auth/device", startReply(2)));
        ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", c.reply));
        auto& dialog = open();
        ASSERT_TRUE(waitForStatus("Waiting for approval..."));

        dialog.timerCallback();
        // This shows that the request has reached the service, not that the dialog has handled the
        // answer, so the status is waited for separately.
        ASSERT_TRUE(pumpUntil([&] { return service.requestsTo("/api/auth/device/poll") == 1; }, 10000)) << c.reply;
        // The answer has arrived once the next poll may go out.
        if (c.report.has_value())
        {
            ASSERT_TRUE(waitForStatus(c.status)) << c.reply << ": " << dialog.getStatusText();
            EXPECT_EQ(reports, std::vector<bool> { *c.report }) << c.reply;
            EXPECT_TRUE(dialog.isFinished());
            EXPECT_EQ(dialog.getPollPeriodMs(), 0);
        }
        else
        {
            ASSERT_TRUE(pumpUntil([&] { return dialog.getStatusText().startsWith(c.status); }, 10000)) << c.reply;
            EXPECT_TRUE(reports.empty()) << c.reply;
            EXPECT_EQ(dialog.getPollPeriodMs(), 2000) << c.reply;
        }
        // None of these answers may leave a token or a session behind.
        EXPECT_TRUE(secrets->get("refresh_token").isEmpty());
        EXPECT_FALSE(client->hasActiveSession());
    }
}

TEST_F(DeviceAuthDialogTest, ApprovalStoresTheRefreshTokenThenStartsTheSessionAndReportsOnce)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", startReply(2)));
    ASSERT_TRUE(service.script(
        "POST", "/api/auth/device/poll",
        R"({"json": {"status": "approved", "accessToken": "acc-1", "refreshToken": "ref-1", "accessExpiresIn": 3600}})"));
    auto& dialog = open();
    ASSERT_TRUE(waitForStatus("Waiting for approval..."));

    // When the report comes, the token is stored and the client signed in.
    bool storedFirst = false;
    // This replaces the handler from open(), so it has to record the report itself. The state is
    // sampled inside the callback because a check after the wait could not show that storing and
    // signing in came before the report.
    dialog.onFinished = [&](bool approved) {
        reports.push_back(approved);
        storedFirst = secrets->get("refresh_token") == "ref-1" && store->getRefreshToken() == "ref-1"
                      && client->hasActiveSession();
    };
    dialog.timerCallback();
    ASSERT_TRUE(waitForStatus("Approved."));
    EXPECT_EQ(reports, std::vector<bool> { true });
    EXPECT_TRUE(storedFirst);
}

TEST_F(DeviceAuthDialogTest, NoNewPollIsQueuedWhileOneIsStillRunning)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", startReply(2)));
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", R"([{"hold": true, "json": {"status": "pending"}},
                                                                     {"json": {"status": "pending"}}])"));
    auto& dialog = open();
    ASSERT_TRUE(waitForStatus("Waiting for approval..."));

    // The first tick sends the poll, which the service holds; the other two find it still running
    // and must not send or queue another.
    for (int tick = 0; tick < 3; ++tick)
        dialog.timerCallback();
    ASSERT_TRUE(pumpUntil([&] { return service.requestsTo("/api/auth/device/poll") == 1; }, 10000));
    // Gives a wrongly queued second poll time to reach the service before the count is checked
    // again.
    pumpMessages(300);
    EXPECT_EQ(service.requestsTo("/api/auth/device/poll"), 1);

    // Once it has answered, the next tick polls again: ticked until the answer is back.
    ASSERT_TRUE(service.release());
    // It is not known when the released answer gets back to the dialog, so the tick is repeated.
    // Ticks that come too early are ignored, and the first one after the answer makes the count 2.
    EXPECT_TRUE(pumpUntil(
        [&] {
        dialog.timerCallback();
        return service.requestsTo("/api/auth/device/poll") == 2;
        },
        10000));
}

TEST_F(DeviceAuthDialogTest, TwoQuickCancelsReportOnceAndALateCodeIsDroppedWithTheDialog)
{
    // The code answer is held back until the dialog is gone.
    ASSERT_TRUE(service.script("POST", "/api/auth/device", R"({"hold": true, "json": {"deviceCode": "d",
                                                               "userCode": "LATE-CODE", "intervalSeconds": 2}})"));
    auto& dialog = open();
    // The cancel has to fall while the code request is under way, so the test waits until the
    // service has received it.
    ASSERT_TRUE(pumpUntil([&] { return service.requestsTo("/api/auth/device") == 1; }, 10000));

    auto& cancel = button("deviceAuthCancel");
    window->click(cancel);
    window->click(cancel);
    pumpUntil([&] { return ! reports.empty(); });
    // Comparing the whole vector checks both the value and that the second click added nothing.
    EXPECT_EQ(reports, std::vector<bool> { false });
    EXPECT_EQ(dialog.getStatusText(), "Cancelled.");

    // A click beside the card is a cancel too; still one report.
    window->click(*overlay, { 5.0f, 5.0f });
    EXPECT_EQ(reports.size(), 1u);

    // The answer is released only after the dialog is destroyed, so it must be dropped without
    // touching the dead object. From here on the references dialog and cancel dangle and must not
    // be used.
    overlay = nullptr;
    ASSERT_TRUE(service.release());
    pumpMessages(500);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(secrets->get("refresh_token").isEmpty());
}

TEST_F(DeviceAuthDialogTest, CopyCodePutsTheCodeOnTheClipboardOnlyOnceItHasArrived)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", startReply(2)));
    // A known text is put there first, so the code found later can only come from the click.
    juce::SystemClipboard::copyTextToClipboard("before");
    auto& dialog = open();
    ASSERT_TRUE(waitForStatus("Waiting for approval..."));
    window->click(button("deviceAuthCopy"));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "ABCD-1234");
    // Copying leaves the status alone; the dialog goes on waiting.
    EXPECT_EQ(dialog.getStatusText(), "Waiting for approval...");
}
} // namespace
