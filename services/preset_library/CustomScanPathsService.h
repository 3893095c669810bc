#pragma once

#include <juce_core/juce_core.h>

#include "services/common/PresetType.h"

namespace Service
{
/** The user-added preset folders, one ";"-joined list per preset type, in the property
    file "custom-scan-paths". Reads the file anew on every call. */
struct CustomScanPathsService
{
    static inline const juce::String kApplicationName { "custom-scan-paths" };
    static inline const juce::String kPresetPathsKey { "grsPaths" };
    static inline const juce::String kCurvePathsKey { "tfuncPaths" };

    /** The key of a type's list: whole presets (0) "grsPaths", any other type "tfuncPaths". */
    static const juce::String& keyFor(PresetType type);

    /** The stored folders in order; empty and blank entries are dropped, nothing else is
        checked (entries are neither trimmed nor tested for existence nor de-duplicated). */
    static juce::StringArray getPaths(PresetType type);
};
} // namespace Service
