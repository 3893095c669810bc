// The results list over a real controller: hit tests of the row icons, the empty states by
// source, sync state and search text, the row layout with long authors, and the tooltips.
#include "../fixtures/BrowserFixture.h"

#include "gui/PresetBrowserListView.h"
#include "ui_core/DesignTokens.h"

namespace
{
using gui_test::PresetContents;
using Gui::PresetBrowserListView;
using RowIcon = PresetBrowserListView::RowIcon;
using SyncState = Service::CommunityCatalogStore::SyncState;
using Source = Service::PresetBrowserController::QuerySource;

// Puts the results list in a test window over a real controller and checks what clicks, hovering
// and resizing do to it. Presets written to disk or an online catalogue fill controller->results,
// and view.refresh() makes the list follow them. Selection is held by the controller and decides
// which icons a row offers, so tests set it there and then aim the mouse with slot(). record()
// routes the view's callbacks into calls, which is compared as a whole, so an extra callback fails
// a test just as a missing one does.
class ListViewTest : public gui_test::BrowserFixture
{
protected:
    // Records every callback of the view as "name:row".
    void record(PresetBrowserListView& view)
    {
        // The inner lambda keeps the pointer to the name, not a copy, so only string literals
        // should be passed. It also writes to the fixture's calls, which outlives the view created
        // inside a test.
        const auto add = [this](const char* name) {
            return [this, name](int row) { calls.add(juce::String(name) + ":" + juce::String(row)); };
        };
        view.onRowClicked = add("row");
        view.onRowDoubleClicked = add("double");
        view.onEditClicked = add("edit");
        view.onTrashClicked = add("trash");
        view.onDownloadClicked = add("download");
        view.onPublishClicked = add("publish");
        view.onRowRightClicked = add("right");
        view.onSearchOnlineClicked = [this] { calls.add("searchOnline"); };
        view.onSearchLocalClicked = [this] { calls.add("searchLocal"); };
        view.onRetryClicked = [this] { calls.add("retry"); };
    }

    // The centre of an icon slot (0 rightmost) of a row, in the view's coordinates.
    juce::Point<float> slot(PresetBrowserListView& view, int row, int slotIndex)
    {
        // Slots are 28 wide and start 10 from the right edge; rows are 32 high. At a content width
        // of 480, slot 0 of row 0 is centred at (456, 16) and slot 1 at (428, 16). The result fits
        // the view's coordinates only while the list is not scrolled.
        const float right = (float) view.getContent().getWidth() - 10.0f - 28.0f * (float) slotIndex;
        return { right - 14.0f, 32.0f * (float) row + 16.0f };
    }

    juce::StringArray calls;
};

TEST_F(ListViewTest, RowClicksReachTheIconUnderTheMouseOnlyWhereTheRowShowsIt)
{
    writePreset({ "Alpha", "Ann", "Fuzz" });
    writePreset({ "Bravo", "Bob", "Tape" });
    writePreset({ "Factory One", "Korvel", "Tube" }, {}, true);
    showLocal();
    ASSERT_EQ(controller->results.size(), 3u);
    // The list is sorted by name, which gives these row numbers; the two checks below confirm the
    // factory row.
    const int alpha = 0, bravo = 1, factory = 2;
    ASSERT_EQ(controller->results[(size_t) factory].name, "Factory One");
    ASSERT_TRUE(controller->results[(size_t) factory].isFactory);

    grs_test::TestWindow window(480, 320);
    PresetBrowserListView view(*controller);
    window.add(view, { 0, 0, 480, 320 });
    view.refresh();
    record(view);

    struct Case
    {
        const char* what;
        int selected, row, slot; // slot -1: the name area
        juce::String expected;
    };
    // An icon slot counts only where its icon is shown. Unselected rows have none, and a selected
    // factory row has no publish icon, so such clicks fall through to the row. A hit on an icon
    // reports the icon alone, without a row click beside it.
    const Case cases[] = {
        { "trash slot of an unselected row", alpha, bravo, 0, "row:1" },
        { "trash slot of the selected row", alpha, alpha, 0, "trash:0" },
        { "edit slot of the selected row", alpha, alpha, 1, "edit:0" },
        { "publish slot of a selected user row", alpha, alpha, 2, "publish:0" },
        { "name of the selected row", alpha, alpha, -1, "row:0" },
        { "publish slot of a selected factory row", factory, factory, 2, "row:2" },
        { "trash slot of a selected factory row", factory, factory, 0, "trash:2" },
        { "edit slot with nothing selected", -1, bravo, 1, "row:1" },
    };
    for (const auto& c : cases)
    {
        // Selected through the controller before each click, because the previous case may have
        // left another row selected.
        controller->selectIndex(c.selected);
        calls.clear();
        const auto at = c.slot < 0 ? juce::Point<float>(40.0f, 32.0f * (float) c.row + 16.0f)
                                   : slot(view, c.row, c.slot);
        window.click(view, at);
        EXPECT_EQ(calls, juce::StringArray(c.expected)) << c.what;
    }

    // A right click reports the row whatever lies under it; a double click the row too.
    controller->selectIndex(alpha);
    calls.clear();
    window.click(view, slot(view, alpha, 0), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(calls, juce::StringArray("right:0"));

    // An icon the owner left without a callback does nothing; nor does a click below the last row.
    view.onTrashClicked = {};
    calls.clear();
    window.click(view, slot(view, alpha, 0));
    // Three rows end at y = 96, so y = 112 lies in the empty area below them.
    window.click(view, { 40.0f, 32.0f * 3 + 16.0f });
    EXPECT_TRUE(calls.isEmpty()) << calls.joinIntoString(",");
}

TEST_F(ListViewTest, OnlineRowsReportTheirDownloadSlotSelectedOrNot)
{
    goOnline(4);
    ASSERT_EQ(controller->results.size(), 4u);
    grs_test::TestWindow window(480, 320);
    PresetBrowserListView view(*controller);
    window.add(view, { 0, 0, 480, 320 });
    view.refresh();
    record(view);

    // Row 1 is selected so that the cases cover both states: download answers on row 0 as well as
    // on row 1, while slot 1 of the selected online row holds no icon and counts as the row.
    controller->selectIndex(1);
    struct Case
    {
        int row, slot;
        juce::String expected;
    };
    for (const auto& c :
         { Case { 0, 0, "download:0" }, Case { 1, 0, "download:1" }, Case { 1, 1, "row:1" }, Case { 2, 2, "row:2" } })
    {
        calls.clear();
        window.click(view, slot(view, c.row, c.slot));
        EXPECT_EQ(calls, juce::StringArray(c.expected)) << c.row << "/" << c.slot;
    }

    // Without a download callback the download slot does nothing at all.
    view.onDownloadClicked = {};
    calls.clear();
    window.click(view, slot(view, 0, 0));
    // Gives a callback that arrives late the chance to show up before the list is checked. The
    // click must not turn into a row click either.
    grs_test::pumpMessages(20);
    EXPECT_TRUE(calls.isEmpty());

    // The icon's hover code follows the mouse on any online row, with its tooltip.
    window.moveTo(view, slot(view, 3, 0));
    // Row 3 is not the selected one; online rows show their icon code on hover all the same.
    EXPECT_EQ(view.getContent().getHoveredIcon(), RowIcon::Download);
    EXPECT_EQ(view.getContent().getTooltip(), "Download Preset");
}

TEST_F(ListViewTest, EmptyStatesFollowSourceSyncStateAndSearchText)
{
    writePreset({ "Alpha", "Ann", "Fuzz" });
    grs_test::TestWindow window(480, 320);
    PresetBrowserListView view(*controller);
    window.add(view, { 0, 0, 480, 320 });
    record(view);

    struct Case
    {
        const char* what;
        Source source;
        SyncState state;
        juce::String searchText;
        juce::String text;
        bool online, local, retry;
    };
    // The three flags are the expected visibility of the online, local and retry buttons.
    // Switching to the other source is offered only when there is search text, except offline,
    // where local search and retry appear even without any. A local list ignores the sync state
    // altogether.
    const Case cases[] = {
        { "local, no text", Source::Local, SyncState::Idle, {}, "No presets found", false, false, false },
        { "local, text", Source::Local, SyncState::Idle, "nothing like it", "No presets found", true, false, false },
        { "local ignores offline", Source::Local, SyncState::Offline, "zz", "No presets found", true, false, false },
        { "online syncing", Source::Online, SyncState::Syncing, "zz", "Connecting...", false, false, false },
        { "online offline", Source::Online, SyncState::Offline, {}, "Can't connect right now", false, true, true },
        { "online idle, text", Source::Online, SyncState::Idle, "zz", "No presets found", false, true, false },
        { "online idle, no text", Source::Online, SyncState::Idle, {}, "No presets found", false, false, false },
        { "online error, text", Source::Online, SyncState::Error, "zz", "No presets found", false, true, false },
    };
    for (const auto& c : cases)
    {
        controller->setQuerySource(c.source);
        // The text is written straight into the query, which by itself computes nothing; local
        // results are therefore recomputed by hand.
        controller->query.searchText = c.searchText;
        if (c.source == Source::Local)
            controller->recomputeResults();
        // Holds for the first case too, although Alpha is on disk, since this test never calls
        // showLocal(). Without empty results the texts below would not be tested.
        ASSERT_TRUE(controller->results.empty()) << c.what;
        view.setSyncState(c.state);
        view.refresh();
        EXPECT_EQ(view.getContent().getEmptyText(), c.text) << c.what;
        const auto* online = grs_test::findByName(view, "searchOnlineBtn");
        const auto* local = grs_test::findByName(view, "searchLocalBtn");
        const auto* retry = grs_test::findByName(view, "retryBtn");
        ASSERT_TRUE(online != nullptr && local != nullptr && retry != nullptr);
        EXPECT_EQ(online->isVisible(), c.online) << c.what;
        EXPECT_EQ(local->isVisible(), c.local) << c.what;
        EXPECT_EQ(retry->isVisible(), c.retry) << c.what;
        // An empty list keeps the height of one row instead of shrinking to 0.
        EXPECT_EQ(view.getContent().getHeight(), 32) << c.what;
    }

    // Offline: "Retry" above "Search local instead", both 240 x 28 in the middle.
    view.setSyncState(SyncState::Offline);
    auto& retry = *grs_test::findByName<ui_core::TextButton>(view, "retryBtn");
    auto& local = *grs_test::findByName<ui_core::TextButton>(view, "searchLocalBtn");
    // Centred across the width: (480 - 240) / 2 = 120. The upper button ends at 178 + 28 = 206,
    // and a gap of 8 puts the next one at 214.
    EXPECT_EQ(retry.getBounds(), juce::Rectangle<int>(120, 178, 240, 28));
    EXPECT_EQ(local.getBounds(), juce::Rectangle<int>(120, 214, 240, 28));
    EXPECT_EQ(retry.getText(), "Retry");
    EXPECT_EQ(local.getTooltip(), "Search local instead");
    calls.clear();
    window.click(retry);
    window.click(local);
    EXPECT_EQ(calls, juce::StringArray({ "retry", "searchLocal" }));

    // Local with text: the online search button alone, where the retry button would be.
    controller->setQuerySource(Source::Local);
    controller->query.searchText = "nothing like it";
    controller->recomputeResults();
    view.refresh();
    auto& online = *grs_test::findByName<ui_core::TextButton>(view, "searchOnlineBtn");
    EXPECT_EQ(online.getText(), "Search KorvelCommunity online");
    EXPECT_EQ(online.getBounds(), juce::Rectangle<int>(120, 178, 240, 28));
    calls.clear();
    window.click(online);
    EXPECT_EQ(calls, juce::StringArray("searchOnline"));
}

TEST_F(ListViewTest, ALongAuthorTakesAtMostThirtyPercentOfTheBand)
{
    writePreset({ "A preset with a name long enough to need shortening at this width",
                  "An artist whose name goes on and on for far longer than anyone would expect", "Fuzz" });
    writePreset({ "Short", "Al", "Fuzz" });
    writePreset({ "Nobody", {}, "Fuzz" });
    showLocal();
    ASSERT_EQ(controller->results.size(), 3u);

    grs_test::TestWindow window(480, 320);
    PresetBrowserListView view(*controller);
    window.add(view, { 0, 0, 400, 200 });
    view.refresh();
    auto& content = view.getContent();
    const int width = content.getWidth();
    ASSERT_GT(width, 300);
    // The band is the row without its margins of 10 on both sides. At a content width of 400 it is
    // 380 wide, so a long author gets at most 114 and the name 380 - 114 - 8 = 258.
    const int band = width - 20;

    // Row 0 is the long one (A-Z order).
    auto layout = content.layoutRow(0);
    EXPECT_EQ(layout.author.getWidth(), 3 * band / 10);
    EXPECT_EQ(layout.author.getRight(), 10 + band);
    EXPECT_EQ(layout.name, juce::Rectangle<int>(10, 4, band - 3 * band / 10 - 8, 24));

    // A short author keeps its own width; none leaves the whole band to the name.
    const int nobody = controller->findFileIndex(userPresets.getChildFile("Nobody.grspreset"));
    // These two rows are looked up by file, so the checks do not depend on how the names happen to
    // sort.
    const int shortRow = controller->findFileIndex(userPresets.getChildFile("Short.grspreset"));
    layout = content.layoutRow(shortRow);
    EXPECT_LT(layout.author.getWidth(), 3 * band / 10);
    EXPECT_GT(layout.author.getWidth(), 0);
    EXPECT_TRUE(content.layoutRow(nobody).author.isEmpty());
    EXPECT_EQ(content.layoutRow(nobody).name.getWidth(), band);

    // The selected local user row shows three icons and no author, right to left.
    controller->selectIndex(0);
    layout = content.layoutRow(0);
    ASSERT_EQ(layout.icons.size(), 3u);
    EXPECT_EQ(layout.icons[0].code, RowIcon::Trash);
    EXPECT_EQ(layout.icons[1].code, RowIcon::Edit);
    EXPECT_EQ(layout.icons[2].code, RowIcon::Publish);
    // Slot 0 begins 38 from the right edge (margin 10 plus slot 28). The 16 x 16 icon sits in the
    // middle of it, 6 in from the side and 8 from the top.
    EXPECT_EQ(layout.icons[0].bounds, juce::Rectangle<int>(width - 38 + 6, 8, 16, 16));
    EXPECT_TRUE(layout.author.isEmpty());
    // Three slots of 28 take 84 from the band; no author area or gap is subtracted on top of that.
    EXPECT_EQ(layout.name.getWidth(), band - 84);

    // Painted: the author's pixels stay inside its area.
    controller->selectIndex(-1);
    // The row had to be deselected first, since a selected row shows icons in place of its author
    // and there would be no author text to find.
    content.repaint();
    const auto picture = grs_test::snapshot(content);
    const auto secondary = DesignTokens::Semantic::color().textSecondary;
    layout = content.layoutRow(0);
    EXPECT_GT(grs_test::countNear(picture, layout.author, secondary, 40), 0);
    // Samples a strip 6 wide inside the gap of 8 between name and author; text in the author's
    // colour there would mean it had run out of its area.
    EXPECT_EQ(grs_test::countNear(picture, { layout.name.getRight() + 1, 4, 6, 24 }, secondary, 10), 0);
}

TEST_F(ListViewTest, TooltipsNameTheIconOrDescribeTheRow)
{
    writePreset({ "Alpha", "Ann", "Fuzz", "Bright and loud" });
    writePreset({ "Bravo", {}, "Tape" });
    showLocal();
    grs_test::TestWindow window(480, 320);
    PresetBrowserListView view(*controller);
    window.add(view, { 0, 0, 480, 320 });
    view.refresh();
    controller->selectIndex(0);

    struct Case
    {
        int row, slot;
        juce::String tooltip;
        RowIcon icon;
    };
    // Slot -1 stands for the name area. Row 1 is not selected, so its slot 0 has no icon and gives
    // the row's description, which is the bare name because Bravo has neither author nor
    // description.
    const Case cases[] = {
        { 0, 0, "Delete Preset", RowIcon::Trash },
        { 0, 1, "Edit Preset Metadata", RowIcon::Edit },
        { 0, 2, "Publish to KorvelCommunity", RowIcon::Publish },
        { 0, -1, "Alpha by Ann : Bright and loud", RowIcon::None },
        { 1, 0, "Bravo", RowIcon::None },
    };
    for (const auto& c : cases)
    {
        // The name position is fixed at y = 16, which is row 0, so a case with slot -1 can only be
        // used for that row.
        window.moveTo(view, c.slot < 0 ? juce::Point<float>(40.0f, 16.0f) : slot(view, c.row, c.slot));
        EXPECT_EQ(view.getContent().getHoveredIcon(), c.icon) << c.tooltip;
        EXPECT_EQ(view.getContent().getTooltip(), c.tooltip);
    }
    // Two rows end at y = 64, so this point lies over no row and must give an empty tooltip.
    window.moveTo(view, { 40.0f, 200.0f });
    EXPECT_EQ(view.getContent().getTooltip(), "");
    window.moveAway();
    EXPECT_EQ(view.getContent().getHoveredIcon(), RowIcon::None);
}

TEST_F(ListViewTest, TheSelectedRowIsScrolledIntoViewOnResize)
{
    for (int i = 0; i < 40; ++i)
        writePreset({ "Preset " + juce::String(i).paddedLeft('0', 2), "Ann", "Fuzz" });
    showLocal();
    grs_test::TestWindow window(480, 320);
    PresetBrowserListView view(*controller);
    window.add(view, { 0, 0, 480, 320 });
    view.refresh();
    // 40 rows of 32 make 1280, far more than the view's 320, so the list really has to scroll.
    EXPECT_EQ(view.getContent().getHeight(), 40 * 32);

    controller->selectIndex(30);
    view.setSize(480, 300);
    // Row 30 spans 960 to 992. Scrolling down goes just far enough to bring its lower edge to the
    // bottom of the view: 992 - 300 = 692.
    EXPECT_EQ(view.getViewport().getViewPositionY(), 31 * 32 - 300);
    controller->selectIndex(2);
    view.setSize(480, 320);
    // Row 2 lies above the visible part this time, so the list scrolls up until its top edge, 2 *
    // 32 = 64, meets the top of the view.
    EXPECT_EQ(view.getViewport().getViewPositionY(), 64);
    // A refresh scrolls back to the top.
    view.refresh();
    EXPECT_EQ(view.getViewport().getViewPositionY(), 0);
}
} // namespace
