/*
 * Decides which browser rows a query keeps and puts rows in the chosen order. The search text is
 * split once by searchTokens, and the tokens are then handed to itemMatches for each row. Sorting
 * works in place and shares its comparison functions with the check for rows already in order. No
 * state is kept between calls.
 */
#include "services/preset_library/BrowserFilter.h"

#include <algorithm>

#include "services/common/SortIgnoringCase.h"

namespace Service
{
juce::StringArray BrowserFilter::searchTokens(const juce::String& searchText)
{
    juce::StringArray tokens;
    // The text is lowered because itemMatches compares tokens with regard to case, so a row's
    // searchText has to be lower case too. With no quote characters given, quotes do not group
    // words: "Big Lead" typed in quotes still gives two tokens.
    tokens.addTokens(searchText.toLowerCase(), " \t\n\r", "");
    // Repeated spaces leave empty pieces, which are dropped: "Warm  BASS" ends as "warm" and
    // "bass".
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

// Names that differ only in case count as equal, so neither comes before the other.
bool nameBefore(const BrowserItem& a, const BrowserItem& b)
{
    return a.name.compareIgnoreCase(b.name) < 0;
}
} // namespace

// The conditions are joined by "and": the first that fails rejects the row, and an empty query
// field sets no condition.
bool BrowserFilter::itemMatches(const BrowserItem& item, const BrowserQuery& query, const juce::StringArray& tokens)
{
    // Scopes 1 and 2 narrow by type, and other values do not. The type filter below applies as
    // well, so scope 1 with type Curve matches nothing.
    if (query.scope == 1 && item.presetType != PresetType::WholePreset)
        return false;
    if (query.scope == 2 && item.presetType != PresetType::Curve)
        return false;

    if (query.presetType != PresetType::Any && item.presetType != query.presetType)
        return false;

    if (query.folder.isNotEmpty() && ! item.folderPath.startsWithIgnoreCase(query.folder))
        return false;

    // Each requested tag must be found, but either list will do: of two tags, one may be in tags
    // and the other in implicitTags.
    for (const auto& tag : query.tags)
        if (! hasTagIgnoringCase(item.tags, tag) && ! hasTagIgnoringCase(item.implicitTags, tag))
            return false;

    // Tokens match anywhere in the text, so "ass" finds "bass"; without tokens every row passes.
    for (const auto& token : tokens)
        if (token.isNotEmpty() && ! item.searchText.contains(token))
            return false;

    return true;
}

namespace
{
// Groups by the numeric value of the type, then by folder, then by name, so reordering the
// PresetType values changes this order.
bool logicalBefore(const BrowserItem& a, const BrowserItem& b)
{
    if (a.presetType != b.presetType)
        return static_cast<int>(a.presetType) < static_cast<int>(b.presetType);
    if (const auto c = a.folderPath.compareIgnoreCase(b.folderPath); c != 0)
        return c < 0;
    return nameBefore(a, b);
}

bool newestBefore(const BrowserItem& a, const BrowserItem& b)
{
    // The larger timestamp comes first, 200 before 100; equal ones fall back on the name.
    if (a.timestamp != b.timestamp)
        return a.timestamp > b.timestamp;
    return nameBefore(a, b);
}

bool oldestBefore(const BrowserItem& a, const BrowserItem& b)
{
    if (a.timestamp != b.timestamp)
        return a.timestamp < b.timestamp;
    return nameBefore(a, b);
}

bool mostDownloadedBefore(const BrowserItem& a, const BrowserItem& b)
{
    if (a.downloadCount != b.downloadCount)
        return a.downloadCount > b.downloadCount;
    return nameBefore(a, b);
}
} // namespace

bool BrowserFilter::isSorted(const std::vector<BrowserItem>& rows, SortOrder order)
{
    switch (order)
    {
        case SortOrder::AToZ: return std::is_sorted(rows.begin(), rows.end(), nameBefore);
        case SortOrder::Logical: return std::is_sorted(rows.begin(), rows.end(), logicalBefore);
        case SortOrder::Newest: return std::is_sorted(rows.begin(), rows.end(), newestBefore);
        case SortOrder::Oldest: return std::is_sorted(rows.begin(), rows.end(), oldestBefore);
        case SortOrder::MostDownloaded: return std::is_sorted(rows.begin(), rows.end(), mostDownloadedBefore);
        // An order not listed counts as sorted, so sortResults returns early and leaves the rows
        // untouched.
        default: return true;
    }
}

void BrowserFilter::sortResults(std::vector<BrowserItem>& rows, SortOrder order)
{
    // Rows already in order (the index keeps its rows A-Z) are left as they are; a sort
    // compares each pair ignoring case, which costs far more than one pass.
    if (isSorted(rows, order))
        return;
    switch (order)
    {
        case SortOrder::AToZ: sortIgnoringCase(rows, [](const BrowserItem& row) { return row.name; }); break;
        // std::sort may swap rows that tie on type, folder and name, as it is not stable.
        case SortOrder::Logical: std::sort(rows.begin(), rows.end(), logicalBefore); break;
        case SortOrder::Newest: std::sort(rows.begin(), rows.end(), newestBefore); break;
        case SortOrder::Oldest: std::sort(rows.begin(), rows.end(), oldestBefore); break;
        case SortOrder::MostDownloaded: std::sort(rows.begin(), rows.end(), mostDownloadedBefore); break;
        default: break;
    }
}
} // namespace Service
