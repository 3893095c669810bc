#pragma once

#include <atomic>
#include <functional>
#include <set>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace Service
{
/** One listed preset file. */
struct PresetInfo
{
    juce::File file;
    bool isFactory = false;
    // The file's status as the scan read it, so that readers of the list need not ask
    // again: size in bytes, modification and status-change times in milliseconds (whole
    // seconds on Linux). All 0 for an entry that did not come from a scan.
    juce::int64 fileSize = 0;
    juce::int64 modifiedAt = 0;
    juce::int64 createdAt = 0;
};

/** Lists, loads and saves the preset files of one kind (one extension) found in a
    factory folder, a user folder and any custom folders. It does not know what the
    bytes mean: the owner's callbacks produce and apply them. Message thread only. */
class PresetManager
{
public:
    struct LoadMetadata
    {
        juce::String artist;
        juce::String description;
    };

    using GetStateCallback = std::function<void(juce::MemoryBlock& state)>;
    using SetStateCallback = std::function<void(const void* data, int size, const juce::File& file)>;
    using GetCurrentPathCallback = std::function<juce::String()>;
    using SetCurrentPathCallback = std::function<void(const juce::String& path)>;
    using LoadMetadataCallback = std::function<LoadMetadata(const void* data, int size)>;

    /** Creates the user folder when it does not exist; does not scan. */
    PresetManager(GetStateCallback getState, SetStateCallback setState, GetCurrentPathCallback getCurrentPath,
                  SetCurrentPathCallback setCurrentPath, juce::String extension, juce::File factoryFolder,
                  juce::File userFolder);

    /** Rescans the factory, user and custom folders and replaces the list. */
    void updatePresetFiles();

    /** What a scan lists: the folders and the extension, copied so that a scan can run
        away from the message thread while the manager's own fields change. */
    struct ScanFolders
    {
        juce::File factoryFolder;
        juce::File userFolder;
        std::vector<juce::File> customFolders;
        juce::String extension;
    };
    ScanFolders getScanFolders() const;

    /** The list updatePresetFiles makes for these folders, with the factory files that the
        overrides tree (FactoryOverrideService::loadTree) hides left out. Any thread;
        stops early, with a partial list, once `cancelled` is set. */
    static std::vector<PresetInfo> scan(const ScanFolders& folders, const juce::ValueTree& overrides,
                                        const std::atomic<bool>* cancelled = nullptr);
    /** Replaces the list with one that a scan of this manager's folders made. */
    void setPresetFiles(std::vector<PresetInfo> files) { presets = std::move(files); }

    /** A copy of the list, scanning first when it is empty. */
    std::vector<PresetInfo> getAllPresets();

    /** The current preset's file, or an empty file for none. */
    juce::File getCurrentPreset() const;

    /** Makes the file the current preset without loading it (a file that arrived otherwise). */
    void setCurrentPreset(const juce::File& file);

    /** Reads the file and hands it to the owner; nothing for the current preset itself
        or for a file that cannot be read. */
    void loadPreset(const juce::File& file);

    /** Writes the owner's state to the file (to the same relative path under the user
        folder when the file lies in the factory folder), makes it current and rescans.
        Returns whether the file was written; a failed write changes nothing. */
    bool savePreset(const juce::File& file);

    // Read by the library index and the browser; the last three are also written from
    // outside (custom folders by the editor and the browser, artist and description by
    // the processor and the preset bar).
    juce::File factoryFolder;
    juce::File userFolder;
    juce::String extension;
    std::vector<juce::File> customFolders;
    LoadMetadataCallback loadMetadata;
    juce::String currentArtist;
    juce::String currentDescription;

private:

    std::vector<PresetInfo> presets;
    GetStateCallback getState;
    SetStateCallback setState;
    GetCurrentPathCallback getCurrentPath;
    SetCurrentPathCallback setCurrentPath;
};
} // namespace Service
