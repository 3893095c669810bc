#pragma once

#include "services/preset_library/PresetLibraryIndex.h"

namespace Presets
{
/** The metadata reader the editor hands to the library index: reads a ".grspreset" or
    ".tfunc" file whole and returns its browser metadata; the defaults for any other
    file or one that cannot be read. No failure, no side effect. */
Service::BrowserMetadata readLibraryMetadata(const juce::File& file);
} // namespace Presets
