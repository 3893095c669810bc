/*
 * Keeps the list of preset files of one extension and moves their bytes between disk and the
 * owner's callbacks. The scan is a static function that works on copied folders, and its result
 * replaces the list as a whole. Loading goes from the file's bytes to the artist and description
 * fields and then to setState; saving goes from getState through the target path to an atomic
 * write, and only after that to the current path and a rescan. Which preset is current is not
 * stored here: it is asked for and set through the two path callbacks.
 */
#include "services/preset_library/PresetManager.h"

#include <algorithm>
#include <set>

#include "services/common/AtomicFileWriter.h"
#include "services/common/SortIgnoringCase.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "services/preset_library/PresetFileReader.h"
#include "services/preset_library/PresetSaveTarget.h"
#include "services/preset_library/PresetSerializationService.h"

namespace Service
{
PresetManager::PresetManager(GetStateCallback getStateIn, SetStateCallback setStateIn,
                             GetCurrentPathCallback getCurrentPathIn, SetCurrentPathCallback setCurrentPathIn,
                             juce::String extensionIn, juce::File factoryFolderIn, juce::File userFolderIn)
    : factoryFolder(std::move(factoryFolderIn)),
      userFolder(std::move(userFolderIn)),
      extension(std::move(extensionIn)),
      getState(std::move(getStateIn)),
      setState(std::move(setStateIn)),
      getCurrentPath(std::move(getCurrentPathIn)),
      setCurrentPath(std::move(setCurrentPathIn))
{
    // An empty user folder is left alone. If creation fails nothing is reported here; scan skips a
    // folder that is not a directory.
    if (userFolder != juce::File() && ! userFolder.isDirectory())
        userFolder.createDirectory();
}

namespace
{
// Used for the three kinds of folder: the factory walk drops files hidden by the overrides, a
// custom walk passes knownPaths to drop duplicates, and the user walk does neither. Entries are
// appended, so earlier walks' results stay.
void appendFilesOf(std::vector<PresetInfo>& presets, const PresetManager::ScanFolders& folders,
                   const juce::File& folder, bool isFactory, const juce::ValueTree& overrides,
                   std::set<juce::String>* knownPaths, const std::atomic<bool>* cancelled)
{
    // "*" directly followed by the extension: no dot is inserted, and names are matched
    // case-sensitively. Symbolic links are followed except into cycles, which would
    // never end. Each file's status is read once, by the iterator, and kept in its entry;
    // the older iterator is used because it can leave out the write-access check, a
    // second system call per file that the ranged one always makes.
    const auto factoryName = folders.factoryFolder.getFileName();
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")
    juce::DirectoryIterator iterator(folder, true, "*" + folders.extension, juce::File::findFiles,
                                     juce::File::FollowSymlinks::noCycles);
    bool isDirectory = false;
    juce::int64 size = 0;
    juce::Time modified, created;
    while (iterator.next(&isDirectory, nullptr, &size, &modified, &created, nullptr))
    {
        // Looked at once per matching file, which leaves the files found so far in the list.
        // Relaxed order is enough, because the flag only asks for a stop and hands over no other
        // data.
        if (cancelled != nullptr && cancelled->load(std::memory_order_relaxed))
            return;
        const auto file = iterator.getFile();
        if (isFactory)
        {
            // A file for which no key can be computed cannot be looked up in the overrides, so it
            // stays listed.
            const auto key = FactoryOverrideService::computeKey(file, folders.factoryFolder, factoryName);
            if (key.isNotEmpty() && FactoryOverrideService::isHidden(overrides, key))
                continue;
        }
        else if (knownPaths != nullptr && ! knownPaths->insert(file.getFullPathName()).second)
        {
            // The insert both tests and records the path, so with custom folders /a and /a/b a
            // file in /a/b is listed by the first walk and skipped by the second.
            continue;
        }
        presets.push_back({ file, isFactory, size, modified.toMilliseconds(), created.toMilliseconds() });
    }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
} // namespace

PresetManager::ScanFolders PresetManager::getScanFolders() const
{
    return { factoryFolder, userFolder, customFolders, extension };
}

void PresetManager::updatePresetFiles()
{
    presets = scan(getScanFolders(), FactoryOverrideService::loadTree());
}

std::vector<PresetInfo> PresetManager::scan(const ScanFolders& folders, const juce::ValueTree& overrides,
                                            const std::atomic<bool>* cancelled)
{
    std::vector<PresetInfo> presets;
    if (folders.factoryFolder.isDirectory())
        appendFilesOf(presets, folders, folders.factoryFolder, true, overrides, nullptr, cancelled);
    if (folders.userFolder.isDirectory())
        appendFilesOf(presets, folders, folders.userFolder, false, overrides, nullptr, cancelled);

    // A custom file is skipped when exactly its path (case-sensitive) is listed already.
    if (! folders.customFolders.empty())
    {
        // Seeded from the factory and user results, which is why the custom folders have to be
        // walked last.
        std::set<juce::String> knownPaths;
        for (const auto& info : presets)
            knownPaths.insert(info.file.getFullPathName());
        for (const auto& folder : folders.customFolders)
            if (folder.isDirectory())
                appendFilesOf(presets, folders, folder, false, overrides, &knownPaths, cancelled);
    }

    // A cancelled scan also gets here, so its partial list is sorted too.
    sortIgnoringCase(presets, [](const PresetInfo& info) { return info.file.getFullPathName(); });
    return presets;
}

std::vector<PresetInfo> PresetManager::getAllPresets()
{
    // An empty list stands both for "not scanned yet" and for "nothing found", so without any
    // preset files each call scans again.
    if (presets.empty())
        updatePresetFiles();
    return presets;
}

juce::File PresetManager::getCurrentPreset() const
{
    if (! getCurrentPath)
        return {};
    const auto path = getCurrentPath();
    // juce::File expects an absolute path; other text from the callback counts as no current
    // preset.
    if (path.isEmpty() || ! juce::File::isAbsolutePath(path))
        return {};
    return juce::File(path);
}

void PresetManager::setCurrentPreset(const juce::File& file)
{
    if (setCurrentPath)
        setCurrentPath(file.getFullPathName());
}

void PresetManager::loadPreset(const juce::File& file)
{
    // The paths are compared as exact text. The current path is not written in this method;
    // setState receives the file along with its bytes.
    if (getCurrentPreset().getFullPathName() == file.getFullPathName())
        return;

    juce::MemoryBlock bytes;
    if (! PresetFileReader::readWhole(file, bytes))
        return;

    const auto* data = bytes.getData();
    const auto size = static_cast<int>(bytes.getSize());

    // Both fields are replaced before setState runs, so the owner's callback already sees those of
    // the new preset. Without a loadMetadata callback the bytes are read as a Preset tree, and a
    // file that is not one clears both fields.
    if (loadMetadata)
    {
        const auto metadata = loadMetadata(data, size);
        currentArtist = metadata.artist;
        currentDescription = metadata.description;
    }
    else
    {
        const auto metadata = PresetSerializationService::extractMetadata(data, size);
        currentArtist = metadata.artist;
        currentDescription = metadata.description;
    }

    if (setState)
        setState(data, size, file);
}

bool PresetManager::savePreset(const juce::File& file)
{
    if (! getState || file == juce::File())
        return false;

    juce::MemoryBlock state;
    getState(state);

    // An empty state means the owner could not produce one; writing it would empty
    // (with the framework's replace, delete) the file the user chose.
    if (state.isEmpty())
        return false;

    // With factory folder F and user folder U, F/Bass/a is written to U/Bass/a. Only such a
    // redirected target may need a folder that does not exist yet, so only then is one created.
    const auto target = presetSaveTarget(file, factoryFolder, userFolder);
    if (target != file && ! target.getParentDirectory().createDirectory())
        return false;

    if (! AtomicFileWriter::replaceWithData(target, state.getData(), state.getSize()))
        return false;

    // Done after the write has succeeded, and with the target rather than the chosen file, so that
    // a redirected save makes the user copy current.
    if (setCurrentPath)
        setCurrentPath(target.getFullPathName());
    updatePresetFiles();
    return true;
}
} // namespace Service
