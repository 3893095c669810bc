// The sign-in and account flows of the editor window: the sign-in dialog over the account
// dialog, the verification page, the stored token, the artist name and signing out.
#include "DialogsFixture.h"

#include "editor/UpdateCheck.h"
#include "services/common/OutlivingThreads.h"
#include "services/community/KorvelAuthStore.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "support/SecretTool.h"

#include <optional>

namespace
{
using dialogs_test::deviceStartReply;
using dialogs_test::DialogsTest;
using dialogs_test::EditorProbe;
using dialogs_test::kApprovedReply;
using grs_test::keyringLookup;
using grs_test::pumpMessages;
using grs_test::pumpUntil;

// Reads the auth store's properties afresh on each call, so a check compares what is stored now
// and not what a dialog happens to show. A missing key gives the empty default, which is how the
// sign-out check recognises a removed handle.
juce::String storedHandle(PluginProcessorEditor& e)
{
    return EditorProbe::authStore(e)->getProperties().getValue(Service::KorvelAuthStore::kUserHandleKey, {});
}

// Pumps messages for up to ten seconds until the status text matches exactly. A null overlay gives
// false at once, so callers can pass the probe's result straight in, and a passed ASSERT_TRUE also
// covers their later use of the pointer. The overlay has to stay open during the wait.
bool waitForStatus(Gui::DeviceAuthOverlay* overlay, const juce::String& status)
{
    return overlay != nullptr && pumpUntil([&] { return overlay->dialog.getStatusText() == status; }, 10000);
}

// Adds nothing to DialogsTest, but GoogleTest takes the suite name from the fixture class, so
// these tests can be selected apart from the keyring ones.
class SignIn : public DialogsTest
{
};

// Against the desktop secret service of a private keyring session.
class KeyringSignIn : public DialogsTest
{
};

TEST_F(KeyringSignIn, ApprovalStoresTheTokenInTheKeyringNamesTheArtistAndSignOutClearsIt)
{
    // The approval is scripted once the page has been opened, then polled for.
    ASSERT_TRUE(service.script("POST", "/api/auth/device", deviceStartReply("https://korvel.test/device")));
    // The profile reply is ready from the start because the client asks for it by itself after the
    // approval, at a moment the test does not control.
    ASSERT_TRUE(service.script("GET", "/api/me", R"({"json": {"handle": "ann"}})"));
    auto& h = prepare();
    // The assignment destroys the store the processor had, so it comes before openEditor, while no
    // window can be using the old one.
    grs_test::ProcessorProbe::authStore(h.processor()) = std::make_unique<Service::KorvelAuthStore>();
    auto& e = openEditor();
    // A token left from before would let the later keyring check pass without anything having been
    // stored.
    ASSERT_FALSE(keyringLookup("refresh_token").has_value());

    e.showManageAccountDialog();
    auto* account = EditorProbe::accountOverlay(e);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->dialog.accountLine(), "Korvel Account: Not signed in");
    EXPECT_TRUE(account->dialog.nameEditor.isEmpty());
    auto* auth = named<ui_core::TextButton>("manageAcctAuth");
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->getText(), "Sign In");

    // Sign In opens the sign-in dialog above the account dialog; the code shows.
    h.click(*auth);
    auto* signIn = EditorProbe::deviceAuthOverlay(e);
    ASSERT_NE(signIn, nullptr);
    // A higher child index is drawn further in front, so this proves the stacking, which the equal
    // bounds below cannot show.
    EXPECT_GT(e.getIndexOfChildComponent(signIn), e.getIndexOfChildComponent(account));
    EXPECT_EQ(signIn->getBounds(), e.getLocalBounds());
    ASSERT_TRUE(waitForStatus(signIn, "Waiting for approval..."));
    EXPECT_EQ(signIn->dialog.getUserCode(), "ABCD-1234");
    // Index 0 holds the device start because nothing has called the service before it. The
    // recorded body is a string and needs its own JSON parse.
    const auto request = service.requests()[0];
    // The two escaped bytes are the UTF-8 form of a middle dot. Without CharPointer_UTF8,
    // juce::String would not read them as one character.
    EXPECT_EQ(juce::JSON::parse(request["body"].toString())["clientName"].toString(),
              juce::String(juce::CharPointer_UTF8("Grisan Vazododavi \xc2\xb7 studio-pc")));

    // Open browser: the opener gets the page with the code as one argument.
    h.click(*named("deviceAuthOpen"));
    // Comparing the whole array also proves that there is exactly one argument: the page address
    // with "?code=ABCD-1234" appended.
    EXPECT_EQ(openerArguments(), juce::StringArray("https://korvel.test/device?code=ABCD-1234"));
    EXPECT_NE(signIn->dialog.getStatusText(), "Could not open the verification page");

    // The approval closes the sign-in, stores the token and fetches the handle.
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", kApprovedReply));
    // Calling the timer's callback polls now instead of after the interval. The reply still comes
    // in asynchronously, hence the wait, and once that wait succeeds signIn must not be used
    // again.
    signIn->dialog.timerCallback();
    ASSERT_TRUE(pumpUntil([&] { return EditorProbe::deviceAuthOverlay(e) == nullptr; }, 10000));
    EXPECT_EQ(h.find("deviceAuthOverlay"), nullptr);
    // The handle comes from a second request that follows the approval, so the closed sign-in
    // dialog does not yet mean that the account line has changed.
    ASSERT_TRUE(pumpUntil([&] { return account->dialog.accountLine() == "Korvel Account: @ann"; }, 10000))
        << account->dialog.accountLine();
    EXPECT_EQ(auth->getText(), "Sign Out");
    // The name was empty before, so the handle fills it in. With a name already set it stays, as
    // the test with "Kim" shows.
    EXPECT_EQ(account->dialog.nameEditor.getText(), "ann");
    EXPECT_EQ(Service::ArtistSettingsService::getArtistName(), "ann");
    EXPECT_EQ(storedHandle(e), "ann");
    EXPECT_EQ(keyringLookup("refresh_token"), std::optional<juce::String>("ref-xyz"));
    EXPECT_TRUE(EditorProbe::communityClient(e)->hasActiveSession());

    // Sign Out: the keyring entry and the handle go, the artist name stays.
    h.click(*auth);
    // The test waits for nothing between the click and these checks, so signing out has to be
    // complete when the click returns.
    EXPECT_FALSE(keyringLookup("refresh_token").has_value());
    EXPECT_EQ(account->dialog.accountLine(), "Korvel Account: Not signed in");
    EXPECT_EQ(auth->getText(), "Sign In");
    EXPECT_TRUE(storedHandle(e).isEmpty());
    EXPECT_FALSE(EditorProbe::communityClient(e)->hasActiveSession());
    EXPECT_EQ(Service::ArtistSettingsService::getArtistName(), "ann");

    // Close leaves the window at once; reopened, the dialog shows the same.
    const juce::Component::SafePointer<juce::Component> closed(EditorProbe::accountOverlay(e));
    h.click(*named("manageAcctClose"));
    EXPECT_EQ(EditorProbe::accountOverlay(e), nullptr);
    EXPECT_EQ(h.find("accountOverlay"), nullptr);
    // The editor lets go of the overlay at the click, but the component itself may be deleted
    // later. A SafePointer turns null on deletion, so the wait does not touch freed memory.
    grs_test::waitUntilDeleted(closed);
    e.showManageAccountDialog();
    ASSERT_NE(EditorProbe::accountOverlay(e), nullptr);
    EXPECT_EQ(EditorProbe::accountOverlay(e)->dialog.accountLine(), "Korvel Account: Not signed in");
    EXPECT_EQ(EditorProbe::accountOverlay(e)->dialog.nameEditor.getText(), "ann");
}

// The scripted address carries quotes and a "$(touch x)". If it ever reached a shell, a file named
// x would appear, and the test looks for one.
TEST_F(SignIn, ARefusedVerificationAddressStartsNothingAndTheCodeCanStillBeCopied)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", deviceStartReply("https://korvel.test/\"$(touch x)\"")));
    const auto previousFolder = juce::File::getCurrentWorkingDirectory();
    // A relative "touch x" creates its file in the working directory. Moving that to the scratch
    // folder puts such a file where the check below looks for it.
    ASSERT_TRUE(scratch.setAsCurrentWorkingDirectory());
    auto& h = prepare();
    auto& e = openEditor();

    e.launchDeviceAuthThen({});
    auto* signIn = EditorProbe::deviceAuthOverlay(e);
    ASSERT_TRUE(waitForStatus(signIn, "Waiting for approval..."));
    h.click(*named("deviceAuthOpen"));
    EXPECT_EQ(signIn->dialog.getStatusText(), "Could not open the verification page");
    // A launched process needs time to leave a trace. Checked right after the click, the missing
    // log and files would prove nothing.
    pumpMessages(300);
    EXPECT_FALSE(opener->log().exists());
    EXPECT_FALSE(scratch.getChildFile("x").exists());
    EXPECT_FALSE(h.home().folder().getChildFile("x").exists());

    // A known text goes in first, so the code found afterwards can only come from the button and
    // not from an earlier copy.
    juce::SystemClipboard::copyTextToClipboard("before");
    h.click(*named("deviceAuthCopy"));
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "ABCD-1234");
    // The working directory belongs to the whole process, so later tests would inherit the scratch
    // folder.
    previousFolder.setAsCurrentWorkingDirectory();
}

TEST_F(SignIn, ASecondSignInIsIgnoredAndTheFirstRunsItsContinuationAfterTheProfileKeepingTheArtistName)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", deviceStartReply("https://korvel.test/device")));
    ASSERT_TRUE(service.script("POST", "/api/auth/device/poll", kApprovedReply));
    ASSERT_TRUE(service.script("GET", "/api/me", R"({"json": {"handle": "ann"}})"));
    auto& h = prepare();
    // Set before the account dialog opens, because the name editor is expected to show the stored
    // name from the start.
    ASSERT_TRUE(Service::ArtistSettingsService::setArtistName("Kim"));
    auto& e = openEditor();

    e.showManageAccountDialog();
    auto* account = EditorProbe::accountOverlay(e);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->dialog.nameEditor.getText(), "Kim");

    int continued = 0, dropped = 0;
    e.launchDeviceAuthThen([&] {
        // The profile request went out first.
        EXPECT_EQ(service.requestsTo("/api/me"), 0);
        ++continued;
    });
    // The pointer is kept from before the second call. Finding the same one afterwards proves that
    // the first dialog was neither replaced nor rebuilt.
    auto* signIn = EditorProbe::deviceAuthOverlay(e);
    e.launchDeviceAuthThen([&] { ++dropped; });
    EXPECT_EQ(EditorProbe::deviceAuthOverlay(e), signIn);
    ASSERT_TRUE(waitForStatus(signIn, "Waiting for approval..."));

    signIn->dialog.timerCallback();
    ASSERT_TRUE(pumpUntil([&] { return continued == 1; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return storedHandle(e) == "ann"; }, 10000));
    // Checked after the first sign-in has run to its end: the second call's continuation was
    // discarded, not queued behind the first.
    EXPECT_EQ(dropped, 0);
    // This suite keeps its secrets in the harness, so the token is read there and not with
    // keyringLookup.
    EXPECT_EQ(h.secrets().get("refresh_token"), "ref-xyz");
    EXPECT_EQ(Service::ArtistSettingsService::getArtistName(), "Kim");
    EXPECT_EQ(account->dialog.nameEditor.getText(), "Kim");
    EXPECT_EQ(account->dialog.accountLine(), "Korvel Account: @ann");
}

TEST_F(SignIn, CancelClosesTheSignInAtOnceAndRunsNothing)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", deviceStartReply("https://korvel.test/device")));
    auto& h = prepare();
    auto& e = openEditor();

    int continued = 0;
    e.launchDeviceAuthThen([&] { ++continued; });
    ASSERT_TRUE(waitForStatus(EditorProbe::deviceAuthOverlay(e), "Waiting for approval..."));
    h.click(*named("deviceAuthCancel"));
    EXPECT_EQ(EditorProbe::deviceAuthOverlay(e), nullptr);
    EXPECT_EQ(h.find("deviceAuthOverlay"), nullptr);
    // Gives a late poll answer or a queued continuation the chance to run before the checks that
    // nothing happened.
    pumpMessages(100);
    EXPECT_EQ(continued, 0);
    EXPECT_EQ(service.requestsTo("/api/me"), 0);
    EXPECT_TRUE(h.secrets().get("refresh_token").isEmpty());

    // A new sign-in may start.
    e.launchDeviceAuthThen({});
    // If the cancelled sign-in still counted as open, this call would be ignored like the second
    // one in the test above.
    EXPECT_NE(EditorProbe::deviceAuthOverlay(e), nullptr);
}

TEST_F(SignIn, SavingTheNameInTheAccountDialogStoresItEvenEmpty)
{
    auto& h = prepare();
    ASSERT_TRUE(Service::ArtistSettingsService::setArtistName("Kim"));
    auto& e = openEditor();
    e.showManageAccountDialog();
    auto* account = EditorProbe::accountOverlay(e);
    ASSERT_NE(account, nullptr);

    // A second choice while it is open changes nothing.
    e.showManageAccountDialog();
    EXPECT_EQ(EditorProbe::accountOverlay(e), account);

    // The false suppresses the change notification, so the stored name can only come from the Save
    // click.
    account->dialog.nameEditor.setText("Lee", false);
    h.click(*named("manageAcctSave"));
    EXPECT_EQ(Service::ArtistSettingsService::getArtistName(), "Lee");
    account->dialog.nameEditor.setText("", false);
    h.click(*named("manageAcctSave"));
    // Empty is a value of its own here. If saving skipped it, "Lee" would still be stored.
    EXPECT_EQ(Service::ArtistSettingsService::getArtistName(), "");
    EXPECT_EQ(EditorProbe::accountOverlay(e), account);
}
TEST_F(SignIn, ASlowSecretStoreLeavesTheWindowUsableAndThenShowsTheStoredSignIn)
{
    ASSERT_TRUE(service.script("POST", "/api/auth/device", deviceStartReply("https://korvel.test/device")));
    auto& h = prepare();
    h.secrets().set("refresh_token", "stored-ref");
    {
        // The block ends this PropertiesFile before the editor opens its own view of the same
        // settings, and the explicit save makes a failed write show up here.
        juce::PropertiesFile properties(Service::KorvelAuthStore::propertyFileOptions());
        properties.setValue(Service::KorvelAuthStore::kUserHandleKey, "ann");
        ASSERT_TRUE(properties.save());
    }
    // The keyring answers only when the test says so.
    h.secrets().holdRetrieves();
    auto& e = openEditor();
    // Waits until a read is really blocked. Otherwise the signed-out state below could be seen
    // merely because the read had not begun.
    ASSERT_TRUE(pumpUntil([&] { return h.secrets().waitingRetrieves() > 0; }));

    // Meanwhile the window answers and shows the signed-out state.
    e.showManageAccountDialog();
    auto* account = EditorProbe::accountOverlay(e);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->dialog.accountLine(), "Korvel Account: Not signed in");
    auto* auth = named<ui_core::TextButton>("manageAcctAuth");
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(auth->getText(), "Sign In");
    account->dialog.nameEditor.setText("Lee", false);
    h.click(*named("manageAcctSave"));
    EXPECT_EQ(Service::ArtistSettingsService::getArtistName(), "Lee");
    EXPECT_FALSE(EditorProbe::communityClient(e)->hasActiveSession());

    // A sign-in asked for now waits for the store: it needs the installation id.
    e.launchDeviceAuthThen({});
    // The request is remembered without any dialog: the overlay found after the release comes from
    // this one call.
    EXPECT_EQ(EditorProbe::deviceAuthOverlay(e), nullptr);
    EXPECT_EQ(service.requestsTo("/api/auth/device"), 0);

    // The answer arrives: the stored sign-in shows, and the sign-in asked for starts.
    h.secrets().releaseRetrieves();
    ASSERT_TRUE(pumpUntil([&] { return account->dialog.accountLine() == "Korvel Account: @ann"; }, 10000))
        << account->dialog.accountLine();
    EXPECT_EQ(auth->getText(), "Sign Out");
    // There is no further wait here: once the account line shows the handle, the postponed sign-in
    // must already have opened its dialog.
    auto* signIn = EditorProbe::deviceAuthOverlay(e);
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(waitForStatus(signIn, "Waiting for approval...")) << signIn->dialog.getStatusText() << " "
                                                                   << juce::JSON::toString(service.requests());
    // Relies on the device start being the first request the service receives, so restoring the
    // stored sign-in must not send one before it.
    const auto body = juce::JSON::parse(service.requests()[0]["body"].toString());
    EXPECT_EQ(body["installationId"].toString(),
              EditorProbe::authStore(e)->getProperties().getValue(Service::KorvelAuthStore::kInstallationIdKey));
    // Without this check, two empty ids would satisfy the comparison above.
    EXPECT_TRUE(body["installationId"].toString().isNotEmpty());
}

// The keyring read runs on the client's worker: closing the window does not wait for it.
class ClosingWithAHeldKeyring : public DialogsTest
{
protected:
    // The close wait applies to the whole process, so it is put back here, where it also happens
    // after an assertion has ended the test early.
    void TearDown() override
    {
        update_check::setCloseWaitForTests(-1);
        DialogsTest::TearDown();
    }
};

TEST_F(ClosingWithAHeldKeyring, TheWindowClosesAndTheLateAnswerIsDropped)
{
    auto& h = prepare();
    h.secrets().set("refresh_token", "stored-ref");
    h.secrets().holdRetrieves();
    // With a bound of 0 the close waits for nothing, so the read is still held when the window has
    // gone. It must be set before h.close().
    update_check::setCloseWaitForTests(0);
    openEditor();
    ASSERT_TRUE(pumpUntil([&] { return h.secrets().waitingRetrieves() > 0; }));

    h.close();

    EXPECT_FALSE(h.isOpen());
    EXPECT_TRUE(h.secrets().isHeld()) << "closed while the keyring still held the read";
    h.secrets().releaseRetrieves();
    // The worker goes on after its window. Waiting for the count to reach 0 keeps it out of later
    // tests and makes sure that the late answer has really come.
    ASSERT_TRUE(pumpUntil([] { return Service::OutlivingThreads::running() == 0; }, 10000));
    // Whatever the worker posted as it ended is delivered here, before the check that nothing
    // followed from it.
    pumpMessages(50);
    // The answer found no window: no stored sign-in was restored into a client.
    EXPECT_EQ(service.requests().size(), 0);
}
} // namespace
