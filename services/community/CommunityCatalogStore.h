#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "services/common/LivenessToken.h"
#include "services/community/CommunityPreset.h"
#include "services/common/BrowserItem.h"
#include "services/common/LibraryFolders.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Service
{
class KorvelCommunityClient;
struct CommunityListResult;

/** The online catalog row of one catalog preset; none for a type other than exactly
    "curve" or "preset". */
std::optional<BrowserItem> presetToItem(const CommunityPreset& preset);

/** The local mirror of the online catalog: one browser row per catalog preset, kept on
    disk between sessions ("community-catalog.xml" and "community-catalog.meta.xml" in
    its folder) and brought up to date by syncs against the listing endpoint: a cold
    sync when it never synced (the popular rows first, so the browser fills quickly,
    then every row, newest first), a delta sync afterwards (only rows updated since the
    last sync) and a refresh of the popular rows at most once a day. It also runs a
    small server-side search when the mirror has no hit for the user's query.

    Message thread only. The listings run on the client's worker; their results come
    back to the message thread, and results that arrive after the store was destroyed
    are dropped. */
class CommunityCatalogStore
{
public:
    enum class SyncState : juce::uint8
    {
        Idle = 0,
        Syncing = 1,
        Error = 2,
        /** The last sync failed for lack of a connection. */
        Offline = 3
    };

    /** Why a sync is asked for; decides its throttle. */
    enum class SyncReason : juce::uint8
    {
        /** The browser switched to the online catalog. Never throttled. */
        Open = 0,
        /** A filter or search text changed while the online catalog is shown. */
        QueryChanged = 1,
        /** The online result of a query without search text and tags came back empty. */
        EmptyResult = 2,
        /** The retry button, or the end of a successful upload. Never throttled. */
        Forced = 3
    };

    /** Milliseconds since 1970. */
    using Clock = std::function<juce::int64()>;

    static inline const juce::String kCatalogFileName { "community-catalog.xml" };
    static inline const juce::String kMetaFileName { "community-catalog.meta.xml" };
    static constexpr int kSchemaVersion = 4;

    static constexpr int kColdPopularLimit = 500;
    static constexpr int kListingPageSize = 1000;
    static constexpr int kPopularRefreshLimit = 500;
    static constexpr juce::int64 kPopularRefreshIntervalMs = 86400000;
    static constexpr int kFallbackLimit = 100;
    static constexpr juce::int64 kFallbackMinIntervalMs = 5000;
    static constexpr juce::int64 kQueryChangedThrottleMs = 300000;
    static constexpr juce::int64 kEmptyResultThrottleMs = 30000;

    /** The folder of the two files: the maker folder of the user application-data
        folder. A null client makes every sync and search a no-op; the clock defaults to
        the system time. */
    explicit CommunityCatalogStore(KorvelCommunityClient* client,
                                   juce::File folder = LibraryFolders::getUserMakerFolder(), Clock clock = {});
    ~CommunityCatalogStore();

    CommunityCatalogStore(const CommunityCatalogStore&) = delete;
    CommunityCatalogStore& operator=(const CommunityCatalogStore&) = delete;

    /** Fired after the rows changed and were saved. */
    std::function<void()> onCatalogChanged;
    /** Fired on every change of the sync state. */
    std::function<void(SyncState)> onSyncStateChanged;

    /** Starts a sync unless one runs or the reason's throttle holds it back. */
    void requestSync(SyncReason reason);

    /** A server-side search for a query that found nothing in the mirror; the same
        text and tags are searched at most once per 5 s. */
    void requestSearchFallback(const juce::String& searchText, const juce::StringArray& tags);

    /** Applies a sync reply: replaces, appends and erases rows by slug, moves the sync
        times, saves and fires onCatalogChanged (also when nothing changed). */
    void applySyncResponse(const std::vector<CommunityPreset>& presets);

    /** Adds or replaces the active rows of a listing without erasing any or touching
        the sync times; saves and fires onCatalogChanged when anything changed. */
    void ingestSearchResults(const std::vector<CommunityPreset>& presets);

    /** Rewrites both files whole (through a temporary sibling and a rename). */
    void writeToDisk() const;
    /** Replaces the rows and sync times with the files' content; fires nothing. */
    void loadFromDisk();
    /** The same load with the reading on the client's worker (here without a client): the
        content replaces the rows on the message thread, which then fires onCatalogChanged
        when there are rows. A sync or search asked for meanwhile waits for the content. */
    void loadInBackground();
    /** False while a background load runs. */
    bool isLoaded() const noexcept { return loaded; }

    /** The mirror, in arrival order; the browser filters and sorts it. */
    const std::vector<BrowserItem>& getRows() const noexcept { return rows; }
    SyncState getState() const noexcept { return state; }
    const juce::String& getLastError() const noexcept { return lastError; }
    const juce::String& getLastSyncIso() const noexcept { return lastSyncIso; }
    juce::int64 getLastSyncMs() const noexcept { return lastSyncMs; }
    juce::int64 getLastPopularSyncMs() const noexcept { return lastPopularSyncMs; }
    bool isSyncInProgress() const noexcept { return syncInProgress.load(); }
    const juce::File& getFolder() const noexcept { return folder; }

private:
    /** What the two files hold. */
    struct DiskContent
    {
        std::vector<BrowserItem> rows;
        juce::String lastSyncIso;
        juce::int64 lastSyncMs = 0;
        juce::int64 lastPopularSyncMs = 0;
    };
    /** Reads the two files; touches nothing else. Any thread. */
    static DiskContent readDisk(const juce::File& folder);
    void take(DiskContent content);
    void finishLoading(DiskContent content);

    void dispatchColdSync();
    void dispatchDeltaSync();
    void maybeRefreshPopular();

    /** Ends a sync whose deciding listing failed: Offline for no connection, else Error. */
    void finishWithFailure(const CommunityListResult& result);
    void setState(SyncState newState);
    /** Replaces the row with the preset's slug or appends it; false for no row. */
    bool upsert(const CommunityPreset& preset);
    /** Upserts the active presets; saves and notifies when any row changed. */
    bool ingestRows(const std::vector<CommunityPreset>& presets);
    juce::int64 now() const { return clock(); }

    KorvelCommunityClient* client = nullptr;
    std::vector<BrowserItem> rows;
    juce::String lastSyncIso;
    juce::int64 lastSyncMs = 0;
    juce::int64 lastPopularSyncMs = 0;
    juce::String lastError;
    std::atomic<bool> syncInProgress { false };
    SyncState state = SyncState::Idle;
    juce::File folder;
    std::unordered_map<std::string, juce::int64> fallbackThrottle;
    Clock clock;
    bool loaded = true;
    std::optional<SyncReason> syncAfterLoad;
    std::optional<std::pair<juce::String, juce::StringArray>> searchAfterLoad;
    LivenessToken liveness;
};
} // namespace Service
