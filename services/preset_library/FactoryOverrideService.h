#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Service
{
inline const juce::Identifier kRootType { "FactoryOverrides" };
inline const juce::Identifier kEntryType { "Entry" };
inline const juce::Identifier kKeyProp { "key" };
inline const juce::Identifier kHiddenProp { "hidden" };
inline const juce::Identifier kNameProp { "name" };
inline const juce::Identifier kDescriptionProp { "description" };
inline const juce::Identifier kTagsProp { "tags" };

/** Per-user overrides of factory presets (hide, rename, describe, retag), kept in
    "factory-overrides.xml" in the user maker folder so the factory folders are never
    written. Stateless: every call reads the file anew. Message thread, except loadTree
    and the overloads taking a tree, which a library rebuild calls on its worker (the file
    is only ever replaced whole, so a reader sees the old or the new one). */
struct FactoryOverrideService
{
    struct Override
    {
        bool hidden = false;
        juce::String name;
        juce::String description;
        juce::String tags;
    };

    static inline const juce::String kFileName { "factory-overrides.xml" };

    static juce::File getOverridesFile();

    /** The factory folder's own name, "/" and the file's path relative to the folder;
        empty for a file outside the folder. */
    static juce::String computeKey(const juce::File& file, const juce::File& factoryFolder,
                                   const juce::String& factoryFolderName);

    /** The stored tree, or a fresh empty "FactoryOverrides" tree when the file is
        missing, malformed or of another root type. Never invalid. */
    static juce::ValueTree loadTree();

    /** Replaces the file atomically; returns whether it was written. */
    static bool saveTree(const juce::ValueTree& tree);

    static juce::ValueTree findEntry(const juce::ValueTree& tree, const juce::String& key);
    static Override getOverride(const juce::String& key);
    static void setOverride(const juce::String& key, const Override& override);
    static bool isHidden(const juce::String& key);

    /** The same answers from a tree read once by loadTree, for callers that ask for many
        keys (a library scan). Any thread, each with its own tree. */
    static Override getOverride(const juce::ValueTree& tree, const juce::String& key);
    static bool isHidden(const juce::ValueTree& tree, const juce::String& key);
};
} // namespace Service
