/*
 * Checks where the folder functions point for settings, user presets and factory presets. The
 * user-side tests fill a temporary home with a user-dirs file or folders and compare the answer
 * with a path under that home. The factory test needs no home, but it changes a root that the
 * functions share and puts it back before it ends.
 */
#include <gtest/gtest.h>

#include "services/common/LibraryFolders.h"
#include "support/TempHome.h"

using Service::LibraryFolders;
using Service::PresetType;

TEST(LibraryFolders, UserApplicationDataFolderFollowsUserDirsFile)
{
    struct Case
    {
        const char* what;
        const char* userDirs; // nullptr: no file
        const char* folderToCreate;
        const char* expected; // relative to the home folder
    };
    // A path from the file counts only when its folder exists: the conf row creates home/conf and
    // expects it, while the missing row creates nothing and falls back to .config. The last two
    // rows create a folder as well, so their fallback comes from the file's text alone.
    const Case cases[] = {
        { "no user-dirs file", nullptr, nullptr, ".config" },
        { "a quoted $HOME path that exists", "XDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_CONFIG_HOME=\"$HOME/conf\"\n", "conf",
          "conf" },
        { "an unquoted path", "XDG_CONFIG_HOME=$HOME/cfg\n", "cfg", "cfg" },
        { "a folder that does not exist", "XDG_CONFIG_HOME=\"$HOME/missing\"\n", nullptr, ".config" },
        { "no such line", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "Desktop", ".config" },
        { "a commented line", "# XDG_CONFIG_HOME=\"$HOME/conf\"\n", "conf", ".config" },
    };

    for (const auto& c : cases)
    {
        // A new home for each row keeps one row's file and folders from deciding the next.
        grs_test::TempHome home;
        if (c.userDirs != nullptr)
            home.writeUserDirs(c.userDirs);
        if (c.folderToCreate != nullptr)
            home.folder().getChildFile(c.folderToCreate).createDirectory();

        EXPECT_EQ(LibraryFolders::getUserApplicationDataFolder(), home.folder().getChildFile(c.expected)) << c.what;
        EXPECT_EQ(LibraryFolders::getUserPresetFolder(PresetType::WholePreset),
                  home.folder().getChildFile(c.expected).getChildFile("Korvel/Grisan Vazododavi"))
            << c.what;
        EXPECT_EQ(LibraryFolders::getUserPresetFolder(PresetType::Curve),
                  home.folder().getChildFile(c.expected).getChildFile("Korvel/Transfer Functions"))
            << c.what;
    }
}

TEST(LibraryFolders, IgnoresTheEnvironmentVariable)
{
    grs_test::TempHome home;
    // This folder has to exist, or a missing folder could explain the .config result just as well.
    const auto elsewhere = home.folder().getChildFile("elsewhere");
    elsewhere.createDirectory();
    ::setenv("XDG_CONFIG_HOME", elsewhere.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ(LibraryFolders::getUserApplicationDataFolder(), home.folder().getChildFile(".config"));
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(LibraryFolders, PropertyFilesLiveInTheMakerFolderOfTheHomeFolder)
{
    grs_test::TempHome home;
    home.writeUserDirs("XDG_CONFIG_HOME=\"$HOME/conf\"\n");
    home.folder().getChildFile("conf").createDirectory();

    // Settings stay directly under the home although conf exists and is named in the file.
    EXPECT_EQ(LibraryFolders::getSettingsFolder(), home.folder().getChildFile("Korvel"));
    EXPECT_EQ(LibraryFolders::propertiesOptions("artist-settings").getDefaultFile(),
              home.folder().getChildFile("Korvel/artist-settings.xml"));
}

TEST(LibraryFolders, FactoryFoldersLieUnderTheCommonFolder)
{
    EXPECT_EQ(LibraryFolders::getFactoryPresetFolder(PresetType::WholePreset),
              juce::File("/opt/Korvel/Grisan Vazododavi"));
    EXPECT_EQ(LibraryFolders::getFactoryPresetFolder(PresetType::Curve), juce::File("/opt/Korvel/Transfer Functions"));

    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("grs-factory-root");
    // The override outlasts this call, so without the reset below later tests in the same process
    // would get this root.
    LibraryFolders::setCommonApplicationDataFolder(root);
    EXPECT_EQ(LibraryFolders::getFactoryPresetFolder(PresetType::Curve),
              root.getChildFile("Korvel/Transfer Functions"));
    // An empty File drops the override and brings back /opt.
    LibraryFolders::setCommonApplicationDataFolder({});
    EXPECT_EQ(LibraryFolders::getCommonApplicationDataFolder(), juce::File("/opt"));
}
