// The whole-preset browser in the real window: opening over a small real library, stepping
// and loading with the keys, the folder menu, deleting, and the online rows of the scripted
// stand-in of the community service.
#include "support/EditorHarness.h"
#include "support/MessagePump.h"

#include "CatalogFixture.h"
#include "FakeCommunityService.h"
#include "gui/ContextMenuOverlay.h"
#include "gui/DeleteConfirmDialog.h"
#include "gui/PresetBrowserPanel.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/preset_library/LibraryFolders.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;

const juce::KeyPress kDown(juce::KeyPress::downKey);
const juce::KeyPress kUp(juce::KeyPress::upKey);
const juce::KeyPress kEscape(juce::KeyPress::escapeKey);
const juce::KeyPress kDelete(juce::KeyPress::deleteKey);

// A whole preset as the plug-in writes it, with `lanes` lanes.
juce::MemoryBlock presetBytes(const juce::String& name, int lanes)
{
    PluginAudioProcessor source;
    auto& mixer = source.getLaneMixer();
    {
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(lanes);
    }
    return Presets::PluginPresetSerializer::serialize(mixer, source.getValueTreeState(), source.getSettings(), name, {},
                                                      {})
        .data;
}

juce::File writePreset(const juce::File& folder, const juce::String& name, int lanes)
{
    const auto bytes = presetBytes(name, lanes);
    const auto file = folder.getChildFile(name + ".grspreset");
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    return file;
}

class BrowserWiring : public grs_test::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped())
            return;
        harness = std::make_unique<EditorHarness>(false);
        userPresets = Service::LibraryFolders::getUserPresetFolder(Service::PresetType::WholePreset);
        writePreset(userPresets, "Alpha", 2);
        writePreset(userPresets, "Bravo", 3);
        writePreset(userPresets, "Charlie", 4);
    }

    void TearDown() override { harness.reset(); }

    EditorHarness& h() { return *harness; }

    Gui::PresetBrowserPanel& openBrowser()
    {
        if (! h().isOpen())
            h().open();
        EditorProbe::topBrowserController(h().editor())->show();
        auto* panel = EditorProbe::topBrowserPanel(h().editor());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // A late focus event of the X server can take the focus back to the host window.
    void press(juce::Component& target, const juce::KeyPress& key)
    {
        ASSERT_TRUE(h().window().focus(target));
        h().key(key);
    }

    Service::PresetBrowserController& controller() { return *EditorProbe::topBrowserController(h().editor()); }

    int rowOf(const juce::String& name)
    {
        const auto& rows = controller().results;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return (int) i;
        return -1;
    }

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

TEST_F(BrowserWiring, OpensOverTheCurveAreaAndTheArrowKeysLoadWithoutWrapping)
{
    auto& panel = openBrowser();
    auto& editor = h().editor();
    EXPECT_EQ(h().find("topBrowser"), &panel);
    EXPECT_TRUE(panel.isShowing());
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 32, editor.getWidth(), editor.getHeight() - 58 - 32));

    const auto& tree = panel.getTreeView().getRows();
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree[0].label, "Search Online");
    EXPECT_EQ(tree[1].label, "Local");
    EXPECT_EQ(tree[1].count, 3);
    EXPECT_EQ(panel.statusText, "3 results");
    EXPECT_EQ(panel.getContextualInfo(), "Preset Browser: (esc) to exit");

    // Down loads the next row: the host state follows and the undo button names the step.
    press(panel, kDown);
    h().pump(50);
    EXPECT_EQ(controller().selectedIndex, 0);
    EXPECT_EQ((int) h().savedTree("LaneMixer").getProperty("numLanes", -1), 2);
    auto* undo = h().find("undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: Alpha");
    press(panel, kDown);
    press(panel, kDown);
    h().pump(50);
    EXPECT_EQ((int) h().savedTree("LaneMixer").getProperty("numLanes", -1), 4);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: Charlie");
    // The last row: no wrap.
    press(panel, kDown);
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
    EXPECT_EQ(h().find("topBrowser"), nullptr);
    openBrowser();
    EXPECT_EQ(EditorProbe::topBrowserPanel(editor), &panel);
    // The current preset is selected at opening.
    EXPECT_EQ(controller().selectedIndex, rowOf("Bravo"));
}

TEST_F(BrowserWiring, TheLocalRowMenuAddsFoldersToTheStoredList)
{
    auto& panel = openBrowser();
    panel.handleTreeRowRightClicked(1);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    juce::StringArray items;
    for (int i = 0; i < menu->getNumItems(); ++i)
        items.add(menu->getItemButton(i).getText());
    EXPECT_TRUE(items.contains("Add Folder..."));
    EXPECT_TRUE(items.contains("Restore factory presets"));
    menu->close();
    h().pump(20);

    const auto extra = h().home().folder().getChildFile("More Presets");
    writePreset(extra, "Delta", 1);
    panel.addCustomFolder(Service::PresetType::WholePreset, extra);
    panel.addCustomFolder(Service::PresetType::WholePreset, userPresets.getChildFile("Inside"));
    const auto stored = h().home().folder().getChildFile("Korvel/custom-scan-paths.xml");
    ASSERT_TRUE(stored.existsAsFile());
    EXPECT_TRUE(stored.loadFileAsString().contains("grsPaths"));
    EXPECT_EQ(Service::CustomScanPathsService::getPaths(Service::PresetType::WholePreset),
              juce::StringArray(extra.getFullPathName()));
    EXPECT_GE(rowOf("Delta"), 0);
    EXPECT_EQ(panel.statusText, "4 results");
}

TEST_F(BrowserWiring, DeleteRemovesTheNamedPresetOnlyEvenWhenKeysArePressedMeanwhile)
{
    auto& panel = openBrowser();
    const auto trash = h().home().folder().getChildFile(".local/share/Trash/files");
    ASSERT_TRUE(trash.createDirectory());

    // The trash icon of the selected row.
    const int bravo = rowOf("Bravo");
    controller().selectIndex(bravo);
    auto& content = panel.getListView().getContent();
    juce::Rectangle<int> icon;
    for (const auto& i : content.layoutRow(bravo).icons)
        if (i.code == Gui::PresetBrowserListView::RowIcon::Trash)
            icon = i.bounds;
    ASSERT_FALSE(icon.isEmpty());
    h().window().click(content, icon.getCentre().toFloat());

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
    h().pump(20);

    EXPECT_FALSE(userPresets.getChildFile("Bravo.grspreset").exists());
    EXPECT_TRUE(trash.getChildFile("Bravo.grspreset").existsAsFile());
    EXPECT_TRUE(userPresets.getChildFile("Alpha.grspreset").existsAsFile());
    EXPECT_TRUE(userPresets.getChildFile("Charlie.grspreset").existsAsFile());
    EXPECT_EQ(panel.statusText, "2 results");
    EXPECT_EQ(panel.getDeleteOverlay(), nullptr);
    EXPECT_EQ(grs_test::findByName(*h().editor().getTopLevelComponent(), "deleteBtn"), nullptr);
}

TEST_F(BrowserWiring, OnlineRowsArePreviewedAndDownloadedIntoTheUserLibrary)
{
    grs_test::FakeCommunityService service;
    ASSERT_TRUE(service.isRunning());
    catalog_test::ScopedBaseUrl baseUrl(service.getBaseUrl());
    ASSERT_TRUE(service.script("GET", "/api/community/presets", catalog_test::generatedPage(3, 1, "p")));
    h().open();
    auto& panel = openBrowser();

    // "Search Online": the rows arrive once the catalog synced.
    h().window().click(panel.getTreeView().getContent(), { 20.0f, 10.0f });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return controller().results.size() == 3; }, 20000));
    const auto first = controller().results[0];

    const auto preset = presetBytes("Remote", 5);
    ASSERT_TRUE(service.scriptReplies("GET", "/api/download/" + first.remoteSlug,
                                      juce::JSON::parse(R"({"body_b64": ")"
                                                        + juce::Base64::toBase64(preset.getData(), preset.getSize())
                                                        + R"(", "times": 2})")));
    panel.handleRowClicked(0);
    EXPECT_EQ(panel.statusText, "Previewing...");
    ASSERT_TRUE(grs_test::pumpUntil([&] { return panel.statusText == "3 results"; }, 20000));
    h().pump(50);
    EXPECT_EQ(h().processor().getLaneMixer().getNumLanes(), 5);
    auto* undo = h().find("undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(EditorHarness::tooltipOf(*undo), "Undo: Load Plugin Preset: " + first.name);

    panel.handleRowDoubleClicked(0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return panel.statusText.startsWith("Downloaded: "); }, 20000));
    const auto downloads = userPresets.getChildFile("Downloads");
    const auto name = panel.statusText.fromFirstOccurrenceOf("Downloaded: ", false, false);
    const auto file = downloads.getChildFile(name);
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(h().processor().getPluginPresetManager().getCurrentPreset(), file);
    EXPECT_TRUE(controller().visible);

    // A failing service leaves no file.
    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(service.script("GET", "/api/download/" + first.remoteSlug, R"({"status": 500})"));
    panel.handleRowDoubleClicked(0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return panel.statusText.startsWith("Download failed: "); }, 20000));
    EXPECT_EQ(catalog_test::entriesIn(downloads), 0);
}
} // namespace
