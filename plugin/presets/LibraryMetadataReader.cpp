/*
 * Fills one browser metadata record from a preset file, choosing the parser by file extension.
 * Both branches read the whole file into memory first and then copy the parsed fields across.
 */
#include "plugin/presets/LibraryMetadataReader.h"

#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/PresetFileReader.h"
#include "services/preset_library/PresetSerializationService.h"

namespace Presets
{
Service::BrowserMetadata readLibraryMetadata(const juce::File& file)
{
    Service::BrowserMetadata result;
    // The dot is stripped and case ignored, so "A.TFUNC" takes the same branch as "a.tfunc".
    const auto extension = file.getFileExtension().trimCharactersAtStart(".");

    if (extension.equalsIgnoreCase("grspreset"))
    {
        juce::MemoryBlock data;
        if (! Service::PresetFileReader::readWhole(file, data))
            return result;

        const auto meta = PluginPresetSerializer::extractMetadata(data.getData(), static_cast<int>(data.getSize()));
        result.name = meta.name;
        result.description = meta.description;
        result.tags = meta.tags;
        result.artist = meta.artist;
        result.laneCount = meta.numLanes;
        result.mixMode = meta.mixerMode;
        // A preset without a stored date keeps the record's default time, because parsing an empty
        // string would give a meaningless one.
        if (meta.createdAt.isNotEmpty())
            result.createdAt = juce::Time::fromISO8601(meta.createdAt).toMilliseconds();
        return result;
    }

    if (extension.equalsIgnoreCase("tfunc"))
    {
        juce::MemoryBlock data;
        if (! Service::PresetFileReader::readWhole(file, data))
            return result;

        // This format takes its creation time from the file system instead of the content, cut to
        // whole seconds: 12345 ms becomes 12000. Lane count and mix mode are not filled in and
        // keep their defaults.
        const auto meta = Service::PresetSerializationService::extractMetadata(data.getData(),
                                                                               static_cast<int>(data.getSize()));
        result.name = meta.name;
        result.artist = meta.artist;
        result.tags = meta.tags;
        result.description = meta.description;
        result.remoteSlug = meta.remoteSlug;
        // A file whose status cannot be read reports time 0.
        result.createdAt = file.getCreationTime().toMilliseconds() / 1000 * 1000;
        return result;
    }

    return result;
}
} // namespace Presets
