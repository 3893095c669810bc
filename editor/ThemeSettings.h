#pragma once

#include "ui_core/ThemeOverrides.h"

#include <juce_data_structures/juce_data_structures.h>

// The user's colours: the property file "theme-settings" in the maker's folder of the home
// folder, read at every opening of the editor window, and the process-wide theme record
// they are written into. Message thread only.
namespace theme_settings
{
using Values = ThemeValues;

inline constexpr const char* kPrimaryHue = "primaryHue";
inline constexpr const char* kSecondaryHue = "secondaryHue";
inline constexpr const char* kPrimarySaturationScale = "primarySaturationScale";
inline constexpr const char* kSecondarySaturationScale = "secondarySaturationScale";
inline constexpr const char* kGlowEnabled = "glowEnabled";
inline constexpr const char* kGlowIntensity = "glowIntensity";
// Written by older versions, one scale for both ramps: now only the default of both keys.
inline constexpr const char* kSaturationScale = "saturationScale";

juce::PropertiesFile::Options propertyFileOptions();

// Hues and intensity into [0, 1], the scales into [0.25, 2]; a value that is not a number
// takes its default.
Values clamped(Values values);

// The file's values, clamped; the defaults for a missing or unreadable file.
Values read();

// Writes the six keys as given (not clamped; "saturationScale" is left as it is) and saves
// the file at once; false when it could not be saved.
bool write(const Values& values);

// The values in ThemeOverrides now.
Values current();

// Stores the values, clamped, in ThemeOverrides and moves its version on.
void apply(const Values& values);
} // namespace theme_settings
