#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace Service
{
/** Formats preset tooltips and stamps online metadata into preset and curve files. */
struct PresetMetadataService
{
    /** The name, then " by " and the artist when there is one, then " : " and the
        description when there is one. */
    static juce::String formatPresetTooltip(const juce::String& name, const juce::String& artist,
                                            const juce::String& description);

    /** Reads the file as a value tree, hands `edit` its root and its "metadata" child
        (created as the first child when missing) and replaces the file atomically with the
        edited tree. False, the file as it was, when it does not hold a preset's or a curve's
        tree or cannot be written. */
    static bool rewriteMetadata(const juce::File& file,
                                const std::function<void(juce::ValueTree& root, juce::ValueTree& metadata)>& edit);

    /** Sets the non-empty values among slug, name, description, tags (joined with ", ")
        and artist in the file's "metadata" child, creating it as the first child when
        missing, and replaces the file atomically. Files that are not value trees are
        left as they are. Returns whether the file was rewritten. */
    static bool stampRemoteMetadata(const juce::File& file, const juce::String& remoteSlug, const juce::String& name,
                                    const juce::String& description, const juce::StringArray& tags,
                                    const juce::String& artist);
};
} // namespace Service
