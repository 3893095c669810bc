// The folder column over the real library's folder tree: its fixed rows, the flattened and
// indented folders with counts, and the clicks it reports.
#include "../fixtures/BrowserFixture.h"

#include "gui/PresetBrowserTreeView.h"
#include "services/preset_library/DirectoryNode.h"

namespace
{
using gui_test::PresetContents;
using Gui::PresetBrowserTreeView;

// Feeds the folder column with trees built from presets that each test writes first, then reads
// back its rows, geometry and click reports. The order is fixed: write the presets, call
// showLocal, build the roots, then hand pointers to them to rebuildRows together with the number
// for the Local row. Selection and click handling stay outside the view, so the last test plays
// the owner by setting the callbacks itself.
class TreeViewTest : public gui_test::BrowserFixture
{
protected:
    std::vector<Service::DirectoryNode> buildRoots() { return buildFolderRoots(); }
    // The pointers refer to the nodes inside roots, so that vector has to outlive them; the tests
    // keep it as a named local.
    static std::vector<const Service::DirectoryNode*> pointers(const std::vector<Service::DirectoryNode>& roots)
    {
        return pointersTo(roots);
    }
};

TEST_F(TreeViewTest, WithoutFoldersOnlyTheOnlineAndLocalRowsAreListed)
{
    // Files directly in the factory folder belong to no folder.
    writePreset({ "Alpha" }, {}, true);
    writePreset({ "Bravo" }, {}, true);
    showLocal();
    const auto roots = buildRoots();

    grs_test::TestWindow window(300, 300);
    PresetBrowserTreeView view;
    window.add(view, { 0, 0, 200, 300 });
    view.rebuildRows(pointers(roots), (int) controller->results.size());

    const auto& rows = view.getRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].label, "Search Online");
    EXPECT_TRUE(rows[0].online);
    // The online row carries -1 in place of a count.
    EXPECT_EQ(rows[0].count, -1);
    EXPECT_EQ(rows[1].label, "Local");
    EXPECT_FALSE(rows[1].online);
    EXPECT_EQ(rows[1].count, 2);
    // Two rows of 28 px.
    EXPECT_EQ(view.getContent().getHeight(), 56);
}

TEST_F(TreeViewTest, FoldersAreFlattenedDepthFirstAndIndentedTwelvePixelsALevel)
{
    writePreset({ "Top" });
    // Only Hotter holds this file, yet Hot and Drive count it too: a folder's count includes
    // everything below it. Drive therefore shows 2 (Warm and Hot), and User shows 4 with Top and
    // Clean.
    writePreset({ "Hot" }, "Drive/Hot/Hotter");
    writePreset({ "Warm" }, "Drive");
    writePreset({ "Clean" }, "Ambient");
    // A curve belongs to another root, which is why a second User row follows with Shapes below
    // it.
    writeCurve({ "Bend" }, "Shapes");
    showLocal();
    const auto roots = buildRoots();

    grs_test::TestWindow window(300, 400);
    PresetBrowserTreeView view;
    window.add(view, { 0, 0, 220, 400 });
    view.rebuildRows(pointers(roots), (int) controller->results.size());

    struct Expected
    {
        juce::String label;
        int depth, count;
    };
    // The roots themselves get no row; each root's folders follow in name order.
    const Expected expected[] = { { "Search Online", 0, -1 }, { "Local", 0, 5 }, { "User", 1, 4 },
                                  { "Ambient", 2, 1 },        { "Drive", 2, 2 }, { "Hot", 3, 1 },
                                  { "Hotter", 4, 1 },         { "User", 1, 1 },  { "Shapes", 2, 1 } };
    const auto& rows = view.getRows();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].label, expected[i].label) << i;
        EXPECT_EQ(rows[i].depth, expected[i].depth) << i;
        EXPECT_EQ(rows[i].count, expected[i].count) << i;
    }
    EXPECT_EQ(rows[5].path, "User/Drive/Hot");

    // Depth 3 starts 36 px after the side padding; the count column keeps 40 px.
    auto& content = view.getContent();
    const int width = content.getWidth();
    EXPECT_EQ(content.labelBounds(5), juce::Rectangle<int>(4 + 36, 5 * 28, width - 8 - 36 - 6 - 40, 28));
    EXPECT_EQ(content.labelBounds(1).getX(), 4);
    EXPECT_EQ(content.countBounds(5).getRight(), width - 4 - 6);

    // On a narrow view the indentation stops at the available width.
    view.setSize(30, 400);
    const int narrow = content.getWidth();
    const int available = juce::jmax(0, narrow - 8);
    // Row 6 is at depth 4 and wants 48 px. With content 30 px wide only 22 are available, so its
    // label would start at 26.
    EXPECT_EQ(content.labelBounds(6).getX(), 4 + juce::jmin(48, available));
    EXPECT_LE(content.labelBounds(6).getX(), narrow);
    EXPECT_LE(content.labelBounds(6).getWidth(), 0);
}

TEST_F(TreeViewTest, ClicksReportTheRowAndLeaveTheSelectionToTheOwner)
{
    writePreset({ "Warm" }, "Drive");
    showLocal();
    const auto roots = buildRoots();
    grs_test::TestWindow window(300, 300);
    PresetBrowserTreeView view;
    window.add(view, { 0, 0, 200, 300 });
    view.rebuildRows(pointers(roots), 1);
    // Search Online, Local, User and Drive.
    ASSERT_EQ(view.getRows().size(), 4u);

    juce::StringArray calls;
    view.onRowClicked = [&](int row) { calls.add("click:" + juce::String(row)); };
    view.onRowRightClicked = [&](int row) { calls.add("right:" + juce::String(row)); };
    view.setSelectedRow(1);

    window.click(view, { 50.0f, 28.0f * 3 + 5.0f }, juce::ModifierKeys::rightButtonModifier);
    window.click(view, { 50.0f, 5.0f });
    // Four rows end at y = 112, so y = 117 hits none of them and reports nothing.
    window.click(view, { 50.0f, 28.0f * 4 + 5.0f }); // below the last row
    EXPECT_EQ(calls, juce::StringArray({ "right:3", "click:0" }));
    // Rows 3 and 0 were clicked, but only setSelectedRow moves the selection.
    EXPECT_EQ(view.getSelectedRow(), 1);
}
} // namespace
