#include "services/preset_library/ArtistSettingsService.h"

#include "services/common/LibraryFolders.h"

namespace Service
{
juce::String ArtistSettingsService::getArtistName()
{
    juce::PropertiesFile properties(LibraryFolders::propertiesOptions(kApplicationName));
    return properties.getValue(kArtistNameKey, {});
}

bool ArtistSettingsService::getDoNotAskAgain()
{
    juce::PropertiesFile properties(LibraryFolders::propertiesOptions(kApplicationName));
    return properties.getBoolValue(kDoNotAskAgainKey, false);
}

namespace
{
bool store(const juce::String& key, const juce::var& value)
{
    juce::PropertiesFile properties(LibraryFolders::propertiesOptions(ArtistSettingsService::kApplicationName));
    properties.setValue(key, value);
    return properties.saveIfNeeded();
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
