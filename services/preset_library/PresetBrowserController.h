#pragma once

#include <juce_core/juce_core.h>

#include "services/common/LivenessToken.h"
#include "services/community/CommunityCatalogStore.h"
#include "services/common/BrowserItem.h"

#include <functional>
#include <vector>

namespace Service
{
class CommunityBrowserSource;
class KorvelCommunityClient;
class PresetLibraryIndex;
class PresetManager;

/** The state and actions of one preset browser: its query, the rows it shows, the
    selected row, whether it is shown, and whether it lists the local library or the
    mirror of the online catalog. It owns no widgets: the browser panel draws its state
    and calls its operations; the editor creates it, shows and hides it and reacts to
    its callbacks (any of which may be left empty).

    Message thread only. Online deliveries and the replies of preview, download and
    upload that arrive after the controller was destroyed are dropped. */
class PresetBrowserController
{
public:
    enum class Mode
    {
        /** Whole-plug-in presets. */
        TopLevel = 0,
        /** The curves of a single lane. */
        Lane = 1
    };

    enum class QuerySource
    {
        /** The library index. */
        Local = 0,
        /** The catalog mirror. */
        Online = 1
    };

    static inline const juce::String kNoConnection { "No internet connection" };
    static inline const juce::String kPreviewFailed { "Preview failed" };
    static inline const juce::String kDownloadFailed { "Download failed" };
    static inline const juce::String kUploadFailed { "Upload failed" };

    PresetBrowserController(PresetLibraryIndex& index, PresetManager* presetManager, PresetManager* curveManager,
                            Mode mode);
    ~PresetBrowserController();

    PresetBrowserController(const PresetBrowserController&) = delete;
    PresetBrowserController& operator=(const PresetBrowserController&) = delete;

    /** Resets the query, lists the local rows the index has and fires onShow; the library
        is rescanned on a worker, and its new rows are listed when they arrive. */
    void show();
    void hide();

    /** An index outside the rows selects nothing (-1); the same index fires nothing. */
    void selectIndex(int index);
    void selectByFile(const juce::File& file);
    /** The first row with exactly this file path; -1 for none (and for an empty path). */
    int findFileIndex(const juce::File& file) const;

    /** Lists the local library for the query, keeping the selection on the same file. */
    void recomputeResults();
    /** Asks the online source for the query's rows; they arrive later. */
    void refreshOnlineResults();
    void setQuerySource(QuerySource source);
    /** The local rows are still being read for the first time: nothing to list yet. */
    bool isAwaitingRows() const;

    /** Sets the query's search text and re-runs the query; nothing when it is the same. */
    void setSearchText(const juce::String& text);
    /** Removes every entry equal to the tag ignoring case, or appends it as passed. */
    void toggleTag(const juce::String& tag);
    /** Clears text, tags and folder, type Any, sort A-Z; re-runs only when that changed something. */
    void clearFilters();

    /** Loads the selected local row (online rows are previewed or downloaded instead). */
    void loadSelected();
    /** Re-reads a written file's row and selects it, clearing the filters that hide it. */
    void refreshAndSelect(const juce::File& file);

    /** Fetches the selected online row's bytes; only the reply to the latest call arrives. */
    void previewSelected(std::function<void()> onDone, std::function<void(juce::String)> onError);
    /** Downloads the selected online row into the folder. */
    void downloadSelected(juce::File targetFolder, std::function<void(juce::File)> onFile,
                          std::function<void(juce::String)> onError);
    /** Publishes the selected local file; false, starting nothing, when no valid local
        preset is selected or no client is set. */
    bool uploadSelected(std::function<void(juce::String)> onSuccess, std::function<void(int, juce::String)> onError);

    //==============================================================================
    std::function<void()> onShow;
    std::function<void()> onHide;
    std::function<void(bool)> onLoadingChanged;
    std::function<void(juce::String)> onError;
    /** Not fired here: the editor forwards the catalog store's sync state through it. */
    std::function<void(CommunityCatalogStore::SyncState)> onSyncStateChanged;
    std::function<void(const juce::File&)> onLoadPresetFile;
    std::function<void(const juce::File&)> onLoadCurveFile;
    std::function<void(const juce::MemoryBlock&, const BrowserItem&)> onPresetData;
    /** Not fired here: the browser panel fires it once a download was stamped. */
    std::function<void(const juce::File&, const BrowserItem&)> onFileDownloaded;
    std::function<void(const BrowserItem&)> onItemLoaded;
    std::function<void()> onResultsChanged;
    std::function<void()> onSelectionChanged;

    PresetLibraryIndex& index;
    PresetManager* presetManager = nullptr;
    PresetManager* curveManager = nullptr;
    const Mode mode;
    BrowserQuery query;
    std::vector<BrowserItem> results;
    int selectedIndex = -1;
    bool visible = false;
    QuerySource querySource = QuerySource::Local;
    KorvelCommunityClient* client = nullptr;
    CommunityBrowserSource* browserSource = nullptr;
    CommunityCatalogStore* catalogStore = nullptr;
    juce::int64 requestGeneration = 0;

private:
    void resetQuery();
    /** Re-runs the query after a filter change: locally, or online after asking for a sync. */
    void rerunQuery();
    const BrowserItem* selectedRow() const;
    static void fire(const std::function<void()>& callback);

    LivenessToken liveness;
};
} // namespace Service
