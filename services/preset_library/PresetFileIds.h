#pragma once

#include <juce_core/juce_core.h>

// Property names that preset and curve files share: their format version and the metadata
// child every reader and writer of the library looks at.
namespace Service::preset_file_ids
{
inline const juce::Identifier kFormatVersionProp { "formatVersion" };
inline const juce::Identifier kMetadataType { "metadata" };
inline const juce::Identifier kNameProp { "name" };
inline const juce::Identifier kArtistProp { "artist" };
inline const juce::Identifier kTagsProp { "tags" };
inline const juce::Identifier kDescriptionProp { "description" };
inline const juce::Identifier kRemoteSlugProp { "remoteSlug" };
} // namespace Service::preset_file_ids
