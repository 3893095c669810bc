#pragma once

#include <vector>

#include "services/common/BrowserItem.h"

namespace Service
{
/** The stateless filter and sorter shared by the local library and the online catalog. */
struct BrowserFilter
{
    /** The search tokens of a query text: lower case, split at blanks, empty ones dropped.
        Callers compute them once per query and pass them to itemMatches. */
    static juce::StringArray searchTokens(const juce::String& searchText);

    /** True when the row passes the query's scope, type, folder, tag and text filters. */
    static bool itemMatches(const BrowserItem& item, const BrowserQuery& query, const juce::StringArray& tokens);

    /** True when the rows are in the order already (always for an unknown order). */
    static bool isSorted(const std::vector<BrowserItem>& rows, SortOrder order);

    /** Sorts in place (unstable); an unknown order leaves the rows as they are. */
    static void sortResults(std::vector<BrowserItem>& rows, SortOrder order);
};
} // namespace Service
