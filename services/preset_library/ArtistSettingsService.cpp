#include "services/preset_library/ArtistSettingsService.h"

#include "services/preset_library/LibraryFolders.h"

namespace Service
{
juce::String ArtistSettingsService::getArtistName()
{
    juce::PropertiesFile properties(LibraryFolders::propertiesOptions(kApplicationName));
    return properties.getValue(kArtistNameKey, {});
}
} // namespace Service
