#pragma once

#include <juce_core/juce_core.h>

// Property names that preset and curve files share: their format version and the metadata
// child every reader and writer of the library looks at.
namespace Service::preset_file_ids
{
// The root types of a whole-plug-in preset (".grspreset") and of a curve (".tfunc").
inline const juce::Identifier kWholePresetRootType { "GRSPreset" };
inline const juce::Identifier kCurveRootType { "Preset" };
inline const juce::Identifier kFormatVersionProp { "formatVersion" };
inline const juce::Identifier kMetadataType { "metadata" };
inline const juce::Identifier kNameProp { "name" };
inline const juce::Identifier kArtistProp { "artist" };
inline const juce::Identifier kTagsProp { "tags" };
inline const juce::Identifier kDescriptionProp { "description" };
inline const juce::Identifier kRemoteSlugProp { "remoteSlug" };
} // namespace Service::preset_file_ids
