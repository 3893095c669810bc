#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "services/common/PresetType.h"

namespace Service
{
/** Where the preset library and the per-user settings live. Every caller that needs
    one of these folders asks here, so the rules exist once.

    - The user application-data folder is the framework's user application-data
      location: on Linux the folder named by the "XDG_CONFIG_HOME" line of
      "~/.config/user-dirs.dirs" ("$HOME" replaced by the home folder) when that names
      an existing folder, else "~/.config". The environment variable of that name is
      not read.
    - The common application-data folder ("/opt" on Linux) holds the factory files.
    - Property files live in the maker folder directly in the home folder.

    The home folder is the one the framework reports, so tests redirect it with HOME;
    the factory root can be redirected with setCommonApplicationDataFolder. */
struct LibraryFolders
{
    static inline const juce::String kMakerFolderName { "Korvel" };
    static inline const juce::String kPresetFolderName { "Grisan Vazododavi" };
    static inline const juce::String kCurveFolderName { "Transfer Functions" };

    static juce::File getHomeFolder();
    static juce::File getUserApplicationDataFolder();

    /** "/opt" unless redirected. */
    static juce::File getCommonApplicationDataFolder();

    /** Redirects the factory root for the whole process; an empty file restores "/opt". */
    static void setCommonApplicationDataFolder(const juce::File& folder);

    /** The maker folder of the user application-data folder (user files, factory
        overrides, catalog files). */
    static juce::File getUserMakerFolder();

    /** The maker folder of the common application-data folder (factory files). */
    static juce::File getFactoryMakerFolder();

    /** The maker folder directly in the home folder, where the property files live. */
    static juce::File getSettingsFolder();

    /** The user folder of whole presets (type 0) or curves (any other type). */
    static juce::File getUserPresetFolder(PresetType type);

    /** The factory folder of whole presets (type 0) or curves (any other type). */
    static juce::File getFactoryPresetFolder(PresetType type);

    /** Options of the per-user property files: "<name>.xml" in the settings folder,
        XML, saved 3000 ms after a change, per user, case-sensitive keys. */
    static juce::PropertiesFile::Options propertiesOptions(const juce::String& applicationName);
};
} // namespace Service
