#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "services/preset_library/BrowserFilter.h"

namespace Service
{
class PresetManager;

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
    Built by the editor; the managers live in the processor and outlive it. Message thread. */
class PresetLibraryIndex
{
public:
    using MetadataReader = std::function<BrowserMetadata(const juce::File&)>;

    PresetLibraryIndex(PresetManager* presetManager, PresetManager* curveManager, MetadataReader metadataReader,
                       juce::String presetRootLabel = "GRS Presets",
                       juce::String curveRootLabel = "Transfer Functions");

    /** The row of one file, from its metadata, its factory override and its folder. */
    BrowserItem buildItem(const juce::File& file, PresetType type, bool isFactory) const;

    /** Rescans both libraries and replaces every row; hidden factory rows are dropped. */
    void rebuild();

    /** Refreshes, adds or removes the row of one file after it was written or deleted. */
    void invalidate(const juce::File& file);

    /** Copies of the matching rows, sorted in the query's order. */
    std::vector<BrowserItem> search(const BrowserQuery& query) const;

    /** The tags of the rows that match the query without its tag filters, with their counts,
        most frequent first; the query's active tags always appear. */
    std::vector<std::pair<juce::String, int>> visibleTagsByCount(const BrowserQuery& query) const;

    const std::vector<BrowserItem>& getRows() const noexcept { return rows; }
    const juce::String& getPresetRootLabel() const noexcept { return presetRootLabel; }
    const juce::String& getCurveRootLabel() const noexcept { return curveRootLabel; }

private:
    PresetManager* managerFor(PresetType type) const noexcept;
    juce::String folderPathOf(const juce::File& file, const PresetManager* manager, bool isFactory) const;
    static bool isHiddenFactoryRow(const BrowserItem& item);

    PresetManager* presetManager = nullptr;
    PresetManager* curveManager = nullptr;
    MetadataReader metadataReader;
    juce::String presetRootLabel;
    juce::String curveRootLabel;
    std::vector<BrowserItem> rows;
};
} // namespace Service
