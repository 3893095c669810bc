#include "services/common/PropertyFiles.h"

#include "services/common/Utf8Text.h"

namespace Service
{
std::unique_ptr<juce::PropertiesFile> PropertyFiles::open(const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    juce::MemoryBlock bytes;
    if (file.existsAsFile() && file.loadFileAsData(bytes) && ! Utf8Text::isWellFormed(bytes.getData(), bytes.getSize()))
        file.deleteFile();
    return std::make_unique<juce::PropertiesFile>(options);
}
} // namespace Service
