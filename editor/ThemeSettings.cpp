/*
 * Carries the theme values between the property file and the process-wide ThemeOverrides record.
 * Reading and writing open the file with the same options and so reach the same settings. Loading
 * does not change the theme by itself: the caller passes the result of read() to apply(). Values
 * are limited on the way out of the file and again on the way into the record, but not when
 * written.
 */
#include "editor/ThemeSettings.h"

#include "services/common/PropertyFiles.h"
#include "ui_core/ThemeOverrides.h"

#include <cmath>

namespace theme_settings
{
namespace
{
float limited(float value, float low, float high, float fallback)
{
    // The finite test comes first because a NaN fails both comparisons in jlimit and would pass
    // through. A saturation scale of 3 becomes 2, while infinity takes the fallback and not the
    // upper limit.
    return std::isfinite(value) ? juce::jlimit(low, high, value) : fallback;
}
} // namespace

juce::PropertiesFile::Options propertyFileOptions()
{
    juce::PropertiesFile::Options options;
    // Application name, folder and suffix together locate the file; changing one of them leaves
    // existing settings behind.
    options.applicationName = "theme-settings";
    options.folderName = "Korvel";
    options.filenameSuffix = ".xml";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    // This delay does not hold back write(), which calls save() itself.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

Values clamped(Values values)
{
    const Values defaults;
    values.primaryHue = limited(values.primaryHue, 0.0f, 1.0f, defaults.primaryHue);
    values.secondaryHue = limited(values.secondaryHue, 0.0f, 1.0f, defaults.secondaryHue);
    values.primarySaturationScale = limited(values.primarySaturationScale, 0.25f, 2.0f,
                                            defaults.primarySaturationScale);
    values.secondarySaturationScale = limited(values.secondarySaturationScale, 0.25f, 2.0f,
                                              defaults.secondarySaturationScale);
    values.glowIntensity = limited(values.glowIntensity, 0.0f, 1.0f, defaults.glowIntensity);
    return values;
}

Values read()
{
    const Values defaults;
    const auto opened = Service::PropertyFiles::open(propertyFileOptions());
    const juce::PropertiesFile& file = *opened;
    // Serves as the fallback for both newer keys: a file with only the old key at 1.5 gives 1.5
    // twice, and adding a primary scale of 0.8 changes just the primary.
    const auto saturation = file.getDoubleValue(kSaturationScale, defaults.primarySaturationScale);
    Values values;
    values.primaryHue = (float) file.getDoubleValue(kPrimaryHue, defaults.primaryHue);
    values.secondaryHue = (float) file.getDoubleValue(kSecondaryHue, defaults.secondaryHue);
    values.primarySaturationScale = (float) file.getDoubleValue(kPrimarySaturationScale, saturation);
    values.secondarySaturationScale = (float) file.getDoubleValue(kSecondarySaturationScale, saturation);
    values.glowEnabled = file.getBoolValue(kGlowEnabled, defaults.glowEnabled);
    values.glowIntensity = (float) file.getDoubleValue(kGlowIntensity, defaults.glowIntensity);
    return clamped(values);
}

bool write(const Values& values)
{
    const auto opened = Service::PropertyFiles::open(propertyFileOptions());
    juce::PropertiesFile& file = *opened;
    file.setValue(kPrimaryHue, (double) values.primaryHue);
    file.setValue(kSecondaryHue, (double) values.secondaryHue);
    file.setValue(kPrimarySaturationScale, (double) values.primarySaturationScale);
    file.setValue(kSecondarySaturationScale, (double) values.secondarySaturationScale);
    file.setValue(kGlowEnabled, values.glowEnabled);
    file.setValue(kGlowIntensity, (double) values.glowIntensity);
    return file.save();
}

Values current()
{
    // Copies only the ThemeValues part of the record; the version counter stays behind.
    return ThemeOverrides::instance();
}

void apply(const Values& values)
{
    auto& theme = ThemeOverrides::instance();
    // Assigning through the base class replaces the values without touching the version. The
    // counter moves afterwards, so whoever notices a new version finds the new values in place.
    static_cast<ThemeValues&>(theme) = clamped(values);
    theme.version.fetch_add(1);
}
} // namespace theme_settings
