/*
 * Checks how a PresetBrowserController lists, selects, filters and loads presets and curves stored
 * on disk. Files are written through the fixture's helpers, and the index must have taken them in
 * before the controller can list them, either by a rescan that the test waits for or by a call
 * that refreshes one file. After record(), the controller's notifications land as short names in
 * the shared `events` list, which the tests compare to check their order as well as their number.
 * Clearing `events` between steps narrows a comparison to the step just taken.
 */
#include "ControllerFixture.h"

using controller_test::ControllerTest;
using Service::BrowserItem;
using Service::PresetBrowserController;
using Service::PresetType;
using Service::SortOrder;

namespace
{
using Mode = PresetBrowserController::Mode;
using LocalBrowsingTest = ControllerTest;

// The mode decides only the scope, 1 for TopLevel and 2 for Lane; the other starting values are
// the same for both. A selectedIndex of -1 means that no row is selected.
TEST_F(LocalBrowsingTest, StartsHiddenOnTheLocalLibraryWithTheModesScope)
{
    for (const auto& [mode, scope] : { std::pair { Mode::TopLevel, 1 }, std::pair { Mode::Lane, 2 } })
    {
        PresetBrowserController c(index, &presets, &curves, mode);
        EXPECT_EQ(c.mode, mode);
        EXPECT_EQ(c.query.scope, scope);
        EXPECT_EQ(c.query.sortOrder, SortOrder::AToZ);
        EXPECT_EQ(c.query.presetType, PresetType::Any);
        EXPECT_TRUE(c.query.searchText.isEmpty());
        EXPECT_TRUE(c.query.tags.isEmpty());
        EXPECT_TRUE(c.query.folder.isEmpty());
        EXPECT_TRUE(c.results.empty());
        EXPECT_EQ(c.selectedIndex, -1);
        EXPECT_FALSE(c.visible);
        EXPECT_EQ(c.querySource, PresetBrowserController::QuerySource::Local);
        EXPECT_EQ(c.client, nullptr);
        EXPECT_EQ(c.browserSource, nullptr);
        EXPECT_EQ(c.catalogStore, nullptr);
        EXPECT_EQ(c.requestGeneration, 0);
        EXPECT_EQ(c.presetManager, &presets);
        EXPECT_EQ(c.curveManager, &curves);
    }
}

TEST_F(LocalBrowsingTest, ShowRescansAndResetsTheQueryHideOnlyHides)
{
    writePreset("Beta");
    // With scope 1 the curve must stay out of the list, so three files on disk lead to only two
    // names below.
    writeCurve("Curve");
    auto& c = *controller;
    record(c);
    // Each query field is moved off its default first. Otherwise the checks after show() would
    // also pass if it reset nothing.
    c.query.searchText = "zzz";
    c.query.tags = { "Tube" };
    c.query.sortOrder = SortOrder::Newest;
    c.query.folder = "Somewhere";
    c.query.presetType = PresetType::Curve;
    c.query.scope = 0;

    // Written after the controller was built: found by the rescan, whose rows arrive
    // after showing and are listed then.
    writePreset("Alpha");
    c.show();
    EXPECT_TRUE(c.visible);
    // The list is reported before the browser is shown, so a listener reacting to "show" already
    // has the reset query and list.
    EXPECT_EQ(events, juce::StringArray({ "results", "show" }));
    EXPECT_TRUE(c.isAwaitingRows());
    // From here on, the one "results" expected below can only come from the arrival of the
    // rescanned rows.
    events.clear();
    ASSERT_TRUE(grs_test::pumpUntil([this] { return ! index.isRebuilding(); }));
    EXPECT_FALSE(c.isAwaitingRows());
    EXPECT_EQ(names(c), juce::StringArray({ "Alpha", "Beta" }));
    EXPECT_TRUE(c.query.searchText.isEmpty());
    EXPECT_TRUE(c.query.tags.isEmpty());
    EXPECT_EQ(c.query.sortOrder, SortOrder::AToZ);
    EXPECT_TRUE(c.query.folder.isEmpty());
    EXPECT_EQ(c.query.presetType, PresetType::Any);
    EXPECT_EQ(c.query.scope, 1);
    EXPECT_EQ(events, juce::StringArray({ "results" }));

    events.clear();
    c.hide();
    EXPECT_FALSE(c.visible);
    // Hiding keeps the rows and does not report the list again.
    EXPECT_EQ(names(c).size(), 2);
    EXPECT_EQ(events, juce::StringArray({ "hide" }));
}

// The index outlives the controller, so the rescan begun by show() still finishes. The row count
// of 1 at the end proves that rows did arrive; without it, an empty event list could just mean
// that nothing had happened yet.
TEST_F(LocalBrowsingTest, AControllerGoneBeforeTheRowsArriveReceivesNothing)
{
    writePreset("Alpha");
    record(*controller);
    controller->show();
    events.clear();
    controller.reset();
    ASSERT_TRUE(grs_test::pumpUntil([this] { return ! index.isRebuilding(); }));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(index.getRows().size(), 1u);
}

// An index outside the list becomes -1 and not the nearest row, and the callback fires only if the
// resulting selection differs from the current one.
TEST_F(LocalBrowsingTest, SelectIndexClampsAndFiresOnlyOnChange)
{
    writePreset("A");
    writePreset("B");
    auto& c = *controller;
    showAndWait(c);
    record(c);

    struct Case
    {
        int index, expected;
        bool fires;
    };
    // The steps share one controller, so each starts from the selection the previous one left.
    // With two rows, 2 is one past the end and turns 1 into -1, which fires. The 7 also becomes -1
    // but stays silent, because -5 had already cleared the selection.
    const Case cases[] = {
        { 1, 1, true }, { 1, 1, false }, { 2, -1, true }, { 0, 0, true }, { -5, -1, true }, { 7, -1, false },
    };
    for (const auto& step : cases)
    {
        events.clear();
        c.selectIndex(step.index);
        EXPECT_EQ(c.selectedIndex, step.expected) << step.index;
        EXPECT_EQ(events.size(), step.fires ? 1 : 0) << step.index;
    }
}

TEST_F(LocalBrowsingTest, FindsAndSelectsRowsByExactFilePath)
{
    const auto a = writePreset("A");
    const auto b = writePreset("B");
    auto& c = *controller;
    showAndWait(c);

    EXPECT_EQ(c.findFileIndex(b), 1);
    // A path that differs only in case counts as another file, and an empty File matches no row.
    EXPECT_EQ(c.findFileIndex(userPresets.getChildFile("b.grspreset")), -1);
    EXPECT_EQ(c.findFileIndex(juce::File()), -1);
    c.selectByFile(b);
    EXPECT_EQ(c.selectedIndex, 1);
    // A file without a row leaves the selection alone instead of clearing it.
    c.selectByFile(userPresets.getChildFile("missing.grspreset"));
    EXPECT_EQ(c.selectedIndex, 1);
    c.selectByFile(a);
    EXPECT_EQ(c.selectedIndex, 0);
}

// The selection belongs to the file and not to the position: recomputeResults() looks the file up
// again in the new list.
TEST_F(LocalBrowsingTest, RecomputeKeepsTheSelectionOnTheSameFile)
{
    writePreset("Beta");
    const auto gamma = writePreset("Gamma");
    auto& c = *controller;
    showAndWait(c);
    c.selectByFile(gamma);
    ASSERT_EQ(c.selectedIndex, 1);
    record(c);

    // A new row before it: same file, new position, no selection change reported.
    const auto alpha = writePreset("Alpha");
    // The index has to hear of the new file before the list is recomputed. Alpha then takes 0,
    // Beta 1, and Gamma moves from 1 to 2 without any waiting in between.
    index.invalidate(alpha);
    c.recomputeResults();
    EXPECT_EQ(c.selectedIndex, 2);
    EXPECT_EQ(c.results[2].file, gamma);
    EXPECT_EQ(events, juce::StringArray({ "results" }));

    // The file no longer matches: nothing is selected.
    events.clear();
    // Only Beta matches now. The index changes from 2 to -1, so this time "selection" follows
    // "results".
    c.query.searchText = "beta";
    c.recomputeResults();
    EXPECT_EQ(c.selectedIndex, -1);
    EXPECT_EQ(events, juce::StringArray({ "results", "selection" }));
}

TEST_F(LocalBrowsingTest, ToggleTagIgnoresCaseWhenRemoving)
{
    writePreset("Tube", tagged("Tube"));
    writePreset("Plain");
    auto& c = *controller;
    showAndWait(c);
    record(c);

    // Both spellings must go in a single toggle. If one stayed, the filter would still be active
    // and "Plain" would be missing from the names.
    c.query.tags = { "tube", "TUBE" };
    c.toggleTag("Tube");
    EXPECT_TRUE(c.query.tags.isEmpty());
    EXPECT_EQ(names(c), juce::StringArray({ "Plain", "Tube" }));

    c.toggleTag("Tube");
    // A tag that is added keeps the spelling it was given.
    EXPECT_EQ(c.query.tags, juce::StringArray { "Tube" });
    EXPECT_EQ(names(c), juce::StringArray({ "Tube" }));
    EXPECT_EQ(events, juce::StringArray({ "results", "results" }));
}

TEST_F(LocalBrowsingTest, ClearFiltersReRunsOnlyWhenSomethingChanged)
{
    writePreset("A");
    auto& c = *controller;
    showAndWait(c);
    record(c);

    // The query still holds its defaults, so there is nothing to run again.
    c.clearFilters();
    EXPECT_TRUE(events.isEmpty());

    using Change = std::function<void(Service::BrowserQuery&)>;
    // Each change touches one field only. A field that clearFilters() left out of its comparison
    // would therefore show up as an empty event list.
    const Change changes[] = {
        [](auto& q) { q.searchText = "x"; },
        [](auto& q) { q.tags = { "Tube" }; },
        [](auto& q) { q.folder = "Sub"; },
        [](auto& q) { q.presetType = PresetType::WholePreset; },
        [](auto& q) { q.sortOrder = SortOrder::Oldest; },
    };
    for (const auto& change : changes)
    {
        change(c.query);
        events.clear();
        c.clearFilters();
        EXPECT_EQ(events, juce::StringArray({ "results" }));
        EXPECT_TRUE(c.query.searchText.isEmpty());
        EXPECT_TRUE(c.query.tags.isEmpty());
        EXPECT_TRUE(c.query.folder.isEmpty());
        EXPECT_EQ(c.query.presetType, PresetType::Any);
        EXPECT_EQ(c.query.sortOrder, SortOrder::AToZ);
        // The scope follows from the mode and is not a filter, so clearing leaves it at 1.
        EXPECT_EQ(c.query.scope, 1);
    }
}

TEST_F(LocalBrowsingTest, LoadSelectedLoadsLocalRowsByMode)
{
    const auto preset = writePreset("Preset");
    const auto curve = writeCurve("Curve");

    // Whole presets: the file, then the row (only when someone loads the file).
    auto& top = *controller;
    // The loaders and the row callback share one list, which shows their order and also a call to
    // the wrong loader.
    juce::StringArray loads;
    top.onLoadCurveFile = [&](const juce::File& f) { loads.add("curve:" + f.getFileName()); };
    top.onItemLoaded = [&](const BrowserItem& row) { loads.add("item:" + row.name); };
    showAndWait(top);
    top.loadSelected(); // nothing selected
    top.selectIndex(0);
    top.loadSelected(); // no file loader set: nothing
    EXPECT_TRUE(loads.isEmpty());
    top.onLoadPresetFile = [&](const juce::File& f) { loads.add("preset:" + f.getFileName()); };
    top.loadSelected();
    EXPECT_EQ(loads, juce::StringArray({ "preset:Preset.grspreset", "item:Preset" }));

    // Curves: only the curve loader.
    PresetBrowserController lane(index, &presets, &curves, Mode::Lane);
    loads.clear();
    lane.onLoadPresetFile = [&](const juce::File& f) { loads.add("preset:" + f.getFileName()); };
    lane.onLoadCurveFile = [&](const juce::File& f) { loads.add("curve:" + f.getFileName()); };
    lane.onItemLoaded = [&](const BrowserItem& row) { loads.add("item:" + row.name); };
    showAndWait(lane);
    lane.selectIndex(0);
    lane.loadSelected();
    EXPECT_EQ(loads, juce::StringArray({ "curve:Curve.tfunc" }));

    // An online row is previewed or downloaded, never loaded from here.
    loads.clear();
    // The row and the selection are set directly, without the index or selectIndex(), because a
    // local listing yields no online rows. All callbacks are set by now, so only the kind of row
    // can hold the load back.
    top.results = { *Service::presetToItem(controller_test::onlinePreset("s", "Online", 1)) };
    top.selectedIndex = 0;
    top.loadSelected();
    EXPECT_TRUE(loads.isEmpty());
    juce::ignoreUnused(preset, curve);
}

TEST_F(LocalBrowsingTest, RefreshAndSelectFindsAWrittenFileThroughTheFilters)
{
    writePreset("Tube", tagged("Tube"));
    auto& c = *controller;
    showAndWait(c);
    c.toggleTag("Tube");
    ASSERT_EQ(names(c), juce::StringArray({ "Tube" }));

    // Visible with the filters: selected as they are.
    const auto tube2 = writePreset("Tube 2", tagged("Tube"));
    // Nothing is pumped before the checks, so the call itself must bring the new file into the
    // index and the list before it returns.
    c.refreshAndSelect(tube2);
    EXPECT_EQ(c.query.tags, juce::StringArray { "Tube" });
    EXPECT_EQ(c.results[(size_t) c.selectedIndex].file, tube2);

    // Hidden by the tag filter: the filters are cleared and it is selected.
    const auto plain = writePreset("Plain");
    c.refreshAndSelect(plain);
    EXPECT_TRUE(c.query.tags.isEmpty());
    // The cast below would turn -1 into a huge index, so the row is read only once a selection is
    // certain.
    ASSERT_GE(c.selectedIndex, 0);
    EXPECT_EQ(c.results[(size_t) c.selectedIndex].file, plain);

    // A file that does not exist changes nothing.
    record(c);
    // The path is checked before anything is touched: no event fires, and "Plain" stays selected.
    c.refreshAndSelect(userPresets.getChildFile("Ghost.grspreset"));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(c.results[(size_t) c.selectedIndex].file, plain);
}
} // namespace
