/*
 * Drives the controller through switches between local files and the community catalog, and
 * through the fetches that fill the online list. Switching to Online empties the list;
 * refreshOnlineResults() then reports "loading" and starts a fetch, whose delivery arrives during
 * settle() and reports "loaded", "results" and "selection". Since a fetch stays pending until
 * settle(), a test can overtake it, leave the catalog or destroy the source or controller first,
 * and then check that the late delivery changes nothing.
 */
#include "ControllerFixture.h"

using controller_test::ControllerTest;
using controller_test::onlinePreset;
using Service::BrowserItem;
using Service::CommunityBrowserSource;
using Service::PresetBrowserController;
using Service::SortOrder;

namespace
{
using Source = PresetBrowserController::QuerySource;

// Starts each test with two local presets listed and a catalog of four rows behind the controller,
// which only points to the source and the store and does not own them.
class OnlineBrowsingTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        // The download counts make the sort order visible: 50, 5 and 1 give Loud, Warm, Thin,
        // while by name it would be Loud, Thin, Warm. "Bend" is a curve and must not appear under
        // scope 1.
        store.applySyncResponse({ onlinePreset("warm", "Warm", 5), onlinePreset("loud", "Loud", 50),
                                  onlinePreset("thin", "Thin", 1), onlinePreset("bend", "Bend", 9, "curve") });
        writePreset("Local A");
        writePreset("Local B");
        controller->browserSource = &source;
        controller->catalogStore = &store;
        // Showing comes before record(), which keeps the events of this first listing out of the
        // tests' expectations.
        showAndWait(*controller);
        record(*controller);
    }
};

TEST_F(OnlineBrowsingTest, SwitchingToTheCatalogClearsTheListUntilTheStoreReports)
{
    auto& c = *controller;
    // A folder and a selected row belong to the local list, so the switch has to drop both.
    c.query.folder = "Sub";
    c.selectIndex(1);
    events.clear();

    c.setQuerySource(Source::Online);
    EXPECT_EQ(c.querySource, Source::Online);
    EXPECT_TRUE(c.results.empty());
    EXPECT_EQ(c.selectedIndex, -1);
    EXPECT_TRUE(c.query.folder.isEmpty());
    EXPECT_EQ(c.query.sortOrder, SortOrder::MostDownloaded);
    EXPECT_EQ(events, juce::StringArray({ "results", "selection" }));

    // The rows come only once the owner reruns the online results.
    settle();
    EXPECT_TRUE(c.results.empty());

    // Again: nothing to do.
    events.clear();
    c.setQuerySource(Source::Online);
    EXPECT_TRUE(events.isEmpty());

    c.refreshOnlineResults();
    EXPECT_EQ(events, juce::StringArray({ "loading" }));
    EXPECT_TRUE(c.results.empty());
    settle();
    // The loading state ends before the rows are reported.
    EXPECT_EQ(events, juce::StringArray({ "loading", "loaded", "results", "selection" }));
    // Whole presets only (the mode's scope), most downloaded first.
    EXPECT_EQ(names(c), juce::StringArray({ "Loud", "Warm", "Thin" }));
    EXPECT_TRUE(c.results[0].isOnline);
}

TEST_F(OnlineBrowsingTest, WithoutAStoreTheSwitchFetchesAtOnce)
{
    auto& c = *controller;
    c.catalogStore = nullptr;
    events.clear();
    c.setQuerySource(Source::Online);
    // With no store to report later, the fetch starts within the switch itself, right after the
    // list was cleared.
    EXPECT_EQ(events, juce::StringArray({ "results", "selection", "loading" }));
    settle();
    EXPECT_EQ(names(c), juce::StringArray({ "Loud", "Warm", "Thin" }));

    // Without a source the online results only end the loading state.
    c.browserSource = nullptr;
    events.clear();
    c.refreshOnlineResults();
    settle();
    EXPECT_EQ(events, juce::StringArray({ "loaded" }));
    // The three rows of the earlier fetch stay, as a refresh without a source does not touch the
    // list.
    EXPECT_EQ(names(c).size(), 3);
}

// Both fetches start before anything is pumped, so two deliveries are due in settle(). A single
// "loaded", "results", "selection" shows that the one for "warm" is dropped entirely and not just
// overwritten.
TEST_F(OnlineBrowsingTest, OnlyTheLatestFetchDelivers)
{
    auto& c = *controller;
    c.setQuerySource(Source::Online);
    c.query.searchText = "warm";
    c.refreshOnlineResults();
    c.query.searchText = "loud";
    c.refreshOnlineResults();
    events.clear();
    settle();
    EXPECT_EQ(names(c), juce::StringArray({ "Loud" }));
    EXPECT_EQ(events, juce::StringArray({ "loaded", "results", "selection" }));
}

TEST_F(OnlineBrowsingTest, GoingBackToLocalDropsThePendingDelivery)
{
    auto& c = *controller;
    c.setQuerySource(Source::Online);
    c.refreshOnlineResults();
    events.clear();

    c.setQuerySource(Source::Local);
    // The loading state ends at once; the local rows are listed, A-Z again.
    EXPECT_EQ(events, juce::StringArray({ "loaded", "results" }));
    EXPECT_EQ(c.query.sortOrder, SortOrder::AToZ);
    settle();
    EXPECT_EQ(names(c), juce::StringArray({ "Local A", "Local B" }));
    // Still the two events of the switch: the abandoned fetch has added none.
    EXPECT_EQ(events.size(), 2);
}

TEST_F(OnlineBrowsingTest, LeavingTheCatalogSelectsTheLocalCopyOfTheSelectedRow)
{
    // The copy has another name than the catalog's "Loud", so only the slug can link the two.
    writePreset("Downloaded Loud", tagged({}, "loud"));
    auto& c = *controller;
    // Shown again because this file was written after SetUp() had listed the folder.
    showAndWait(c);
    c.setQuerySource(Source::Online);
    c.refreshOnlineResults();
    settle();
    c.selectIndex(0);
    ASSERT_EQ(c.results[0].remoteSlug, "loud");

    c.setQuerySource(Source::Local);
    ASSERT_GE(c.selectedIndex, 0);
    EXPECT_EQ(c.results[(size_t) c.selectedIndex].name, "Downloaded Loud");
    EXPECT_FALSE(c.results[(size_t) c.selectedIndex].isOnline);

    // A sort order chosen in the catalog other than most downloaded stays.
    c.setQuerySource(Source::Online);
    c.query.sortOrder = SortOrder::Newest;
    c.setQuerySource(Source::Local);
    EXPECT_EQ(c.query.sortOrder, SortOrder::Newest);
    // No fetch ran during this visit, so the catalog list was empty and had no selected row whose
    // copy could be looked up.
    EXPECT_EQ(c.selectedIndex, -1);
}

TEST_F(OnlineBrowsingTest, FilterChangesInTheCatalogFetchAgain)
{
    auto& c = *controller;
    c.setQuerySource(Source::Online);
    events.clear();

    c.toggleTag("warm");
    // In the catalog a changed filter starts a fetch instead of filtering the rows at hand, so
    // "loading" is all that is reported until the delivery.
    EXPECT_EQ(events, juce::StringArray({ "loading" }));
    settle();
    EXPECT_EQ(names(c).size(), 3);

    events.clear();
    // clearFilters() discards this text before it fetches, which is why three names come back and
    // not just "Thin".
    c.query.searchText = "thin";
    c.clearFilters();
    settle();
    EXPECT_EQ(events, juce::StringArray({ "loading", "loaded", "results", "selection" }));
    // Clearing sets A-Z here too, although the switch to the catalog had chosen most downloaded.
    EXPECT_EQ(c.query.sortOrder, SortOrder::AToZ);
    EXPECT_EQ(names(c), juce::StringArray({ "Loud", "Thin", "Warm" }));
}

TEST_F(OnlineBrowsingTest, WithoutAFittingRowOrAClientNothingStarts)
{
    auto& c = *controller;
    // Local row selected: preview and download do nothing (also without a client).
    c.selectIndex(0);
    // Success and error callbacks set the same flag, so it stays false only if neither kind is
    // called.
    bool called = false;
    c.previewSelected([&] { called = true; }, [&](juce::String) { called = true; });
    c.downloadSelected(
        home.folder(), [&](juce::File) { called = true; }, [&](juce::String) { called = true; });
    EXPECT_FALSE(c.uploadSelected([&](juce::String) { called = true; }, [&](int, juce::String) { called = true; }));
    settle();
    EXPECT_FALSE(called);
    EXPECT_EQ(c.requestGeneration, 0);
}

TEST_F(OnlineBrowsingTest, DeliveriesAfterTheSourceOrControllerWentAreDropped)
{
    auto& c = *controller;
    // Despite its name this source lives to the end of the test. It takes the place of the one
    // that is destroyed while its fetch is pending.
    CommunityBrowserSource shortLived(&store);
    c.setQuerySource(Source::Online);

    {
        auto temporary = std::make_unique<CommunityBrowserSource>(&store);
        c.browserSource = temporary.get();
        c.refreshOnlineResults();
        // Redirected before the block ends, so that the controller is not left pointing to a
        // destroyed source.
        c.browserSource = &shortLived;
    }
    settle();
    EXPECT_TRUE(c.results.empty());

    c.refreshOnlineResults();
    controller.reset();
    // The delivery finds neither the controller nor its callbacks.
    settle();
    // The events of the whole test: two fetches began, and neither reported "loaded".
    EXPECT_EQ(events, juce::StringArray({ "results", "selection", "loading", "loading" }));
}
} // namespace
