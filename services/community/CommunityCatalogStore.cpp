/*
 * Turns the service's listings into browser rows, merges them into rows by slug and saves rows and
 * sync times as two XML files. A sync request passes the running, loading and throttle checks,
 * claims syncInProgress, then goes cold or delta depending on lastSyncIso. Replies end in
 * applySyncResponse, which moves the sync times, or in ingestRows, which leaves lastSyncIso and
 * lastSyncMs alone. Requests made during a background load are parked in syncAfterLoad and
 * searchAfterLoad until finishLoading replays them. Client callbacks are bound to liveness because
 * they use this and may arrive late.
 */
#include "services/community/CommunityCatalogStore.h"

#include "dsp/StateTreeReading.h"
#include "services/common/AtomicFileWriter.h"
#include "services/common/ValueTreeStreamReader.h"
#include "services/common/XmlFiles.h"
#include "services/community/CommunityListResult.h"
#include "services/community/KorvelCommunityClient.h"

#include <algorithm>

namespace Service
{
namespace
{
// writeToDisk and readDisk share these names: after renaming one, the values already saved under
// the old name are no longer found.
const juce::Identifier kCatalogRoot { "CommunityCatalog" };
const juce::Identifier kPresetNode { "preset" };
const juce::Identifier kMetaRoot { "CommunityCatalogMeta" };
const juce::Identifier pSlug { "slug" };
const juce::Identifier pTitle { "title" };
const juce::Identifier pAuthor { "author" };
const juce::Identifier pDescription { "description" };
const juce::Identifier pTags { "tags" };
const juce::Identifier pType { "type" };
const juce::Identifier pFileSize { "fileSize" };
const juce::Identifier pDownloadCount { "downloadCount" };
const juce::Identifier pCreatedAt { "createdAt" };
const juce::Identifier pUpdatedAt { "updatedAt" };
const juce::Identifier pSchemaVersion { "schemaVersion" };
const juce::Identifier pLastSyncIso { "lastSyncIso" };
const juce::Identifier pLastPopularSyncIso { "lastPopularSyncIso" };

// Compared exactly: a preset with any other status is erased by applySyncResponse and skipped by
// ingestRows.
const juce::String kActive { "active" };
const juce::String kSortPopular { "popular" };
const juce::String kSortNewest { "newest" };

// A listing from the first row on; since, when not empty, keeps only what changed after it.
KorvelCommunityClient::ListQuery listQuery(const juce::String& sort, int limit, const juce::String& since = {})
{
    KorvelCommunityClient::ListQuery query;
    query.sort = sort;
    query.limit = limit;
    query.offset = 0;
    query.since = since;
    return query;
}

juce::StringArray implicitTagsFor(PresetType type)
{
    return { type == PresetType::Curve ? "Transfer Function" : "GRS" };
}

// Milliseconds since 1970 of an ISO 8601 text; 0 when it does not parse.
juce::int64 isoToMs(const juce::String& text)
{
    // A time before 1970 is no time the service gives, and the framework writes such a year
    // in a form it cannot read back: it reads as none, so a saved catalog reloads the same.
    return text.isEmpty() ? 0 : std::max<juce::int64>(0, juce::Time::fromISO8601(text).toMilliseconds());
}

juce::String msToIso(juce::int64 ms)
{
    return juce::Time(ms).toISO8601(true);
}

// The server writes some creation times without a zone (and with a space for the
// "T"): those are UTC.
juce::int64 creationTimeMs(const juce::String& createdAt)
{
    if (createdAt.isEmpty())
        return 0;

    auto text = createdAt.replaceCharacter(' ', 'T');
    // A hyphen past index 9 belongs to a zone offset, since those of the date sit at 4 and 7:
    // "2024-01-05 10:00:00" has its last one at 7 and gets a "Z", while
    // "2024-01-05T10:00:00-05:00" has one at 19 and keeps its own zone.
    const auto hasZone = text.endsWithChar('Z') || text.containsChar('+') || text.lastIndexOfChar('-') > 9;
    if (! hasZone)
        text << "Z";
    return isoToMs(text);
}

// Sets what follows from the other fields or is the same for every online row. presetToItem and
// readDisk both end with it, so these values are not saved in the catalog file. The search text is
// built last, from an item that is otherwise complete.
void finishRow(BrowserItem& item)
{
    item.implicitTags = implicitTagsFor(item.presetType);
    item.isFactory = false;
    item.overrideKey = {};
    item.folderPath = {};
    item.file = juce::File();
    item.isOnline = true;
    item.searchText = makeSearchText(item);
}

void atomicWriteXml(const juce::File& file, const juce::ValueTree& tree)
{
    // The temporary file is written next to the target, so the folder has to exist first.
    file.getParentDirectory().createDirectory();

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return;

    AtomicFileWriter::replaceViaTmpSibling(file, [&xml](juce::OutputStream& out) {
        xml->writeTo(out, {});
        return true;
    });
}

bool isActive(const CommunityPreset& preset)
{
    return preset.status == kActive;
}
} // namespace

// The status plays no part here: applySyncResponse and ingestRows test isActive before they come
// to this conversion through upsert.
std::optional<BrowserItem> presetToItem(const CommunityPreset& preset)
{
    BrowserItem item;
    if (preset.type == "curve")
        item.presetType = PresetType::Curve;
    else if (preset.type == "preset")
        item.presetType = PresetType::WholePreset;
    else
        return std::nullopt;

    item.name = preset.title;
    item.author = preset.author;
    item.description = preset.description;
    item.tags = preset.tags;
    item.timestamp = creationTimeMs(preset.createdAt);
    item.remoteSlug = preset.slug;
    item.fileSize = preset.fileSize;
    item.downloadCount = preset.downloadCount;
    // Kept as the server's own text, unlike the creation time: applySyncResponse compares it as
    // text and it may become the next "since".
    item.updatedAt = preset.updatedAt;
    finishRow(item);
    return item;
}

//==============================================================================
CommunityCatalogStore::CommunityCatalogStore(KorvelCommunityClient* clientToUse, juce::File folderToUse,
                                             Clock clockToUse)
    : client(clientToUse),
      folder(std::move(folderToUse)),
      clock(clockToUse ? std::move(clockToUse) : Clock([] { return juce::Time::currentTimeMillis(); }))
{
}

CommunityCatalogStore::~CommunityCatalogStore() = default;

//==============================================================================
void CommunityCatalogStore::requestSync(SyncReason reason)
{
    // A request made while a sync runs is dropped, not queued; one made during a background load
    // is kept below.
    if (client == nullptr || syncInProgress.load())
        return;
    if (! loaded)
    {
        // Decided once the sync times are loaded; an unthrottled reason wins.
        if (! syncAfterLoad.has_value() || reason == SyncReason::Open || reason == SyncReason::Forced)
            syncAfterLoad = reason;
        return;
    }

    // 0 means no sync time is known, so nothing is throttled. Otherwise, with a last sync 120000
    // ms ago, QueryChanged is held back (below 300000) while EmptyResult goes through (above
    // 30000); Open and Forced match neither test.
    if (lastSyncMs != 0)
    {
        // A clock that went back never holds a sync back.
        const auto elapsed = now() - lastSyncMs;
        if (elapsed >= 0
            && ((reason == SyncReason::QueryChanged && elapsed < kQueryChangedThrottleMs)
                || (reason == SyncReason::EmptyResult && elapsed < kEmptyResultThrottleMs)))
            return;
    }

    // The flag is claimed only after the throttle let the request through, so an early return
    // never leaves it set. From here on each path of the sync has to clear it, or no later sync
    // could start.
    if (syncInProgress.exchange(true))
        return;
    setState(SyncState::Syncing);

    // The text decides, not lastSyncMs: a cold sync that brought no row with an update time leaves
    // it empty, and the next sync is cold again.
    if (lastSyncIso.isNotEmpty())
        dispatchDeltaSync();
    else
        dispatchColdSync();
}

// Two listings in a row: the second is sent from the first one's reply, whether that succeeded or
// not. syncInProgress stays set across both, and the full listing alone decides the final state.
void CommunityCatalogStore::dispatchColdSync()
{
    const auto popular = listQuery(kSortPopular, kColdPopularLimit);
    client->listPresets(popular, liveness.bind([this](CommunityListResult result) {
        // The popular rows only fill the browser early: their failure does not end the sync.
        if (result.error.isEmpty())
        {
            // Set before the rows are ingested, because ingesting saves the meta file and this
            // time goes with it. If the full listing then fails, the popular rows stay, but
            // lastSyncIso is still empty and the next sync is cold again.
            lastPopularSyncMs = now();
            ingestSearchResults(result.presets);
        }

        const auto all = listQuery(kSortNewest, kListingPageSize);
        client->paginatedListPresets(all, liveness.bind([this](CommunityListResult listing) {
            if (listing.error.isNotEmpty())
            {
                finishWithFailure(listing);
                return;
            }

            syncInProgress = false;
            lastError = {};
            applySyncResponse(listing.presets);
            setState(SyncState::Idle);
        }));
    }));
}

void CommunityCatalogStore::dispatchDeltaSync()
{
    // All pages with the same "since" before anything is applied: one page alone would
    // move lastSyncIso past changes that did not fit in it.
    const auto delta = listQuery(kSortNewest, kListingPageSize, lastSyncIso);
    // On failure nothing has been applied and lastSyncIso has not moved, so the next delta asks
    // for the same changes again.
    client->paginatedListPresets(delta, liveness.bind([this](CommunityListResult result) {
        if (result.error.isNotEmpty())
        {
            finishWithFailure(result);
            return;
        }

        lastError = {};
        // Applied and saved before the popular refresh is considered, so a failure of that refresh
        // loses none of these changes. syncInProgress is still set while onCatalogChanged runs
        // here.
        applySyncResponse(result.presets);

        // Unsigned, so that a clock that went back counts as due.
        const auto sincePopular = (juce::uint64)(now() - lastPopularSyncMs);
        // 0 stands for never refreshed and counts as due. With now() at 1000 and the last refresh
        // at 5000, the difference of -4000 wraps to a huge unsigned number, which is past the
        // interval.
        if (lastPopularSyncMs != 0 && sincePopular < (juce::uint64) kPopularRefreshIntervalMs)
        {
            syncInProgress = false;
            setState(SyncState::Idle);
            return;
        }
        maybeRefreshPopular();
    }));
}

// The last leg of a delta sync, which still holds syncInProgress. A failure here also ends in Idle
// with lastError empty, as the delta itself succeeded; lastPopularSyncMs then stays as it was, so
// the next delta sync tries again.
void CommunityCatalogStore::maybeRefreshPopular()
{
    const auto popular = listQuery(kSortPopular, kPopularRefreshLimit);
    client->listPresets(popular, liveness.bind([this](CommunityListResult result) {
        syncInProgress = false;
        if (result.error.isEmpty())
        {
            // Moved before ingestRows, whose own save then includes it; the explicit write below
            // covers the case where ingestRows saved nothing.
            lastPopularSyncMs = now();
            // The new refresh time persists also when the rows changed nothing.
            if (! ingestRows(result.presets))
                writeToDisk();
        }
        setState(SyncState::Idle);
    }));
}

// Leaves rows and sync times untouched. The error text is stored before the state changes, so a
// listener of onSyncStateChanged can already read it through getLastError.
void CommunityCatalogStore::finishWithFailure(const CommunityListResult& result)
{
    syncInProgress = false;
    lastError = result.error;
    setState(result.errorType == ErrorType::Network ? SyncState::Offline : SyncState::Error);
}

void CommunityCatalogStore::setState(SyncState newState)
{
    if (state == newState)
        return;
    // Stored before the callback, so a listener that calls getState sees the new value.
    state = newState;
    if (onSyncStateChanged)
        onSyncStateChanged(newState);
}

//==============================================================================
bool CommunityCatalogStore::upsert(const CommunityPreset& preset)
{
    auto item = presetToItem(preset);
    if (! item.has_value())
        return false;

    // A linear search by slug keeps one row per slug: a preset that comes twice in a listing, say
    // because it moved between two pages, replaces its own row. Replacing in place also keeps the
    // row's position.
    for (auto& row : rows)
    {
        if (row.remoteSlug == preset.slug)
        {
            row = std::move(*item);
            return true;
        }
    }
    rows.push_back(std::move(*item));
    return true;
}

void CommunityCatalogStore::applySyncResponse(const std::vector<CommunityPreset>& presets)
{
    // Starts from the current value, so a reply holding only older rows cannot move the sync point
    // back. Inactive presets and those of an unknown type advance it too, since the comparison
    // comes before either is sorted out; otherwise each delta would list them again.
    auto maxIso = lastSyncIso;
    for (const auto& preset : presets)
    {
        // Code-point order: the server's ISO texts sort by time when written alike.
        if (preset.updatedAt.compare(maxIso) > 0)
            maxIso = preset.updatedAt;

        if (isActive(preset))
        {
            upsert(preset);
            continue;
        }

        // A preset that was withdrawn before it ever reached the mirror has no row, and nothing
        // happens.
        const auto found = std::find_if(rows.begin(), rows.end(),
                                        [&preset](const BrowserItem& row) { return row.remoteSlug == preset.slug; });
        if (found != rows.end())
            rows.erase(found);
    }

    lastSyncIso = maxIso;
    // Local time of this reply, used for throttling; lastSyncIso above is server time and is used
    // for the next query. The two are kept apart so that a difference between the clocks cannot
    // skip changes.
    lastSyncMs = now();
    writeToDisk();
    if (onCatalogChanged)
        onCatalogChanged();
}

// Any active preset of a known type counts as a change, even when its row ends up with the same
// content. Inactive ones are skipped, not erased. lastSyncIso must not move here: these listings
// are partial, and a later "since" would pass over changes they did not include.
bool CommunityCatalogStore::ingestRows(const std::vector<CommunityPreset>& presets)
{
    bool changed = false;
    for (const auto& preset : presets)
        if (isActive(preset) && upsert(preset))
            changed = true;

    if (! changed)
        return false;

    writeToDisk();
    if (onCatalogChanged)
        onCatalogChanged();
    return true;
}

void CommunityCatalogStore::ingestSearchResults(const std::vector<CommunityPreset>& presets)
{
    if (! presets.empty())
        ingestRows(presets);
}

//==============================================================================
void CommunityCatalogStore::requestSearchFallback(const juce::String& searchText, const juce::StringArray& tags)
{
    if (client == nullptr)
        return;
    if (! loaded)
    {
        // The mirror may hold the hits: asked again, for the latest query, once it is loaded.
        searchAfterLoad.emplace(searchText, tags);
        return;
    }

    // The text and tags together form the key: "pad" with the tags "a" and "b" gives "pad|a,b".
    // The same key is dropped after 4000 ms and searched again from 5000 ms on.
    const auto key = (searchText + "|" + tags.joinIntoString(",")).toStdString();
    const auto time = now();
    if (const auto found = fallbackThrottle.find(key);
        found != fallbackThrottle.end() && time - found->second < kFallbackMinIntervalMs)
        return;
    // Noted when the search is sent, so a failed one also waits out the interval.
    fallbackThrottle[key] = time;

    KorvelCommunityClient::ListQuery search;
    search.q = searchText;
    search.tags = tags;
    search.sort = kSortNewest;
    search.limit = kFallbackLimit;
    search.offset = 0;

    // Neither reads nor sets syncInProgress or the sync state, so a search can run beside a sync.
    client->listPresets(search, liveness.bind([this](CommunityListResult result) {
        // A failed search changes nothing: the browser keeps showing the mirror.
        if (result.error.isEmpty())
            ingestSearchResults(result.presets);
    }));
}

//==============================================================================
void CommunityCatalogStore::writeToDisk() const
{
    juce::ValueTree catalog(kCatalogRoot);
    for (const auto& row : rows)
    {
        juce::ValueTree node(kPresetNode);
        node.setProperty(pSlug, row.remoteSlug, nullptr);
        node.setProperty(pTitle, row.name, nullptr);
        node.setProperty(pAuthor, row.author, nullptr);
        node.setProperty(pDescription, row.description, nullptr);
        // Joined by line breaks because readDisk splits at them; a comma inside a tag therefore
        // survives.
        node.setProperty(pTags, row.tags.joinIntoString("\n"), nullptr);
        node.setProperty(pType, row.presetType == PresetType::WholePreset ? "preset" : "curve", nullptr);
        node.setProperty(pFileSize, row.fileSize, nullptr);
        node.setProperty(pDownloadCount, row.downloadCount, nullptr);
        node.setProperty(pCreatedAt, msToIso(row.timestamp), nullptr);
        node.setProperty(pUpdatedAt, row.updatedAt, nullptr);
        catalog.appendChild(node, nullptr);
    }
    // The catalog goes first: if the program ends between the two writes, the older sync time
    // remains and the next delta merely fetches some rows again, which upsert replaces by slug.
    atomicWriteXml(folder.getChildFile(kCatalogFileName), catalog);

    juce::ValueTree meta(kMetaRoot);
    meta.setProperty(pSchemaVersion, kSchemaVersion, nullptr);
    meta.setProperty(pLastSyncIso, lastSyncIso, nullptr);
    // Left out when there was no refresh; readDisk then keeps 0, which makes one due.
    if (lastPopularSyncMs > 0)
        meta.setProperty(pLastPopularSyncIso, msToIso(lastPopularSyncMs), nullptr);
    atomicWriteXml(folder.getChildFile(kMetaFileName), meta);
}

void CommunityCatalogStore::loadFromDisk()
{
    take(readDisk(folder));
}

void CommunityCatalogStore::loadInBackground()
{
    if (client == nullptr)
    {
        loadFromDisk();
        return;
    }

    // Cleared before the request is queued, so that syncs and searches are parked from now on. The
    // worker gets a copy of the folder and calls a static function, so it touches no member of the
    // store.
    loaded = false;
    client->queueRequest([folder = folder] { return readDisk(folder); },
                         liveness.bind([this](DiskContent content) { finishLoading(std::move(content)); }));
}

void CommunityCatalogStore::finishLoading(DiskContent content)
{
    take(std::move(content));
    // Set before the parked requests are replayed, or they would only be parked again. Each is
    // emptied by the exchange before its call, so it runs once, and the sync still has to pass its
    // usual throttle.
    loaded = true;
    if (! rows.empty() && onCatalogChanged)
        onCatalogChanged();

    // What was asked for meanwhile runs now, against the loaded sync times and rows.
    if (const auto reason = std::exchange(syncAfterLoad, std::nullopt))
        requestSync(*reason);
    if (const auto search = std::exchange(searchAfterLoad, std::nullopt))
        requestSearchFallback(search->first, search->second);
}

void CommunityCatalogStore::take(DiskContent content)
{
    rows = std::move(content.rows);
    lastSyncIso = std::move(content.lastSyncIso);
    lastSyncMs = content.lastSyncMs;
    lastPopularSyncMs = content.lastPopularSyncMs;
}

CommunityCatalogStore::DiskContent CommunityCatalogStore::readDisk(const juce::File& folder)
{
    DiskContent content;
    auto& rows = content.rows;
    auto& lastSyncIso = content.lastSyncIso;
    auto& lastSyncMs = content.lastSyncMs;
    auto& lastPopularSyncMs = content.lastPopularSyncMs;

    // A missing or broken meta file only forgets the sync times (the next sync is a
    // cold one); a meta file of another schema discards the catalog too.
    if (const auto metaXml = XmlFiles::parse(folder.getChildFile(kMetaFileName)))
    {
        const auto meta = juce::ValueTree::fromXml(*metaXml);
        if (! meta.isValid() || meta.getType() != kMetaRoot
            || ValueTreeStreamReader::readInt(meta.getProperty(pSchemaVersion), kSchemaVersion, kSchemaVersion)
                   != kSchemaVersion)
            return content;

        // A text that does not parse still leads to a delta sync, as it is not empty, but gives a
        // sync time of 0 and so no throttle.
        lastSyncIso = meta.getProperty(pLastSyncIso).toString();
        // After a restart the throttles measure from the newest server change.
        lastSyncMs = isoToMs(lastSyncIso);
        const auto popularIso = meta.getProperty(pLastPopularSyncIso).toString();
        if (popularIso.isNotEmpty())
            lastPopularSyncMs = isoToMs(popularIso);
    }

    const auto catalogXml = XmlFiles::parse(folder.getChildFile(kCatalogFileName));
    if (catalogXml == nullptr)
        return content;
    const auto catalog = juce::ValueTree::fromXml(*catalogXml);
    if (! catalog.isValid() || catalog.getType() != kCatalogRoot)
        return content;

    for (const auto& node : catalog)
    {
        BrowserItem item;
        const auto type = node.getProperty(pType).toString();
        // A missing type reads as a curve here, whereas presetToItem refuses it; any other unknown
        // type skips the row.
        if (type.isEmpty() || type == "curve")
            item.presetType = PresetType::Curve;
        else if (type == "preset")
            item.presetType = PresetType::WholePreset;
        else
            continue;

        item.remoteSlug = node.getProperty(pSlug).toString();
        item.name = node.getProperty(pTitle).toString();
        item.author = node.getProperty(pAuthor).toString();
        item.description = node.getProperty(pDescription).toString();
        item.updatedAt = node.getProperty(pUpdatedAt).toString();

        const auto tags = node.getProperty(pTags).toString();
        if (tags.isNotEmpty())
            item.tags = juce::StringArray::fromTokens(tags, "\n", {});

        item.fileSize = dsp_core::state_tree::readInt(node, pFileSize, 0);
        item.downloadCount = dsp_core::state_tree::readInt(node, pDownloadCount, 0);
        item.timestamp = isoToMs(node.getProperty(pCreatedAt).toString());
        // Needs the type and the texts read above, from which it rebuilds the fields the file does
        // not hold.
        finishRow(item);
        rows.push_back(std::move(item));
    }
    return content;
}
} // namespace Service
