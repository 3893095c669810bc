#include "services/preset_library/PresetLibraryIndex.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <system_error>
#include <thread>

#include <juce_events/juce_events.h>

#include "services/preset_library/FactoryOverrideService.h"

namespace Service
{
namespace
{
// The byte length of the folder's path with its separator when the path lies below it,
// else 0: File::isAChildOf's answer for Linux (names compared exactly), from the two
// texts alone rather than by building every parent of the file.
size_t prefixBelow(const juce::String& path, const juce::String& folderPath)
{
    if (folderPath.isEmpty() || ! path.startsWith(folderPath))
        return 0;
    const auto bytes = folderPath.getNumBytesAsUTF8();
    const auto* raw = path.toRawUTF8();
    if (folderPath.endsWithChar('/')) // the file-system root
        return raw[bytes] != 0 ? bytes : 0;
    return raw[bytes] == '/' && raw[bytes + 1] != 0 ? bytes + 1 : 0;
}

// Below this many files to read, starting threads costs more than it saves.
constexpr size_t kParallelReadFrom = 48;

// Texts compared by their storage first: a row kept from an earlier rebuild, and every
// copy of it, shares its texts, so thousands of rows compare without reading a character.
bool sameText(const juce::String& a, const juce::String& b)
{
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress() || a == b;
}

bool sameTexts(const juce::StringArray& a, const juce::StringArray& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameText);
}

bool sameRow(const BrowserItem& a, const BrowserItem& b)
{
    return (sameText(a.file.getFullPathName(), b.file.getFullPathName()) || a.file == b.file)
           && a.presetType == b.presetType && sameText(a.name, b.name) && sameText(a.author, b.author)
           && sameText(a.description, b.description) && sameTexts(a.tags, b.tags)
           && sameTexts(a.implicitTags, b.implicitTags) && a.timestamp == b.timestamp && a.isFactory == b.isFactory
           && sameText(a.overrideKey, b.overrideKey) && sameText(a.searchText, b.searchText)
           && sameText(a.folderPath, b.folderPath) && a.isOnline == b.isOnline && sameText(a.remoteSlug, b.remoteSlug)
           && a.fileSize == b.fileSize && a.downloadCount == b.downloadCount && sameText(a.updatedAt, b.updatedAt);
}

bool sameQuery(const BrowserQuery& a, const BrowserQuery& b)
{
    return a.searchText == b.searchText && a.tags == b.tags && a.scope == b.scope && a.sortOrder == b.sortOrder
           && a.folder == b.folder && a.presetType == b.presetType;
}

int defaultReadThreads()
{
    const auto cores = (int) std::thread::hardware_concurrency();
    return juce::jlimit(1, 6, cores - 1);
}
} // namespace

struct PresetLibraryIndex::RebuildJob
{
    struct Library
    {
        PresetManager* manager = nullptr; // touched on the message thread only
        PresetType type = PresetType::Any;
        Folders folders;
        std::vector<PresetInfo> listed;
    };

    std::vector<Library> libraries;
    MetadataReader metadataReader;
    int maxReadThreads = 1;
    juce::uint32 rebuildNumber = 0;
    std::unordered_map<juce::String, ReadMetadata> readMetadata;
    std::vector<BrowserItem> rows;
    std::optional<BrowserQuery> queryToList;
    bool rowsWereEmpty = false;
    std::vector<BrowserItem> listed; // the new rows for queryToList
    std::atomic<bool> cancelled { false };

    bool isCancelled() const noexcept { return cancelled.load(std::memory_order_relaxed); }
};

void PresetLibraryIndex::releaseLater(std::vector<BrowserItem> rows)
{
    if (rows.empty())
        return;
    // A thousand rows a turn: each turn stays short, whatever the library's size.
    static constexpr size_t kRowsPerTurn = 1000;
    auto garbage = std::make_shared<std::vector<BrowserItem>>(std::move(rows));
    struct Release
    {
        std::shared_ptr<std::vector<BrowserItem>> rows;
        void operator()() const
        {
            rows->erase(rows->end() - (std::ptrdiff_t) std::min(kRowsPerTurn, rows->size()), rows->end());
            if (! rows->empty() && ! juce::MessageManager::callAsync(*this))
                rows->clear();
        }
    };
    if (! juce::MessageManager::callAsync(Release { garbage }))
        garbage->clear();
}

PresetLibraryIndex::PresetLibraryIndex(PresetManager* presetManagerToUse, PresetManager* curveManagerToUse,
                                       MetadataReader reader, juce::String presetLabel, juce::String curveLabel)
    : presetManager(presetManagerToUse),
      curveManager(curveManagerToUse),
      metadataReader(std::move(reader)),
      presetRootLabel(std::move(presetLabel)),
      curveRootLabel(std::move(curveLabel)),
      maxReadThreads(defaultReadThreads())
{
}

PresetLibraryIndex::~PresetLibraryIndex()
{
    if (runningJob != nullptr)
        runningJob->cancelled = true;
    if (worker.joinable())
        worker.join();
}

PresetManager* PresetLibraryIndex::managerFor(PresetType type) const noexcept
{
    return type == PresetType::WholePreset ? presetManager : curveManager;
}

juce::String PresetLibraryIndex::folderPathOf(const juce::File& file, const Folders* manager, bool isFactory)
{
    if (manager == nullptr)
        return {};

    enum class Root
    {
        Factory,
        User,
        Custom
    } kind = Root::Factory;
    const auto& path = file.getFullPathName();
    juce::File root;
    if (isFactory)
    {
        root = manager->factoryFolder;
    }
    else if (manager->userFolder != juce::File() && prefixBelow(path, manager->userFolder.getFullPathName()) > 0)
    {
        root = manager->userFolder;
        kind = Root::User;
    }
    else
    {
        const auto custom = std::find_if(manager->customFolders.begin(), manager->customFolders.end(),
                                         [&](const juce::File& folder) {
            return prefixBelow(path, folder.getFullPathName()) > 0;
        });
        if (custom == manager->customFolders.end())
            return {};
        root = *custom;
        kind = Root::Custom;
    }

    const auto& rootPath = root.getFullPathName();
    if (rootPath.isEmpty())
        return {};

    // For a file below the root, the text between the root's path and the file's name is
    // the relative path: no need to ask the file system what the root is, once per row.
    juce::String rel;
    if (const auto start = prefixBelow(path, rootPath); start > 0)
    {
        const auto* raw = path.toRawUTF8();
        const auto* end = std::strrchr(raw, '/');
        if (end > raw + start)
            rel = juce::String(juce::CharPointer_UTF8(raw + start), juce::CharPointer_UTF8(end));
    }
    else
    {
        rel = file.getParentDirectory().getRelativePathFrom(root);
        if (rel == ".")
            rel = {};
    }
    rel = rel.replaceCharacter('\\', '/');

    switch (kind)
    {
        case Root::Factory: return rel;
        case Root::User: return rel.isEmpty() ? juce::String("User") : "User/" + rel;
        case Root::Custom: return rel.isEmpty() ? root.getFileName() : root.getFileName() + "/" + rel;
    }
    return {};
}

BrowserItem PresetLibraryIndex::buildItem(const juce::File& file, PresetType type, bool isFactory) const
{
    return buildItemWith(file, type, isFactory, FactoryOverrideService::loadTree());
}

BrowserItem PresetLibraryIndex::buildItemWith(const juce::File& file, PresetType type, bool isFactory,
                                              const juce::ValueTree& overrides) const
{
    const auto* manager = managerFor(type);
    const auto folders = manager != nullptr ? std::optional<Folders>(manager->getScanFolders()) : std::nullopt;
    return buildItemFrom(file, type, isFactory, metadataReader ? metadataReader(file) : BrowserMetadata {}, {},
                         folders ? &*folders : nullptr, overrides);
}

BrowserItem PresetLibraryIndex::buildItemFrom(const juce::File& file, PresetType type, bool isFactory,
                                              BrowserMetadata metadata, std::optional<juce::int64> fileCreatedAt,
                                              const Folders* manager, const juce::ValueTree& overrides)
{
    BrowserItem item;
    item.file = file;
    item.presetType = type;
    item.isFactory = isFactory;

    if (isFactory && manager != nullptr)
    {
        item.overrideKey = FactoryOverrideService::computeKey(file, manager->factoryFolder,
                                                              manager->factoryFolder.getFileName());
        const auto override = FactoryOverrideService::getOverride(overrides, item.overrideKey);
        if (override.name.isNotEmpty())
            metadata.name = override.name;
        if (override.description.isNotEmpty())
            metadata.description = override.description;
        if (override.tags.isNotEmpty())
            metadata.tags = override.tags;
    }

    item.name = metadata.name.isNotEmpty() ? metadata.name : file.getFileNameWithoutExtension();
    item.author = metadata.artist;
    item.description = metadata.description;
    item.remoteSlug = metadata.remoteSlug;

    if (metadata.tags.isNotEmpty())
    {
        juce::StringArray pieces;
        pieces.addTokens(metadata.tags, ",", "");
        for (auto piece : pieces)
        {
            piece = piece.trim();
            if (piece.isNotEmpty() && ! item.tags.contains(piece, false))
                item.tags.add(piece);
        }
    }

    if (type == PresetType::WholePreset)
    {
        item.implicitTags.add("GRS");
        if (metadata.laneCount == 1)
            item.implicitTags.add("Single");
        else if (metadata.laneCount >= 2)
        {
            switch (metadata.mixMode)
            {
                case 0: item.implicitTags.add("Blend"); break;
                case 1: item.implicitTags.add("Scan"); break;
                case 2: item.implicitTags.add("Series"); break;
                default: break;
            }
        }
    }
    else if (type == PresetType::Curve)
    {
        item.implicitTags.add("Single");
    }

    item.timestamp = metadata.createdAt;
    if (item.timestamp == 0)
    {
        // From the scan's reading of the file's status when there was one.
        if (fileCreatedAt.has_value())
            item.timestamp = *fileCreatedAt / 1000 * 1000;
        else if (file.getFullPathName().isNotEmpty() && file.exists())
            item.timestamp = file.getCreationTime().toMilliseconds() / 1000 * 1000;
    }

    item.folderPath = folderPathOf(file, manager, isFactory);
    item.searchText = makeSearchText(item);
    return item;
}

bool PresetLibraryIndex::isHiddenFactoryRow(const BrowserItem& item, const juce::ValueTree& overrides)
{
    return item.isFactory && item.overrideKey.isNotEmpty()
           && FactoryOverrideService::isHidden(overrides, item.overrideKey);
}

PresetLibraryIndex::ReadMetadata& PresetLibraryIndex::metadataOf(
    RebuildJob& job, const PresetInfo& entry, std::vector<std::pair<ReadMetadata*, juce::File>>& toRead)
{
    auto [slot, added] = job.readMetadata.try_emplace(entry.file.getFullPathName());
    auto& read = slot->second;
    if (! added && read.seenIn == job.rebuildNumber)
        return read; // listed twice by this rebuild

    // Kept only while the file's status is the same and the file was last modified before
    // the second in which it was read: the times have whole seconds, and a write later in
    // that second would not change them.
    const bool unchanged = ! added && entry.modifiedAt != 0 && read.fileSize == entry.fileSize
                           && read.modifiedAt == entry.modifiedAt && read.createdAt == entry.createdAt
                           && entry.modifiedAt < read.readAt / 1000 * 1000;
    if (! unchanged)
    {
        read = { entry.fileSize, entry.modifiedAt, entry.createdAt, juce::Time::currentTimeMillis(), {}, {}, 0 };
        if (job.metadataReader)
            toRead.emplace_back(&read, entry.file);
    }
    read.seenIn = job.rebuildNumber;
    return read;
}

void PresetLibraryIndex::readAll(const RebuildJob& job,
                                 const std::vector<std::pair<ReadMetadata*, juce::File>>& toRead)
{
    // Each worker reads its own slice into its own slots; only the finished results are
    // handed over, after every worker has been joined.
    std::vector<BrowserMetadata> results(toRead.size());
    const auto readSlice = [&](size_t begin, size_t end) {
        for (auto i = begin; i < end && ! job.isCancelled(); ++i)
            results[i] = job.metadataReader(toRead[i].second);
    };

    const auto threads = toRead.size() < kParallelReadFrom ? size_t(1) : (size_t) job.maxReadThreads;
    const auto sliceSize = (toRead.size() + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (size_t begin = sliceSize; begin < toRead.size(); begin += sliceSize)
    {
        const auto end = std::min(begin + sliceSize, toRead.size());
        try
        {
            workers.emplace_back(readSlice, begin, end);
        }
        catch (const std::system_error&)
        {
            readSlice(begin, end); // no thread to be had: read it here
        }
    }
    readSlice(0, std::min(sliceSize, toRead.size()));
    for (auto& worker : workers)
        worker.join();

    for (size_t i = 0; i < toRead.size(); ++i)
        toRead[i].first->metadata = std::move(results[i]);
}

std::shared_ptr<PresetLibraryIndex::RebuildJob> PresetLibraryIndex::makeJob()
{
    auto job = std::make_shared<RebuildJob>();
    for (const auto& [manager, type] : { std::pair { presetManager, PresetType::WholePreset },
                                         std::pair { curveManager, PresetType::Curve } })
        if (manager != nullptr)
            job->libraries.push_back({ manager, type, manager->getScanFolders(), {} });
    job->metadataReader = metadataReader;
    job->maxReadThreads = maxReadThreads;
    job->rebuildNumber = ++rebuilds;
    job->readMetadata = std::move(readMetadata);
    readMetadata.clear();
    return job;
}

void PresetLibraryIndex::run(RebuildJob& job)
{
    // Read once for the whole rebuild: the scan and every factory row consult it.
    const auto overrides = FactoryOverrideService::loadTree();
    auto& rows = job.rows;
    bool readAny = false;

    for (auto& library : job.libraries)
    {
        library.listed = PresetManager::scan(library.folders, overrides, &job.cancelled);
        if (job.isCancelled())
            return;
        const auto& entries = library.listed;
        const auto type = library.type;

        // The entries first, so that the files to read can be read together.
        std::vector<ReadMetadata*> reads;
        reads.reserve(entries.size());
        std::vector<std::pair<ReadMetadata*, juce::File>> toRead;
        for (const auto& entry : entries)
            reads.push_back(&metadataOf(job, entry, toRead));
        readAll(job, toRead);
        if (job.isCancelled())
            return;
        readAny = readAny || ! toRead.empty();

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];
            auto& read = *reads[i];

            // A factory row also depends on the user's overrides, which may have changed.
            if (! entry.isFactory && read.row.has_value() && read.row->presetType == type && ! read.row->isFactory)
            {
                rows.push_back(*read.row);
                // The folders may have changed since (a custom folder added or removed).
                rows.back().folderPath = folderPathOf(entry.file, &library.folders, false);
                continue;
            }

            const auto scanned = entry.modifiedAt != 0 ? std::optional<juce::int64>(entry.createdAt) : std::nullopt;
            rows.push_back(buildItemFrom(entry.file, type, entry.isFactory, read.metadata, scanned, &library.folders,
                                         overrides));
            if (! entry.isFactory)
                read.row = rows.back();
            else
                read.row.reset();
        }
    }
    // Only the files listed now are remembered: a file that went is forgotten.
    const auto forgotten = std::erase_if(job.readMetadata,
                                         [&job](const auto& file) { return file.second.seenIn != job.rebuildNumber; });

    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&overrides](const BrowserItem& row) { return isHiddenFactoryRow(row, overrides); }),
               rows.end());
    BrowserFilter::sortResults(rows, SortOrder::AToZ);
    // Listed only where the rows may be new: rows found as they were are not replaced, and
    // a listing of them would only be more to free on the message thread.
    if (job.queryToList.has_value() && (job.rowsWereEmpty || readAny || forgotten > 0))
        job.listed = searchIn(rows, *job.queryToList);
}

void PresetLibraryIndex::apply(RebuildJob& job, bool replaceLists)
{
    // Rows equal to those held keep their version: nothing built from them is rebuilt.
    if (! std::equal(rows.begin(), rows.end(), job.rows.begin(), job.rows.end(), sameRow))
    {
        std::swap(rows, job.rows);
        ++rowsVersion;
        if (job.queryToList.has_value() && ! job.listed.empty())
            prepared = Listed { rowsVersion, *job.queryToList, std::move(job.listed) };
    }
    releaseLater(std::move(job.rows));
    releaseLater(std::move(job.listed));
    readMetadata = std::move(job.readMetadata);
    if (replaceLists)
        for (auto& library : job.libraries)
            library.manager->setPresetFiles(std::move(library.listed));
}

void PresetLibraryIndex::rebuild()
{
    auto job = makeJob();
    run(*job);
    apply(*job, true);
    ++rowsVersion;
}

void PresetLibraryIndex::rebuildInBackground(std::function<void()> onRebuilt,
                                             std::optional<BrowserQuery> queryToListNext)
{
    if (queryToListNext.has_value())
        queryToList = std::move(queryToListNext);
    if (runningJob != nullptr)
    {
        // The running scan may have passed the change that asks for this one.
        rebuildAgain = true;
        if (onRebuilt)
            waitingForNextRows.push_back(std::move(onRebuilt));
        return;
    }
    if (onRebuilt)
        waitingForRows.push_back(std::move(onRebuilt));
    startBackgroundRebuild();
}

void PresetLibraryIndex::whenRebuilt(std::function<void()> callback)
{
    if (callback == nullptr)
        return;
    if (runningJob == nullptr)
        callback();
    else
        waitingForRows.push_back(std::move(callback));
}

void PresetLibraryIndex::startBackgroundRebuild()
{
    auto job = makeJob();
    job->queryToList = std::exchange(queryToList, std::nullopt);
    job->rowsWereEmpty = rows.empty();
    runningJob = job;
    const auto deliver = liveness.bind([this, job] { finishBackgroundRebuild(job); });
    try
    {
        worker = std::thread([job, deliver] {
            run(*job);
            if (! job->isCancelled())
                juce::MessageManager::callAsync(deliver);
        });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: rebuild here, delivered as from a worker.
        run(*job);
        juce::MessageManager::callAsync(deliver);
    }
}

void PresetLibraryIndex::finishBackgroundRebuild(const std::shared_ptr<RebuildJob>& job)
{
    if (job != runningJob)
        return;
    // The worker posted this as its last step.
    if (worker.joinable())
        worker.join();
    runningJob.reset();

    // A rebuild on the message thread since then has newer rows: this one's are dropped.
    if (job->rebuildNumber == rebuilds)
    {
        const auto changed = std::exchange(invalidatedMeanwhile, {});
        // A file written meanwhile was listed by its manager's own rescan, which is newer.
        apply(*job, changed.empty());
        for (const auto& file : changed)
            invalidate(file);
    }
    else
    {
        releaseLater(std::move(job->rows));
        releaseLater(std::move(job->listed));
    }
    invalidatedMeanwhile.clear();

    auto callbacks = std::exchange(waitingForRows, {});
    if (rebuildAgain)
    {
        rebuildAgain = false;
        waitingForRows = std::exchange(waitingForNextRows, {});
        startBackgroundRebuild();
    }
    for (auto& callback : callbacks)
        callback();
    // Not taken by now: the query changed meanwhile.
    if (prepared.has_value())
        releaseLater(std::move(std::exchange(prepared, std::nullopt)->rows));
}

void PresetLibraryIndex::invalidate(const juce::File& file)
{
    const auto path = file.getFullPathName();
    ++rowsVersion;
    // Read again at the next rebuild too: the caller knows it changed.
    readMetadata.erase(path);
    if (runningJob != nullptr)
        invalidatedMeanwhile.push_back(file);
    auto found = std::find_if(rows.begin(), rows.end(),
                              [&](const BrowserItem& row) { return row.file.getFullPathName() == path; });

    if (! file.existsAsFile())
    {
        if (found != rows.end())
            rows.erase(found);
        return;
    }

    auto type = PresetType::Any;
    bool factory = false;
    const auto extension = file.getFileExtension().trimCharactersAtStart(".");
    if (extension.equalsIgnoreCase("grspreset"))
    {
        type = PresetType::WholePreset;
        factory = presetManager != nullptr && file.isAChildOf(presetManager->factoryFolder);
    }
    else if (extension.equalsIgnoreCase("tfunc"))
    {
        type = PresetType::Curve;
        factory = curveManager != nullptr && file.isAChildOf(curveManager->factoryFolder);
    }

    const auto overrides = FactoryOverrideService::loadTree();
    auto item = buildItemWith(file, type, factory, overrides);

    if (isHiddenFactoryRow(item, overrides))
    {
        if (found != rows.end())
            rows.erase(found);
        return;
    }

    if (found == rows.end())
    {
        rows.push_back(std::move(item));
        BrowserFilter::sortResults(rows, SortOrder::AToZ);
    }
    else
    {
        *found = std::move(item);
    }
}

std::vector<BrowserItem> PresetLibraryIndex::search(const BrowserQuery& query) const
{
    return searchIn(rows, query);
}

std::vector<BrowserItem> PresetLibraryIndex::takeSearch(const BrowserQuery& query)
{
    if (prepared.has_value() && prepared->rowsVersion == rowsVersion && sameQuery(prepared->query, query))
        return std::move(std::exchange(prepared, std::nullopt)->rows);
    return search(query);
}

std::vector<BrowserItem> PresetLibraryIndex::searchIn(const std::vector<BrowserItem>& from, const BrowserQuery& query)
{
    const auto tokens = BrowserFilter::searchTokens(query.searchText);
    std::vector<BrowserItem> result;
    for (const auto& row : from)
        if (BrowserFilter::itemMatches(row, query, tokens))
            result.push_back(row);
    BrowserFilter::sortResults(result, query.sortOrder);
    return result;
}

bool PresetLibraryIndex::isCurrentSearch(const BrowserQuery& query, const std::vector<BrowserItem>& listed) const
{
    // search() keeps the matching rows in the index's order unless they are out of the
    // query's: listed rows equal to those, and in order, are what it would return.
    const auto tokens = BrowserFilter::searchTokens(query.searchText);
    size_t next = 0;
    for (const auto& row : rows)
    {
        if (! BrowserFilter::itemMatches(row, query, tokens))
            continue;
        if (next == listed.size() || ! sameRow(listed[next], row))
            return false;
        ++next;
    }
    return next == listed.size() && BrowserFilter::isSorted(listed, query.sortOrder);
}

std::vector<std::pair<juce::String, int>> PresetLibraryIndex::visibleTagsByCount(const BrowserQuery& query) const
{
    auto withoutTags = query;
    withoutTags.tags.clear();
    const auto tokens = BrowserFilter::searchTokens(withoutTags.searchText);

    // Keyed by the exact text: tags differing only in case are counted apart.
    std::map<juce::String, int> counts;
    for (const auto& row : rows)
    {
        if (! BrowserFilter::itemMatches(row, withoutTags, tokens))
            continue;
        for (const auto& tag : row.tags)
            ++counts[tag];
        for (const auto& tag : row.implicitTags)
            ++counts[tag];
    }
    for (const auto& active : query.tags)
        counts.try_emplace(active, 0);

    std::vector<std::pair<juce::String, int>> result(counts.begin(), counts.end());
    std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return a.first.compareIgnoreCase(b.first) < 0;
    });
    return result;
}
} // namespace Service
