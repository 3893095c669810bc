#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The user's artist name, stamped into saved presets and curves; kept in the
    property file "artist-settings". Reads the file anew on every call. */
struct ArtistSettingsService
{
    static inline const juce::String kApplicationName { "artist-settings" };
    static inline const juce::String kArtistNameKey { "artistName" };
    static inline const juce::String kDoNotAskAgainKey { "doNotAskAgain" };

    /** The stored name, empty when none. */
    static juce::String getArtistName();
};
} // namespace Service
