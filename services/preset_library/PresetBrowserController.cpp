/*
 * Holds one query, the rows it yields and the index of the selected row, and turns user actions
 * into changes of these three. Filter changes edit the query and go through rerunQuery, which
 * takes local rows from the index during the call or asks the browser source, whose online rows
 * arrive later. Both paths fill the same results vector, so selectedIndex has a meaning only
 * against the current rows and is found anew or reset when they are replaced. Where both callbacks
 * fire, onResultsChanged comes before onSelectionChanged. Preview and upload copy the selected
 * row's data, since the rows may have changed by the time a reply comes.
 */
#include "services/preset_library/PresetBrowserController.h"

#include "services/community/KorvelCommunityClient.h"
#include "services/preset_library/CommunityBrowserSource.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetMetadataService.h"

namespace Service
{
namespace
{
// The message of a failed preview, download or upload.
juce::String failureMessage(ErrorType type, const juce::String& error, const juce::String& lastResort)
{
    // A network failure shows the fixed text even when the error has its own; other types show
    // their error, or lastResort when it is empty.
    if (type == ErrorType::Network)
        return PresetBrowserController::kNoConnection;
    return error.isNotEmpty() ? error : lastResort;
}

bool hasTagIgnoringCase(const juce::StringArray& tags, const juce::String& tag)
{
    for (const auto& entry : tags)
        if (entry.equalsIgnoreCase(tag))
            return true;
    return false;
}
} // namespace

PresetBrowserController::PresetBrowserController(PresetLibraryIndex& indexToUse, PresetManager* presetManagerToUse,
                                                 PresetManager* curveManagerToUse, Mode modeToUse)
    : index(indexToUse), presetManager(presetManagerToUse), curveManager(curveManagerToUse), mode(modeToUse)
{
    resetQuery();
}

PresetBrowserController::~PresetBrowserController() = default;

void PresetBrowserController::fire(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

void PresetBrowserController::resetQuery()
{
    // Empty text, no tags, no folder, any type, A-Z; the scope follows the mode.
    query = {};
    query.scope = mode == Mode::Lane ? 2 : 1;
    query.sortOrder = SortOrder::AToZ;
    query.presetType = PresetType::Any;
}

// The pointer leads into results and holds only until they are next replaced, so code that runs
// callbacks or waits for a reply copies what it needs.
const BrowserItem* PresetBrowserController::selectedRow() const
{
    if (selectedIndex < 0 || selectedIndex >= (int) results.size())
        return nullptr;
    return &results[(size_t) selectedIndex];
}

//==============================================================================
void PresetBrowserController::show()
{
    // Comes first because both the background rebuild and the listing below work on this query.
    resetQuery();
    // The rescan runs on a worker, and its rows are listed when they arrive: meanwhile the
    // browser lists the rows the index has (none yet shows as awaited), never waiting for
    // the disk.
    index.rebuildInBackground(
        liveness.bind([this, listed = index.getRowsVersion(), awaited = index.getRows().empty()] {
        // Rows the rescan found unchanged keep their version: the list stands as it is,
        // unless it was awaiting its first rows (which may be none).
        if (querySource == QuerySource::Local && (index.getRowsVersion() != listed || awaited))
            recomputeResults();
    }),
        query);
    recomputeResults();
    // Set before onShow fires, so that a listener asking for the state sees the browser as
    // visible.
    visible = true;
    fire(onShow);
}

bool PresetBrowserController::isAwaitingRows() const
{
    // Tells a library that has not been read yet from one that is really empty. A rescan over
    // existing rows does not count as waiting.
    return querySource == QuerySource::Local && index.isRebuilding() && index.getRows().empty();
}

void PresetBrowserController::hide()
{
    visible = false;
    fire(onHide);
}

void PresetBrowserController::selectIndex(int newIndex)
{
    // Any index outside the rows means no selection: with 10 rows, both 10 and -5 become -1.
    if (newIndex < 0 || newIndex >= (int) results.size())
        newIndex = -1;
    // Selecting the same row again stays silent, so a listener that sets the selection back does
    // not loop.
    if (newIndex == selectedIndex)
        return;
    selectedIndex = newIndex;
    fire(onSelectionChanged);
}

int PresetBrowserController::findFileIndex(const juce::File& file) const
{
    const auto path = file.getFullPathName();
    // Online rows have no file: an empty path must not find them.
    if (path.isEmpty())
        return -1;

    for (size_t i = 0; i < results.size(); ++i)
        if (results[i].file.getFullPathName() == path)
            return (int) i;
    return -1;
}

void PresetBrowserController::selectByFile(const juce::File& file)
{
    // A file that is not among the rows leaves the selection as it was.
    if (const auto found = findFileIndex(file); found >= 0)
        selectIndex(found);
}

//==============================================================================
void PresetBrowserController::recomputeResults()
{
    // The file is copied before the rows are replaced, because selected points into them and its
    // index may mean another row afterwards.
    const auto* selected = selectedRow();
    const auto remembered = selected != nullptr ? selected->file : juce::File();

    // Rows that already are the query's stand: copying thousands of them anew (an opening
    // over an unchanged library) would hold up the turn for nothing.
    if (! index.isCurrentSearch(query, results))
        PresetLibraryIndex::releaseLater(std::exchange(results, index.takeSearch(query)));

    const auto previous = selectedIndex;
    selectedIndex = remembered.getFullPathName().isNotEmpty() ? findFileIndex(remembered) : -1;

    // The same file at a new position is still the same selection: the new rows
    // (onResultsChanged) carry its new index.
    const auto sameFileKept = selectedIndex >= 0;
    fire(onResultsChanged);
    // If the file moves from row 4 to row 2, only onResultsChanged fires. If it is gone, the index
    // turns from 4 to -1 and both fire; with nothing selected before, it stays -1 and this is
    // skipped.
    if (selectedIndex != previous && ! sameFileKept)
        fire(onSelectionChanged);
}

void PresetBrowserController::refreshOnlineResults()
{
    if (browserSource == nullptr)
    {
        // No fetch will follow to end a loading display, so its end is reported here. The rows
        // stay as they are.
        if (onLoadingChanged)
            onLoadingChanged(false);
        return;
    }

    if (onLoadingChanged)
        onLoadingChanged(true);

    browserSource->fetch(query, liveness.bind([this](std::vector<BrowserItem> rows) {
        // Must be read before the move on the next line, after which rows no longer tells whether
        // anything was found.
        const auto nothingFound = rows.empty();
        results = std::move(rows);
        // The selection is not carried over as it is for local rows: those are found again by
        // file, which online rows lack.
        selectedIndex = -1;
        if (onLoadingChanged)
            onLoadingChanged(false);
        fire(onResultsChanged);
        fire(onSelectionChanged);

        if (! nothingFound || catalogStore == nullptr)
            return;
        // The empty list has been shown by now. A text or tag query asks the store for a search
        // fallback with those terms, while any other empty result asks for a sync.
        if (query.searchText.isNotEmpty() || ! query.tags.isEmpty())
            catalogStore->requestSearchFallback(query.searchText, query.tags);
        else
            catalogStore->requestSync(CommunityCatalogStore::SyncReason::EmptyResult);
    }),
                         liveness.bind([this](juce::String error) {
                             if (onLoadingChanged)
                                 onLoadingChanged(false);
                             if (onError)
                                 onError(error);
                         }));
}

void PresetBrowserController::setQuerySource(QuerySource source)
{
    if (source == querySource)
        return;

    // The slug is copied while the online rows still exist; both branches below replace or clear
    // them.
    juce::String rememberedSlug;
    if (querySource == QuerySource::Online)
        if (const auto* selected = selectedRow(); selected != nullptr && selected->isOnline)
            rememberedSlug = selected->remoteSlug;

    querySource = source;
    // The old index belongs to the other source's rows and would point at an unrelated preset in
    // the new ones.
    selectedIndex = -1;

    if (source == QuerySource::Online)
    {
        // The folder is a local filter and is not restored on the way back. Text, tags and type
        // carry over between the sources.
        query.folder = {};
        query.sortOrder = SortOrder::MostDownloaded;
        results.clear();
        fire(onResultsChanged);
        fire(onSelectionChanged);
        // With a store the rows arrive once the sync changed the catalog (the owner
        // then calls refreshOnlineResults).
        if (catalogStore != nullptr)
            catalogStore->requestSync(CommunityCatalogStore::SyncReason::Open);
        else
            refreshOnlineResults();
        return;
    }

    // A delivery already posted would otherwise overwrite the local rows listed below.
    if (browserSource != nullptr)
        browserSource->cancelPending();
    // The cancelled delivery would have reported the end of loading, so it is reported here
    // instead.
    if (onLoadingChanged)
        onLoadingChanged(false);
    // Only the order set on going online is replaced; another order chosen meanwhile is kept.
    if (query.sortOrder == SortOrder::MostDownloaded)
        query.sortOrder = SortOrder::AToZ;
    recomputeResults();

    // The local copy of the online preset that was selected, when it was downloaded.
    if (rememberedSlug.isNotEmpty())
    {
        for (size_t i = 0; i < results.size(); ++i)
        {
            // Matching goes by slug because the online row had no file to look for. The first
            // local row with it is selected, and without one nothing is.
            if (results[i].remoteSlug == rememberedSlug)
            {
                selectIndex((int) i);
                break;
            }
        }
    }
}

//==============================================================================
void PresetBrowserController::rerunQuery()
{
    if (querySource == QuerySource::Local)
    {
        recomputeResults();
        return;
    }

    // The sync is only requested here. The refresh that follows filters the rows the store already
    // has, so the list answers the new query without waiting for the sync.
    if (catalogStore != nullptr)
        catalogStore->requestSync(CommunityCatalogStore::SyncReason::QueryChanged);
    refreshOnlineResults();
}

void PresetBrowserController::setSearchText(const juce::String& text)
{
    // Unchanged text must not rerun the query, which online would also request another sync.
    if (text == query.searchText)
        return;
    query.searchText = text;
    rerunQuery();
}

void PresetBrowserController::toggleTag(const juce::String& tag)
{
    if (hasTagIgnoringCase(query.tags, tag))
    {
        // Removes every spelling of the tag, so toggling "BASS" clears both "Bass" and "bass".
        // Going backwards keeps the remaining indices right after a removal.
        for (int i = query.tags.size(); --i >= 0;)
            if (query.tags[i].equalsIgnoreCase(tag))
                query.tags.remove(i);
    }
    else
    {
        query.tags.add(tag);
    }
    rerunQuery();
}

void PresetBrowserController::clearFilters()
{
    // Collects all resets into one rerun: clearing a text and two tags runs the query once, and
    // clearing nothing does not run it. The scope is left alone.
    bool changed = false;
    if (query.searchText.isNotEmpty())
    {
        query.searchText = {};
        changed = true;
    }
    if (! query.tags.isEmpty())
    {
        query.tags.clear();
        changed = true;
    }
    if (query.folder.isNotEmpty())
    {
        query.folder = {};
        changed = true;
    }
    if (query.presetType != PresetType::Any)
    {
        query.presetType = PresetType::Any;
        changed = true;
    }
    if (query.sortOrder != SortOrder::AToZ)
    {
        query.sortOrder = SortOrder::AToZ;
        changed = true;
    }

    if (changed)
        rerunQuery();
}

//==============================================================================
void PresetBrowserController::loadSelected()
{
    const auto* selected = selectedRow();
    if (selected == nullptr || selected->isOnline)
        return;

    // In this mode the file goes to the curve callback alone, and onItemLoaded is not called.
    if (mode == Mode::Lane)
    {
        if (onLoadCurveFile)
            onLoadCurveFile(selected->file);
        return;
    }

    // Without a load handler nothing is loaded, so onItemLoaded must not be told of a load either.
    if (! onLoadPresetFile)
        return;
    // Copied: loading may change the rows.
    const auto row = *selected;
    onLoadPresetFile(row.file);
    if (onItemLoaded)
        onItemLoaded(row);
}

void PresetBrowserController::refreshAndSelect(const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // Has to come before recomputeResults, which otherwise could find its rows still current and
    // keep them without the new file.
    index.invalidate(file);
    recomputeResults();

    if (const auto found = findFileIndex(file); found >= 0)
    {
        selectIndex(found);
        return;
    }

    // The filters hide it.
    clearFilters();
    // The scope still applies after clearing, so the file may be missing even now; then no new
    // selection is made.
    if (const auto found = findFileIndex(file); found >= 0)
        selectIndex(found);
}

//==============================================================================
void PresetBrowserController::previewSelected(std::function<void()> onDone,
                                              std::function<void(juce::String)> onPreviewError)
{
    const auto* selected = selectedRow();
    if (selected == nullptr || ! selected->isOnline || client == nullptr)
        return;

    // A copy, because the rows may be replaced before the reply arrives and onPresetData still
    // needs this one.
    const auto row = *selected;
    // Numbers the request so that only the latest preview counts: if request 2 starts before the
    // reply to request 1, that reply finds 2 and ends without calling either callback.
    const auto generation = ++requestGeneration;

    client->fetchPresetBytes(row.remoteSlug,
                             liveness.bind([this, row, generation, onDone = std::move(onDone),
                                            onPreviewError = std::move(onPreviewError)](CommunityFetchResult result) {
                                 if (requestGeneration != generation)
                                     return;

                                 // An empty body counts as a failure even without an error text;
                                 // the message then falls back to kPreviewFailed, unless the error
                                 // type is Network.
                                 if (result.error.isNotEmpty() || result.data.isEmpty())
                                 {
                                     if (onPreviewError)
                                         onPreviewError(failureMessage(result.errorType, result.error, kPreviewFailed));
                                     return;
                                 }

                                 // The data is handed over before onDone, so whoever waits for
                                 // onDone finds the preset already passed on.
                                 if (onPresetData)
                                     onPresetData(result.data, row);
                                 if (onDone)
                                     onDone();
                             }));
}

void PresetBrowserController::downloadSelected(juce::File targetFolder, std::function<void(juce::File)> onFile,
                                               std::function<void(juce::String)> onDownloadError)
{
    const auto* selected = selectedRow();
    if (selected == nullptr || ! selected->isOnline || client == nullptr)
        return;

    const juce::String extension = selected->presetType != PresetType::WholePreset ? "tfunc" : "grspreset";

    // Unlike a preview, a later download does not cancel this one: each request reports its own
    // outcome.
    client->downloadPreset(selected->remoteSlug, std::move(targetFolder), extension,
                           liveness.bind([onFile = std::move(onFile), onDownloadError = std::move(onDownloadError)](
                                             CommunityDownloadResult result) {
                               // A reply without an error is not enough; the file must also exist
                               // on disk before onFile gets it.
                               if (result.error.isEmpty() && result.file.existsAsFile())
                               {
                                   if (onFile)
                                       onFile(result.file);
                                   return;
                               }
                               if (onDownloadError)
                                   onDownloadError(failureMessage(result.errorType, result.error, kDownloadFailed));
                           }));
}

bool PresetBrowserController::uploadSelected(std::function<void(juce::String)> onSuccess,
                                             std::function<void(int, juce::String)> onUploadError)
{
    const auto* selected = selectedRow();
    // A refusal returns false and calls neither callback. True means only that the upload was
    // started; its outcome comes through the callbacks.
    if (selected == nullptr || selected->isOnline || selected->isFactory
        || (selected->presetType != PresetType::WholePreset && selected->presetType != PresetType::Curve)
        || ! selected->file.existsAsFile() || client == nullptr)
        return false;

    // Copied so that the upload and the later stamp use the same values, even if the rows change
    // in between.
    const auto file = selected->file;
    const auto name = selected->name;
    const auto description = selected->description;
    const auto tags = selected->tags;
    const auto author = selected->author;
    const juce::String type = selected->presetType == PresetType::WholePreset ? "preset" : "curve";

    client->uploadPreset(
        file, name, description, tags.joinIntoString(","), type,
        liveness.bind([file, name, description, tags, author, onSuccess = std::move(onSuccess),
                       onUploadError = std::move(onUploadError)](CommunityUploadResult result) {
            // Without a slug there is nothing to tie the local file to, so such a reply is treated
            // as a failure even when it has no error text.
            if (result.error.isNotEmpty() || result.slug.isEmpty())
            {
                if (onUploadError)
                    onUploadError(result.status, failureMessage(result.errorType, result.error, kUploadFailed));
                return;
            }

            // Runs before onSuccess, so a caller that rescans the file from there does so after
            // the stamp.
            PresetMetadataService::stampRemoteMetadata(file, result.slug, name, description, tags, author);
            if (onSuccess)
                onSuccess(result.slug);
        }));
    return true;
}
} // namespace Service
