/*
 * Formats tooltips and edits the metadata child of preset and curve files on disk. An edit reads
 * the whole file, checks the root type, lets a callback change the tree in memory and replaces the
 * file with the result. Stamping online metadata is one such edit; its callback skips empty
 * values, so what the file already holds for them survives.
 */
#include "services/preset_library/PresetMetadataService.h"
#include "services/preset_library/PresetFileIds.h"

#include <juce_data_structures/juce_data_structures.h>

#include "services/common/AtomicFileWriter.h"
#include "services/common/ValueTreeStreamReader.h"
#include "services/preset_library/PresetFileReader.h"

namespace Service
{
namespace
{
using namespace Service::preset_file_ids;
} // namespace

juce::String PresetMetadataService::formatPresetTooltip(const juce::String& name, const juce::String& artist,
                                                        const juce::String& description)
{
    auto text = name;
    if (artist.isNotEmpty())
        text << " by " << artist;
    if (description.isNotEmpty())
        text << " : " << description;
    return text;
}

bool PresetMetadataService::rewriteMetadata(
    const juce::File& file, const std::function<void(juce::ValueTree& root, juce::ValueTree& metadata)>& edit)
{
    juce::MemoryBlock bytes;
    if (! PresetFileReader::readWhole(file, bytes))
        return false;

    // Almost any bytes read as some tree: only a preset's or a curve's is ours to rewrite.
    auto tree = ValueTreeStreamReader::readFromData(bytes.getData(), bytes.getSize());
    // Checked before the tree is touched, so a file of another kind never reaches the callback or
    // the write.
    if (! tree.hasType(kWholePresetRootType) && ! tree.hasType(kCurveRootType))
        return false;

    auto metadata = tree.getChildWithName(kMetadataType);
    if (! metadata.isValid())
    {
        // A ValueTree is a handle to a shared node: once added, what the callback sets through
        // this handle is part of the tree written below.
        metadata = juce::ValueTree(kMetadataType);
        tree.addChild(metadata, 0, nullptr);
    }
    edit(tree, metadata);

    return AtomicFileWriter::replaceViaTmpSibling(file, [&tree](juce::OutputStream& out) {
        tree.writeToStream(out);
        return true;
    });
}

bool PresetMetadataService::stampRemoteMetadata(const juce::File& file, const juce::String& remoteSlug,
                                                const juce::String& name, const juce::String& description,
                                                const juce::StringArray& tags, const juce::String& artist)
{
    return rewriteMetadata(file, [&](juce::ValueTree&, juce::ValueTree& metadata) {
        const auto setIfNotEmpty = [&metadata](const juce::Identifier& property, const juce::String& value) {
            if (value.isNotEmpty())
                metadata.setProperty(property, value, nullptr);
        };
        setIfNotEmpty(kRemoteSlugProp, remoteSlug);
        setIfNotEmpty(kNameProp, name);
        setIfNotEmpty(kDescriptionProp, description);
        // The list is stored as one text: "Warm" and "Lead" become "Warm, Lead". An empty list
        // keeps the stored tags.
        if (! tags.isEmpty())
            setIfNotEmpty(kTagsProp, tags.joinIntoString(", "));
        setIfNotEmpty(kArtistProp, artist);
    });
}
} // namespace Service
