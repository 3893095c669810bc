#pragma once

#include <juce_core/juce_core.h>

#include "services/common/PresetType.h"

namespace Service
{
/** One row of the preset browser: a local preset or curve file, or an entry of the
    online catalog mirror. searchText is the lower-case form of name, author,
    description, tags and implicit tags joined with single spaces. */
struct BrowserItem
{
    juce::File file;
    PresetType presetType = PresetType::WholePreset;
    juce::String name;
    juce::String author;
    juce::String description;
    juce::StringArray tags;
    juce::StringArray implicitTags;
    juce::int64 timestamp = 0; // milliseconds since 1970
    bool isFactory = false;
    juce::String overrideKey;
    juce::String searchText;
    juce::String folderPath;
    bool isOnline = false;
    juce::String remoteSlug;
    juce::int64 fileSize = 0;
    int downloadCount = 0;
    juce::String updatedAt;
};

/** The order of the browser's results. Stored and passed as its value. */
enum class SortOrder : int
{
    AToZ = 0,
    Logical = 1,
    Newest = 2,
    Oldest = 3,
    MostDownloaded = 4
};

/** The label the browser's sort button shows; "A-Z" for an unknown order. */
juce::String sortOrderLabel(SortOrder order);

/** The query of one browser. An empty query matches every row. */
struct BrowserQuery
{
    juce::String searchText;
    juce::StringArray tags;
    int scope = 0; // 0 all rows, 1 whole presets only, 2 curves only
    SortOrder sortOrder = SortOrder::AToZ;
    juce::String folder; // prefix of folderPath; empty for all folders
    PresetType presetType = PresetType::Any;
};

/** Builds the lower-case search text of a row from its other fields. */
juce::String makeSearchText(const BrowserItem& item);
} // namespace Service
