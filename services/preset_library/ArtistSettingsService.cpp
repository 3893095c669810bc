/*
 * Keeps two user settings in one property file, which getters and setters reach through the same
 * options. Both setters go through store, which saves before it returns, so no value waits in
 * memory for a later write.
 */
#include "services/preset_library/ArtistSettingsService.h"

#include "services/common/LibraryFolders.h"
#include "services/common/PropertyFiles.h"

namespace Service
{
juce::String ArtistSettingsService::getArtistName()
{
    return PropertyFiles::open(LibraryFolders::propertiesOptions(kApplicationName))->getValue(kArtistNameKey, {});
}

bool ArtistSettingsService::getDoNotAskAgain()
{
    return PropertyFiles::open(LibraryFolders::propertiesOptions(kApplicationName))->getBoolValue(kDoNotAskAgainKey, false);
}

namespace
{
bool store(const juce::String& key, const juce::var& value)
{
    const auto properties = PropertyFiles::open(LibraryFolders::propertiesOptions(ArtistSettingsService::kApplicationName));
    properties->setValue(key, value);
    // Also true when the value equals the stored one: nothing has changed then, so nothing is
    // written.
    return properties->saveIfNeeded();
}
} // namespace

bool ArtistSettingsService::setArtistName(const juce::String& name)
{
    return store(kArtistNameKey, name);
}

bool ArtistSettingsService::setDoNotAskAgain(bool doNotAskAgain)
{
    return store(kDoNotAskAgainKey, doNotAskAgain);
}
} // namespace Service
