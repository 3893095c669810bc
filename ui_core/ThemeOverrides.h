#pragma once

#include <atomic>

// The six values a user chooses for the theme, with those of a fresh installation.
struct ThemeValues
{
    float primaryHue = 0.011f;
    float secondaryHue = 0.086f;
    float primarySaturationScale = 1.0f;
    float secondarySaturationScale = 1.0f;
    bool glowEnabled = true;
    float glowIntensity = 0.716f;

    bool operator==(const ThemeValues&) const = default;
};

// The one theme of the process, shared by every editor window of every plug-in instance.
// A writer clamps the hues and the glow intensity to [0, 1] and the saturation scales to
// [0.25, 2], stores them, then increments `version` with an atomic add; the token records
// notice the new version on their next read and rebuild themselves. Message thread only.
struct ThemeOverrides : ThemeValues
{
    std::atomic<int> version { 0 };

    // Constant-initialised: no constructor runs, whichever instance asks first.
    static ThemeOverrides& instance() noexcept;
};
