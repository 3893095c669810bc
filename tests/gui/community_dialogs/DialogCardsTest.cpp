// The update and account cards, and the rule for opening a verification page.
#include "gui/DesktopOpener.h"
#include "gui/DialogOverlay.h"
#include "gui/ManageAccountDialog.h"
#include "gui/UpdateCheckDialog.h"
#include "support/FakeOpener.h"
#include "support/MessagePump.h"
#include "support/Screen.h"

#include <cmath>
#include <cstdlib>

namespace
{
using grs_test::findByName;
namespace card = Gui::dialog_card;

// Checks the size and button layout of the update and account cards, the callbacks their clicks
// and keys lead to, and the functions that vet, extend and open web addresses. Expected heights
// are measured with the cards' own fonts and layout function, so they hold for whatever font is
// present, while paddings and button sizes are written out as numbers. The cards only report
// through callbacks and never close themselves here, so one overlay can take several closing
// actions in a row. The last test changes the process's PATH and has to put it back.
class DialogCardsTest : public grs_test::ScreenTest
{
};

// The height of one wrapped text at the card's text width, as the card measures it.
int textHeight(const juce::String& text)
{
    // 332 is the card width of 380 less 24 px of padding on both sides. The height is rounded up
    // so that a fraction of a pixel does not cut the last line.
    const auto layout = card::layOutMessage(text, card::messageFont(), juce::Colours::white, 332.0f);
    return (int) std::ceil(layout.getHeight());
}

TEST_F(DialogCardsTest, TheUpdateCardGrowsWithItsMessageAndChanges)
{
    UpdateCheckDialog dialog;
    EXPECT_EQ(dialog.getBounds(), juce::Rectangle<int>(0, 0, 380, 160));
    const int titleHeight = card::titleHeight(card::titleFont(), "Update Check");
    ASSERT_GT(titleHeight, 0);

    dialog.recalculateSize();
    EXPECT_EQ(dialog.getWidth(), 380);
    // 24 px of padding at top and bottom make the 48; then come the title, a gap of 8, the empty
    // message with no height, another gap of 8 and the 28 px button row.
    EXPECT_EQ(dialog.getHeight(), 48 + titleHeight + 8 + 8 + 28);

    const juce::String message = "A new version is available: v1.2\nYou have: v1.1.12";
    dialog.message = message;
    dialog.recalculateSize();
    EXPECT_EQ(dialog.getHeight(), 48 + titleHeight + 8 + textHeight(message) + 8 + 28);

    // The bytes are UTF-8 and have to be marked as such, since juce::String expects ASCII from a
    // plain char pointer. The bullet is measured together with its text because it takes up room
    // on the first line.
    const juce::String bullet = juce::CharPointer_UTF8("\xe2\x80\xa2 ");
    const juce::StringArray changes { "Faster", "Fixes",
                                      "A change described at such length that its line has to wrap twice or more "
                                      "inside the card's text width of three hundred and thirty-two pixels" };
    dialog.changes = changes;
    dialog.recalculateSize();
    // The list adds 4 px once and 2 px after each change, so three changes cost 10 px on top of
    // their text.
    int expected = 48 + titleHeight + 8 + textHeight(message) + 4 + 8 + 28;
    for (const auto& change : changes)
        expected += textHeight(bullet + change) + 2;
    EXPECT_EQ(dialog.getHeight(), expected);
    // Makes sure that the long change really wraps; otherwise the sum above would only have
    // covered single lines.
    EXPECT_GT(textHeight(bullet + changes[2]), 2 * textHeight(bullet + changes[0]));
}

TEST_F(DialogCardsTest, TheDownloadButtonShowsOnlyWithAnAddressAndPushesCloseLeft)
{
    UpdateCheckOverlay overlay;
    grs_test::TestWindow window(600, 400);
    window.add(overlay, { 0, 0, 600, 400 });
    auto& dialog = overlay.dialog;
    auto* close = findByName(overlay, "closeBtn");
    auto* download = findByName(overlay, "downloadBtn");
    ASSERT_NE(close, nullptr);
    ASSERT_NE(download, nullptr);

    dialog.updateDownloadButton();
    EXPECT_FALSE(download->isVisible());
    // Without a download address Close takes the right-hand place, at x = 286 and y = 108 within
    // the card.
    EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(380 - 24 - 70, 160 - 24 - 28, 70, 28));

    juce::StringArray opened;
    dialog.onDownload = [&](const juce::String& url) { opened.add(url); };
    dialog.downloadUrl = "https://korvel.test/download";
    // The address has to be set before this call, which shows the button and moves Close.
    dialog.updateDownloadButton();
    EXPECT_TRUE(download->isVisible());
    EXPECT_EQ(download->getBounds(), juce::Rectangle<int>(380 - 24 - 110, 160 - 24 - 28, 110, 28));
    // Download now starts at x = 246, so Close ends at 242.
    EXPECT_EQ(close->getRight(), download->getX() - 4);
    window.click(*download);
    EXPECT_EQ(opened, juce::StringArray("https://korvel.test/download"));

    // A click beside the card closes; one on the card does not.
    int closes = 0;
    dialog.onClose = [&] { ++closes; };
    window.click(dialog, { 30.0f, 30.0f });
    EXPECT_EQ(closes, 0);
    window.click(overlay, { 5.0f, 5.0f });
    EXPECT_EQ(closes, 1);
    window.click(*close);
    EXPECT_EQ(closes, 2);
}

TEST_F(DialogCardsTest, TheAccountCardFollowsItsStateNotItsCaption)
{
    ManageAccountOverlay overlay;
    grs_test::TestWindow window(600, 400);
    window.add(overlay, { 0, 0, 600, 400 });
    auto& dialog = overlay.dialog;
    auto* auth = findByName<ui_core::TextButton>(overlay, "manageAcctAuth");
    ASSERT_NE(auth, nullptr);
    EXPECT_EQ(dialog.getBounds().getWidth(), 400);
    EXPECT_EQ(dialog.getBounds().getHeight(), 200);
    EXPECT_EQ(dialog.accountLine(), "Korvel Account: Not signed in");
    EXPECT_EQ(auth->getText(), "Sign In");

    juce::StringArray calls;
    dialog.onSignIn = [&] { calls.add("in"); };
    dialog.onSignOut = [&] { calls.add("out"); };
    dialog.onSaveName = [&](const juce::String& name) { calls.add("save:" + name); };
    dialog.onClose = [&] { calls.add("close"); };

    dialog.showAccount(true, "ann");
    EXPECT_EQ(dialog.accountLine(), "Korvel Account: @ann");
    EXPECT_EQ(auth->getText(), "Sign Out");

    // The caption says Sign In, the state says signed in: the click signs out.
    auth->setText("Sign In");
    window.click(*auth);
    // Changing the field alone, without showAccount, is enough to make the next click a sign-in.
    dialog.signedIn = false;
    window.click(*auth);
    EXPECT_EQ(calls, juce::StringArray({ "out", "in" }));
    calls.clear();

    // Save, Return and Escape in the name field, Close, and a click beside the card.
    dialog.nameEditor.setText("", false);
    // An empty name is passed on as it is; the card does not hold it back.
    window.click(*findByName(overlay, "manageAcctSave"));
    // Return and Escape are meant for the name field, so it needs the keyboard focus first.
    ASSERT_TRUE(window.focus(dialog.nameEditor));
    dialog.nameEditor.setText("Kim", false);
    window.key(juce::KeyPress(juce::KeyPress::returnKey));
    window.key(juce::KeyPress(juce::KeyPress::escapeKey));
    window.click(*findByName(overlay, "manageAcctClose"));
    window.click(overlay, { 5.0f, 5.0f });
    // Save gives the empty name and Return gives Kim; Escape, the Close button and the click
    // beside the card each give one close.
    EXPECT_EQ(calls, juce::StringArray({ "save:", "save:Kim", "close", "close", "close" }));

    // Layout: the sign-in button at the left, Close and Save at the right of the row.
    const auto row = 200 - 24 - 28;
    EXPECT_EQ(findByName(overlay, "manageAcctSave")->getBoundsInParent(),
              juce::Rectangle<int>(400 - 24 - 70, row, 70, 28));
    // The row is at y = 148. Save starts at x = 306, and Close starts at 232, which leaves 4 px
    // between them.
    EXPECT_EQ(findByName(overlay, "manageAcctClose")->getBoundsInParent(),
              juce::Rectangle<int>(400 - 24 - 70 - 4 - 70, row, 70, 28));
    EXPECT_EQ(auth->getBoundsInParent(), juce::Rectangle<int>(24, row, 90, 28));
    EXPECT_EQ(dialog.nameEditor.getX(), 24);
    EXPECT_EQ(dialog.nameEditor.getWidth(), 400 - 48);
    EXPECT_EQ(dialog.nameEditor.getHeight(), 28);
}

TEST_F(DialogCardsTest, OnlyPlainWebAddressesAreOpenedAndTheCodeIsAQueryParameter)
{
    namespace opener = Gui::desktop_opener;
    struct Case
    {
        const char* address;
        bool openable;
    };
    const Case cases[] = {
        { "https://korvel.test/device", true },
        { "HTTPS://korvel.test/device", true },
        { "http://127.0.0.1:8123/device", true },
        { "http://localhost/device", true },
        { "http://[::1]:80/device", true },
        { "http://korvel.test/device", false },
        { "https://", false },
        { "ftp://korvel.test/device", false },
        { "javascript:alert(1)", false },
        { "/device", false },
        { "", false },
        { "https://korvel.test/\"$(touch x)\"", false },
        { "https://korvel.test/$(id)", false },
        { "https://korvel.test/`id`", false },
        { "https://korvel.test/a b", false },
        { "https://korvel.test/a\tb", false },
        { "https://korvel.test/a\\b", false },
        { "https://korvel.test/'x'", false },
        { "https://korvel.test/\x01", false },
        { "https://korvel.test/\n", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(opener::isOpenableWebAddress(c.address), c.openable) << c.address;

    EXPECT_EQ(opener::withQueryParameter("https://korvel.test/device", "code", "ABCD-1234"),
              "https://korvel.test/device?code=ABCD-1234");
    // An address that already has a query gets & instead of ?. The value is percent-encoded, so
    // its own & and = cannot start another parameter.
    EXPECT_EQ(opener::withQueryParameter("https://korvel.test/device?lang=en", "code", "AB CD&x=1"),
              "https://korvel.test/device?lang=en&code=AB%20CD%26x%3D1");
    // A question mark at the end is reused, without a second ? or a stray &.
    EXPECT_EQ(opener::withQueryParameter("https://korvel.test/device?", "code", "A"),
              "https://korvel.test/device?code=A");
    // The parameter goes in front of the fragment, since whatever follows # is not part of the
    // query.
    EXPECT_EQ(opener::withQueryParameter("https://korvel.test/device#top", "code", "A"),
              "https://korvel.test/device?code=A#top");
    // What a refused address would become is never started.
    EXPECT_FALSE(opener::openWebPage("https://korvel.test/\"$(touch x)\""));
}

TEST_F(DialogCardsTest, AWebPageIsOpenedByStartingTheOpenerWithTheAddressAsItsOneArgument)
{
    const auto scratch = juce::File::createTempFile("opener");
    // Copied into a String at once, because the pointer from getenv may not survive the setenv
    // below.
    const juce::String savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";

    // Without an opener on the search path nothing can be opened.
    ::setenv("PATH", scratch.getChildFile("none").getFullPathName().toRawUTF8(), 1);
    EXPECT_FALSE(Gui::desktop_opener::openWebPage("https://korvel.test/device?code=A%20B"));
    ::setenv("PATH", savedPath.toRawUTF8(), 1);

    const grs_test::FakeOpener opener(scratch);
    ASSERT_TRUE(opener.isReady());
    // True only says that the opener was started. It runs as a separate process, so its log has to
    // be waited for.
    EXPECT_TRUE(Gui::desktop_opener::openWebPage("https://korvel.test/device?code=A%20B"));
    const auto& log = opener.log();
    EXPECT_TRUE(grs_test::pumpUntil([&] { return log.existsAsFile(); }, 10000));
    // The file can exist before its line has been written, so the writer gets a little more time.
    grs_test::pumpMessages(100);
    // A single line with %20 intact shows that the address arrived whole, neither split nor
    // decoded.
    EXPECT_EQ(log.loadFileAsString(), "https://korvel.test/device?code=A%20B\n");
    scratch.deleteRecursively();
}
} // namespace
