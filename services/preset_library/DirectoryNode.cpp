#include "services/preset_library/DirectoryNode.h"

#include <algorithm>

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

int computeTreeCounts(DirectoryNode& node, const std::vector<BrowserItem>& rows)
{
    int total = 0;
    for (const auto& row : rows)
        if (row.presetType == node.type && row.folderPath.equalsIgnoreCase(node.path))
            ++total;

    for (auto& child : node.children)
        total += computeTreeCounts(child, rows);

    node.count = total;
    return total;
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
