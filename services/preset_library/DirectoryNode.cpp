#include "services/preset_library/DirectoryNode.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace Service
{
void insertItemIntoTree(DirectoryNode& node, const BrowserItem& item)
{
    ++node.count;
    if (item.folderPath.isEmpty())
        return;

    juce::StringArray segments;
    segments.addTokens(item.folderPath, "/\\", "");
    segments.removeEmptyStrings(false);

    DirectoryNode* current = &node;
    juce::String accumulated;
    for (int i = 0; i < segments.size(); ++i)
    {
        const auto& segment = segments[i];
        auto found = std::find_if(current->children.begin(), current->children.end(),
                                  [&](const DirectoryNode& child) { return child.name.equalsIgnoreCase(segment); });

        // The path follows the spelling of the nodes already in the tree, so rows that
        // differ only in case land in one node with one path.
        if (found != current->children.end())
        {
            accumulated += found->name;
            current = &*found;
        }
        else
        {
            accumulated += segment;
            DirectoryNode child;
            child.name = segment;
            child.path = accumulated;
            child.type = item.presetType;
            current->children.push_back(std::move(child));
            current = &current->children.back();
        }

        if (i + 1 < segments.size())
            accumulated += "/";
    }
}

void sortTreeChildren(DirectoryNode& node)
{
    std::sort(node.children.begin(), node.children.end(),
              [](const DirectoryNode& a, const DirectoryNode& b) { return a.name.compareIgnoreCase(b.name) < 0; });
    for (auto& child : node.children)
        sortTreeChildren(child);
}

namespace
{
// The number of rows per preset type and folder path, the path in upper case so that
// paths differing only in case share one entry.
using FolderCounts = std::map<std::pair<PresetType, juce::String>, int>;

int countBelow(DirectoryNode& node, const FolderCounts& counts)
{
    const auto own = counts.find({ node.type, node.path.toUpperCase() });
    int total = own != counts.end() ? own->second : 0;

    for (auto& child : node.children)
        total += countBelow(child, counts);

    node.count = total;
    return total;
}
} // namespace

int computeTreeCounts(DirectoryNode& node, const std::vector<BrowserItem>& rows)
{
    std::vector<const BrowserItem*> pointers;
    pointers.reserve(rows.size());
    for (const auto& row : rows)
        pointers.push_back(&row);
    return computeTreeCountsOf(node, pointers);
}

int computeTreeCountsOf(DirectoryNode& node, const std::vector<const BrowserItem*>& rows)
{
    // Counted once per folder rather than once per node and row: a library of many
    // folders would otherwise cost nodes times rows comparisons.
    // Rows share few folder paths: count by exact path first, then fold each path once.
    std::unordered_map<FolderKey, int, FolderKeyHash> exact;
    for (const auto* row : rows)
        ++exact[{ row->presetType, row->folderPath }];
    FolderCounts counts;
    for (const auto& [key, count] : exact)
        counts[{ key.first, key.second.toUpperCase() }] += count;
    return countBelow(node, counts);
}

void pruneEmptyNodes(DirectoryNode& node)
{
    for (auto& child : node.children)
        pruneEmptyNodes(child);

    node.children.erase(std::remove_if(node.children.begin(), node.children.end(),
                                       [](const DirectoryNode& child) { return child.count == 0; }),
                        node.children.end());
}
} // namespace Service
