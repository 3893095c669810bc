// The metadata edit pane on real files in a temporary library: what a save rewrites and
// keeps, factory overrides, the publish checks, the form's layout and a failed save.
#include "../fixtures/BrowserFixture.h"

#include "gui/PresetBrowserEditPane.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "support/ScopedFileSizeLimit.h"

namespace
{
using gui_test::PresetContents;
using gui_test::readTree;
using gui_test::treeBytes;

// Drives the metadata pane over real preset and curve files and checks what a save leaves in the
// file, the index and the form. A typical test writes a file through the fixture, calls open() to
// list it and load its row, changes fields with type(), then saves by click or through save() and
// reads the file back. The pane's two callbacks append to events, which is how a test tells a
// completed save from a refused one. The file has to be on disk before open(), because the pane is
// loaded from a row of the controller's results.
class EditPaneTest : public gui_test::BrowserFixture
{
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        window.add(pane, { 0, 0, 600, 300 });
        pane.onSaved = [this] { events.add("saved"); };
        pane.onCancelled = [this] { events.add("cancelled"); };
    }

    // Lists the library, selects the file's row and opens the pane on it.
    void open(const juce::File& file)
    {
        // Listing comes first, as selectByFile can only find a file that already has a row. The
        // ASSERT then keeps a selectedIndex of -1 from being cast to size_t and used as a huge
        // index; it leaves only this helper, not the calling test.
        showLocal();
        controller->selectByFile(file);
        ASSERT_GE(controller->selectedIndex, 0) << file.getFullPathName();
        pane.loadItem(controller->results[(size_t) controller->selectedIndex]);
    }

    // Replaces the whole text instead of appending to it, then pumps the posted calls so that the
    // pane has reacted to the change before the test goes on.
    void type(ui_core::TextEditor& editor, const juce::String& text)
    {
        editor.setText(text, true);
        // The editor reports the change from a posted call.
        grs_test::pumpPostedCalls();
    }

    // The pane is constructed with the fixture, before SetUp() runs, so the base class must
    // already hold a controller by then. Members are destroyed in reverse order, which takes the
    // pane down before the window it was added to.
    grs_test::TestWindow window { 640, 360 };
    Gui::PresetBrowserEditPane pane { *controller };
    juce::StringArray events;
};

TEST_F(EditPaneTest, EditingAUserPresetRewritesOnlyItsMetadata)
{
    // The last value is the format version, 1 here, and a save is expected to raise it to 2. The
    // tag list mixes a known tag in the wrong case, an unknown one and a correct one.
    const auto file = writePreset({ "Warm Drive", "Ann", "fuzz, Not A Tag, Tape", "Old words", 2, 0, 1 });
    const auto before = readTree(file);
    open(file);

    // The form holds the row's values; known tags take the vocabulary's spelling.
    EXPECT_EQ(pane.getNameEditor().getText(), "Warm Drive");
    EXPECT_EQ(pane.getAuthorEditor().getText(), "Ann");
    EXPECT_EQ(pane.getDescriptionEditor().getText(), "Old words");
    // "fuzz" comes back as "Fuzz" and "Not A Tag" is dropped, which leaves two tags and hence the
    // count in the caption.
    EXPECT_EQ(pane.getTags(), juce::StringArray({ "Fuzz", "Tape" }));
    EXPECT_EQ(pane.getTagsButton().getCaption(), "Tags (2)");
    EXPECT_EQ(pane.getTagsButton().getTooltip(), "Select tags for this preset.");

    type(pane.getNameEditor(), "  Hot Drive  ");
    type(pane.getAuthorEditor(), " Bea ");
    type(pane.getDescriptionEditor(), "  Loud\nand bright ");
    window.click(pane.getSaveButton());
    EXPECT_EQ(events, juce::StringArray("saved"));

    const auto after = readTree(file);
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ((int) after.getProperty("formatVersion"), 2);
    ASSERT_EQ(after.getNumChildren(), before.getNumChildren());
    const auto metadata = after.getChild(0);
    EXPECT_EQ(metadata.getType().toString(), "metadata");
    // Name and author are trimmed on saving, so "  Hot Drive  " becomes "Hot Drive". The
    // description below keeps its leading and trailing blanks and its line break.
    EXPECT_EQ(metadata["name"].toString(), "Hot Drive");
    EXPECT_EQ(metadata["artist"].toString(), "Bea");
    EXPECT_EQ(metadata["description"].toString(), "  Loud\nand bright ");
    // The save writes the form's tags, not the file's old text, so the unknown tag is gone from
    // the file as well.
    EXPECT_EQ(metadata["tags"].toString(), "Fuzz, Tape");
    // The form has no field for these two properties. They survive only if the save updates the
    // existing metadata and does not replace it with a node built from the form.
    EXPECT_EQ(metadata["extra"].toString(), "kept");
    EXPECT_EQ(metadata["createdAt"].toString(), "2024-05-01T12:00:00Z");
    // Starts at 1 because child 0 is the metadata that was just rewritten; the other children must
    // match byte for byte.
    for (int i = 1; i < before.getNumChildren(); ++i)
    {
        EXPECT_EQ(after.getChild(i).getType(), before.getChild(i).getType()) << i;
        EXPECT_EQ(treeBytes(after.getChild(i)), treeBytes(before.getChild(i))) << i;
    }
    EXPECT_FALSE(file.getSiblingFile(file.getFileName() + ".tmp").exists());

    // The index and the rows follow the file.
    const int row = controller->findFileIndex(file);
    ASSERT_GE(row, 0);
    EXPECT_EQ(controller->results[(size_t) row].name, "Hot Drive");
    // A new name can move the row in the sorted list, so the selection has to follow the file and
    // not the old row number.
    EXPECT_EQ(controller->selectedIndex, row);
}

TEST_F(EditPaneTest, TheFormatVersionIsRaisedOnlyToWhatTheReadersAccept)
{
    struct Case
    {
        bool curve;
        int version, expected;
    };
    // Only the version one step below the accepted one is raised: 3 becomes 4 for a curve and 1
    // becomes 2 for a preset. Older values (curve 2, preset 0) and newer ones (curve 5, preset 3)
    // are written back unchanged.
    const Case cases[] = {
        { true, 3, 4 },  { true, 4, 4 },  { true, 5, 5 },  { true, 2, 2 },
        { false, 1, 2 }, { false, 2, 2 }, { false, 3, 3 }, { false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // Kind and version go into the name, as in "Curve v3", so the eight cases are told apart
        // in one library, where earlier files remain.
        const PresetContents contents {
            (c.curve ? "Curve v" : "Preset v") + juce::String(c.version), "Ann", "Fuzz", {}, 2, 0, c.version
        };
        const auto file = c.curve ? writeCurve(contents) : writePreset(contents);
        open(file);
        // The pane and events are shared by all the cases, so an earlier "saved" would otherwise
        // still be in the list.
        events.clear();
        ASSERT_TRUE(pane.save()) << file.getFileName();
        EXPECT_EQ(events, juce::StringArray("saved"));
        EXPECT_EQ((int) readTree(file).getProperty("formatVersion"), c.expected) << file.getFileName();
    }
}

TEST_F(EditPaneTest, AFileWithoutMetadataGetsItAsItsFirstChild)
{
    // The false argument leaves the metadata out of the tree, and the check on child 0 below
    // confirms it.
    const auto file = writeTree(userPresets.getChildFile("Bare.grspreset"), presetTree({ "Bare" }, false));
    const auto before = readTree(file);
    ASSERT_EQ(before.getChild(0).getType().toString(), "PARAMETERS");
    open(file);
    type(pane.getNameEditor(), "Named");
    ASSERT_TRUE(pane.save());

    const auto after = readTree(file);
    // One child more, inserted at the front, moves the old ones up by one: old child 0,
    // PARAMETERS, is now child 1. Hence the i + 1 in the loop.
    ASSERT_EQ(after.getNumChildren(), before.getNumChildren() + 1);
    EXPECT_EQ(after.getChild(0).getType().toString(), "metadata");
    EXPECT_EQ(after.getChild(0)["name"].toString(), "Named");
    for (int i = 0; i < before.getNumChildren(); ++i)
        EXPECT_EQ(treeBytes(after.getChild(i + 1)), treeBytes(before.getChild(i))) << i;
}

TEST_F(EditPaneTest, AFactoryEditBecomesAnOverrideAndLeavesTheFileAlone)
{
    const auto file = writePreset({ "Factory Fuzz", "Korvel", "Fuzz", "As shipped" }, "Drive", true);
    juce::MemoryBlock original;
    ASSERT_TRUE(file.loadFileAsData(original));
    open(file);
    // The key is taken from the row before saving; it is what the stored override is looked up by
    // afterwards.
    const auto key = controller->results[(size_t) controller->selectedIndex].overrideKey;
    ASSERT_TRUE(key.isNotEmpty());

    type(pane.getNameEditor(), "My Fuzz");
    // An override entry is checked for name, description, tags and hidden flag only; the typed
    // author is expected to go nowhere.
    type(pane.getAuthorEditor(), "Not stored");
    type(pane.getDescriptionEditor(), "Mine now");
    // Opening and closing the tag list without choosing anything must not change the tags, so the
    // entry still reads "Fuzz" below.
    pane.getTagsButton().toggleDropdown();
    ASSERT_TRUE(pane.getTagsButton().isDropdownOpen());
    pane.getTagsButton().closeDropdown();
    ASSERT_TRUE(pane.save());

    juce::MemoryBlock now;
    ASSERT_TRUE(file.loadFileAsData(now));
    EXPECT_EQ(now, original);
    EXPECT_TRUE(Service::FactoryOverrideService::getOverridesFile().existsAsFile());
    const auto entry = Service::FactoryOverrideService::getOverride(key);
    EXPECT_EQ(entry.name, "My Fuzz");
    EXPECT_EQ(entry.description, "Mine now");
    EXPECT_EQ(entry.tags, "Fuzz");
    EXPECT_FALSE(entry.hidden);

    // The row shows the override.
    const int row = controller->findFileIndex(file);
    ASSERT_GE(row, 0);
    EXPECT_EQ(controller->results[(size_t) row].name, "My Fuzz");
}

TEST_F(EditPaneTest, PublishingAsksForADescriptionAndTags)
{
    // Without curated tags a whole preset starts with its lane configuration tag.
    open(writePreset({ "One Lane", "Ann", "Not A Tag", {}, 1 }));
    // The unknown tag is dropped, which leaves none, and the lane count of 1 then supplies
    // "Single". The curve below gets no such starting tag and stays empty.
    EXPECT_EQ(pane.getTags(), juce::StringArray("Single"));
    open(writeCurve({ "A Curve", "Ann", "Not A Tag" }));
    EXPECT_TRUE(pane.getTags().isEmpty());

    // No lane count: nothing to start from.
    const auto file = writePreset({ "Plain", "Ann", {}, {}, 0 });
    open(file);
    pane.setPublishMode(true);
    EXPECT_EQ(pane.getSaveButton().getText(), "Publish");
    juce::MemoryBlock original;
    ASSERT_TRUE(file.loadFileAsData(original));

    struct Case
    {
        juce::String description;
        juce::StringArray tags;
        juce::String message;
    };
    // With both parts missing a single message names both. The last case shows that a description
    // of blanks alone counts as missing.
    const Case cases[] = {
        { "", {}, "Please add tags and description before publishing so people can discover your preset." },
        { "Loud", {}, "Please add tags before publishing so people can discover your preset." },
        { "  ", { "Fuzz" }, "Please add a description before publishing so people can discover your preset." },
    };
    for (const auto& c : cases)
    {
        // Tags are set through the pane's own picker.
        open(file);
        // open() reloads the row on each pass, so tags and description start empty again whatever
        // the previous case entered.
        pane.setPublishMode(true);
        for (const auto& tag : c.tags)
        {
            pane.getTagsButton().toggleDropdown();
            auto& dropdown = pane.getTagsButton().getDropdown();
            const auto& rows = dropdown.getContent().getRows();
            const auto at = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.text == tag; });
            ASSERT_NE(at, rows.end());
            // Rows are 26 high, and the wanted one has to be scrolled into view before it can be
            // clicked. The click is given in the content's own coordinates, so scrolling does not
            // change it: row 3 is scrolled to 78 and clicked at y = 91, its middle.
            dropdown.getViewport().setViewPosition(0, 26 * (int) (at - rows.begin()));
            window.click(dropdown.getContent(), { 40.0f, 26.0f * (float) (at - rows.begin()) + 13.0f });
            pane.getTagsButton().closeDropdown();
        }
        EXPECT_EQ(pane.getTags(), c.tags);
        type(pane.getDescriptionEditor(), c.description);
        events.clear();
        window.click(pane.getSaveButton());
        EXPECT_EQ(pane.getStatusMessage(), c.message);
        EXPECT_TRUE(events.isEmpty());
    }
    juce::MemoryBlock now;
    ASSERT_TRUE(file.loadFileAsData(now));
    // None of the three refused attempts may have touched the file.
    EXPECT_EQ(now, original);

    // Typing a description clears the message at once; then the save goes through.
    ASSERT_FALSE(pane.getStatusMessage().isEmpty());
    // "Fuzz" is still set from the last case, so the description is the only thing missing and
    // typing one is enough to let the save through.
    type(pane.getDescriptionEditor(), "Loud and clear");
    EXPECT_TRUE(pane.getStatusMessage().isEmpty());
    window.click(pane.getSaveButton());
    EXPECT_EQ(events, juce::StringArray("saved"));

    pane.setPublishMode(false);
    EXPECT_EQ(pane.getSaveButton().getText(), "Save");
}

TEST_F(EditPaneTest, ALeftoverTemporaryFileIsReplaced)
{
    const auto file = writePreset({ "Interrupted", "Ann", "Fuzz" });
    // The temporary name is the full file name with ".tmp" appended, in the same folder. It is
    // occupied beforehand to show that a save neither stops at it nor leaves it behind.
    const auto tmp = file.getSiblingFile("Interrupted.grspreset.tmp");
    ASSERT_TRUE(tmp.replaceWithText("half a file from a save that was cut short"));
    open(file);
    type(pane.getNameEditor(), "Finished");
    ASSERT_TRUE(pane.save());
    EXPECT_FALSE(tmp.exists());
    // Only the name inside the metadata changes; the file on disk is still called
    // Interrupted.grspreset.
    EXPECT_EQ(readTree(file).getChildWithName("metadata")["name"].toString(), "Finished");
}

TEST_F(EditPaneTest, AFailedSaveSaysSoAndLeavesTheFileAsItWas)
{
    // A write that fails short (a full disk): the file and the form stay as they were.
    const auto file = writePreset({ "Damaged", "Ann", "Fuzz" });
    juce::MemoryBlock original;
    ASSERT_TRUE(file.loadFileAsData(original));
    open(file);
    type(pane.getNameEditor(), "Renamed");
    {
        // The limit of 64 bytes holds only inside these braces, so the reads and the second save
        // below run without it.
        const grs_test::ScopedFileSizeLimit limit(64);
        window.click(pane.getSaveButton());
    }
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(pane.getStatusMessage(), Gui::PresetBrowserEditPane::kSaveFailed);
    juce::MemoryBlock now;
    ASSERT_TRUE(file.loadFileAsData(now));
    EXPECT_EQ(now, original);
    EXPECT_FALSE(file.getSiblingFile("Damaged.grspreset.tmp").exists());
    EXPECT_EQ(pane.getNameEditor().getText(), "Renamed");
    // Without a message the Save button ends 8 above the pane's bottom edge (292 of 300, see the
    // layout test). More than 30 therefore shows that the form moved up to make space.
    EXPECT_GT(pane.getHeight() - pane.getSaveButton().getBottom(), 30) << "room for the message";

    // The next save that works clears the message.
    ASSERT_TRUE(pane.save());
    EXPECT_TRUE(pane.getStatusMessage().isEmpty());
    EXPECT_EQ(readTree(file).getChildWithName("metadata")["name"].toString(), "Renamed");
    events.clear();

    // An emptied file holds no tree.
    ASSERT_TRUE(file.replaceWithData("", 0));
    EXPECT_FALSE(pane.save());
    EXPECT_EQ(pane.getStatusMessage(), Gui::PresetBrowserEditPane::kSaveFailed);
    EXPECT_EQ(file.getSize(), 0);

    // A file deleted since it was listed.
    ASSERT_TRUE(file.deleteFile());
    // Clears the previous failure's message, so that the one expected below must come from this
    // save.
    pane.clearStatusMessage();
    EXPECT_FALSE(pane.save());
    EXPECT_EQ(pane.getStatusMessage(), Gui::PresetBrowserEditPane::kSaveFailed);
    EXPECT_FALSE(file.exists());

    // Without a selected row Save does nothing at all.
    controller->selectIndex(-1);
    pane.clearStatusMessage();
    // With no row there is nothing to save and nothing to report: the result is false, but unlike
    // the failures above no message appears.
    EXPECT_FALSE(pane.save());
    EXPECT_TRUE(pane.getStatusMessage().isEmpty());
    EXPECT_TRUE(events.isEmpty());
    window.click(pane.getCancelButton());
    EXPECT_EQ(events, juce::StringArray("cancelled"));
}

TEST_F(EditPaneTest, TheFormIsLaidOutInRowsAboveTheButtons)
{
    struct Case
    {
        bool publish;
        int width, height;
    };
    // The last size is too small for the form, so it exercises the clamping that keeps row heights
    // from going negative.
    for (const auto& c : { Case { false, 600, 300 }, Case { true, 600, 300 }, Case { false, 100, 60 } })
    {
        pane.setPublishMode(c.publish);
        pane.setSize(c.width, c.height);
        // Recomputes the expected layout by cutting strips off what is left inside a margin of 8
        // on each side. At 600 x 300 that leaves 584 x 284. Each strip takes at most what remains,
        // hence the jmin calls.
        const int a = juce::jmax(0, c.width - 16);
        int rest = juce::jmax(0, c.height - 16);
        if (c.publish)
            rest -= juce::jmin(rest, 32), rest -= juce::jmin(rest, 4);
        const int bh = juce::jmin(rest, 26);
        const int s = juce::jmin((a - 4) / 2, a);
        // The button row is cut from the bottom and shared by two buttons with a gap of 4. At 600
        // x 300 Save is 290 wide at y = 266; in publish mode the 36 taken first for the message
        // move it up to y = 230.
        EXPECT_EQ(pane.getSaveButton().getBounds(), juce::Rectangle<int>(8, 8 + rest - bh, s, bh)) << c.width;
        EXPECT_EQ(pane.getCancelButton().getRight(), 8 + a) << c.width;
        rest -= bh;
        rest -= juce::jmin(rest, 4);
        const int rh = juce::jmin(rest, 26);
        // The name gets 40% of the width left after 12 for gaps: 572 * 0.4 = 228.8, rounded to
        // 229.
        const int t = juce::jmin(juce::roundToInt((a - 12) * 0.4), a);
        EXPECT_EQ(pane.getNameEditor().getBounds(), juce::Rectangle<int>(8, 8, t, rh)) << c.width;
        EXPECT_EQ(pane.getTagsButton().getRight(), 8 + a) << c.width;
        rest -= rh;
        // The description takes the remainder below a gap of 6 and a strip of 14. At 600 x 300 it
        // is 208 high from y = 54 and ends 4 above the buttons; at 100 x 60 nothing is left and
        // its height is 0.
        const int g2 = juce::jmin(rest, 6), l = juce::jmin(rest - g2, 14);
        EXPECT_EQ(pane.getDescriptionEditor().getBounds(), juce::Rectangle<int>(8, rh + g2 + l + 8, a, rest - g2 - l))
            << c.width;
    }
    EXPECT_TRUE(pane.getDescriptionEditor().isMultiLine());
    EXPECT_TRUE(pane.getDescriptionEditor().getReturnKeyStartsNewLine());
    EXPECT_EQ(pane.getNameEditor().getName(), "nameEdit");
    EXPECT_EQ(pane.getSaveButton().getName(), "saveBtn");
    EXPECT_EQ(pane.getCancelButton().getName(), "cancelBtn");
}
} // namespace
