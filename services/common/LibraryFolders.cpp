/*
 * Builds the library's paths from three roots: home, user application data and common application
 * data. The first two are asked of the framework on each call, while the third can be replaced by
 * one process-wide folder kept behind a mutex. No derived path is cached, so a redirect shows in
 * the next factory path, but a juce::File handed out earlier keeps the old one.
 */
#include "services/common/LibraryFolders.h"

#include <mutex>

namespace Service
{
namespace
{
struct CommonRoot
{
    std::mutex lock;
    juce::File folder;
};

CommonRoot& commonRoot()
{
    // Built on first use, which the language makes thread-safe, so even a static initialiser
    // elsewhere can call this.
    static CommonRoot root;
    return root;
}

const juce::String& presetFolderName(PresetType type)
{
    return type == PresetType::WholePreset ? LibraryFolders::kPresetFolderName : LibraryFolders::kCurveFolderName;
}
} // namespace

juce::File LibraryFolders::getHomeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::File LibraryFolders::getUserApplicationDataFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
}

juce::File LibraryFolders::getCommonApplicationDataFolder()
{
    auto& root = commonRoot();
    // Held until the returned copy is made, as another thread may be replacing the folder's path.
    const std::lock_guard<std::mutex> guard(root.lock);
    if (root.folder != juce::File())
        return root.folder;
    return juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory);
}

void LibraryFolders::setCommonApplicationDataFolder(const juce::File& folder)
{
    auto& root = commonRoot();
    const std::lock_guard<std::mutex> guard(root.lock);
    root.folder = folder;
}

juce::File LibraryFolders::getUserMakerFolder()
{
    return getUserApplicationDataFolder().getChildFile(kMakerFolderName);
}

juce::File LibraryFolders::getFactoryMakerFolder()
{
    return getCommonApplicationDataFolder().getChildFile(kMakerFolderName);
}

juce::File LibraryFolders::getSettingsFolder()
{
    return getHomeFolder().getChildFile(kMakerFolderName);
}

juce::File LibraryFolders::getUserPresetFolder(PresetType type)
{
    return getUserMakerFolder().getChildFile(presetFolderName(type));
}

juce::File LibraryFolders::getFactoryPresetFolder(PresetType type)
{
    return getFactoryMakerFolder().getChildFile(presetFolderName(type));
}

juce::PropertiesFile::Options LibraryFolders::propertiesOptions(const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    // On Linux the framework resolves this name against the home folder while commonToAllUsers is
    // false, so the file lands in getSettingsFolder().
    options.folderName = kMakerFolderName;
    options.filenameSuffix = ".xml";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    return options;
}
} // namespace Service
