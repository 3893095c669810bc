// The whole-preset browser in the real window: opening over a small real library, stepping
// and loading with the keys, the folder menu, deleting, and the online rows of the scripted
// stand-in of the community service.
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/PointerAt.h"

#include "CatalogFixture.h"
#include "FakeCommunityService.h"
#include "curve_editor/PresetTool.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "editor/BrowserLayoutRules.h"
#include "gui/ContextMenuOverlay.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/PresetBrowserPanel.h"
#include "gui/PresetPanel.h"
#include "gui/fixtures/TestLibrary.h"
#include "services/preset_library/PresetSerializationService.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/common/LibraryFolders.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;
using transfer_function_editor::EditingTool;
using transfer_function_editor::TransferFunctionPanel;

const juce::KeyPress kDown(juce::KeyPress::downKey);
const juce::KeyPress kUp(juce::KeyPress::upKey);
const juce::KeyPress kEscape(juce::KeyPress::escapeKey);
const juce::KeyPress kDelete(juce::KeyPress::deleteKey);

// A whole preset as the plug-in writes it, with `lanes` lanes.
juce::MemoryBlock presetBytes(const juce::String& name, int lanes)
{
    // A processor of its own supplies the state, so making a preset file does not touch the mixer
    // of the window under test.
    PluginAudioProcessor source;
    auto& mixer = source.getLaneMixer();
    {
        // The inner braces end the structural edit before the mixer is serialized.
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(lanes);
    }
    return Presets::PluginPresetSerializer::serialize(mixer, source.getValueTreeState(), source.getSettings(), name, {},
                                                      {})
        .data;
}

// Creates missing parent folders and replaces a file of the same name. Tests give their presets
// different lane counts, so the count found in the mixer tells which file was loaded.
juce::File writePreset(const juce::File& folder, const juce::String& name, int lanes)
{
    const auto bytes = presetBytes(name, lanes);
    const auto file = folder.getChildFile(name + ".grspreset");
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    return file;
}

// Each test gets its own harness and three whole presets, Alpha, Bravo and Charlie with 2, 3 and 4
// lanes. The tests open the window themselves, directly or through openBrowser(), so they can add
// files or script the service first.
class BrowserWiring : public grs_test::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // GoogleTest's skip returns only from the function it is used in, so a skip in the base
        // SetUp() has to be checked here before a window harness is made.
        if (IsSkipped())
            return;
        harness = std::make_unique<EditorHarness>(false);
        userPresets = Service::LibraryFolders::getUserPresetFolder(Service::PresetType::WholePreset);
        writePreset(userPresets, "Alpha", 2);
        writePreset(userPresets, "Bravo", 3);
        writePreset(userPresets, "Charlie", 4);
    }

    // After a skipped SetUp() the pointer is still empty, and resetting it does nothing.
    void TearDown() override { harness.reset(); }

    EditorHarness& h() { return *harness; }

    // Opens the window if needed, shows the browser and waits until the library has been scanned,
    // so the rows are complete on return. A test that is about the time before the scan ends calls
    // show() on the controller instead.
    Gui::PresetBrowserPanel& openBrowser()
    {
        if (! h().isOpen())
            h().open();
        EditorProbe::topBrowserController(h().editor())->show();
        EXPECT_TRUE(h().waitForLibrary());
        auto* panel = EditorProbe::topBrowserPanel(h().editor());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // A late focus event of the X server can take the focus back to the host window.
    void press(juce::Component& target, const juce::KeyPress& key)
    {
        // The focus is set before every key for that reason. If it fails, the assertion leaves
        // this helper without sending the key, and the test itself goes on.
        ASSERT_TRUE(h().window().focus(target));
        h().key(key);
    }

    // Both controllers are looked up in the editor on each call, so these accessors need an open
    // window.
    Service::PresetBrowserController& controller() { return *EditorProbe::topBrowserController(h().editor()); }
    Service::PresetBrowserController& laneController() { return *EditorProbe::laneBrowserController(h().editor()); }
    TransferFunctionPanel& curveArea() { return *h().find<TransferFunctionPanel>("curveArea"); }
    Gui::PresetPanel& bar() { return *h().find<Gui::PresetPanel>("presetPanel"); }
    ui_core::TextEditor& barSearch() { return *bar().getPresetMenu().searchBox; }

    // The curve area's animation to its end, ticked here: on a loaded machine under a sanitizer
    // the window's paints can keep the panel's own timer from firing twelve times in seconds.
    void settle()
    {
        // The tick limit keeps an animation that never ends from hanging the test; the assertion
        // after the loop then reports it.
        for (int tick = 0; tick < 24 && curveArea().isLayoutAnimating(); ++tick)
        {
            curveArea().timerCallback();
            h().pump(1);
        }
        ASSERT_FALSE(curveArea().isLayoutAnimating());
        h().pump(20);
    }

    // Reads the heights the curve area keeps for its layout, not the bounds of components, so two
    // readings can be compared exactly before and after a browser was open.
    browser_layout::Heights heights() { return { curveArea().mixerPanelHeight, curveArea().toolAreaHeight }; }

    // Types the text key by key into whatever has the focus, and waits until the text box
    // that has the focus then (the keys may move it) ends with it.
    void type(const juce::String& text)
    {
        // The third argument is the character itself. A text editor inserts that, not the key
        // code, so a key press without it would type nothing.
        for (auto c : text)
            h().key(juce::KeyPress((int) c, {}, c));
        // The focused component is looked up on every poll, since the first key may move the
        // focus. The end of the text is compared because the box can hold earlier input: after
        // "c", typing "h" leaves "ch".
        grs_test::pumpUntil([&] {
            auto* box = dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent());
            return box != nullptr && box->getText().endsWith(text);
        });
    }

    // Waits until the undo button names the loading of this whole preset, the last thing a
    // load changes.
    void waitForLoaded(const juce::String& name)
    {
        // The button is looked up anew on each poll and may be absent. A timeout is not reported
        // here, so callers check the tooltip, the lane count or the name afterwards.
        grs_test::pumpUntil([&] {
            auto* undo = h().find("undo");
            return undo != nullptr && EditorHarness::tooltipOf(*undo) == "Undo: Load Plugin Preset: " + name;
        });
    }

    // The whole-preset browser's bounds as they should follow the curve area's resize handle.
    juce::Rectangle<int> expectedOverlayBounds()
    {
        // Computed from the handle's present position with the rule the layout tests cover. The
        // handle's y is first converted to editor coordinates, which are the ones the browser's
        // bounds use.
        auto& editor = h().editor();
        const auto& handle = curveArea().getResizeHandle();
        return browser_layout::topBrowserBounds(editor.getWidth(), editor.getHeight(),
                                                h().boundsInEditor(handle).getY());
    }

    // Curves for the lane browser, in the user's curve folder.
    void writeCurves()
    {
        // Three flat curves at different levels, which give the lane browser three rows whose
        // names share no search text used here.
        const auto folder = h().processor().getCurvePresetManager().userFolder;
        folder.createDirectory();
        // The first element names std::pair, which fixes the element type of the list; the other
        // braces are converted to it.
        for (const auto& [name, level] : { std::pair { "Low", -0.5 }, { "Mid", 0.0 }, { "High", 0.5 } })
        {
            const auto bytes = Service::PresetSerializationService::serializeV5(std::vector<double>(16384, level),
                                                                                16384, "Curver");
            ASSERT_TRUE(folder.getChildFile(juce::String(name) + ".tfunc")
                            .replaceWithData(bytes.data.getData(), bytes.data.getSize()));
        }
    }

    // Lane 0 selected, the Preset tool active and its name button clicked.
    PresetTool& openLaneBrowser()
    {
        // The order matters: the tool area opens for a selected lane, and the layout has to settle
        // before the clicks so that the buttons are at their final place. The second click, on the
        // name button, is the one that opens the browser.
        h().processor().getController().selectLane(0);
        settle();
        h().click(*h().find("presetEditor"));
        auto* tool = curveArea().getToolCoordinator().getPresetTool();
        EXPECT_NE(tool, nullptr);
        h().click(tool->nameButton);
        EXPECT_TRUE(laneController().visible);
        return *tool;
    }

    // Searches the rows as currently filtered, so an index is valid only until the next search or
    // rescan. It gives -1 for a name that is not listed, and it looks at the whole-preset browser
    // only.
    int rowOf(const juce::String& name)
    {
        const auto& rows = controller().results;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return (int) i;
        return -1;
    }

    // The whole window at twice the display scale, for a person to look at.
    void saveToGallery(const juce::String& name)
    {
        const juce::File gallery(GRS_GALLERY_DIR);
        ASSERT_TRUE(gallery.createDirectory());
        const auto image = h().editor().createComponentSnapshot(h().editor().getLocalBounds(), true, 2.0f);
        const auto file = gallery.getChildFile(name);
        // A FileOutputStream on an existing file appends to it, so the picture of an earlier run
        // has to go first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    // Clicks one of the row's icons through the window; false when the row has none such.
    bool clickRowIcon(Gui::PresetBrowserPanel& panel, int row, Gui::PresetBrowserListView::RowIcon code)
    {
        // The icon places come from the list's own layout of that row. An icon with empty bounds
        // is not on show and counts as missing, so callers assert the result before they go on.
        auto& content = panel.getListView().getContent();
        for (const auto& i : content.layoutRow(row).icons)
            if (i.code == code && ! i.bounds.isEmpty())
            {
                h().window().click(content, i.bounds.getCentre().toFloat());
                return true;
            }
        return false;
    }

    // Menus are children of the top-level component, not of the editor. The search runs from the
    // front child backwards, so the topmost menu is found first; without one the result is null.
    Gui::ContextMenuOverlay* openMenu()
    {
        auto& top = *h().editor().getTopLevelComponent();
        for (int i = top.getNumChildComponents(); --i >= 0;)
            if (auto* menu = dynamic_cast<Gui::ContextMenuOverlay*>(top.getChildComponent(i)))
                return menu;
        return nullptr;
    }

    std::unique_ptr<EditorHarness> harness;
    juce::File userPresets;
};

// The preset that arrived is recognised by its lane count in the saved state and by the undo
// tooltip. Nothing is selected at first, so the first Down lands on row 0.
TEST_F(BrowserWiring, OpensOverTheCurveAreaAndTheArrowKeysLoadWithoutWrapping)
{
    auto& panel = openBrowser();
    auto& editor = h().editor();
    EXPECT_EQ(h().find("topBrowser"), &panel);
    EXPECT_TRUE(panel.isShowing());
    settle();
    // The bounds are compared only after the animation, because the handle they depend on moves
    // until then.
    EXPECT_EQ(panel.getBounds(), expectedOverlayBounds());
    EXPECT_EQ(panel.getBounds().getWidth(), editor.getWidth());

    const auto& tree = panel.getTreeView().getRows();
    // Stops here if the tree is too short, before the two fixed rows are read by index.
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree[0].label, "Search Online");
    EXPECT_EQ(tree[1].label, "Local");
    EXPECT_EQ(tree[1].count, 3);
    EXPECT_EQ(panel.statusText, "3 results");
    EXPECT_EQ(panel.getContextualInfo(), "Preset Browser: (esc) to exit");

    // Down loads the next row: the host state follows and the undo button names the step.
    press(panel, kDown);
    waitForLoaded("Alpha");
    EXPECT_EQ(controller().selectedIndex, 0);
    // The default of -1 makes a missing tree or property fail the comparison instead of passing as
    // a count.
    EXPECT_EQ((int) h().savedTree("LaneMixer").getProperty("numLanes", -1), 2);
    auto* undo = h().find("undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: Alpha");
    // Two steps in a row with no wait between them: Bravo is passed over and only the arrival of
    // Charlie is awaited.
    press(panel, kDown);
    press(panel, kDown);
    waitForLoaded("Charlie");
    EXPECT_EQ((int) h().savedTree("LaneMixer").getProperty("numLanes", -1), 4);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: Charlie");
    // The last row: no wrap.
    press(panel, kDown);
    // Something that must not happen has no condition to wait for, so the loop simply runs for a
    // while to let a wrong load show itself.
    h().pump(50);
    EXPECT_EQ(controller().selectedIndex, 2);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: Charlie");
    press(panel, kUp);
    EXPECT_EQ((int) h().savedTree("LaneMixer").getProperty("numLanes", -1), 3);

    // A key the browser leaves unused never edits the lanes beneath it.
    const int lanes = h().processor().getLaneMixer().getNumLanes();
    press(panel, kDelete);
    EXPECT_EQ(h().processor().getLaneMixer().getNumLanes(), lanes);

    // Escape closes; the panel is kept for the next opening.
    press(panel, kEscape);
    EXPECT_FALSE(controller().visible);
    EXPECT_EQ(panel.getParentComponent(), nullptr);
    // The lookup goes through the window's components, so a panel that was taken out is not found
    // although it still exists.
    EXPECT_EQ(h().find("topBrowser"), nullptr);
    openBrowser();
    // The same address shows that the second opening reused the first panel.
    EXPECT_EQ(EditorProbe::topBrowserPanel(editor), &panel);
    // The current preset is selected at opening.
    EXPECT_EQ(controller().selectedIndex, rowOf("Bravo"));
}

// Covers the time between showing the browser and the end of the scan, in three states: no rows
// yet, old rows still shown, and the window gone.
TEST_F(BrowserWiring, TheBrowserFillsInWhenTheRescanArrivesAndAWindowClosedMeanwhileReceivesNothing)
{
    h().open();
    // The controller is used directly here, because openBrowser() would wait for the scan and skip
    // the state to be checked.
    auto& c = controller();

    // A first opening has no rows yet: the spinner turns until the worker's rows arrive.
    c.show();
    auto* panel = EditorProbe::topBrowserPanel(h().editor());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(c.isAwaitingRows());
    EXPECT_TRUE(panel->getSpinner().isActive());
    ASSERT_TRUE(h().waitForLibrary());
    EXPECT_FALSE(panel->getSpinner().isActive());
    EXPECT_EQ(c.results.size(), 3u);
    EXPECT_EQ(panel->statusText, "3 results");

    // Reopened: the rows it had at once, the file added since once the rescan is in.
    c.hide();
    // Written while the browser is hidden. The rows shown at reopening are therefore still 3, and
    // the fourth can only come from the new scan.
    writePreset(userPresets, "Delta", 2);
    c.show();
    EXPECT_EQ(c.results.size(), 3u);
    EXPECT_FALSE(panel->getSpinner().isActive());
    ASSERT_TRUE(h().waitForLibrary());
    EXPECT_GE(rowOf("Delta"), 0);
    EXPECT_EQ(panel->statusText, "4 results");

    // Closed while a rescan runs: it is stopped with the window, and nothing arrives after.
    c.hide();
    c.show();
    // Makes sure the window really closes in the middle of a scan. If the scan had already ended,
    // the rest would pass without testing anything.
    ASSERT_TRUE(EditorProbe::libraryIndex(h().editor())->isRebuilding());
    h().close();
    // Gives a late result of the worker time to arrive. The controller and the panel came from the
    // closed editor, so neither is used from here on.
    h().pump(50);
    EXPECT_FALSE(h().isOpen());
}

TEST_F(BrowserWiring, TheLocalRowMenuAddsFoldersToTheStoredList)
{
    auto& panel = openBrowser();
    // Row 1 is "Local"; row 0 is "Search Online".
    panel.handleTreeRowRightClicked(1);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    juce::StringArray items;
    for (int i = 0; i < menu->getNumItems(); ++i)
        items.add(menu->getItemButton(i).getText());
    EXPECT_TRUE(items.contains("Add Folder..."));
    EXPECT_TRUE(items.contains("Restore factory presets"));
    // The safe pointer turns null when the menu is deleted, which may be after close() returns.
    // Waiting for that keeps the menu from lying over the window in the steps that follow.
    const juce::Component::SafePointer<juce::Component> closed(menu);
    menu->close();
    grs_test::waitUntilDeleted(closed);

    const auto extra = h().home().folder().getChildFile("More Presets");
    writePreset(extra, "Delta", 1);
    panel.addCustomFolder(Service::PresetType::WholePreset, extra);
    // This folder lies inside the user's preset folder, which is scanned anyway. It must not be
    // stored, so the list below holds the other folder alone.
    panel.addCustomFolder(Service::PresetType::WholePreset, userPresets.getChildFile("Inside"));
    const auto stored = h().home().folder().getChildFile("Korvel/custom-scan-paths.xml");
    ASSERT_TRUE(stored.existsAsFile());
    EXPECT_TRUE(stored.loadFileAsString().contains("grsPaths"));
    EXPECT_EQ(Service::CustomScanPathsService::getPaths(Service::PresetType::WholePreset),
              juce::StringArray(extra.getFullPathName()));
    // Finding Delta shows that adding the folder also brought its presets into the open browser,
    // not just into the stored file.
    EXPECT_GE(rowOf("Delta"), 0);
    EXPECT_EQ(panel.statusText, "4 results");
}

TEST_F(BrowserWiring, DeleteRemovesTheNamedPresetOnlyEvenWhenKeysArePressedMeanwhile)
{
    auto& panel = openBrowser();
    // The trash of the test's own home, created beforehand. A deleted preset has to turn up here,
    // so deleting moves the file and does not erase it.
    const auto trash = h().home().folder().getChildFile(".local/share/Trash/files");
    ASSERT_TRUE(trash.createDirectory());

    // The trash icon of the selected row.
    const int bravo = rowOf("Bravo");
    // The row is selected first, since the test clicks the icon of the selected row.
    controller().selectIndex(bravo);
    ASSERT_TRUE(clickRowIcon(panel, bravo, Gui::PresetBrowserListView::RowIcon::Trash));

    auto* overlay = panel.getDeleteOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getParentComponent(), h().editor().getTopLevelComponent());
    EXPECT_EQ(overlay->dialog.getMessage(), "Are you sure you want to delete \"Bravo\"?");

    // Down reaches the dialog, not the browser.
    h().key(kDown);
    h().key(kDelete);
    EXPECT_EQ(controller().selectedIndex, bravo);
    auto* confirm = grs_test::findByName(*overlay, "deleteBtn");
    ASSERT_NE(confirm, nullptr);
    h().click(*confirm);
    // Waits for both effects, the new count and the removed dialog, since they need not come in
    // the same turn of the message loop. The expectations below report a timeout.
    grs_test::pumpUntil([&] { return panel.statusText == "2 results" && panel.getDeleteOverlay() == nullptr; });

    EXPECT_FALSE(userPresets.getChildFile("Bravo.grspreset").exists());
    EXPECT_TRUE(trash.getChildFile("Bravo.grspreset").existsAsFile());
    EXPECT_TRUE(userPresets.getChildFile("Alpha.grspreset").existsAsFile());
    EXPECT_TRUE(userPresets.getChildFile("Charlie.grspreset").existsAsFile());
    EXPECT_EQ(panel.statusText, "2 results");
    EXPECT_EQ(panel.getDeleteOverlay(), nullptr);
    // Searches the whole window, so a second confirmation opened by the Delete key would be found
    // as well.
    EXPECT_EQ(grs_test::findByName(*h().editor().getTopLevelComponent(), "deleteBtn"), nullptr);
}

TEST_F(BrowserWiring, OnlineRowsArePreviewedAndDownloadedIntoTheUserLibrary)
{
    grs_test::FakeCommunityService service;
    ASSERT_TRUE(service.isRunning());
    // Points the client at the local service before the window opens and puts the old address back
    // when the test ends.
    catalog_test::ScopedBaseUrl baseUrl(service.getBaseUrl());
    ASSERT_TRUE(service.script("GET", "/api/community/presets", catalog_test::generatedPage(3, 1, "p")));
    h().open();
    auto& panel = openBrowser();

    // "Search Online": the rows arrive once the catalog synced.
    h().window().click(panel.getTreeView().getContent(), { 20.0f, 10.0f });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return controller().results.size() == 3; }, 20000));
    // A copy, because the list of results can be replaced while the slug and the name are still
    // needed.
    const auto first = controller().results[0];

    // Five lanes, unlike the 2, 3 and 4 of the local files, so the count shows that the online
    // preset was loaded.
    const auto preset = presetBytes("Remote", 5);
    // The reply is scripted for two requests: one for the preview and one for the download that
    // follows.
    ASSERT_TRUE(service.scriptReplies("GET", "/api/download/" + first.remoteSlug,
                                      juce::JSON::parse(R"({"body_b64": ")"
                                                        + juce::Base64::toBase64(preset.getData(), preset.getSize())
                                                        + R"(", "times": 2})")));
    panel.handleRowClicked(0);
    // Checked with no pumping in between: the status has to change within the click itself, before
    // the service has answered.
    EXPECT_EQ(panel.statusText, "Previewing...");
    ASSERT_TRUE(grs_test::pumpUntil([&] { return panel.statusText == "3 results"; }, 20000));
    waitForLoaded(first.name);
    EXPECT_EQ(h().processor().getLaneMixer().getNumLanes(), 5);
    auto* undo = h().find("undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: " + first.name);

    panel.handleRowDoubleClicked(0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return panel.statusText.startsWith("Downloaded: "); }, 20000));
    const auto downloads = userPresets.getChildFile("Downloads");
    // The status carries the stored file's full name with its extension, so the test does not need
    // to know how the name was made.
    const auto name = panel.statusText.fromFirstOccurrenceOf("Downloaded: ", false, false);
    const auto file = downloads.getChildFile(name);
    EXPECT_TRUE(file.existsAsFile());
    // After the download the current preset is the file in the user's library, where the preview
    // had no file to name.
    EXPECT_EQ(h().processor().getPluginPresetManager().getCurrentPreset(), file);
    EXPECT_TRUE(controller().visible);

    // A failing service leaves no file.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(service.script("GET", "/api/download/" + first.remoteSlug, R"({"status": 500})"));
    panel.handleRowDoubleClicked(0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return panel.statusText.startsWith("Download failed: "); }, 20000));
    EXPECT_EQ(catalog_test::entriesIn(downloads), 0);
}
// Follows one session from the click on the preset name to Escape. The keys go to the bar's search
// box throughout, not to the list.
TEST_F(BrowserWiring, ThePresetNameOpensTheBrowserAndTheBarsSearchBoxDrivesIt)
{
    h().open();
    settle();
    // Taken after the layout has settled, for the comparison at the end of the test.
    const auto before = heights();
    h().click(*h().find("presetButton"));
    ASSERT_TRUE(controller().visible);
    auto& panel = *EditorProbe::topBrowserPanel(h().editor());
    EXPECT_TRUE(bar().getPresetMenu().searchActive);
    EXPECT_TRUE(barSearch().isShowing());
    EXPECT_TRUE(barSearch().hasKeyboardFocus(true));

    // The mixer grows to at least 320 px under the browser, the overlay following each step.
    settle();
    // Measures the panel itself, so the new height must have reached the layout and not just the
    // stored number.
    EXPECT_GE(curveArea().getLaneMixerPanel().getHeight(), browser_layout::kTopBrowserMinMixer);
    EXPECT_EQ(panel.getBounds(), expectedOverlayBounds());
    saveToGallery("editor-preset-browser-open.png");

    // Typing filters; Down loads the first match and names it in the bar.
    ASSERT_TRUE(h().window().focus(barSearch()));
    type("br");
    // The box reports its text change on a later turn of the message loop.
    EXPECT_TRUE(grs_test::pumpUntil([this] { return controller().query.searchText == "br"; }, 5000));
    ASSERT_EQ(controller().results.size(), 1u);
    EXPECT_EQ(panel.statusText, "1 result");
    // Sent with key(), not press(), so that the focus stays in the search box. The box has to pass
    // Down on to the browser.
    h().key(kDown);
    waitForLoaded("Bravo");
    EXPECT_EQ((int) h().savedTree("LaneMixer").getProperty("numLanes", -1), 3);
    EXPECT_EQ(EditorHarness::tooltipOf(*h().find("undo")), "Undo: Load Plugin Preset: Bravo");
    EXPECT_EQ(bar().getPresetMenu().presetButton->getText(), "Bravo");
    // One match: Down again stays on it.
    h().key(kDown);
    // The index counts filtered rows: Bravo is row 0 here, though it is row 1 in the full list.
    EXPECT_EQ(controller().selectedIndex, 0);

    // Emptying the box shows every row again; Down reaches Charlie, the last row, and goes no
    // further.
    const juce::KeyPress backspace(juce::KeyPress::backspaceKey);
    h().key(backspace);
    h().key(backspace);
    ASSERT_TRUE(grs_test::pumpUntil([this] { return controller().results.size() == 3u; }, 5000));
    EXPECT_EQ(controller().query.searchText, "");
    // Four presses are more than three rows need, so the last row is reached whichever row the
    // selection stood on after the filter was cleared.
    for (int i = 0; i < 4; ++i)
        h().key(kDown);
    waitForLoaded("Charlie");
    EXPECT_EQ(controller().selectedIndex, 2);
    EXPECT_EQ(EditorHarness::tooltipOf(*h().find("undo")), "Undo: Load Plugin Preset: Charlie");
    // With false the box itself or a child makes no difference to the caller above, but here the
    // focus must be directly on it, so stepping through the rows has not moved it.
    EXPECT_TRUE(barSearch().hasKeyboardFocus(false));

    // Escape in the bar's search box closes the browser.
    h().key(kEscape);
    // Closing may follow on a later turn of the message loop, so the state is polled before it is
    // checked.
    grs_test::pumpUntil([this] { return ! controller().visible; });
    EXPECT_FALSE(controller().visible);
    EXPECT_EQ(panel.getParentComponent(), nullptr);
    EXPECT_FALSE(bar().getPresetMenu().searchActive);
    EXPECT_TRUE(bar().getPresetMenu().presetButton->isShowing());
    EXPECT_EQ(bar().getPresetMenu().presetButton->getText(), "Charlie");
    EXPECT_TRUE(bar().getPresetMenu().presetButton->getTooltip().contains("Charlie"));

    // The curve area goes back to what it was.
    settle();
    // The browser's minimum for the mixer has to be withdrawn as well. If it stayed, the user
    // could not make the mixer smaller again.
    EXPECT_EQ(curveArea().mixerHeightFloor, 0);
    EXPECT_EQ(heights(), before);
}

// The list passes letters on to the bar. The first one also moves the focus, and the second is
// then typed straight into the box.
TEST_F(BrowserWiring, LettersTypedIntoTheListLandInTheBarsSearchBox)
{
    auto& panel = openBrowser();
    ASSERT_TRUE(h().window().focus(panel));
    type("c");
    EXPECT_EQ(barSearch().getText(), "c");
    EXPECT_TRUE(barSearch().hasKeyboardFocus(true));
    type("h");
    // Shows that taking the focus did not select the text: otherwise "h" would have replaced the
    // "c".
    EXPECT_EQ(barSearch().getText(), "ch");
    EXPECT_TRUE(grs_test::pumpUntil([this] { return controller().query.searchText == "ch"; }, 5000));

    // Outside search mode the text is dropped.
    controller().hide();
    ASSERT_TRUE(panel.onTextTyped != nullptr);
    // The callback is called directly, since a hidden panel gets no keys. It must neither start
    // the search mode nor leave its letter in the box.
    panel.onTextTyped("x");
    EXPECT_FALSE(bar().getPresetMenu().searchActive);
    EXPECT_FALSE(barSearch().getText().contains("x"));
}

// The heights saved at opening belong to the mode of that time. After the switch they must not
// come back: the mixer gets the fixed Scan height, and the tool area stays at 0.
TEST_F(BrowserWiring, ClosingAfterASwitchToScanGivesTheScanMixer)
{
    h().open();
    settle();
    openBrowser();
    settle();
    // Switched while the browser is open, so the mode at closing differs from the saved one.
    h().processor().setMixerModeWithUndo(PluginAudioProcessor::MixerMode::Scan);
    h().pump(30);
    settle();
    // The browser keeps its 320 px through the switch.
    EXPECT_GE(curveArea().getLaneMixerPanel().getHeight(), browser_layout::kTopBrowserMinMixer);
    controller().hide();
    settle();
    EXPECT_EQ(curveArea().mixerPanelHeight, browser_layout::kScanMixerHeight);
    EXPECT_EQ(curveArea().toolAreaHeight, 0);
}

TEST_F(BrowserWiring, TheCurveBrowserLoadsIntoTheSelectedLaneFromTheToolArea)
{
    h().open();
    // The files are written before the browser opens, so its scan finds them.
    writeCurves();
    auto& tool = openLaneBrowser();
    auto* panel = EditorProbe::laneBrowserPanel(h().editor());
    ASSERT_NE(panel, nullptr);
    auto& tools = curveArea().getEditorPanel();
    EXPECT_EQ(panel->getParentComponent(), &tools);
    // The panel is a guest in the tool area: it has to be both a child and the registered bottom
    // component, or the area would not lay it out.
    EXPECT_EQ(tools.bottomComponent, panel);
    // The Preset tool's search field takes over, so the panel hides its own and only one field is
    // on screen.
    EXPECT_TRUE(panel->ownSearchBoxSuppressed);
    EXPECT_FALSE(panel->getSearchEditor().isVisible());
    EXPECT_TRUE(tool.isSearchMode());
    EXPECT_TRUE(tool.searchField.hasKeyboardFocus(true));
    settle();
    EXPECT_TRUE(panel->isShowing());
    EXPECT_TRUE(tools.getLocalBounds().contains(panel->getBounds()));
    EXPECT_GT(panel->getHeight(), 0);
    // The curve browser brings the mixer down to the same height that Scan mode uses;
    // laneBrowserOpening() is given no mode at all.
    EXPECT_EQ(curveArea().mixerPanelHeight, browser_layout::kScanMixerHeight);
    EXPECT_EQ(laneController().results.size(), 3u);
    h().pump(100);
    saveToGallery("editor-curve-browser-open.png");

    // The Preset tool's search field filters; a row click loads the curve into lane 0.
    ASSERT_TRUE(h().window().focus(tool.searchField));
    type("mi");
    ASSERT_TRUE(grs_test::pumpUntil([this] { return laneController().results.size() == 1u; }, 5000));
    auto& content = panel->getListView().getContent();
    // The click aims at the name part of the row, away from its icons, so it loads the curve and
    // triggers no icon.
    h().window().click(content, content.layoutRow(0).name.getCentre().toFloat());
    const auto file = h().processor().getCurvePresetManager().userFolder.getChildFile("Mid.tfunc");
    // Waits for the lane and for the tool, because the tool's name may follow the change of the
    // mixer later.
    grs_test::pumpUntil([&] {
        return h().processor().getLaneMixer().getLane(0)->presetSourcePath == file.getFullPathName()
               && tool.getPresetName() == "Mid";
    });
    auto& undo = h().processor().getUndoManager();
    EXPECT_EQ(undo.getUndoDescription(), "Load Preset into Lane");
    EXPECT_EQ(h().processor().getLaneMixer().getLane(0)->presetSourcePath, file.getFullPathName());
    EXPECT_EQ(tool.getPresetName(), "Mid");
    EXPECT_EQ(tool.presetAuthor, "Curver");
    EXPECT_EQ(EditorHarness::tooltipOf(tool.nameButton), "Curve Preset: Mid by Curver");
    // One step: undoing it once takes the curve back out.
    undo.undo();
    EXPECT_NE(h().processor().getLaneMixer().getLane(0)->presetSourcePath, file.getFullPathName());

    // Escape in the search field closes after the event.
    ASSERT_TRUE(h().window().focus(tool.searchField));
    h().key(kEscape);
    // Still open right after the key: closing must be put off until the event has been handled,
    // and this would fail if it happened inside the key handler.
    EXPECT_TRUE(laneController().visible);
    grs_test::pumpUntil([this] { return ! laneController().visible; });
    EXPECT_FALSE(laneController().visible);
    EXPECT_EQ(panel->getParentComponent(), nullptr);
    EXPECT_EQ(tools.bottomComponent, nullptr);
    EXPECT_FALSE(tool.isSearchMode());
    // The callback has to be cleared too, or typing in the tool's field would go on driving the
    // closed browser.
    EXPECT_TRUE(tool.onSearchTextChanged == nullptr);
    settle();
    // Lane 0 is still selected, so the tool area goes back to its open height and not to 0.
    EXPECT_EQ(curveArea().toolAreaHeight, curveArea().getOpenToolAreaHeight());
    EXPECT_FALSE(curveArea().resizeToolArea);
}

// Two ways to lose the curve browser. A deselection closes it later, with the tool area shut; the
// whole-preset browser closes it within the same click, because it has to save the heights
// straight after.
TEST_F(BrowserWiring, TheCurveBrowserClosesOnDeselectionLaterAndForTheTopBrowserAtOnce)
{
    h().open();
    writeCurves();
    openLaneBrowser();
    settle();

    // Deselecting the lane: closed after the event, the tool area to 0.
    h().processor().getController().selectLane(-1);
    EXPECT_TRUE(laneController().visible);
    grs_test::pumpUntil([this] { return ! laneController().visible; });
    EXPECT_FALSE(laneController().visible);
    settle();
    EXPECT_EQ(curveArea().toolAreaHeight, 0);

    // Opening the whole-preset browser closes it at once, its heights applied at once.
    auto& tool = openLaneBrowser();
    settle();
    // The mixer is squeezed at this point. This makes the later checks meaningful, because the
    // present height is not the one to be saved.
    ASSERT_EQ(curveArea().mixerPanelHeight, browser_layout::kScanMixerHeight);
    // Has to be read before the click, which ends the validity of this saved value.
    const int mixerBefore = curveArea().laneBrowserSavedMixerHeight;
    h().click(*h().find("presetButton"));
    EXPECT_TRUE(controller().visible);
    // No pumping between the click and this check: a delayed closing, as after a deselection,
    // would fail here.
    EXPECT_FALSE(laneController().visible);
    EXPECT_FALSE(tool.isSearchMode());
    EXPECT_EQ(EditorProbe::laneBrowserPanel(h().editor())->getParentComponent(), nullptr);
    // The whole-preset browser saved the heights from before the curve browser opened.
    EXPECT_EQ(curveArea().browserSavedToolAreaHeight, curveArea().getOpenToolAreaHeight());
    // If the mixer was 115 and the curve browser took it to 70, the whole-preset browser must save
    // 115. Saving 70 would leave the mixer small after both are closed.
    EXPECT_EQ(curveArea().browserSavedMixerHeight, mixerBefore);
    EXPECT_FALSE(curveArea().laneBrowserSavedMixerHeightValid);
    settle();
    EXPECT_GE(curveArea().getLaneMixerPanel().getHeight(), browser_layout::kTopBrowserMinMixer);
    EXPECT_EQ(curveArea().toolAreaHeight, 0);
}

TEST_F(BrowserWiring, ThePublishIconOfEitherBrowserPublishesThroughTheService)
{
    grs_test::FakeCommunityService service;
    ASSERT_TRUE(service.isRunning());
    catalog_test::ScopedBaseUrl baseUrl(service.getBaseUrl());
    // Scripted for two uploads, one from each browser. Both get the same slug, so the curve's
    // status names bravo-1 as well.
    ASSERT_TRUE(service.script("POST", "/api/upload", R"({"status": 201, "json": {"slug": "bravo-1"}, "times": 2})"));
    ASSERT_TRUE(service.script("GET", "/api/community/presets", R"({"json": {"presets": []}, "times": -1})"));
    h().open();
    // Publishing asks for tags and a description: both files carry them.
    const auto tree = gui_test::TestLibrary::presetTree(gui_test::PresetContents("Bravo", "Ann", "Tube", "Round"));
    const auto bytes = gui_test::treeBytes(tree);
    // Replaces the Bravo of SetUp() before the scan, so the number of presets stays at three.
    ASSERT_TRUE(userPresets.getChildFile("Bravo.grspreset").replaceWithData(bytes.getData(), bytes.getSize()));
    {
        const auto curve = Service::PresetSerializationService::serializeV5(std::vector<double>(16384, 0.1), 16384,
                                                                            "Ann");
        // The serialized curve is read back into a tree so that the tags and the description can
        // be added before it is written out again.
        auto curveTree = juce::ValueTree::readFromData(curve.data.getData(), curve.data.getSize());
        curveTree.setProperty("formatVersion", 3, nullptr);
        auto metadata = curveTree.getOrCreateChildWithName("metadata", nullptr);
        metadata.setProperty("tags", "Soft Clip", nullptr);
        metadata.setProperty("description", "Gentle", nullptr);
        const auto curveBytes = gui_test::treeBytes(curveTree);
        const auto folder = h().processor().getCurvePresetManager().userFolder;
        folder.createDirectory();
        ASSERT_TRUE(folder.getChildFile("Gentle.tfunc").replaceWithData(curveBytes.getData(), curveBytes.getSize()));
    }
    // The session is put into the client directly, so no sign-in has to be scripted.
    EditorProbe::communityClient(h().editor())->setSession("access-1", "refresh-1", 3600);

    // The publish icon opens the edit pane; its Publish button asks the editor to upload.
    const auto publish = [this](Gui::PresetBrowserPanel& panel, Service::PresetBrowserController& c, int row) {
        c.selectIndex(row);
        ASSERT_TRUE(clickRowIcon(panel, row, Gui::PresetBrowserListView::RowIcon::Publish));
        auto* save = grs_test::findByName(panel, "saveBtn");
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(save->isShowing());
        h().click(*save);
        EXPECT_TRUE(grs_test::pumpUntil([&] { return panel.statusText == "Uploaded: bravo-1"; }, 10000))
            << panel.statusText << " / " << panel.getEditPane().getStatusMessage();
    };
    auto& top = openBrowser();
    publish(top, controller(), rowOf("Bravo"));
    // The whole-preset browser lies over the curve area and would catch the clicks that open the
    // curve browser.
    controller().hide();

    openLaneBrowser();
    settle();
    // Row 0 is the only curve in the user's folder.
    publish(*EditorProbe::laneBrowserPanel(h().editor()), laneController(), 0);
}

TEST_F(BrowserWiring, TheOverlayFollowsADragOfTheResizeHandle)
{
    auto& panel = openBrowser();
    settle();
    const auto opened = panel.getBounds();
    auto& handle = curveArea().getResizeHandle();
    // A point near the handle's top edge, halfway along it, in the handle's own coordinates.
    const juce::Point<float> grip { (float) handle.getWidth() / 2.0f, 3.0f };
    // Press, move and release. The points are relative to the handle, which moves during the drag,
    // so the test asks only whether the panel grew and not by how many pixels.
    grs_test::mouseAt(h().window(), handle, grip, true);
    grs_test::mouseAt(h().window(), handle, grip.translated(0.0f, 30.0f), true);
    grs_test::mouseAt(h().window(), handle, grip.translated(0.0f, 30.0f), false);
    EXPECT_GT(panel.getHeight(), opened.getHeight());
    EXPECT_EQ(panel.getBounds(), expectedOverlayBounds());
    // The browser keeps its minimum beneath: a drag upwards stops at 320 px.
    grs_test::mouseAt(h().window(), handle, grip, true);
    // Far enough up to take the mixer below 320 if nothing stopped it.
    grs_test::mouseAt(h().window(), handle, grip.translated(0.0f, -300.0f), true);
    grs_test::mouseAt(h().window(), handle, grip.translated(0.0f, -300.0f), false);
    EXPECT_GE(curveArea().getLaneMixerPanel().getHeight(), browser_layout::kTopBrowserMinMixer);
    EXPECT_EQ(panel.getBounds(), expectedOverlayBounds());
}

// Calls the preview callback directly with one preset of each kind. Only the item's type tells
// them apart, so the callback has to look at it before it uses the bytes.
TEST_F(BrowserWiring, PreviewedCurvesGoIntoTheSelectedLaneAndOtherRowsAreIgnored)
{
    h().open();
    h().processor().getController().selectLane(0);
    settle();
    auto& lane = laneController();
    ASSERT_TRUE(lane.onPresetData != nullptr);
    auto& undo = h().processor().getUndoManager();
    // The undo description stands for the whole edit history here: if it is unchanged, no load was
    // recorded.
    const auto before = undo.getUndoDescription();

    Service::BrowserItem whole;
    whole.name = "Whole";
    whole.presetType = Service::PresetType::WholePreset;
    // A valid preset with 4 lanes, so it is turned away for its type and not because it cannot be
    // read. Had it been loaded, the mixer would have 4 lanes.
    lane.onPresetData(presetBytes("Whole", 4), whole);
    EXPECT_EQ(undo.getUndoDescription(), before);
    EXPECT_NE(h().processor().getLaneMixer().getNumLanes(), 4);

    Service::BrowserItem curve;
    curve.name = "Online Curve";
    curve.presetType = Service::PresetType::Curve;
    const auto bytes = Service::PresetSerializationService::serializeV5(std::vector<double>(16384, 0.3), 16384, "Bo");
    lane.onPresetData(bytes.data, curve);
    EXPECT_EQ(undo.getUndoDescription(), "Load Preset into Lane");
    // The curve is flat, so any index would do. The tolerance leaves room for samples that went
    // through single precision.
    EXPECT_NEAR(h().processor().getLaneMixer().getLane(0)->curve[100], 0.3, 1e-6);
}

} // namespace
