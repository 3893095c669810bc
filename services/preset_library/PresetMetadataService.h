#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** Formats preset tooltips and stamps online metadata into preset and curve files. */
struct PresetMetadataService
{
    /** The name, then " by " and the artist when there is one, then " : " and the
        description when there is one. */
    static juce::String formatPresetTooltip(const juce::String& name, const juce::String& artist,
                                            const juce::String& description);

    /** Sets the non-empty values among slug, name, description, tags (joined with ", ")
        and artist in the file's "metadata" child, creating it as the first child when
        missing, and replaces the file atomically. Files that are not value trees are
        left as they are. Returns whether the file was rewritten. */
    static bool stampRemoteMetadata(const juce::File& file, const juce::String& remoteSlug, const juce::String& name,
                                    const juce::String& description, const juce::StringArray& tags,
                                    const juce::String& artist);
};
} // namespace Service
