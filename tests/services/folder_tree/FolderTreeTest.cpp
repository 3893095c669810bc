/*
 * Builds folder trees from rows that carry little more than a folder path, and checks how they are
 * merged, sorted, counted and pruned. Insertion creates the nodes, computeTreeCounts then fills in
 * the counts for the rows that pass the filters, and pruneEmptyNodes goes by those counts, so it
 * has to run after them.
 */
#include <gtest/gtest.h>

#include "services/preset_library/DirectoryNode.h"

using namespace Service;

namespace
{
BrowserItem rowIn(juce::String folder, PresetType type = PresetType::WholePreset)
{
    BrowserItem item;
    item.folderPath = std::move(folder);
    item.presetType = type;
    return item;
}

DirectoryNode makeRoot(PresetType type = PresetType::WholePreset)
{
    DirectoryNode root;
    root.name = "GRS Presets";
    root.type = type;
    return root;
}
} // namespace

TEST(FolderTree, FoldersDifferingInCaseShareNodesAndTheFirstSpelling)
{
    auto root = makeRoot();
    insertItemIntoTree(root, rowIn("User/Bass"));
    // The existing nodes are found despite the other case, and the new node's path is built from
    // their spelling: "user/bass/Deep" becomes "User/Bass/Deep".
    insertItemIntoTree(root, rowIn("user/bass/Deep"));

    ASSERT_EQ(root.children.size(), 1u);
    const auto& user = root.children[0];
    EXPECT_EQ(user.name, "User");
    EXPECT_EQ(user.path, "User");
    ASSERT_EQ(user.children.size(), 1u);
    const auto& bass = user.children[0];
    EXPECT_EQ(bass.path, "User/Bass");
    ASSERT_EQ(bass.children.size(), 1u);
    EXPECT_EQ(bass.children[0].name, "Deep");
    EXPECT_EQ(bass.children[0].path, "User/Bass/Deep");
}

TEST(FolderTree, InsertCountsOnlyTheNodePassedIn)
{
    auto root = makeRoot();
    // A backslash separates folders like a slash, and the empty part between two slashes is
    // dropped.
    const auto row = rowIn("User\\Bass//Heavy");
    insertItemIntoTree(root, row);
    insertItemIntoTree(root, row);
    insertItemIntoTree(root, rowIn({}));

    EXPECT_EQ(root.count, 3);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0].count, 0);
    EXPECT_EQ(root.children[0].children[0].children[0].path, "User/Bass/Heavy");
}

TEST(FolderTree, SortIsCaseInsensitiveAtEveryLevel)
{
    auto root = makeRoot();
    // beta goes in ahead of Alpha, and zulu ahead of Yankee, so both levels need reordering.
    for (auto folder : { "beta", "Alpha/zulu", "gamma", "Alpha/Yankee" })
        insertItemIntoTree(root, rowIn(folder));
    sortTreeChildren(root);

    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].name, "Alpha");
    EXPECT_EQ(root.children[1].name, "beta");
    EXPECT_EQ(root.children[2].name, "gamma");
    EXPECT_EQ(root.children[0].children[0].name, "Yankee");
}

TEST(FolderTree, CountsAndPruning)
{
    auto root = makeRoot();
    for (auto folder : { "", "User", "User/Bass", "Dirt", "Dirt/Deep" })
        insertItemIntoTree(root, rowIn(folder));
    sortTreeChildren(root);

    // Only these rows pass the filters: one at the root, one in User/Bass, one in dirt/deep,
    // and a curve that a whole-preset root never counts.
    const std::vector<BrowserItem> matching = { rowIn(""), rowIn("user/bass"), rowIn("dirt/deep"),
                                                rowIn("User", PresetType::Curve) };
    // The total is 1 for the root's own row, 1 through User and 1 through Dirt. The lower-case
    // paths still find their nodes.
    EXPECT_EQ(computeTreeCounts(root, matching), 3);

    const auto& dirt = root.children[0];
    EXPECT_EQ(dirt.name, "Dirt");
    EXPECT_EQ(dirt.count, 1);             // no matching rows of its own, one in its sub-folder
    EXPECT_EQ(root.children[1].count, 1); // User

    pruneEmptyNodes(root);
    ASSERT_EQ(root.children.size(), 2u);
    ASSERT_EQ(dirt.children.size(), 1u);

    // With no matching rows every count falls to 0, and pruning then removes both top folders but
    // leaves the root itself.
    EXPECT_EQ(computeTreeCounts(root, {}), 0);
    pruneEmptyNodes(root);
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.name, "GRS Presets");
}
