// Curve and preset files dropped on the editor window.
#include "editor/PluginProcessorEditor.h"

#include "dsp/StateTreeReading.h"

#include "gui/PresetPanel.h"
#include "plugin/PluginAudioProcessor.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/common/ValueTreeStreamReader.h"
#include "services/preset_library/PresetFileIds.h"
#include "services/preset_library/PresetFileReader.h"

namespace
{
namespace ids = Service::preset_file_ids;

// getChildFile returns an absolute path unchanged and resolves a relative one against the working
// directory, so both forms of path work.
juce::File absoluteFileOf(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool isDroppableExtension(const juce::File& file)
{
    // Lower case lets "LEAD.TFUNC" through as well.
    const auto extension = file.getFileExtension().toLowerCase();
    return extension == ".tfunc" || extension == ".grspreset";
}

// Dropped files come from anywhere: read at most the largest preset file there can be, and
// parse without trusting the bytes.
juce::ValueTree readDroppedTree(const juce::File& file)
{
    juce::MemoryBlock bytes;
    // An unreadable or empty file gives an invalid tree, which has no type and so fails both
    // checks below.
    if (! Service::PresetFileReader::readWhole(file, bytes) || bytes.isEmpty())
        return {};
    return Service::ValueTreeStreamReader::readFromData(bytes.getData(), bytes.getSize());
}

bool isValidCurveFile(const juce::ValueTree& tree)
{
    // The version must be above 0. The default of 0 makes a version that cannot be read count as
    // invalid.
    return tree.hasType("Preset") && tree.hasProperty(ids::kFormatVersionProp)
           && dsp_core::state_tree::readInt(tree, ids::kFormatVersionProp, 0) > 0;
}

bool isValidPresetFile(const juce::ValueTree& tree)
{
    return tree.hasType(Presets::PluginPresetSerializer::kRootType)
           && dsp_core::state_tree::readInt(tree, ids::kFormatVersionProp, 0) > 0;
}

// The user folder, or its sub-folder, that an open browser's folder filter names: "User"
// and "User/<relative path>"; none for any other filter.
juce::File browserUserFolder(const Service::PresetBrowserController* browser, const juce::File& userFolder)
{
    // A closed browser's filter is ignored, since the user cannot see which folder it names.
    if (browser == nullptr || ! browser->visible)
        return {};
    const auto& folder = browser->query.folder;
    if (folder == "User")
        return userFolder;
    if (folder.startsWith("User/"))
        return userFolder.getChildFile(folder.substring(5));
    return {};
}
} // namespace

// A single file of another type refuses the whole drag. Just the names are looked at while
// dragging; the contents are read in filesDropped.
bool PluginProcessorEditor::isInterestedInFileDrag(const juce::StringArray& paths)
{
    if (paths.isEmpty())
        return false;
    for (const auto& path : paths)
        if (! isDroppableExtension(absoluteFileOf(path)))
            return false;
    return true;
}

void PluginProcessorEditor::fileDragEnter(const juce::StringArray&, int, int)
{
    fileDragHover = true;
    repaint();
}

void PluginProcessorEditor::fileDragExit(const juce::StringArray&)
{
    fileDragHover = false;
    repaint();
}

// Finds a free name in the folder: if "Lead.grspreset" is taken, "Lead 2.grspreset" is tried, then
// 3, up to 999. An empty File means that no name was free, and the caller then skips the preset.
juce::File PluginProcessorEditor::dropDestination(const juce::File& folder, const juce::File& dropped)
{
    auto destination = folder.getChildFile(dropped.getFileName());
    // A file that lies there already is taken as it is, not copied onto a new name.
    if (destination == dropped)
        return destination;
    for (int n = 2; destination.existsAsFile() && n < 1000; ++n)
        destination = folder.getChildFile(dropped.getFileNameWithoutExtension() + " " + juce::String(n)
                                          + dropped.getFileExtension());
    return destination.existsAsFile() ? juce::File() : destination;
}

juce::File PluginProcessorEditor::dropTargetFolder() const
{
    const auto& userFolder = pluginProcessor.getPluginPresetManager().userFolder;
    // The whole-preset browser is asked before the lane browser; the first one that is open on a
    // user folder decides.
    for (const auto* browser : { topBrowserController.get(), laneBrowserController.get() })
        if (const auto folder = browserUserFolder(browser, userFolder); folder != juce::File())
            return folder;
    return userFolder;
}

// Sorts the files by extension and content, loads the curves, then copies the presets into the
// library and loads the last of them. In a mixed drop the preset is therefore loaded after the
// curves.
void PluginProcessorEditor::filesDropped(const juce::StringArray& paths, int, int)
{
    fileDragHover = false;

    juce::Array<juce::File> curves, presets;
    for (const auto& path : paths)
    {
        const auto file = absoluteFileOf(path);
        const auto extension = file.getFileExtension().toLowerCase();
        // Other types are passed over before anything is read from them.
        if (extension != ".tfunc" && extension != ".grspreset")
            continue;
        const auto tree = readDroppedTree(file);
        if (extension == ".tfunc" && isValidCurveFile(tree))
            curves.add(file);
        else if (extension == ".grspreset" && isValidPresetFile(tree))
            presets.add(file);
    }

    if (! curves.isEmpty())
    {
        // A single curve is loaded as a preset of its own, while several become lanes of one.
        if (curves.size() == 1)
            pluginProcessor.loadTransferFunctionAsPluginPreset(curves.getFirst());
        else
            pluginProcessor.loadTransferFunctionsAsLanes(curves);
        refreshPresetPanel();
    }

    // Presets join the library first, so that the browser lists them; the last one placed loads.
    juce::File lastPlaced;
    for (const auto& source : presets)
    {
        const auto folder = dropTargetFolder();
        // A failure here or below costs just this file; the loop goes on with the next.
        if (! folder.isDirectory() && ! folder.createDirectory())
            continue;
        const auto destination = dropDestination(folder, source);
        if (destination == juce::File())
            continue;
        // A preset dropped from the folder it would be copied to stays where it is and is still
        // loaded.
        if (destination != source)
        {
            if (! source.existsAsFile())
                continue;
            if (destination.exists() && ! destination.deleteFile())
                continue;
            if (! source.copyFileTo(destination))
                continue;
        }
        // Set after a successful placement, so if the second of two presets fails, the first is
        // the one that loads.
        lastPlaced = destination;
    }

    if (lastPlaced != juce::File())
    {
        auto* browser = topBrowserController != nullptr && topBrowserController->visible ? topBrowserController.get()
                        : laneBrowserController != nullptr && laneBrowserController->visible
                            ? laneBrowserController.get()
                            : nullptr;
        // An open browser takes over the loading, so its selected row and the loaded preset agree.
        // With none open the preset is loaded directly, and the index is told that this file has
        // changed.
        if (browser != nullptr)
        {
            browser->refreshAndSelect(lastPlaced);
            browser->loadSelected();
        }
        else
        {
            pluginProcessor.getPluginPresetManager().loadPreset(lastPlaced);
            refreshPresetPanel();
            if (libraryIndex != nullptr)
                libraryIndex->invalidate(lastPlaced);
        }
    }

    repaint();
}
