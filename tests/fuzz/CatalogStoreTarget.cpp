// The catalog store's two files ("community-catalog.meta.xml" and "community-catalog.xml"),
// damaged or hostile, loaded by a store in the target's own folder. Input: two bytes giving the
// meta file's length (little-endian), the meta file, then the catalog file. What loads is
// saved and loaded again unchanged.
#include "FuzzSupport.h"

#include "services/community/CommunityCatalogStore.h"

using Service::CommunityCatalogStore;

namespace
{
juce::String describe(const Service::BrowserItem& row)
{
    return row.remoteSlug + "|" + row.name + "|" + row.author + "|" + row.description + "|"
           + row.tags.joinIntoString("\n") + "|" + juce::String(static_cast<int>(row.presetType)) + "|"
           + juce::String(row.fileSize) + "|" + juce::String(row.downloadCount) + "|" + juce::String(row.timestamp)
           + "|" + row.updatedAt + "|" + row.searchText + "|" + juce::String(row.isOnline ? 1 : 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    grs_fuzz::initialiseFramework();
    if (size < 2)
        return 0;
    const auto metaLength = std::min(size - 2, static_cast<std::size_t>(data[0] | (data[1] << 8)));
    const auto folder = grs_fuzz::scratchFolder().getChildFile("catalog");
    folder.createDirectory();
    folder.getChildFile(CommunityCatalogStore::kMetaFileName).replaceWithData(data + 2, metaLength);
    folder.getChildFile(CommunityCatalogStore::kCatalogFileName)
        .replaceWithData(data + 2 + metaLength, size - 2 - metaLength);

    // No client: nothing reaches the network.
    CommunityCatalogStore store(nullptr, folder, [] { return juce::int64 { 1700000000000 }; });
    store.loadFromDisk();
    for (const auto& row : store.getRows())
    {
        GRS_FUZZ_CHECK(row.isOnline, "a catalog row that is not online");
    }

    store.writeToDisk();
    CommunityCatalogStore again(nullptr, folder, [] { return juce::int64 { 1700000000000 }; });
    again.loadFromDisk();
    GRS_FUZZ_CHECK(again.getRows().size() == store.getRows().size(),
                   juce::String(static_cast<int>(store.getRows().size())) + " rows saved, "
                       + juce::String(static_cast<int>(again.getRows().size())) + " read back");
    for (size_t i = 0; i < store.getRows().size(); ++i)
        GRS_FUZZ_CHECK(describe(again.getRows()[i]) == describe(store.getRows()[i]),
                       "row " + juce::String(static_cast<int>(i)) + " read back as " + describe(again.getRows()[i])
                           + " instead of " + describe(store.getRows()[i]));
    GRS_FUZZ_CHECK(again.getLastSyncIso() == store.getLastSyncIso(), "the sync time read back differently");
    GRS_FUZZ_CHECK(again.getLastPopularSyncMs() == store.getLastPopularSyncMs(), "the popular sync time");
    return 0;
}
