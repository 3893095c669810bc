#include "services/ArtistSettingsService.h"

#include "services/LibraryFolders.h"

namespace Service
{
juce::String ArtistSettingsService::getArtistName()
{
    juce::PropertiesFile properties(LibraryFolders::propertiesOptions(kApplicationName));
    return properties.getValue(kArtistNameKey, {});
}
} // namespace Service
