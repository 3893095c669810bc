/*
 * Opens a settings file, first deleting one whose text fails the strict reading.
 */
#include "services/common/PropertyFiles.h"

#include "services/common/XmlFiles.h"

namespace Service
{
std::unique_ptr<juce::PropertiesFile> PropertyFiles::open(const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    // Must come before the constructor, which already loads the file.
    if (file.existsAsFile() && ! XmlFiles::readableText(file).has_value())
        file.deleteFile();
    return std::make_unique<juce::PropertiesFile>(options);
}
} // namespace Service
