// The dialog overlays of the window: the artist-name and delete dialogs over a real desktop
// window, clicked and typed into through its peer.
#include "gui/ArtistNameDialog.h"
#include "gui/DeleteConfirmDialog.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RetireComponent.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

#include <memory>

namespace
{
using grs_test::TestWindow;

// The component that opens a dialog, as the preset bar and the browser panel do: it owns
// the open overlay and closes it from the dialog's callbacks.
template <typename Overlay>
class Creator : public juce::Component
{
public:
    // Retires the overlay that is still open before building the next, so at most one is in the
    // window. The new overlay is returned unshown: the caller sets its callbacks first and then
    // calls show().
    Overlay& open()
    {
        ui_core::retireComponent(overlay);
        overlay = std::make_unique<Overlay>();
        return *overlay;
    }

    // Needs open() to have run before it, as it dereferences the overlay without a check.
    void show()
    {
        overlay->showOver(*this);
        safe = overlay.get();
    }

    // Called from inside the dialog's own callbacks, so it must not delete the overlay on the
    // spot: retiring takes it out of the window now and frees it on a later message.
    void dismiss() { ui_core::retireComponent(overlay); }

    // Owns the overlay while it is open. Destroying the creator therefore deletes an open overlay
    // immediately, without the delay that dismiss() gives.
    std::unique_ptr<Overlay> overlay;
    juce::Component::SafePointer<Overlay> safe;
};

// Each test gets one window with two creators in it and callbacks that only count or record. Those
// callbacks do not close the dialog, so a test can go on using it after a click and must dismiss
// it itself where that matters.
class DialogOverlayTest : public grs_test::ScreenTest
{
protected:
    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        // A skip in the base leaves the window null. TearDown() still runs then, which is harmless
        // because resetting an empty pointer does nothing.
        if (IsSkipped())
            return;
        window = std::make_unique<TestWindow>(640, 480);
        // This creator covers x 10 to 110 and y 10 to 40 of the content, so a click at (20, 20)
        // lies above it while missing the centred cards.
        window->add(artistCreator, { 10, 10, 100, 30 });
        window->add(deleteCreator, { 10, 50, 100, 30 });
    }

    void TearDown() override
    {
        // The creators are fixture members and outlive the window, so open overlays are deleted by
        // hand here while their parent still exists.
        artistCreator.overlay.reset();
        deleteCreator.overlay.reset();
        window.reset();
        // Gives overlays retired during the test their turn to be freed before the next test
        // starts.
        grs_test::pumpMessages(5);
    }

    // Opens the artist dialog with recording callbacks. The returned reference stays good while
    // the creator holds the overlay, and after a dismissal only until the message loop frees it.
    ArtistNameDialogOverlay& openArtist()
    {
        auto& overlay = artistCreator.open();
        overlay.dialog.onSave = [this](const juce::String& name) { saved.add(name); };
        overlay.dialog.onCancel = [this] { ++cancels; };
        overlay.dialog.onDontAskAgain = [this] { ++dontAsks; };
        artistCreator.show();
        // Comes after show() because JUCE gives keyboard focus only to a component that is
        // showing.
        overlay.dialog.grabKeyboardFocus();
        return overlay;
    }

    DeleteConfirmDialogOverlay& openDelete()
    {
        auto& overlay = deleteCreator.open();
        overlay.dialog.onConfirm = [this] { ++confirms; };
        overlay.dialog.onCancel = [this] { ++cancels; };
        deleteCreator.show();
        return overlay;
    }

    std::unique_ptr<TestWindow> window;
    Creator<ArtistNameDialogOverlay> artistCreator;
    Creator<DeleteConfirmDialogOverlay> deleteCreator;
    juce::StringArray saved;
    // Both dialogs add to the same cancels count, so a test that uses the two in turn has to
    // expect a running total.
    int cancels = 0, dontAsks = 0, confirms = 0;
};

//==============================================================================
TEST_F(DialogOverlayTest, OverlayCoversTheWindowAndCentresTheCard)
{
    auto& artist = openArtist();
    EXPECT_EQ(artist.getParentComponent(), &window->content());
    EXPECT_EQ(artist.getBounds(), window->content().getLocalBounds());
    // Centred in 640 x 480: x is (640 - 380) / 2 = 130, and y is (480 - 175) / 2 = 152.5, cut to
    // 152.
    EXPECT_EQ(artist.dialog.getBounds(), juce::Rectangle<int>(130, 152, 380, 175));
    EXPECT_TRUE(artist.isShowing());

    auto& del = openDelete();
    EXPECT_EQ(del.dialog.getBounds(), juce::Rectangle<int>(150, 175, 340, 130));

    // A card without a size of its own is centred at the overlay's default size.
    struct Case
    {
        juce::Point<int> size;
        juce::Rectangle<int> artistCard, deleteCard;
    };
    // Each zero dimension is replaced on its own: the artist card falls back to 340 x 200 and the
    // delete card to 340 x 130. With { 0, 50 } the width becomes 340 and the given height stays,
    // so y is (480 - 50) / 2 = 215.
    const Case cases[] = {
        { { 0, 0 }, { 150, 140, 340, 200 }, { 150, 175, 340, 130 } },
        { { 0, 50 }, { 150, 215, 340, 50 }, { 150, 215, 340, 50 } },
        { { 100, 0 }, { 270, 140, 100, 200 }, { 270, 175, 100, 130 } },
    };
    for (const auto& c : cases)
    {
        artist.dialog.setSize(c.size.x, c.size.y);
        // The overlay's own size has not changed, so JUCE would not call its resized(). The direct
        // call runs the centring again with the card's new size.
        artist.resized();
        EXPECT_EQ(artist.dialog.getBounds(), c.artistCard) << c.size.toString();
        del.dialog.setSize(c.size.x, c.size.y);
        del.resized();
        EXPECT_EQ(del.dialog.getBounds(), c.deleteCard) << c.size.toString();
    }
}

// Clicks go through the window's peer, so they are routed by what really lies on top. Positions
// are relative to the component passed to click(): the card for the first, the overlay for the
// second.
TEST_F(DialogOverlayTest, AClickBesideTheCardCancelsAndAClickOnTheCardDoesNothing)
{
    auto& artist = openArtist();
    // Inside the card, on the title, away from every control.
    window->click(artist.dialog, { 30.0f, 30.0f });
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(saved.isEmpty());
    // Beside the card, over the creator beneath the overlay: it never sees the click.
    int creatorClicks = 0;
    struct Watcher : juce::MouseListener
    {
        int& count;
        explicit Watcher(int& c) : count(c) {}
        void mouseDown(const juce::MouseEvent&) override { ++count; }
    } watcher(creatorClicks);
    // The false leaves out events of nested children, so the count covers presses on the creator
    // itself.
    artistCreator.addMouseListener(&watcher, false);
    window->click(artist, { 20.0f, 20.0f });
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(creatorClicks, 0);
    // The creator outlives the local watcher, so leaving it registered would keep a dangling
    // pointer in the creator.
    artistCreator.removeMouseListener(&watcher);
    // The cancel callback only counted, so the artist overlay is still open and would cover the
    // window during the second half.
    artistCreator.dismiss();

    auto& del = openDelete();
    window->click(del.dialog, { 30.0f, 30.0f });
    EXPECT_EQ(cancels, 1);
    // The delete card ends at x 490 and y 305, so (600, 460) is well beside it.
    window->click(del, { 600.0f, 460.0f });
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(confirms, 0);

    // Without callbacks, nothing happens at all.
    del.dialog.onCancel = nullptr;
    // Calling an empty std::function throws, so the dialog has to test each callback before using
    // it. The three clicks below go through both buttons and the area beside the card.
    del.dialog.onConfirm = nullptr;
    window->click(del, { 600.0f, 460.0f });
    window->click(*del.dialog.deleteButton);
    window->click(*del.dialog.cancelButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(confirms, 0);
}

// The row is filled from the right edge of the content, with a 24-pixel margin and 4 pixels
// between buttons, and hidden buttons take no room. On the 380-pixel card Save ends at 380 - 24 =
// 356 and starts at 286, so its neighbour ends at 282.
TEST_F(DialogOverlayTest, ArtistNameButtonsLayOutFromTheRightForEitherSet)
{
    auto& dialog = openArtist().dialog;
    EXPECT_EQ(dialog.getName(), juce::String());
    EXPECT_EQ(dialog.title, "Set Artist Name");
    EXPECT_EQ(dialog.message, "Enter your artist name to embed in preset files.");

    struct Expect
    {
        const char* name;
        const char* text;
        bool visible;
        juce::Rectangle<int> bounds;
    };
    // The ASSERT inside leaves only this lambda, not the test, so a missing button ends one set's
    // check and the other set is still tried.
    const auto check = [&](std::initializer_list<Expect> expected, const char* set) {
        for (const auto& e : expected)
        {
            auto* button = grs_test::findByName<ui_core::TextButton>(dialog, e.name);
            ASSERT_NE(button, nullptr) << e.name;
            EXPECT_EQ(button->getText(), e.text) << set << " " << e.name;
            EXPECT_EQ(button->getTooltip(), e.text) << set << " " << e.name;
            EXPECT_EQ(button->isVisible(), e.visible) << set << " " << e.name;
            // A hidden button has no place in the row, so its rectangle in the table is left empty
            // and is not compared.
            if (e.visible)
            {
                EXPECT_EQ(button->getBounds(), e.bounds) << set << " " << e.name;
            }
        }
        // The editor fills the width at the bottom of the room above the row, a gap above it.
        EXPECT_EQ(dialog.nameEditor.getBounds(), juce::Rectangle<int>(24, 87, 332, 28)) << set;
    };

    // As built: Save and Cancel.
    check({ { "saveBtn", "Save", true, { 286, 123, 70, 28 } },
            { "cancelBtn", "Cancel", true, { 202, 123, 80, 28 } },
            { "dnaBtn", "Don't Ask Again", false, {} },
            { "skipBtn", "Skip", false, {} } },
          "save and cancel");

    // The prompt before a first save: Save, Skip and Don't Ask Again.
    dialog.dontAskAgainButton->setVisible(true);
    dialog.skipButton->setVisible(true);
    dialog.cancelButton->setVisible(false);
    // A change of visibility does not make JUCE call resized() on the parent, so the row has to be
    // laid out again by hand.
    dialog.resized();
    check({ { "saveBtn", "Save", true, { 286, 123, 70, 28 } },
            { "skipBtn", "Skip", true, { 212, 123, 70, 28 } },
            { "dnaBtn", "Don't Ask Again", true, { 68, 123, 140, 28 } },
            { "cancelBtn", "Cancel", false, {} } },
          "prompt");
}

TEST_F(DialogOverlayTest, DeleteButtonsLayOutFromTheRight)
{
    auto& dialog = openDelete().dialog;
    EXPECT_EQ(dialog.title, "Delete Preset");
    EXPECT_TRUE(dialog.getMessage().isEmpty());
    EXPECT_EQ(dialog.deleteButton->getName(), "deleteBtn");
    EXPECT_EQ(dialog.deleteButton->getText(), "Delete");
    EXPECT_EQ(dialog.cancelButton->getName(), "cancelBtn");
    EXPECT_EQ(dialog.cancelButton->getTooltip(), "Cancel");
    // On the 340 x 130 card the row starts at 130 - 24 - 28 = 78. Delete ends at 340 - 24 = 316,
    // and Cancel ends 4 pixels left of it, at 232.
    EXPECT_EQ(dialog.deleteButton->getBounds(), juce::Rectangle<int>(236, 78, 80, 28));
    EXPECT_EQ(dialog.cancelButton->getBounds(), juce::Rectangle<int>(152, 78, 80, 28));
}

// Shrinks both cards below what their margins and buttons need. The prompt's set is shown on the
// artist card because its three buttons take the most width.
TEST_F(DialogOverlayTest, SmallCardsNeverGiveNegativeSizes)
{
    auto& artist = openArtist().dialog;
    artist.dontAskAgainButton->setVisible(true);
    artist.skipButton->setVisible(true);
    artist.cancelButton->setVisible(false);
    auto& del = openDelete().dialog;
    struct Case
    {
        int w, h;
    };
    // A width of 49 leaves one pixel between two margins of 24, while 40 leaves less than none.
    // The tall 49 x 300 card tests the width alone.
    for (const auto& c : { Case { 40, 40 }, Case { 120, 60 }, Case { 200, 70 }, Case { 49, 300 } })
    {
        // The two dialogs are of different types, so the casts give the list one element type to
        // loop over.
        for (juce::Component* dialog : { (juce::Component*) &artist, (juce::Component*) &del })
        {
            dialog->setSize(c.w, c.h);
            for (auto* child : dialog->getChildren())
            {
                if (! child->isVisible())
                    continue;
                const auto b = child->getBounds();
                EXPECT_GE(b.getWidth(), 0) << child->getName() << " " << c.w << "x" << c.h;
                EXPECT_GE(b.getHeight(), 0) << child->getName() << " " << c.w << "x" << c.h;
                // Nothing reaches past the content area.
                EXPECT_GE(b.getX(), juce::jmin(24, c.w / 2)) << child->getName() << " " << c.w << "x" << c.h;
                // The outer limits cope with a card narrower than its two margins: at width 40 a
                // child may start at min(24, 20) = 20 and must end by max(24, 16) = 24.
                EXPECT_LE(b.getRight(), juce::jmax(24, c.w - 24)) << child->getName() << " " << c.w << "x" << c.h;
            }
            // Painting at such a size draws without fault.
            (void) dialog->createComponentSnapshot(dialog->getLocalBounds());
        }
    }
    // The prompt's buttons end where the room does: Save and Skip 70, Don't Ask Again the 4 pixels left.
    artist.setSize(200, 100);
    // The content runs from 24 to 176. Save takes 106 to 176 and Skip 32 to 102, which leaves the
    // third button the room from 24 to 28.
    EXPECT_EQ(artist.saveButton->getBounds(), juce::Rectangle<int>(106, 48, 70, 28));
    EXPECT_EQ(artist.skipButton->getBounds(), juce::Rectangle<int>(32, 48, 70, 28));
    EXPECT_EQ(artist.dontAskAgainButton->getBounds().getWidth(), 4);
}

// Keys are sent to the window and reach whichever component has the focus, so the test waits for
// the editor to get it before the first key.
TEST_F(DialogOverlayTest, KeysOfTheNameEditorSaveOrCancel)
{
    auto& dialog = openArtist().dialog;
    // The dialog passes its keyboard focus to the editor.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return dialog.nameEditor.hasKeyboardFocus(true); }, 2000));

    // Return with an empty text still saves, with the empty name.
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    // The size must be asserted first: a StringArray returns an empty string for an index out of
    // range, so the next check would pass even if nothing had been saved.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0], juce::String());

    dialog.nameEditor.setText("Mira Sol");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1], "Mira Sol");

    window->key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(cancels, 1);

    // The Save button sends the editor's text; Cancel and Skip both cancel.
    window->click(*dialog.saveButton);
    EXPECT_EQ(saved[2], "Mira Sol");
    window->click(*dialog.cancelButton);
    dialog.skipButton->setVisible(true);
    dialog.dontAskAgainButton->setVisible(true);
    dialog.resized();
    window->click(*dialog.skipButton);
    // One from Escape, one from Cancel and one from Skip.
    EXPECT_EQ(cancels, 3);
    window->click(*dialog.dontAskAgainButton);
    EXPECT_EQ(dontAsks, 1);
    // Still the three saves from Return, Return and the Save button: neither Skip nor Don't Ask
    // Again hands over the editor's text.
    EXPECT_EQ(saved.size(), 3);
}

TEST_F(DialogOverlayTest, ALongPresetNameWrapsInsideTheCard)
{
    auto& dialog = openDelete().dialog;
    dialog.setMessage("Are you sure you want to delete \"An Extremely Long Preset Name That Keeps Going Past The "
                      "Edge Of Any Reasonable Card\"?");

    const auto layout = dialog.layOutMessage();
    EXPECT_GT(layout.getNumLines(), 1);
    // Each line must fit between the two 24-pixel margins, 340 - 48 = 292 pixels, with half a
    // pixel allowed for rounding in the text layout.
    for (int i = 0; i < layout.getNumLines(); ++i)
        EXPECT_LE(layout.getLine(i).getLineBoundsX().getEnd(), 340.0f - 48.0f + 0.5f) << i;
    EXPECT_EQ(dialog.getBounds().getWidth(), 340);
    // The card grows so the wrapped lines end above the buttons, not under them.
    EXPECT_GT(dialog.getBounds().getHeight(), 130);
    // Rebuilds where the message starts: margin, title height, then the small space. It has to
    // follow the dialog's own layout if that changes.
    const float messageTop = 24.0f + (float) Gui::dialog_card::titleHeight(Gui::dialog_card::titleFont(), dialog.title)
                             + (float) DesignTokens::Semantic::space().sm;
    EXPECT_LE(messageTop + layout.getHeight(), (float) dialog.deleteButton->getY());

    // Nothing is drawn in the right margin of the card, outline aside.
    const auto image = grs_test::snapshot(dialog);
    const auto card = DesignTokens::Semantic::color().background;
    // The strip runs from x 320 to 336, inside the margin that starts at 316 and short of the last
    // 4 pixels, where the outline is. All 16 * 30 = 480 pixels must have the card's colour.
    EXPECT_EQ(grs_test::countNear(image, { 340 - 20, 40, 16, 30 }, card, 8), 16 * 30);
}

// Each button's callback dismisses the dialog that is calling it. The overlay must leave the
// window during the click yet stay valid until the button's code has returned, so that its
// deletion falls to a later message.
TEST_F(DialogOverlayTest, ClosingFromItsOwnButtonRemovesAtOnceAndFreesLater)
{
    struct Case
    {
        const char* button;
        bool artist;
        bool prompt; // the artist dialog shows Skip and Don't Ask Again in place of Cancel
    };
    const Case cases[] = { { "saveBtn", true, false },   { "cancelBtn", true, false }, { "saveBtn", true, true },
                           { "skipBtn", true, true },    { "dnaBtn", true, true },     { "deleteBtn", false, false },
                           { "cancelBtn", false, false } };
    for (const auto& c : cases)
    {
        juce::Component* overlay = nullptr;
        juce::Component::SafePointer<juce::Component> alive;
        // Starts as true so that a callback that never ran fails the check below as well.
        bool goneDuringCallback = true;
        if (c.artist)
        {
            auto& o = openArtist();
            o.dialog.skipButton->setVisible(c.prompt);
            o.dialog.dontAskAgainButton->setVisible(c.prompt);
            o.dialog.cancelButton->setVisible(! c.prompt);
            o.dialog.resized();
            // The callback closes its own dialog and keeps running on it.
            const auto close = [this, &o, &goneDuringCallback] {
                artistCreator.dismiss();
                // Reads a member of the dialog after its dismissal. The title is set at
                // construction, so finding it intact shows that the object was not destroyed under
                // the running callback.
                goneDuringCallback = o.dialog.title.isEmpty();
            };
            o.dialog.onSave = [close](const juce::String&) { close(); };
            o.dialog.onCancel = close;
            o.dialog.onDontAskAgain = close;
            overlay = &o;
        }
        else
        {
            auto& o = openDelete();
            const auto close = [this, &o, &goneDuringCallback] {
                deleteCreator.dismiss();
                goneDuringCallback = o.dialog.title.isEmpty();
            };
            o.dialog.onConfirm = close;
            o.dialog.onCancel = close;
            overlay = &o;
        }
        alive = overlay;
        auto* button = grs_test::findByName(*overlay, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        window->click(*button);

        EXPECT_FALSE(goneDuringCallback) << c.button;
        // Guards the lines below, which use the raw pointer: they are valid only while the overlay
        // has not been freed yet.
        ASSERT_NE(alive.getComponent(), nullptr) << c.button;
        EXPECT_EQ(overlay->getParentComponent(), nullptr) << c.button;
        EXPECT_EQ(window->content().getIndexOfChildComponent(overlay), -1) << c.button;
        EXPECT_TRUE(grs_test::pumpUntil([&] { return alive == nullptr; }, 2000)) << c.button;
    }
}

// This is the opposite of a dismissal: when the creator itself goes, its overlay is deleted with
// it, and no message has to be pumped for that.
TEST_F(DialogOverlayTest, ACreatorDestroyedWhileItsDialogIsOpenTakesTheOverlayAlong)
{
    for (bool artist : { true, false })
    {
        auto artistOwner = std::make_unique<Creator<ArtistNameDialogOverlay>>();
        auto deleteOwner = std::make_unique<Creator<DeleteConfirmDialogOverlay>>();
        window->add(*artistOwner, { 200, 10, 50, 20 });
        window->add(*deleteOwner, { 200, 40, 50, 20 });
        juce::Component::SafePointer<juce::Component> alive;
        if (artist)
        {
            artistOwner->open();
            artistOwner->show();
            // Puts the focus inside the dialog, so the destruction below also covers an overlay
            // that holds the keyboard focus.
            artistOwner->overlay->dialog.grabKeyboardFocus();
            alive = artistOwner->overlay.get();
        }
        else
        {
            deleteOwner->open();
            deleteOwner->show();
            alive = deleteOwner->overlay.get();
        }
        const int children = window->content().getNumChildComponents();
        artistOwner.reset();
        deleteOwner.reset();
        EXPECT_EQ(alive.getComponent(), nullptr);
        // Two creators and the one overlay have left the content; the fixture's own creators
        // remain.
        EXPECT_EQ(window->content().getNumChildComponents(), children - 3);
        grs_test::pumpMessages(10);
    }
}

TEST_F(DialogOverlayTest, OpeningAgainReplacesTheOverlay)
{
    auto& first = openArtist();
    juce::Component::SafePointer<juce::Component> firstAlive(&first);
    auto& second = openArtist();
    // The first overlay is retired and not yet freed when the second is built, so the two exist
    // together and cannot share an address.
    EXPECT_NE(&first, &second);
    EXPECT_EQ(firstAlive->getParentComponent(), nullptr);
    EXPECT_TRUE(grs_test::pumpUntil([&] { return firstAlive == nullptr; }, 2000));
    EXPECT_EQ(second.getParentComponent(), &window->content());
}
} // namespace
