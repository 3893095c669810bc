#include "services/preset_library/BrowserFilter.h"

#include <algorithm>

#include "services/common/SortIgnoringCase.h"

namespace Service
{
juce::StringArray BrowserFilter::searchTokens(const juce::String& searchText)
{
    juce::StringArray tokens;
    tokens.addTokens(searchText.toLowerCase(), " \t\n\r", "");
    tokens.removeEmptyStrings(true);
    return tokens;
}

namespace
{
bool hasTagIgnoringCase(const juce::StringArray& list, const juce::String& tag)
{
    for (const auto& entry : list)
        if (entry.equalsIgnoreCase(tag))
            return true;
    return false;
}

bool nameBefore(const BrowserItem& a, const BrowserItem& b)
{
    return a.name.compareIgnoreCase(b.name) < 0;
}
} // namespace

bool BrowserFilter::itemMatches(const BrowserItem& item, const BrowserQuery& query, const juce::StringArray& tokens)
{
    if (query.scope == 1 && item.presetType != PresetType::WholePreset)
        return false;
    if (query.scope == 2 && item.presetType != PresetType::Curve)
        return false;

    if (query.presetType != PresetType::Any && item.presetType != query.presetType)
        return false;

    if (query.folder.isNotEmpty() && ! item.folderPath.startsWithIgnoreCase(query.folder))
        return false;

    for (const auto& tag : query.tags)
        if (! hasTagIgnoringCase(item.tags, tag) && ! hasTagIgnoringCase(item.implicitTags, tag))
            return false;

    for (const auto& token : tokens)
        if (token.isNotEmpty() && ! item.searchText.contains(token))
            return false;

    return true;
}

namespace
{
// Rows already in order (the index keeps its rows A-Z) are left as they are; a sort
// compares each pair ignoring case, which costs far more than one pass.
template <typename Less>
void sortUnlessSorted(std::vector<BrowserItem>& rows, Less less)
{
    if (! std::is_sorted(rows.begin(), rows.end(), less))
        std::sort(rows.begin(), rows.end(), less);
}

void sortByName(std::vector<BrowserItem>& rows)
{
    if (! std::is_sorted(rows.begin(), rows.end(), nameBefore))
        sortIgnoringCase(rows, [](const BrowserItem& row) { return row.name; });
}
} // namespace

void BrowserFilter::sortResults(std::vector<BrowserItem>& rows, SortOrder order)
{
    switch (order)
    {
        case SortOrder::AToZ: sortByName(rows); break;

        case SortOrder::Logical:
            sortUnlessSorted(rows, [](const BrowserItem& a, const BrowserItem& b) {
                if (a.presetType != b.presetType)
                    return static_cast<int>(a.presetType) < static_cast<int>(b.presetType);
                if (const auto c = a.folderPath.compareIgnoreCase(b.folderPath); c != 0)
                    return c < 0;
                return nameBefore(a, b);
            });
            break;

        case SortOrder::Newest:
            sortUnlessSorted(rows, [](const BrowserItem& a, const BrowserItem& b) {
                if (a.timestamp != b.timestamp)
                    return a.timestamp > b.timestamp;
                return nameBefore(a, b);
            });
            break;

        case SortOrder::Oldest:
            sortUnlessSorted(rows, [](const BrowserItem& a, const BrowserItem& b) {
                if (a.timestamp != b.timestamp)
                    return a.timestamp < b.timestamp;
                return nameBefore(a, b);
            });
            break;

        case SortOrder::MostDownloaded:
            sortUnlessSorted(rows, [](const BrowserItem& a, const BrowserItem& b) {
                if (a.downloadCount != b.downloadCount)
                    return a.downloadCount > b.downloadCount;
                return nameBefore(a, b);
            });
            break;

        default: break;
    }
}
} // namespace Service
