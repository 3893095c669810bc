#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "services/common/LivenessToken.h"
#include "services/preset_library/BrowserFilter.h"
#include "services/preset_library/PresetManager.h"

namespace Service
{
/** What a metadata reader extracts from one preset or curve file. */
struct BrowserMetadata
{
    juce::String name;
    juce::String description;
    juce::String tags; // one comma-separated text
    juce::String artist;
    juce::int64 createdAt = 0; // milliseconds since 1970; 0 for none
    juce::String remoteSlug;
    int laneCount = -1; // whole presets only
    int mixMode = -1;   // whole presets only: 0 Blend, 1 Scan, 2 Series
};

/** The in-memory index of the local preset library: one row per whole preset and curve
    file that the two preset managers find, with metadata, factory overrides and folder.
    Built by the editor; the managers live in the processor and outlive it. Message thread;
    a background rebuild does its scan and reads on a worker thread of its own, which the
    destructor stops and joins. */
class PresetLibraryIndex
{
public:
    /** Called from worker threads when a rebuild has many files to read: it must be safe to
        call concurrently (or the owner sets one read thread). */
    using MetadataReader = std::function<BrowserMetadata(const juce::File&)>;

    PresetLibraryIndex(PresetManager* presetManager, PresetManager* curveManager, MetadataReader metadataReader,
                       juce::String presetRootLabel = "GRS Presets",
                       juce::String curveRootLabel = "Transfer Functions");
    /** Stops a background rebuild at its next file and joins its thread; its rows and
        callbacks are dropped. */
    ~PresetLibraryIndex();

    PresetLibraryIndex(const PresetLibraryIndex&) = delete;
    PresetLibraryIndex& operator=(const PresetLibraryIndex&) = delete;

    /** The row of one file, from its metadata, its factory override and its folder. */
    BrowserItem buildItem(const juce::File& file, PresetType type, bool isFactory) const;

    /** Rescans both libraries and replaces every row; hidden factory rows are dropped.
        A file whose size, modification and status-change times are those it had when its
        metadata was last read (and that was not modified within that same second) keeps
        that metadata instead of being read again. */
    void rebuild();

    /** The same rebuild with the folder walk and the file reads on a worker thread: the
        rows stay as they are until the new ones replace them on the message thread, where
        onRebuilt is then called (never after the index was destroyed). Asked while one
        runs, another follows it, and onRebuilt waits for that one. The managers' lists
        are replaced as by rebuild. With a query to list, the worker also lists the new rows
        for it, which takeSearch then hands over (during onRebuilt) instead of copying them
        on the message thread. */
    void rebuildInBackground(std::function<void()> onRebuilt, std::optional<BrowserQuery> queryToList = {});
    /** A background rebuild runs or waits to run. */
    bool isRebuilding() const noexcept { return runningJob != nullptr; }
    /** Calls back on the message thread once the running background rebuild has delivered
        its rows, after the callbacks already waiting for them; at once when none runs.
        Starts no rebuild. */
    void whenRebuilt(std::function<void()> callback);

    /** At most this many threads read metadata during a rebuild (1: all on the calling
        thread); by default a few, fewer on a machine with few cores. */
    void setMaxReadThreads(int count) noexcept { maxReadThreads = juce::jmax(1, count); }

    /** Refreshes, adds or removes the row of one file after it was written or deleted. */
    void invalidate(const juce::File& file);

    /** Copies of the matching rows, sorted in the query's order. */
    std::vector<BrowserItem> search(const BrowserQuery& query) const;
    /** True when the rows are equal to the matching rows in the index's order and in the
        query's order too: then they are those search(query) returns now, found without
        copying any. */
    bool isCurrentSearch(const BrowserQuery& query, const std::vector<BrowserItem>& listed) const;
    /** search(query), taking the rows a background rebuild listed for the same query while
        they are still current. */
    std::vector<BrowserItem> takeSearch(const BrowserQuery& query);

    /** The tags of the rows that match the query without its tag filters, with their counts,
        most frequent first; the query's active tags always appear. */
    std::vector<std::pair<juce::String, int>> visibleTagsByCount(const BrowserQuery& query) const;

    const std::vector<BrowserItem>& getRows() const noexcept { return rows; }
    /** Frees rows on a later turn of the message loop (at once without one): thousands of
        them take milliseconds, which the turn that replaced them need not wait for. */
    static void releaseLater(std::vector<BrowserItem> rows);
    /** Changes whenever the rows may have changed (every rebuild and invalidation), so a
        reader can tell that what it built from them is still current. */
    juce::uint32 getRowsVersion() const noexcept { return rowsVersion; }
    const juce::String& getPresetRootLabel() const noexcept { return presetRootLabel; }
    const juce::String& getCurveRootLabel() const noexcept { return curveRootLabel; }

private:
    struct RebuildJob;

    /** The metadata read from one file, with the file's status at that time, and the
        row built from it for a file outside the factory folder. */
    struct ReadMetadata
    {
        juce::int64 fileSize = 0;
        juce::int64 modifiedAt = 0;
        juce::int64 createdAt = 0;
        juce::int64 readAt = 0; // wall-clock milliseconds taken just before reading
        BrowserMetadata metadata;
        std::optional<BrowserItem> row;
        juce::uint32 seenIn = 0; // the last rebuild that listed the file
    };

    using Folders = PresetManager::ScanFolders;

    /** fileCreatedAt: the file's status-change time as a scan read it; without one the
        file is asked. folders: those of the file's library, or none. */
    static BrowserItem buildItemFrom(const juce::File& file, PresetType type, bool isFactory,
                                     BrowserMetadata metadata, std::optional<juce::int64> fileCreatedAt,
                                     const Folders* folders, const juce::ValueTree& overrides);
    BrowserItem buildItemWith(const juce::File& file, PresetType type, bool isFactory,
                              const juce::ValueTree& overrides) const;
    /** The file's entry, kept from the last rebuild while the file is unchanged; else its
        status is taken anew and the file is added to those to read. */
    static ReadMetadata& metadataOf(RebuildJob& job, const PresetInfo& entry,
                                    std::vector<std::pair<ReadMetadata*, juce::File>>& toRead);
    /** Reads the files' metadata into their entries, on several threads when there are many. */
    static void readAll(const RebuildJob& job, const std::vector<std::pair<ReadMetadata*, juce::File>>& toRead);
    static juce::String folderPathOf(const juce::File& file, const Folders* folders, bool isFactory);
    static bool isHiddenFactoryRow(const BrowserItem& item, const juce::ValueTree& overrides);
    static std::vector<BrowserItem> searchIn(const std::vector<BrowserItem>& from, const BrowserQuery& query);

    /** What a rebuild needs, taken on the message thread; the cache of read metadata
        moves into it. */
    std::shared_ptr<RebuildJob> makeJob();
    /** The scan, the reads and the rows; touches nothing but the job. Any thread. */
    static void run(RebuildJob& job);
    /** Takes a finished job's rows and cache, and the lists it scanned when replaceLists.
        Message thread. */
    void apply(RebuildJob& job, bool replaceLists);
    void startBackgroundRebuild();
    void finishBackgroundRebuild(const std::shared_ptr<RebuildJob>& job);
    PresetManager* managerFor(PresetType type) const noexcept;

    PresetManager* presetManager = nullptr;
    PresetManager* curveManager = nullptr;
    MetadataReader metadataReader;
    juce::String presetRootLabel;
    juce::String curveRootLabel;
    std::vector<BrowserItem> rows;
    // By full path: the files listed by the last rebuild (a file gone since is forgotten).
    std::unordered_map<juce::String, ReadMetadata> readMetadata;
    juce::uint32 rebuilds = 0;
    juce::uint32 rowsVersion = 0;
    int maxReadThreads;

    // Background rebuilds: the running one, the callbacks waiting for it, whether another
    // is to follow (with its callbacks), and the files invalidated while it ran, which
    // its rows may predate.
    std::shared_ptr<RebuildJob> runningJob;
    std::vector<std::function<void()>> waitingForRows;
    bool rebuildAgain = false;
    std::vector<std::function<void()>> waitingForNextRows;
    std::vector<juce::File> invalidatedMeanwhile;
    // The query to list for the next background rebuild, and what the last one listed for
    // its query, held only while its callbacks run.
    std::optional<BrowserQuery> queryToList;
    struct Listed
    {
        juce::uint32 rowsVersion = 0;
        BrowserQuery query;
        std::vector<BrowserItem> rows;
    };
    std::optional<Listed> prepared;
    std::thread worker;
    LivenessToken liveness;
};
} // namespace Service
