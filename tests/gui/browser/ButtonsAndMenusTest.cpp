// The sort, Init and OK buttons, the context menu overlay and the loading spinner.
#include "../fixtures/BrowserFixture.h"

#include "gui/ContextMenuOverlay.h"
#include "gui/LoadingSpinner.h"
#include "gui/PresetBrowserButtons.h"
#include "ui_core/DesignTokens.h"

#include <deque>

namespace
{
using gui_test::PresetContents;
using Service::SortOrder;
using Source = Service::PresetBrowserController::QuerySource;

// Tests the small browser controls through real components: a button or overlay is placed in a
// test window, pressed or called directly, and its effect is read back from the controller, from
// recorded callbacks or from painted pixels. The sort tests share the fixture's controller, whose
// sort order and result callbacks they watch. Menu and loading work that finishes later needs the
// message loop pumped before it can be checked. The spinner's delay runs on a fake clock instead,
// so its timing is exact and needs no waiting.
class ButtonsAndMenusTest : public gui_test::BrowserFixture
{
};

//==============================================================================
TEST_F(ButtonsAndMenusTest, SortMenuItemsMapToOrdersAndRefreshOnlyOnAChange)
{
    writePreset({ "Bravo" });
    writePreset({ "Alpha" });
    showLocal();
    Gui::PresetBrowserSortButton button(*controller);
    int changes = 0, results = 0;
    button.onChanged = [&] { ++changes; };
    controller->onResultsChanged = [&] { ++results; };

    // The menu lists its items in this order, the current order ticked.
    controller->query.sortOrder = SortOrder::Newest;
    juce::StringArray items;
    // Building the menu apart from showing it lets the items be read without opening a popup.
    const auto menu = button.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.add(juce::String(it.getItem().itemID) + " " + it.getItem().text + (it.getItem().isTicked ? " *" : ""));
    EXPECT_EQ(items, juce::StringArray({ "1 Most Downloaded", "2 A-Z", "3 Logical", "4 Newest *", "5 Oldest" }));

    struct Case
    {
        int item;
        SortOrder expected;
        bool refreshes;
    };
    // The cases run in sequence and build on each other. The order starts at Newest, so the first
    // pick of 1 is a change and the second is not. Item 4 comes last to bring back Newest, which
    // the loop after this one relies on.
    const Case cases[] = {
        { 1, SortOrder::MostDownloaded, true }, { 1, SortOrder::MostDownloaded, false }, { 2, SortOrder::AToZ, true },
        { 3, SortOrder::Logical, true },        { 5, SortOrder::Oldest, true },          { 4, SortOrder::Newest, true },
    };
    for (const auto& c : cases)
    {
        // The counters run on through the whole test, so each case compares against its own
        // starting values.
        const int before = results, changesBefore = changes;
        button.menuItemChosen(c.item);
        EXPECT_EQ(controller->query.sortOrder, c.expected) << c.item;
        // Nothing is pumped here, so a local refresh has to report its results before
        // menuItemChosen returns.
        EXPECT_EQ(results - before, c.refreshes ? 1 : 0) << c.item;
        // onChanged fires for a repeated choice too, unlike the refresh.
        EXPECT_EQ(changes - changesBefore, 1) << c.item;
    }

    // Dismissed or unknown: nothing changes and nothing is called.
    for (int item : { 0, 6, -1 })
    {
        const int before = results, changesBefore = changes;
        button.menuItemChosen(item);
        EXPECT_EQ(controller->query.sortOrder, SortOrder::Newest);
        EXPECT_EQ(results, before);
        EXPECT_EQ(changes, changesBefore);
    }
}

TEST_F(ButtonsAndMenusTest, AnOnlineSortChangeRefreshesTheOnlineRows)
{
    goOnline(3);
    Gui::PresetBrowserSortButton button(*controller);
    juce::StringArray events;
    // The callbacks are set after goOnline, so the list holds the events of the sort change and
    // not those of the first load.
    controller->onLoadingChanged = [&](bool loading) { events.add(loading ? "loading" : "loaded"); };
    controller->onResultsChanged = [&] { events.add("results"); };
    // Item 2 must differ from the current order, because choosing the same order again starts no
    // refresh.
    ASSERT_EQ(controller->query.sortOrder, SortOrder::MostDownloaded);

    button.menuItemChosen(2);
    // Loading is reported inside the call itself. The other two events come once the message loop
    // runs.
    EXPECT_EQ(events, juce::StringArray("loading"));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return events.size() >= 3; }, 20000));
    EXPECT_EQ(events, juce::StringArray({ "loading", "loaded", "results" }));
    EXPECT_EQ(controller->results.size(), 3u);
    EXPECT_EQ(controller->querySource, Source::Online);
}

TEST_F(ButtonsAndMenusTest, ThePressedSortButtonOpensItsMenu)
{
    showLocal();
    grs_test::TestWindow window(300, 300);
    Gui::PresetBrowserSortButton button(*controller);
    window.add(button, { 20, 20, 120, 26 });
    window.click(button);
    // dismissAllActiveMenus returns true only if a menu was open, so polling it both waits for the
    // popup and closes it again.
    ASSERT_TRUE(grs_test::pumpUntil([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 2000));
}

TEST_F(ButtonsAndMenusTest, InitAndOkReportAnyPress)
{
    grs_test::TestWindow window(300, 200);
    Gui::PresetBrowserInitButton init;
    Gui::PresetBrowserOkButton ok;
    window.add(init, { 10, 10, 60, 26 });
    window.add(ok, { 80, 10, 60, 26 });
    window.click(init); // nothing assigned: nothing happens
    juce::StringArray calls;
    init.onClick = [&] { calls.add("init"); };
    ok.onClick = [&] { calls.add("ok"); };
    window.click(init);
    // The right button counts as a press as well.
    window.click(ok, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(calls, juce::StringArray({ "init", "ok" }));
}

//==============================================================================
TEST_F(ButtonsAndMenusTest, TheContextMenuOpensAtTheMouseAndStaysInsideTheWindow)
{
    grs_test::TestWindow window(400, 300);
    juce::Component creator;
    window.add(creator, { 50, 50, 100, 100 });
    // open takes a screen position, while the cases are written relative to the window, so this
    // offset is added to each.
    const auto origin = window.content().getScreenPosition();

    struct Case
    {
        juce::Point<int> at; // in window coordinates
        int items;
        juce::Rectangle<int> expected;
    };
    // The column is 180 wide and 28 high per item, and is pushed back by whatever would stick out.
    // At x = 300 it would end at 480 in a window of 400, so it moves to 400 - 180 = 220. Three
    // items are 84 high, so y = 280 becomes 300 - 84 = 216.
    const Case cases[] = {
        { { 30, 40 }, 2, { 30, 40, 180, 56 } },     { { 300, 40 }, 2, { 220, 40, 180, 56 } }, // the right edge
        { { 30, 280 }, 3, { 30, 216, 180, 84 } },                                             // the bottom edge
        { { 390, 290 }, 1, { 220, 272, 180, 28 } },                                           // both
        { { 220, 272 }, 1, { 220, 272, 180, 28 } },                                           // just fits
    };
    for (const auto& c : cases)
    {
        std::vector<Gui::ContextMenuOverlay::Item> items;
        for (int i = 0; i < c.items; ++i)
            items.push_back({ "Item " + juce::String(i), [] {} });
        auto* menu = Gui::ContextMenuOverlay::open(creator, std::move(items), origin + c.at);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getParentComponent(), &window.content());
        // The overlay covers the whole content and not just the column, which is how it gets the
        // clicks that land beside the menu.
        EXPECT_EQ(menu->getBounds(), window.content().getLocalBounds());
        EXPECT_EQ(menu->getMenuColumn().getBounds(), c.expected) << c.at.toString();
        EXPECT_EQ(menu->getItemButton(0).getName(), "ctxItem");
        // Item bounds are relative to the column, so the first one sits at 0, 0 wherever the menu
        // opened.
        EXPECT_EQ(menu->getItemButton(0).getBounds(), juce::Rectangle<int>(0, 0, 180, 28));
        menu->close();
    }
    // Each closed menu is deleted by a posted call.
    grs_test::pumpPostedCalls();
    // With no items there is nothing to show, and open returns null instead of an empty overlay.
    EXPECT_EQ(Gui::ContextMenuOverlay::open(creator, {}, origin), nullptr);
}

TEST_F(ButtonsAndMenusTest, AnItemRunsItsActionOnceAndTheMenuGoesAtOnce)
{
    grs_test::TestWindow window(400, 300);
    juce::Component creator;
    window.add(creator, { 0, 0, 10, 10 });
    const auto origin = window.content().getScreenPosition();
    juce::StringArray ran;

    auto* menu = Gui::ContextMenuOverlay::open(
        creator, { { "Reveal", [&] { ran.add("reveal"); } }, { "Delete", [&] { ran.add("delete"); } } },
        origin + juce::Point<int>(100, 100));
    // The menu deletes itself, so the raw pointer cannot tell when it is gone. The SafePointer
    // turns null at that moment.
    juce::Component::SafePointer<Gui::ContextMenuOverlay> watch(menu);
    auto& second = menu->getItemButton(1);
    EXPECT_EQ(second.getText(), "Delete");

    // Hovered, the item takes the highlight behind its label.
    window.moveTo(second);
    // The pixel is 8 px from the right end of the 180 px item, clear of the short label, so it
    // shows the plain background.
    EXPECT_TRUE(grs_test::near(grs_test::pixel(grs_test::snapshot(second), 172, 4),
                               DesignTokens::Theme::field().background, 4));
    EXPECT_TRUE(grs_test::pixel(grs_test::snapshot(menu->getItemButton(0)), 172, 4).isTransparent());

    window.click(second);
    EXPECT_EQ(ran, juce::StringArray("delete"));
    // The raw pointer may still be used here because deletion is only posted. After
    // waitUntilDeleted it must not be touched.
    EXPECT_EQ(menu->getParentComponent(), nullptr) << "removed at once";
    EXPECT_NE(watch.getComponent(), nullptr) << "deleted later";
    grs_test::waitUntilDeleted(watch);
    EXPECT_EQ(watch.getComponent(), nullptr);
    // Checked again after the deletion, to show that going away does not run the action a second
    // time.
    EXPECT_EQ(ran, juce::StringArray("delete"));
}

TEST_F(ButtonsAndMenusTest, AClickBesideTheMenuClosesItWithoutAnAction)
{
    grs_test::TestWindow window(400, 300);
    juce::Component creator;
    window.add(creator, { 0, 0, 10, 10 });
    const auto origin = window.content().getScreenPosition();
    int ran = 0;
    auto* menu = Gui::ContextMenuOverlay::open(creator, { { "Reveal", [&] { ++ran; } } },
                                               origin + juce::Point<int>(100, 100));
    juce::Component::SafePointer<Gui::ContextMenuOverlay> watch(menu);

    // The column starts at 100, 100, so this point is on the overlay but outside the items.
    window.click(window.content(), { 20.0f, 20.0f });
    EXPECT_EQ(menu->getParentComponent(), nullptr);
    grs_test::waitUntilDeleted(watch);
    EXPECT_EQ(watch.getComponent(), nullptr);
    EXPECT_EQ(ran, 0);

    // A window that goes while its menu is open takes the menu along.
    {
        auto holder = std::make_unique<juce::Component>();
        holder->setSize(300, 200);
        auto* orphan = Gui::ContextMenuOverlay::open(*holder, { { "Reveal", [&] { ++ran; } } }, {});
        juce::Component::SafePointer<Gui::ContextMenuOverlay> orphanWatch(orphan);
        // A JUCE parent does not delete its children when it is destroyed, so the menu has to
        // notice the loss and delete itself.
        holder.reset();
        grs_test::waitUntilDeleted(orphanWatch);
        EXPECT_EQ(orphanWatch.getComponent(), nullptr);
    }
    EXPECT_EQ(ran, 0);
}

//==============================================================================
// A clock for delayed calls: they run when the test moves the time past them.
class FakeDelays
{
public:
    // The returned function keeps a pointer to this object, so the clock must outlive whatever
    // schedules through it.
    Gui::LoadingSpinner::DelayedCall scheduler()
    {
        return [this](int milliseconds, std::function<void()> call) {
            pending.push_back({ now + milliseconds, std::move(call) });
        };
    }

    // Runs the calls that have come due in the order they were scheduled, not by due time. A call
    // due at exactly the new time runs too: one scheduled at 0 for 250 waits at 249 and runs at
    // 250.
    void advance(int milliseconds)
    {
        now += milliseconds;
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->due > now)
            {
                ++it;
                continue;
            }
            // The call is moved out and its entry erased first, so it no longer counts as pending
            // while it runs.
            auto call = std::move(it->call);
            it = pending.erase(it);
            call();
        }
    }

    size_t count() const { return pending.size(); }

private:
    struct Pending
    {
        // An absolute time on the fake clock, not a remaining delay.
        int due;
        std::function<void()> call;
    };
    int now = 0;
    std::deque<Pending> pending;
};

TEST_F(ButtonsAndMenusTest, TheSpinnerShowsOnlyForLoadsLongerThan250Ms)
{
    grs_test::TestWindow window(300, 300);
    FakeDelays delays;
    // Declared after the clock, so the spinner is destroyed first.
    Gui::LoadingSpinner spinner(delays.scheduler());
    window.add(spinner, { 0, 0, 300, 300 });
    spinner.setVisible(false);
    EXPECT_FALSE(spinner.isVisible());
    // Both start as true, so the spinner has to clear them: clicks must reach what lies beneath
    // it.
    bool clicks = true, childClicks = true;
    spinner.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks || childClicks);

    struct Step
    {
        const char* what;
        int advance;
        int setActive; // -1 leaves it
        bool visible, turning;
    };
    // A quick load, a slow one, and a load that stops and restarts within the delay.
    const Step steps[] = {
        { "quick start", 0, 1, false, false },       { "quick 249 ms", 249, -1, false, false },
        { "quick end", 0, 0, false, false },         { "after the delay", 10, -1, false, false },
        { "slow start", 0, 1, false, false },        { "slow 250 ms", 250, -1, true, true },
        { "slow end", 0, 0, false, false },          { "restart", 0, 1, false, false },
        { "stopped at 100", 100, 0, false, false },  { "again at 200", 100, 1, false, false },
        { "first call at 250", 50, -1, true, true }, { "second call at 450", 200, -1, true, true },
    };
    for (const auto& s : steps)
    {
        // Time moves before the state changes. The restart happens at 509 on the clock, so its
        // call is due at 759. The load stops at 609 and starts again at 709, with a second call
        // due at 959. At 759 the first call finds a load active and shows the spinner, though that
        // load is only 50 ms old. The second call changes nothing.
        delays.advance(s.advance);
        if (s.setActive >= 0)
            spinner.setActive(s.setActive == 1);
        EXPECT_EQ(spinner.isVisible(), s.visible) << s.what;
        EXPECT_EQ(spinner.isTurning(), s.turning) << s.what;
    }
    // The last call was due at 959, which is where the steps end.
    EXPECT_EQ(delays.count(), 0u);

    // A pending show outlives no spinner: the call finds it gone.
    FakeDelays late;
    {
        Gui::LoadingSpinner gone(late.scheduler());
        gone.setActive(true);
    }
    // There is nothing left to check afterwards: the call comes due at 250 and must simply do
    // nothing with the destroyed spinner.
    late.advance(300);
}

TEST_F(ButtonsAndMenusTest, TheSpinnerTurnsAQuarterRadianATickWithinOneTurn)
{
    Gui::LoadingSpinner spinner;
    float previous = spinner.getAngle();
    // 200 ticks of 0.22 make 44 radians, about seven turns, so the wrap is passed several times.
    for (int i = 0; i < 200; ++i)
    {
        spinner.tick();
        const float angle = spinner.getAngle();
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, 6.2831855f);
        // A smaller angle than before means the turn wrapped, so a full turn is added: from 6.2 to
        // about 0.1368 gives 0.1368 + 6.2832 - 6.2 = 0.22.
        const float step = angle >= previous ? angle - previous : angle + 6.2831855f - previous;
        EXPECT_NEAR(step, 0.22f, 1.0e-4f);
        previous = angle;
    }
}

TEST_F(ButtonsAndMenusTest, TheSpinnerDrawsNothingBelow8PxAndCentresArcAndCaption)
{
    Gui::LoadingSpinner spinner;
    spinner.setVisible(true);
    const auto accent = DesignTokens::Semantic::color().iconActive;
    struct Case
    {
        int width, height;
        bool drawn;
    };
    // Width and height are each tested below the limit on their own, then both exactly at 8.
    for (const auto& c : { Case { 7, 40, false }, Case { 40, 7, false }, Case { 8, 8, true }, Case { 120, 120, true } })
    {
        spinner.setSize(c.width, c.height);
        const auto picture = grs_test::snapshot(spinner);
        // Counts every pixel that is not fully transparent, so even a faint edge counts as drawn.
        int painted = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                painted += picture.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ(painted > 0, c.drawn) << c.width << "x" << c.height;
    }

    // With a caption and radius 18 the arc's centre is 14 px above the middle: its top is
    // at 60 - 14 - 18 = 28.
    spinner.setSize(200, 120);
    spinner.setText("Searching online presets...");
    const auto picture = grs_test::snapshot(spinner);
    // Stopping at row 26 leaves 2 px above the arc's top for the soft edge of the stroke.
    EXPECT_EQ(grs_test::countNear(picture, { 0, 0, 200, 26 }, accent, 60), 0);
    EXPECT_GT(grs_test::countNear(picture, { 0, 26, 200, 40 }, accent, 60), 0);
    // The arc's centre is at 46 and its bottom at 46 + 18 = 64, so rows 70 to 91 hold the caption
    // alone.
    EXPECT_GT(grs_test::countNear(picture, { 0, 70, 200, 22 }, DesignTokens::Semantic::color().textSecondary, 60), 0);
}
} // namespace
