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

    /** Whether the user asked never to be prompted for a name; false when unreadable. */
    static bool getDoNotAskAgain();

    /** Store the value and save the file at once (the framework replaces it whole).
        Return whether it was saved. */
    static bool setArtistName(const juce::String& name);
    static bool setDoNotAskAgain(bool doNotAskAgain);
};
} // namespace Service
