/*
 * Filters and sorts the store's rows during the call but hands them over in a later turn of the
 * message loop, so a caller never gets its rows from inside fetch.
 */
#include "services/preset_library/CommunityBrowserSource.h"

#include "services/community/CommunityCatalogStore.h"
#include "services/preset_library/BrowserFilter.h"

#include <juce_events/juce_events.h>

namespace Service
{
void CommunityBrowserSource::fetch(const BrowserQuery& query, std::function<void(std::vector<BrowserItem>)> onRows,
                                   std::function<void(juce::String)> onError)
{
    juce::ignoreUnused(onError);
    const auto kept = ++generation;

    std::vector<BrowserItem> rows;
    if (store != nullptr)
    {
        const auto tokens = BrowserFilter::searchTokens(query.searchText);
        for (const auto& row : store->getRows())
            if (BrowserFilter::itemMatches(row, query, tokens))
                rows.push_back(row);
        BrowserFilter::sortResults(rows, query.sortOrder);
    }

    juce::MessageManager::callAsync(
        liveness.bind([this, kept, rows = std::move(rows), onRows = std::move(onRows)]() mutable {
            // After two fetches in one turn the first delivery holds 1 and the second 2, while
            // generation is 2: only the second passes.
            if (generation.load() == kept && onRows)
                onRows(std::move(rows));
        }));
}
} // namespace Service
