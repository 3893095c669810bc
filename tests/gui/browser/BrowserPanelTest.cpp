// The whole browser panel over the real controller and library: its footer, layout and
// keys, the folder tree it builds, and the actions on rows and folders.
#include "../fixtures/BrowserFixture.h"

#include "gui/ContextMenuOverlay.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/DesktopActions.h"
#include "gui/PresetBrowserPanel.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "support/FakeOpener.h"

#include <cstdlib>

namespace
{
using gui_test::PresetContents;
using Gui::PresetBrowserPanel;
using Service::PresetType;
using Source = Service::PresetBrowserController::QuerySource;
using Mode = Service::PresetBrowserController::Mode;

// Drives a browser panel inside a test window and checks the controller, folder tree, menus,
// dialogs and files afterwards. A test normally writes its presets first and then opens the panel,
// since the rows come from the library as it was last read. Keys, clicks and direct handler calls
// go through the panel to the controller, whose results and callbacks the assertions look at.
// Panel, window, hide counter and spinner flag are shared by the helpers of the fixture. Whatever
// finishes on a worker, in another process or in a posted message is waited for by pumping the
// message loop.
const juce::KeyPress kDown(juce::KeyPress::downKey);
const juce::KeyPress kUp(juce::KeyPress::upKey);
const juce::KeyPress kEscape(juce::KeyPress::escapeKey);

// Adds the panel and its window to the inherited library and controller. The panel keeps using the
// controller it was built with, so a test that wants another controller has to replace it before
// it makes the panel.
class BrowserPanelTest : public gui_test::BrowserFixture
{
protected:
    // The panel in a window, shown over the local library of whole presets and curves.
    PresetBrowserPanel& openPanel(int width = 700, int height = 460)
    {
        showLocal();
        panel = makePanel();
        window = std::make_unique<grs_test::TestWindow>(width, height);
        window->add(*panel, { 0, 0, width, height });
        // A hide is only counted. The window stays open, so a test can go on using the panel after
        // the browser was told to close.
        controller->onHide = [this] { ++hides; };
        panel->refreshFromController();
        return *panel;
    }

    // The panel over the controller; it notes whether a load started its spinner.
    std::unique_ptr<PresetBrowserPanel> makePanel()
    {
        auto made = std::make_unique<PresetBrowserPanel>(*controller);
        // The panel has to exist before this wrap: the lambda keeps the handler in place at this
        // moment and passes every call on to it, so the spinner still reacts while the flag is
        // noted.
        controller->onLoadingChanged = [this, shows = controller->onLoadingChanged](bool loading) {
            // The flag stays set once a load began. The later call with false must not clear it,
            // because TearDown needs to know that a delayed show was posted.
            spinnerStarted = spinnerStarted || loading;
            shows(loading);
        };
        return made;
    }

    // The first row with this name wins, and -1 means there is none. The index is valid only for
    // the present results, so it is looked up again after a deletion or a new query.
    int rowOf(const juce::String& name) const
    {
        for (size_t i = 0; i < controller->results.size(); ++i)
            if (controller->results[i].name == name)
                return (int) i;
        return -1;
    }

    // Compares the path alone, whatever the row's type or source. The root rows are therefore
    // addressed by number in the tests: 0 is the online row and 1 the local one.
    int treeRowOf(const juce::String& path) const
    {
        const auto& rows = panel->getTreeView().getRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path == path)
                return (int) i;
        return -1;
    }

    // The open context menu's item labels (the menu is the window's last child).
    Gui::ContextMenuOverlay* openMenu()
    {
        auto& top = window->content();
        // Counts down from the topmost child, so the menu opened last is found first. With three
        // children the indices are 2, 1, 0; with none the body is skipped.
        for (int i = top.getNumChildComponents(); --i >= 0;)
            if (auto* menu = dynamic_cast<Gui::ContextMenuOverlay*>(top.getChildComponent(i)))
                return menu;
        return nullptr;
    }

    // Without an open menu the list is empty, so a comparison with the expected labels fails
    // normally instead of following a null pointer.
    juce::StringArray menuItems()
    {
        juce::StringArray labels;
        if (auto* menu = openMenu())
            for (int i = 0; i < menu->getNumItems(); ++i)
                labels.add(menu->getItemButton(i).getText());
        return labels;
    }

    void closeMenu()
    {
        if (auto* menu = openMenu())
            menu->close();
        // The condition is never true, so this runs the message loop for the full 20 ms and lets
        // posted work of the closing menu finish before the next step.
        grs_test::pumpUntil([] { return false; }, 20);
    }

    // Finds the item by its exact label and clicks it as a user would. A fatal assertion in here
    // leaves only this helper; the calling test carries on with its next line.
    void chooseMenuItem(const juce::String& label)
    {
        auto* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < menu->getNumItems(); ++i)
            if (menu->getItemButton(i).getText() == label)
            {
                window->click(menu->getItemButton(i));
                grs_test::pumpUntil([] { return false; }, 20);
                // The click can close the menu and free it, so the loop must not ask it for
                // another item.
                return;
            }
        FAIL() << "no item " << label;
    }

    // Every visible child's bounds.
    std::vector<juce::Rectangle<int>> visibleBounds() const
    {
        std::vector<juce::Rectangle<int>> list;
        // Hidden children are left out because they may still hold the bounds of an earlier
        // layout.
        for (auto* child : panel->getChildren())
            if (child->isVisible())
                list.push_back(child->getBounds());
        return list;
    }

    // Declared before the panel, so that even without TearDown the panel is destroyed first, while
    // the window it sits in still exists.
    std::unique_ptr<grs_test::TestWindow> window;
    std::unique_ptr<PresetBrowserPanel> panel;
    int hides = 0;
    bool spinnerStarted = false;

    void TearDown() override
    {
        // The panel goes before its window, and both go before the base class cleans up, because
        // the panel still refers to the controller.
        panel.reset();
        window.reset();
        BrowserFixture::TearDown();
        // A spinner that was started posted its delayed show: the call frees itself when it
        // fires, also after the spinner went.
        if (spinnerStarted)
            grs_test::pumpMessages(LoadingSpinnerDelay);
    }

    // The 50 ms on top of the show delay leave room for the timer to fire late, so the pending
    // call is gone before the next test starts.
    static constexpr int LoadingSpinnerDelay = Gui::LoadingSpinner::kShowDelayMs + 50;
};

//==============================================================================
TEST_F(BrowserPanelTest, TheSpinnerTurnsUntilTheFirstRowsArriveEvenWhenThereAreNone)
{
    // With no library, then with one: the first rows are read on a worker meanwhile.
    for (const bool withPresets : { false, true })
    {
        // The second pass adds one preset to the same folders, which is why it expects one row
        // where the first expects none.
        if (withPresets)
            writePreset({ "Alpha" });
        // A fresh index over the folders, as a newly opened window has.
        Service::PresetLibraryIndex fresh { &presets, &curves, &Presets::readLibraryMetadata };
        // Index, controller and panel are declared in the order they depend on each other, so they
        // are destroyed the other way round and none outlives what it refers to.
        Service::PresetBrowserController c(fresh, &presets, &curves, Mode::TopLevel);
        c.show();
        // The panel is built after show() has started the reading, so it has to pick up a load
        // already under way and cannot rely on being told of its start.
        PresetBrowserPanel p(c);
        EXPECT_TRUE(p.getSpinner().isActive()) << withPresets;
        ASSERT_TRUE(grs_test::pumpUntil([&] { return ! fresh.isRebuilding(); }));
        // The spinner has to stop because the reading ended, not because rows came: in the first
        // pass there are none.
        EXPECT_FALSE(p.getSpinner().isActive()) << withPresets;
        EXPECT_EQ(c.results.size(), withPresets ? 1u : 0u);
    }
}

TEST_F(BrowserPanelTest, TheFooterCountsTheRowsWithThePluralRule)
{
    auto& p = openPanel();
    struct Case
    {
        int rows;
        juce::String footer;
    };
    // Zero takes the plural, and 11 would expose a rule that looks only at the last digit.
    const Case cases[] = { { 0, "0 results" }, { 1, "1 result" }, { 2, "2 results" }, { 11, "11 results" } };
    for (const auto& c : cases)
    {
        // Blank items are enough here, since the footer depends on the number of rows and not on
        // what they hold.
        controller->results.resize((size_t) c.rows);
        p.setResultsFooter();
        EXPECT_EQ(p.statusText, c.footer) << c.rows;
    }

    // Loading and errors write their own texts; the next results bring the count back.
    controller->results.clear();
    // The callbacks are called by hand, so the texts are checked without any request being made.
    controller->onLoadingChanged(true);
    EXPECT_EQ(p.statusText, "Loading from KorvelCommunity...");
    EXPECT_TRUE(p.getSpinner().isActive());
    controller->onError("Server down");
    EXPECT_EQ(p.statusText, "Online error: Server down");
    // The error alone has to stop the spinner; no call with false comes before it.
    EXPECT_FALSE(p.getSpinner().isActive());
    // Recomputing fills the list from the library again and so replaces the error text. The
    // expected plural fits because this test wrote no preset.
    controller->recomputeResults();
    EXPECT_EQ(p.statusText, juce::String(controller->results.size()) + " results");
}

TEST_F(BrowserPanelTest, ThePillRowTakesThirtyPixelsFromTheBodyOnlyWhileTagsAreActive)
{
    writePreset({ "Alpha", "", "Warm" });
    writePreset({ "Bravo", "", "Warm, Tube" });
    auto& p = openPanel(700, 460);

    EXPECT_FALSE(p.getTagPills().isVisible());
    // The bounds are kept as copies from before the tag is switched on, so that the later layout
    // can be measured against them.
    const auto listBefore = p.getListView().getBounds();
    const auto treeBefore = p.getTreeView().getBounds();
    // Inner area 672 x 432: footer 22 + 8, toolbar 24 + 8; the body takes the rest.
    EXPECT_EQ(listBefore, juce::Rectangle<int>(14 + 160 + 8, 14 + 32, 672 - 168, 432 - 30 - 32));
    // The right-hand controls are placed from the inner right edge, 14 + 672 = 686. OK starts at
    // 636, Sort at 586 and Filter at 482, which leaves 4 pixels between Filter's end at 582 and
    // Sort.
    EXPECT_EQ(p.getOkButton().getBounds(), juce::Rectangle<int>(14 + 672 - 50, 14 + 432 - 22, 50, 22));
    EXPECT_EQ(p.getFooterBounds(), juce::Rectangle<int>(14, 14 + 432 - 22, 672, 22));
    EXPECT_EQ(p.getInitButton().getBounds(), juce::Rectangle<int>(14, 14, 60, 24));
    EXPECT_EQ(p.getSortButton().getBounds(), juce::Rectangle<int>(14 + 672 - 100, 14, 100, 24));
    EXPECT_EQ(p.getFilterButton().getBounds(), juce::Rectangle<int>(14 + 672 - 204, 14, 100, 24));

    // The pill row is 22 high with a gap of 8, together 30. The list moves from y 46 to 76 and
    // shrinks from 370 to 340, so its lower edge stays at 416, 8 above the footer.
    controller->toggleTag("Warm");
    EXPECT_TRUE(p.getTagPills().isVisible());
    EXPECT_EQ(p.getTagPills().getBounds(), juce::Rectangle<int>(14, 46, 672, 22));
    EXPECT_EQ(p.getListView().getHeight(), listBefore.getHeight() - 30);
    EXPECT_EQ(p.getTreeView().getHeight(), treeBefore.getHeight() - 30);
    EXPECT_EQ(p.getListView().getY(), listBefore.getY() + 30);
    // The spinner covers the list and not the whole panel, so it has to move along when the pills
    // push the list down.
    EXPECT_EQ(p.getSpinner().getBounds(), p.getListView().getBounds());

    controller->toggleTag("Warm");
    EXPECT_FALSE(p.getTagPills().isVisible());
    EXPECT_EQ(p.getListView().getBounds(), listBefore);
}

TEST_F(BrowserPanelTest, NarrowSizesNeverGiveNegativeBounds)
{
    writePreset({ "Alpha", "", "Warm" });
    auto& p = openPanel();
    // An active tag adds the pill row, which makes the height tightest. At height 50 the sum is 50
    // - 28 - 30 - 32 - 30 = -70 for the body unless the layout stops at zero.
    controller->toggleTag("Warm");
    // The two margins alone take 28 pixels, so the first three sizes are smaller than the margins,
    // while the later ones run out of room for the toolbar or the body.
    const juce::Rectangle<int> sizes[] = { { 0, 0 }, { 1, 1 }, { 20, 20 }, { 40, 60 }, { 100, 50 }, { 180, 90 } };
    for (const bool edit : { false, true })
    {
        // The second pass repeats the sizes with the edit pane in place of the list. A row is
        // selected first because the pane edits the selected preset.
        if (edit)
        {
            controller->selectIndex(0);
            p.showEditView();
        }
        for (const auto& size : sizes)
        {
            p.setSize(size.getWidth(), size.getHeight());
            for (const auto& bounds : visibleBounds())
            {
                EXPECT_GE(bounds.getWidth(), 0) << size.toString() << " " << bounds.toString();
                EXPECT_GE(bounds.getHeight(), 0) << size.toString() << " " << bounds.toString();
            }
            EXPECT_GE(p.getFooterBounds().getHeight(), 0);
        }
    }
}

TEST_F(BrowserPanelTest, LocalRowsLoadAtOnceAndTheArrowKeysStepWithoutWrapping)
{
    writePreset({ "Alpha" });
    writePreset({ "Bravo" });
    writePreset({ "Charlie" });
    auto& p = openPanel();
    juce::StringArray loaded;
    controller->onLoadPresetFile = [&](const juce::File& f) { loaded.add(f.getFileNameWithoutExtension()); };
    // Keys go to the focused component, so without this the presses below would never reach the
    // panel.
    ASSERT_TRUE(window->focus(p));

    // Nothing selected: Up does nothing, Down takes the first row.
    EXPECT_TRUE(window->key(kUp));
    // The key is consumed although nothing happens, so it does not travel on to the owner of the
    // panel.
    EXPECT_EQ(controller->selectedIndex, -1);
    EXPECT_TRUE(window->key(kDown));
    EXPECT_EQ(controller->selectedIndex, 0);
    EXPECT_TRUE(window->key(kDown));
    EXPECT_TRUE(window->key(kDown));
    EXPECT_TRUE(window->key(kDown)); // the last row: consumed, nothing more
    // Four presses over three rows give the indices 0, 1, 2, 2. The load list checked next has
    // three entries, so the press at the end did not load Charlie again.
    EXPECT_EQ(controller->selectedIndex, 2);
    EXPECT_EQ(loaded, juce::StringArray({ "Alpha", "Bravo", "Charlie" }));
    EXPECT_TRUE(window->key(kUp));
    // Up goes from row 2 to row 1 and loads Bravo a second time, as the fourth entry.
    EXPECT_EQ(loaded[3], "Bravo");

    // A click on a row loads it; a double click loads it and closes the browser.
    loaded.clear();
    p.handleRowClicked(rowOf("Alpha"));
    EXPECT_EQ(loaded, juce::StringArray("Alpha"));
    EXPECT_EQ(hides, 0);
    p.handleRowDoubleClicked(rowOf("Charlie"));
    // The handler is called without a preceding single click, so exactly one more entry shows that
    // the double click loads by itself, and only once.
    EXPECT_EQ(loaded, juce::StringArray({ "Alpha", "Charlie" }));
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(controller->visible);
}

TEST_F(BrowserPanelTest, TypedLettersGoToTheOwnerOrTheOwnSearchBox)
{
    writePreset({ "Alpha" });
    writeCurve({ "Bend" });
    writeCurve({ "Curl" });
    auto& p = openPanel();
    ASSERT_TRUE(window->focus(p));

    // The top-level browser has no search box of its own: letters go to the owner, and are
    // consumed even without one.
    EXPECT_FALSE(p.getSearchEditor().isVisible());
    // No owner callback is set yet. The letter is swallowed here, which is why the text collected
    // below starts with "b".
    EXPECT_TRUE(window->key(juce::KeyPress('a', juce::ModifierKeys(), 'a')));
    juce::String typed;
    p.onTextTyped = [&](const juce::String& text) { typed += text; };
    EXPECT_TRUE(window->key(juce::KeyPress('b', juce::ModifierKeys(), 'b')));
    // Shift still counts as typing, and the character arrives in its own case.
    EXPECT_TRUE(window->key(juce::KeyPress('B', juce::ModifierKeys::shiftModifier, 'B')));
    EXPECT_EQ(typed, "bB");
    // Shortcuts with Ctrl are not typing.
    EXPECT_FALSE(window->key(juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 'z')));

    // Edit mode: Escape returns to the list, and the keys of the list do nothing.
    controller->selectIndex(0);
    p.showEditView();
    // Opening the edit view may move the focus into one of its fields, so it is put back on the
    // panel before the panel's own keys are tried.
    ASSERT_TRUE(window->focus(p));
    EXPECT_FALSE(window->key(kDown));
    EXPECT_TRUE(window->key(kEscape));
    // Escape undoes one level at a time: the first press only leaves the edit view and the hide
    // count stays 0, the second closes the browser.
    EXPECT_FALSE(p.isEditMode());
    EXPECT_EQ(hides, 0);
    ASSERT_TRUE(window->focus(p));
    EXPECT_TRUE(window->key(kEscape));
    EXPECT_EQ(hides, 1);
}

TEST_F(BrowserPanelTest, TheLaneBrowsersSearchBoxFiltersAndEscapeClearsItThenHides)
{
    writeCurve({ "Bend" });
    writeCurve({ "Curl" });
    writeCurve({ "Bent" });
    // openPanel is not used because this browser needs a controller in lane mode. The swap comes
    // before makePanel, as the panel holds on to the controller it is given.
    controller = std::make_unique<Service::PresetBrowserController>(index, &presets, &curves, Mode::Lane);
    showAndWait();
    panel = makePanel();
    window = std::make_unique<grs_test::TestWindow>(700, 460);
    window->add(*panel, { 0, 0, 700, 460 });
    controller->onHide = [this] { ++hides; };
    juce::StringArray loaded;
    controller->onLoadCurveFile = [&](const juce::File& f) { loaded.add(f.getFileNameWithoutExtension()); };

    auto& search = panel->getSearchEditor();
    ASSERT_TRUE(search.isVisible());
    EXPECT_EQ(search.getName(), "presetBrowserSearch");
    EXPECT_EQ(search.getBounds(), juce::Rectangle<int>(14, 14, 672, 28));

    // A letter typed on the panel lands in the box and filters.
    ASSERT_TRUE(window->focus(*panel));
    window->key(juce::KeyPress('b', juce::ModifierKeys(), 'b'));
    window->key(juce::KeyPress('e', juce::ModifierKeys(), 'e'));
    // The framework editor tells of its changes from a posted message.
    grs_test::pumpUntil([&] { return controller->query.searchText == "be"; }, 2000);
    EXPECT_TRUE(search.hasKeyboardFocus(true));
    EXPECT_EQ(search.getText(), "be");
    EXPECT_EQ(controller->query.searchText, "be");
    // "be" matches Bend and Bent but not Curl.
    EXPECT_EQ(controller->results.size(), 2u);

    // The arrows in the box step and load.
    window->key(kDown);
    // Three presses over two rows: the third one stands on the last row already and loads nothing,
    // so two names are expected.
    window->key(kDown);
    window->key(kDown);
    EXPECT_EQ(loaded, juce::StringArray({ "Bend", "Bent" }));

    window->key(kEscape);
    grs_test::pumpUntil([&] { return controller->query.searchText.isEmpty(); }, 2000);
    EXPECT_EQ(search.getText(), "");
    EXPECT_EQ(controller->query.searchText, "");
    // The cleared search brings back all three curves, and the browser is still open. Only an
    // Escape with an empty box hides it.
    EXPECT_EQ(controller->results.size(), 3u);
    EXPECT_EQ(hides, 0);
    window->key(kEscape);
    EXPECT_EQ(hides, 1);

    // Suppressed by the owner, the box goes.
    panel->ownSearchBoxSuppressed = true;
    // The flag is a plain field, so setting it changes nothing on screen until the visibility is
    // worked out again.
    panel->updateModeVisibility();
    EXPECT_FALSE(search.isVisible());
}

TEST_F(BrowserPanelTest, AFolderFilterWhoseFolderWentIsResetToTheWholeLibrary)
{
    writePreset({ "Alpha" });
    const auto gone = writePreset({ "Warm" }, "Drive");
    auto& p = openPanel();
    const int drive = treeRowOf("User/Drive");
    ASSERT_GE(drive, 0);
    // The point lies 10 pixels below the top of the wanted row and is given in the tree content's
    // coordinates. A real click is used so that the tree's selection is set together with the
    // query.
    window->click(p.getTreeView().getContent(),
                  { 20.0f, (float) (drive * Gui::PresetBrowserTreeView::kRowHeight + 10) });
    EXPECT_EQ(controller->query.folder, "User/Drive");
    EXPECT_EQ(controller->query.presetType, PresetType::WholePreset);
    EXPECT_EQ(p.getTreeView().getSelectedRow(), drive);
    EXPECT_EQ(controller->results.size(), 1u);

    // The folder's only preset is deleted: its row is pruned and the filter goes with it.
    ASSERT_TRUE(gone.deleteFile());
    // The file was deleted behind the library's back. The index has to be told of that one path
    // before the results are recomputed, or the preset would still be listed.
    index.invalidate(gone);
    controller->recomputeResults();
    EXPECT_EQ(controller->query.folder, "");
    // Folder and type were set together by the click and have to be reset together; a type left
    // behind would go on hiding the curves.
    EXPECT_EQ(controller->query.presetType, PresetType::Any);
    EXPECT_EQ(p.getTreeView().getSelectedRow(), 1);
    EXPECT_EQ(controller->results.size(), 1u);
    EXPECT_EQ(treeRowOf("User/Drive"), -1);
}

TEST_F(BrowserPanelTest, TheFolderTreeFollowsEveryChangeOfTheLibraryAndTheQuery)
{
    writePreset({ "Alpha", {}, "Warm" }, "Drive");
    writeCurve({ "Bend" }, "Shapes");
    auto& p = openPanel();
    const auto countOf = [this](const juce::String& path) {
        // A missing row gives -1, which keeps a pruned folder apart from one that is shown with a
        // count of 0.
        const int row = treeRowOf(path);
        return row < 0 ? -1 : panel->getTreeView().getRows()[(size_t) row].count;
    };
    EXPECT_EQ(countOf("User/Drive"), 1);
    EXPECT_EQ(countOf("User/Shapes"), 1);

    // As at every opening: a second refresh over the same rows and query shows the same tree.
    const auto before = p.getTreeView().getRows().size();
    // Nothing changed in between, so rows appended instead of rebuilt would show up as a longer
    // tree.
    p.refreshFromController();
    EXPECT_EQ(p.getTreeView().getRows().size(), before);
    EXPECT_EQ(countOf("User/Drive"), 1);

    // A file added between two openings, and one changed, show at the next opening.
    writePreset({ "Beta", {}, "Warm" }, "Fuzz");
    writePreset({ "Alpha", {}, "Cold" }, "Drive");
    showLocal();
    p.refreshFromController();
    EXPECT_EQ(countOf("User/Fuzz"), 1);
    // The local root counts presets and curves together: Alpha, Bend and Beta. Rewriting Alpha
    // with another tag must not count it twice.
    EXPECT_EQ(p.getTreeView().getRows()[1].count, 3);

    // The search, the tags and the scope each count and prune the tree anew.
    controller->setSearchText("beta");
    EXPECT_EQ(countOf("User/Fuzz"), 1);
    EXPECT_EQ(countOf("User/Drive"), -1);
    controller->setSearchText({});
    EXPECT_EQ(countOf("User/Drive"), 1);
    controller->toggleTag("Warm");
    EXPECT_EQ(countOf("User/Drive"), -1); // its preset is tagged "Cold" now
    EXPECT_EQ(countOf("User/Fuzz"), 1);
    controller->toggleTag("Warm");
    // The scope is written directly to the query, so the recompute has to be called by hand,
    // unlike after setSearchText and toggleTag. Scope 2 leaves the curve folder and prunes the
    // preset folder.
    controller->query.scope = 2;
    controller->recomputeResults();
    EXPECT_EQ(countOf("User/Fuzz"), -1);
    EXPECT_EQ(countOf("User/Shapes"), 1);
    controller->query.scope = 0;
    controller->recomputeResults();

    // A row re-read on its own (a saved or downloaded file) is counted too.
    const auto saved = writePreset({ "Gamma" }, "Saved");
    controller->refreshAndSelect(saved);
    EXPECT_EQ(countOf("User/Saved"), 1);
    // Gamma is the fourth item after Alpha, Bend and Beta, so the total has followed without
    // another showLocal.
    EXPECT_EQ(p.getTreeView().getRows()[1].count, 4);
}

TEST_F(BrowserPanelTest, ThePublishIconOpensThePaneOnlyForLocalUserPresets)
{
    writePreset({ "Mine" });
    writePreset({ "Stock" }, {}, true);
    auto& p = openPanel();
    int publishes = 0;
    p.onPublishRequested = [&] { ++publishes; };

    // A factory preset is refused although its row exists; row 99 is refused because it lies
    // outside the results.
    p.handlePublishClicked(rowOf("Stock"));
    EXPECT_FALSE(p.isEditMode());
    p.handlePublishClicked(99);
    EXPECT_FALSE(p.isEditMode());

    p.handlePublishClicked(rowOf("Mine"));
    ASSERT_TRUE(p.isEditMode());
    EXPECT_TRUE(p.getEditPane().isVisible());
    EXPECT_FALSE(p.getListView().isVisible());
    EXPECT_EQ(p.getEditPane().getSaveButton().getText(), "Publish");
    EXPECT_EQ(p.getContextualInfo(), "Editing preset metadata");

    // Cancelling publishes nothing and puts the save button back.
    p.getEditPane().onCancelled();
    EXPECT_FALSE(p.isEditMode());
    // The pane is reused for ordinary edits, so the button label set by the publish icon must not
    // outlast a cancel.
    EXPECT_EQ(p.getEditPane().getSaveButton().getText(), "Save");
    EXPECT_EQ(publishes, 0);

    // A save after the publish icon asks the owner to publish; after the edit icon it does not.
    p.handlePublishClicked(rowOf("Mine"));
    p.getEditPane().onSaved();
    EXPECT_EQ(publishes, 1);
    controller->selectIndex(rowOf("Mine"));
    p.showEditView();
    // The same save callback fires as before, but this time the pane was opened for editing. The
    // count stays at 1, so the earlier wish to publish was used up by the first save.
    p.getEditPane().onSaved();
    EXPECT_EQ(publishes, 1);
}

TEST_F(BrowserPanelTest, OnlineRowsCannotBePublished)
{
    goOnline(2);
    auto& p = openPanel();
    controller->setQuerySource(Source::Online);
    fetchOnline();
    // Without rows the click on row 0 would be refused as out of range, and the check below would
    // pass without showing anything about online rows.
    ASSERT_FALSE(controller->results.empty());
    p.handlePublishClicked(0);
    EXPECT_FALSE(p.isEditMode());
}

TEST_F(BrowserPanelTest, FolderRowsResolveToTheirFolders)
{
    const auto custom = home.folder().getChildFile("Extra Presets");
    ASSERT_TRUE(custom.createDirectory());
    // The custom folder is registered before the panel opens, so that the first tree already has a
    // row for it.
    presets.customFolders.push_back(custom);
    writePreset({ "Top" });
    writePreset({ "Warm" }, "Drive");
    writePreset({ "Stock" }, "Bass", true);
    writeTree(custom.getChildFile("Far.grspreset"), presetTree({ "Far" }));
    writeCurve({ "Bend" }, "Shapes");
    auto& p = openPanel();

    // One expected resolution for each kind of row. The empty path and "User" both lead to the
    // user folder, while "Bass" leads to the factory folder, since factory paths carry no prefix.
    struct Case
    {
        juce::String path;
        bool online;
        juce::File directory;
        bool custom;
        PresetType kind;
    };
    const Case cases[] = {
        { "", false, userPresets, false, PresetType::WholePreset },
        { "User", false, userPresets, false, PresetType::WholePreset },
        { "User/Drive", false, userPresets.getChildFile("Drive"), false, PresetType::WholePreset },
        { "Bass", false, factoryPresets.getChildFile("Bass"), false, PresetType::WholePreset },
        { "Extra Presets", false, custom, true, PresetType::WholePreset },
        { "User/Shapes", false, userCurves.getChildFile("Shapes"), false, PresetType::Curve },
    };
    const auto& rows = p.getTreeView().getRows();
    for (const auto& c : cases)
    {
        int row = -1;
        // The type is compared as well as the path, because presets and curves can both have a
        // folder row of the same name. The root row is the one with an empty path and the type
        // Any.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].path == c.path && ! rows[i].online
                && (c.path.isNotEmpty() ? rows[i].type == c.kind : rows[i].type == PresetType::Any))
                row = (int) i;
        ASSERT_GE(row, 0) << c.path;
        const auto target = p.resolveFolderRow(row);
        EXPECT_TRUE(target.valid) << c.path;
        EXPECT_EQ(target.directory, c.directory) << c.path;
        EXPECT_EQ(target.isCustom, c.custom) << c.path;
        EXPECT_EQ(target.kind, c.kind) << c.path;
    }

    // The online row has no folder and no menu; nor has a row out of range.
    EXPECT_FALSE(p.resolveFolderRow(0).valid);
    // Indices past either end have to give an invalid target instead of reading outside the rows.
    EXPECT_FALSE(p.resolveFolderRow(999).valid);
    EXPECT_FALSE(p.resolveFolderRow(-1).valid);

    // Without a user folder the "Local" row stands for the factory folder.
    ASSERT_TRUE(userPresets.deleteRecursively());
    // The tree was not refreshed after the deletion, so the row itself is unchanged: the folder is
    // looked up on disk at each call.
    EXPECT_EQ(p.resolveFolderRow(1).directory, factoryPresets);
}

TEST_F(BrowserPanelTest, TheFolderMenusOfferTheirItemsByRow)
{
    const auto custom = home.folder().getChildFile("Extra Presets");
    ASSERT_TRUE(custom.createDirectory());
    presets.customFolders.push_back(custom);
    writePreset({ "Top" });
    writePreset({ "Warm" }, "Drive");
    writeTree(custom.getChildFile("Far.grspreset"), presetTree({ "Far" }));
    auto& p = openPanel();

    struct Case
    {
        juce::String path;
        juce::StringArray items;
    };
    // Adding is offered on the local root and removing on a custom folder, while restoring the
    // factory presets is offered on each of these rows.
    const Case cases[] = {
        { "", { "Show in Finder", "Copy Path", "Add Folder...", "Restore factory presets" } },
        { "User/Drive", { "Show in Finder", "Copy Path", "Restore factory presets" } },
        { "Extra Presets", { "Show in Finder", "Copy Path", "Remove Folder", "Restore factory presets" } },
    };
    for (const auto& c : cases)
    {
        const int row = c.path.isEmpty() ? 1 : treeRowOf(c.path);
        ASSERT_GE(row, 0) << c.path;
        p.handleTreeRowRightClicked(row);
        EXPECT_EQ(menuItems(), c.items) << c.path;
        // The menu has to be gone before the next round, or openMenu could find the old one and
        // compare the wrong labels.
        closeMenu();
    }

    // The online row gets no menu; a folder that went gets none either.
    p.handleTreeRowRightClicked(0);
    EXPECT_EQ(openMenu(), nullptr);
    // The row number is taken while the folder exists. The tree is not refreshed after the
    // deletion, so the click meets a row whose folder is gone.
    const int drive = treeRowOf("User/Drive");
    ASSERT_TRUE(userPresets.getChildFile("Drive").deleteRecursively());
    p.handleTreeRowRightClicked(drive);
    EXPECT_EQ(openMenu(), nullptr);

    // Without user and factory folder the "Local" row still offers adding and restoring.
    ASSERT_TRUE(userPresets.deleteRecursively());
    p.handleTreeRowRightClicked(1);
    EXPECT_EQ(menuItems(), juce::StringArray({ "Add Folder...", "Restore factory presets" }));
    closeMenu();

    // "Copy Path" of a result row puts the file's path on the clipboard.
    const auto far = rowOf("Far");
    ASSERT_GE(far, 0);
    // A result row stands for one file, so its menu leaves out the items that act on folders or on
    // the whole library.
    p.handleRowRightClicked(far);
    EXPECT_EQ(menuItems(), juce::StringArray({ "Show in Finder", "Copy Path" }));
    chooseMenuItem("Copy Path");
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), custom.getChildFile("Far.grspreset").getFullPathName());
    EXPECT_EQ(openMenu(), nullptr);
}

TEST_F(BrowserPanelTest, AddingAndRemovingFoldersKeepsTheStoredList)
{
    writePreset({ "Top" });
    auto& p = openPanel();
    const auto extra = home.folder().getChildFile("Extra");
    writeTree(extra.getChildFile("Far.grspreset"), presetTree({ "Far" }));
    const auto inside = userPresets.getChildFile("Inner");
    ASSERT_TRUE(inside.createDirectory());
    const auto file = home.folder().getChildFile("Korvel/custom-scan-paths.xml");

    // Inside the user or factory folder, or not a folder: refused without a trace.
    p.addCustomFolder(PresetType::WholePreset, inside);
    p.addCustomFolder(PresetType::WholePreset, factoryPresets.getChildFile("Sub"));
    p.addCustomFolder(PresetType::WholePreset, extra.getChildFile("Far.grspreset"));
    EXPECT_TRUE(presets.customFolders.empty());
    // A refused folder must not even create the settings file; an empty list written to disk would
    // be a trace as well.
    EXPECT_FALSE(file.exists());

    p.addCustomFolder(PresetType::WholePreset, extra);
    p.addCustomFolder(PresetType::WholePreset, extra);
    // The second call with the same folder adds nothing, so one entry remains both in memory and
    // in the stored list.
    ASSERT_EQ(presets.customFolders.size(), 1u);
    EXPECT_EQ(Service::CustomScanPathsService::getPaths(PresetType::WholePreset),
              juce::StringArray(extra.getFullPathName()));
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(file.loadFileAsString().contains("grsPaths"));
    // Adding the folder also rescans the library: Far appears without another showLocal.
    EXPECT_GE(rowOf("Far"), 0);

    const int row = treeRowOf("Extra");
    ASSERT_GE(row, 0);
    p.handleTreeRowRightClicked(row);
    chooseMenuItem("Remove Folder");
    EXPECT_TRUE(presets.customFolders.empty());
    EXPECT_TRUE(Service::CustomScanPathsService::getPaths(PresetType::WholePreset).isEmpty());
    // The rows are rebuilt when the folder is removed, and the selection is dropped because its
    // index could now mean another preset.
    EXPECT_EQ(rowOf("Far"), -1);
    EXPECT_EQ(controller->selectedIndex, -1);
}

TEST_F(BrowserPanelTest, ShowInFinderStartsTheFileManagerWithThePathAsOneArgument)
{
    // A stand-in file manager first on PATH that logs its arguments, one per line.
    const grs_test::FakeOpener opener(home.folder());
    ASSERT_TRUE(opener.isReady());
    const auto& log = opener.log();
    const auto fake = opener.program();

    // A folder whose name would run commands in a shell (which would run in this folder).
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The working folder belongs to the whole process. It is moved so that a relative "touch ran"
    // would create exactly the marker checked below, and it is put back at the end.
    ASSERT_TRUE(home.folder().setAsCurrentWorkingDirectory());
    const auto marker = home.folder().getChildFile("ran");
    // Quotes, both forms of command substitution and a semicolon: a shell reading this name would
    // run touch, while a program given it as one argument sees plain text.
    const juce::String hostile = "Odd \"quote\" $(touch ran) `touch ran` 'x' ; touch ran";
    writePreset({ "Far" }, hostile);
    auto& p = openPanel();
    const int row = treeRowOf("User/" + hostile);
    ASSERT_GE(row, 0);
    p.handleTreeRowRightClicked(row);
    chooseMenuItem("Show in Finder");

    ASSERT_TRUE(grs_test::pumpUntil([&] { return log.existsAsFile(); }, 10000));
    // The log can exist before the other process has finished writing to it, so it gets a moment
    // more before it is read.
    juce::Thread::sleep(100);
    // The opener writes one line per argument, so a single line with the whole path shows that the
    // name was neither split nor changed.
    EXPECT_EQ(log.loadFileAsString(), userPresets.getChildFile(hostile).getFullPathName() + "\n");
    EXPECT_FALSE(marker.exists());

    // A file's row shows its folder; nothing starts for a folder that does not exist.
    ASSERT_TRUE(log.deleteFile());
    // The file's path is first turned into its folder, so the log has to show the same line as for
    // the folder row. The old log was deleted so that the wait below sees a new start.
    EXPECT_TRUE(Gui::DesktopActions::revealFolder(
        Gui::DesktopActions::folderToReveal(userPresets.getChildFile(hostile).getChildFile("Far.grspreset"))));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return log.existsAsFile(); }, 10000));
    juce::Thread::sleep(100);
    EXPECT_EQ(log.loadFileAsString(), userPresets.getChildFile(hostile).getFullPathName() + "\n");
    EXPECT_FALSE(Gui::DesktopActions::revealFolder(home.folder().getChildFile("missing")));
    EXPECT_FALSE(Gui::DesktopActions::revealFolder(fake));
    EXPECT_FALSE(marker.exists());
    cwd.setAsCurrentWorkingDirectory();
}

TEST_F(BrowserPanelTest, DeleteConfirmsByNameAndActsOnThatRowAlone)
{
    writePreset({ "Alpha" });
    const auto bravo = writePreset({ "Bravo" });
    writePreset({ "Charlie" });
    auto& p = openPanel();

    p.handleTrashClicked(rowOf("Bravo"));
    auto* overlay = p.getDeleteOverlay();
    ASSERT_NE(overlay, nullptr);
    // The overlay hangs on the window's content and not on the panel, so the panel has to keep
    // track of it and remove it itself.
    EXPECT_EQ(overlay->getParentComponent(), &window->content());
    EXPECT_EQ(overlay->dialog.getMessage(), "Are you sure you want to delete \"Bravo\"?");
    EXPECT_EQ(overlay->dialog.getWidth(), 340);
    EXPECT_EQ(overlay->dialog.getHeight(), 130);
    EXPECT_EQ(controller->selectedIndex, rowOf("Bravo"));

    // The keys go to the dialog; even a selection moved meanwhile does not change the target.
    EXPECT_TRUE(overlay->dialog.hasKeyboardFocus(true));
    // Had the key reached the list, the selection would have moved on from Bravo.
    window->key(kDown);
    EXPECT_EQ(controller->selectedIndex, rowOf("Bravo"));
    // The selection is moved on purpose while the dialog is open. The confirm below still has to
    // delete Bravo, the row the dialog was opened for.
    controller->selectIndex(rowOf("Charlie"));

    // With the desktop trash present the file goes there, with its record.
    const auto trash = Gui::DesktopActions::trashFilesFolder();
    ASSERT_TRUE(trash.createDirectory());
    // Confirming removes the overlay, so the pointer from above must not be used after this line;
    // the panel is asked again instead.
    overlay->dialog.onConfirm();
    EXPECT_EQ(p.getDeleteOverlay(), nullptr);
    EXPECT_FALSE(bravo.exists());
    EXPECT_TRUE(trash.getChildFile("Bravo.grspreset").existsAsFile());
    const auto record = Gui::DesktopActions::trashInfoFolder().getChildFile("Bravo.grspreset.trashinfo");
    ASSERT_TRUE(record.existsAsFile());
    // The record stores the path with percent escapes, so a space in the home folder's path has to
    // be expected as %20.
    EXPECT_TRUE(record.loadFileAsString().contains("Path=" + bravo.getFullPathName().replace(" ", "%20")));
    EXPECT_EQ(rowOf("Bravo"), -1);
    EXPECT_GE(rowOf("Alpha"), 0);
    EXPECT_GE(rowOf("Charlie"), 0);
    // The selection is cleared instead of staying at its old index, where another preset may have
    // moved up.
    EXPECT_EQ(controller->selectedIndex, -1);

    // Without a trash the file is deleted for good.
    const auto charlie = userPresets.getChildFile("Charlie.grspreset");
    // The files folder's parent is removed, which takes the records along and leaves no trash for
    // the next delete.
    ASSERT_TRUE(trash.getParentDirectory().deleteRecursively());
    p.handleTrashClicked(rowOf("Charlie"));
    p.getDeleteOverlay()->dialog.onConfirm();
    EXPECT_FALSE(charlie.exists());
    EXPECT_EQ(rowOf("Charlie"), -1);

    // Cancel keeps the file; a file that went meanwhile changes nothing.
    const auto alpha = userPresets.getChildFile("Alpha.grspreset");
    p.handleTrashClicked(rowOf("Alpha"));
    p.getDeleteOverlay()->dialog.onCancel();
    EXPECT_EQ(p.getDeleteOverlay(), nullptr);
    EXPECT_TRUE(alpha.existsAsFile());
    p.handleTrashClicked(rowOf("Alpha"));
    // The file vanishes between the question and the answer, so the confirm has to cope with a
    // missing file and still close the dialog.
    ASSERT_TRUE(alpha.deleteFile());
    p.getDeleteOverlay()->dialog.onConfirm();
    EXPECT_EQ(p.getDeleteOverlay(), nullptr);
    grs_test::pumpUntil([] { return false; }, 20);
}

TEST_F(BrowserPanelTest, DeleteDialogKeysEscapeCancelsReturnDeletesAndTheArrowsComeBack)
{
    writePreset({ "Alpha" });
    const auto bravo = writePreset({ "Bravo" });
    writePreset({ "Charlie" });
    auto& p = openPanel();

    p.handleTrashClicked(rowOf("Bravo"));
    ASSERT_NE(p.getDeleteOverlay(), nullptr);
    ASSERT_TRUE(window->key(kEscape));
    EXPECT_EQ(p.getDeleteOverlay(), nullptr);
    EXPECT_TRUE(bravo.existsAsFile());
    EXPECT_TRUE(p.hasKeyboardFocus(true));
    // The selection still stands on Bravo, the second of three rows, so Down has Charlie to move
    // to and the result is kept + 1.
    const int kept = controller->selectedIndex;
    window->key(kDown);
    EXPECT_EQ(controller->selectedIndex, kept + 1);

    p.handleTrashClicked(rowOf("Bravo"));
    ASSERT_NE(p.getDeleteOverlay(), nullptr);
    ASSERT_TRUE(window->key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(p.getDeleteOverlay(), nullptr);
    EXPECT_FALSE(bravo.exists());
    EXPECT_EQ(rowOf("Bravo"), -1);
    EXPECT_TRUE(p.hasKeyboardFocus(true));
    window->key(kDown);
    // Which row is taken after the deletion is left open; what counts is that the key reaches the
    // list and selects something.
    EXPECT_GE(controller->selectedIndex, 0);
    grs_test::pumpUntil([] { return false; }, 20);
}

TEST_F(BrowserPanelTest, DeletingAFactoryPresetHidesItUntilTheFactoryPresetsAreRestored)
{
    writePreset({ "Mine" });
    const auto stock = writePreset({ "Stock" }, "Bass", true);
    auto& p = openPanel();
    const int row = rowOf("Stock");
    ASSERT_GE(row, 0);
    // The key is copied out now, because the row leaves the results as soon as the preset is
    // hidden.
    const auto key = controller->results[(size_t) row].overrideKey;
    ASSERT_TRUE(key.isNotEmpty());

    p.handleTrashClicked(row);
    p.getDeleteOverlay()->dialog.onConfirm();
    // A factory preset stays on disk. The delete only records an override under its key, and that
    // is what lets the restore bring it back.
    EXPECT_TRUE(stock.existsAsFile());
    EXPECT_TRUE(Service::FactoryOverrideService::isHidden(key));
    EXPECT_EQ(rowOf("Stock"), -1);

    p.handleTreeRowRightClicked(1);
    chooseMenuItem("Restore factory presets");
    EXPECT_FALSE(Service::FactoryOverrideService::isHidden(key));
    EXPECT_GE(rowOf("Stock"), 0);
    EXPECT_EQ(controller->selectedIndex, -1);
}

TEST_F(BrowserPanelTest, OnlineRowsArePreviewedOnAClickAndDownloadedOnADoubleClick)
{
    goOnline(3);
    auto& p = openPanel();
    controller->setQuerySource(Source::Online);
    fetchOnline();
    ASSERT_GE(controller->results.size(), 2u);
    // Both items are copied, since later answers can change the results while their slugs are
    // still needed to script the service.
    const auto first = controller->results[0];
    const auto second = controller->results[1];

    // Two quick previews: the first answers late and is dropped.
    ASSERT_TRUE(service->script("GET", "/api/download/" + first.remoteSlug, R"({"body": "first", "delay_ms": 300})"));
    // The second answer has no delay, so it overtakes the first one, which is held back for 300
    // ms.
    ASSERT_TRUE(service->script("GET", "/api/download/" + second.remoteSlug, R"({"body": "second"})"));
    juce::StringArray previews;
    controller->onPresetData = [&](const juce::MemoryBlock& bytes, const Service::BrowserItem&) {
        previews.add(bytes.toString());
    };
    p.handleRowClicked(0);
    EXPECT_EQ(p.statusText, "Previewing...");
    p.handleRowClicked(1);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! previews.isEmpty(); }, 20000));
    // The wait of 600 ms is longer than the first answer's 300 ms delay, so a stale preview would
    // have arrived by now and would appear as an extra entry.
    grs_test::pumpUntil([] { return false; }, 600);
    EXPECT_EQ(previews, juce::StringArray("second"));
    EXPECT_EQ(p.statusText, juce::String(controller->results.size()) + " results");

    // A failing preview says so.
    ASSERT_TRUE(service->script("GET", "/api/download/" + first.remoteSlug, R"({"status": 500})"));
    p.handleRowClicked(0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.statusText.startsWith("Preview failed: "); }, 20000));

    // A double click downloads into the user folder's Downloads and keeps the browser open.
    ASSERT_TRUE(service->script("GET", "/api/download/" + second.remoteSlug, R"({"body": "downloaded bytes"})"));
    // Stays empty until the download callback runs, which lets the assertion below tell a missing
    // call from one with an empty path.
    std::optional<juce::File> recorded;
    controller->onFileDownloaded = [&](const juce::File& f, const Service::BrowserItem&) { recorded = f; };
    p.handleRowDoubleClicked(1);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.statusText.startsWith("Downloaded: "); }, 20000));
    const auto downloads = userPresets.getChildFile("Downloads");
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->getParentDirectory(), downloads);
    EXPECT_EQ(p.statusText, "Downloaded: " + recorded->getFileName());
    EXPECT_EQ(hides, 0);

    // A failing service leaves no file.
    ASSERT_TRUE(recorded->deleteFile());
    ASSERT_TRUE(service->script("GET", "/api/download/" + second.remoteSlug, R"({"status": 503})"));
    p.handleRowDoubleClicked(1);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.statusText.startsWith("Download failed: "); }, 20000));
    EXPECT_EQ(p.statusText, "Download failed: HTTP 503");
    EXPECT_EQ(downloads.getNumberOfChildFiles(juce::File::findFiles), 0);

    // Online rows have no file: no menu.
    p.handleRowRightClicked(1);
    EXPECT_EQ(openMenu(), nullptr);
}
} // namespace
