#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "services/common/BrowserItem.h"

namespace Service
{
/** A node of the browser's folder tree; owns its sub-tree. A root carries its label as
    name and an empty path. */
struct DirectoryNode
{
    juce::String name;
    juce::String path; // segments from the root, joined by "/"
    PresetType type = PresetType::WholePreset;
    int count = 0;
    std::vector<DirectoryNode> children;
};

/** A preset type and a folder path as rows give them: thousands of rows share a few, which
    a hash finds without comparing texts along a tree. */
using FolderKey = std::pair<PresetType, juce::String>;
struct FolderKeyHash
{
    size_t operator()(const FolderKey& key) const noexcept { return key.second.hash() * 31u + (size_t) key.first; }
};
using FolderKeySet = std::unordered_set<FolderKey, FolderKeyHash>;

/** Adds the row's folder below node, creating the missing nodes, and counts the row at node.
    Folder names match ignoring case; a node keeps the spelling of the row that made it. */
void insertItemIntoTree(DirectoryNode& node, const BrowserItem& item);

/** Orders the children of every level below node by name, ignoring case. */
void sortTreeChildren(DirectoryNode& node);

/** Sets every node's count to the rows of its type in its folder and below; returns node's. */
int computeTreeCounts(DirectoryNode& node, const std::vector<BrowserItem>& rows);
/** The same for rows held elsewhere (a filter's matches, not copied). */
int computeTreeCountsOf(DirectoryNode& node, const std::vector<const BrowserItem*>& rows);

/** Removes every node below node whose count is 0; node itself stays. */
void pruneEmptyNodes(DirectoryNode& node);
} // namespace Service
