/*
 * Checks the settings kept in property files: the lists of extra scan paths, the artist name and
 * the do-not-ask flag. The tests work in a temporary home, store values through a separate
 * property file object or the service's own setters, then read through the service. Where the
 * stored form matters they look at the XML itself or put damaged bytes in its place.
 */
#include <gtest/gtest.h>

#include "services/preset_library/ArtistSettingsService.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/common/LibraryFolders.h"
#include "support/TempHome.h"

using Service::ArtistSettingsService;
using Service::CustomScanPathsService;
using Service::LibraryFolders;
using Service::PresetType;

namespace
{
// Writes a property the way the browser panel and the editor do.
void storeProperty(const juce::String& file, const juce::String& key, const juce::var& value)
{
    // The constructor loads what the file already holds, so storing one key keeps the others.
    juce::PropertiesFile properties(LibraryFolders::propertiesOptions(file));
    properties.setValue(key, value);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(properties.saveIfNeeded());
}
} // namespace

TEST(CustomScanPaths, SplitsTheStoredListAndDropsBlankEntries)
{
    struct Case
    {
        const char* stored;
        juce::StringArray expected;
    };
    // The third row splits at the semicolons into "", "", "/a", " ", "/b", a tab and "", and only
    // the two entries with visible text stay.
    const Case cases[] = {
        { "", {} },
        { "/a", { "/a" } },
        { ";;/a; ;/b;\t;", { "/a", "/b" } },
        { " /c ;/a", { " /c ", "/a" } }, // not trimmed
        { "/a;/a", { "/a", "/a" } },     // not de-duplicated
    };
    for (const auto& c : cases)
    {
        grs_test::TempHome home;
        storeProperty("custom-scan-paths", "grsPaths", c.stored);
        EXPECT_EQ(CustomScanPathsService::getPaths(PresetType::WholePreset), c.expected) << c.stored;
    }
}

TEST(CustomScanPaths, KeepsOneListPerPresetType)
{
    grs_test::TempHome home;
    EXPECT_TRUE(CustomScanPathsService::getPaths(PresetType::WholePreset).isEmpty());

    // The two keys are saved one after the other into one file, so the first list must survive the
    // second save.
    storeProperty("custom-scan-paths", "grsPaths", "/presets");
    storeProperty("custom-scan-paths", "tfuncPaths", "/curves;/more");
    EXPECT_TRUE(home.folder().getChildFile("Korvel/custom-scan-paths.xml").existsAsFile());

    EXPECT_EQ(CustomScanPathsService::getPaths(PresetType::WholePreset), juce::StringArray({ "/presets" }));
    EXPECT_EQ(CustomScanPathsService::getPaths(PresetType::Curve), juce::StringArray({ "/curves", "/more" }));
    // "Any" reads the curve list.
    EXPECT_EQ(CustomScanPathsService::getPaths(PresetType::Any), juce::StringArray({ "/curves", "/more" }));
}

TEST(ArtistSettings, ReadsTheStoredNameAnew)
{
    grs_test::TempHome home;
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "");
    storeProperty("artist-settings", "artistName", "Nova");
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "Nova");
    // This write goes around the service, so a name it had cached would still read Nova.
    storeProperty("artist-settings", "artistName", "Vega");
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "Vega");
    EXPECT_TRUE(home.folder().getChildFile("Korvel/artist-settings.xml").existsAsFile());

    // Keys are case-sensitive.
    grs_test::TempHome other;
    // The second home takes over while the first still exists. The empty result shows that neither
    // Vega from there nor the differently spelled key is used.
    storeProperty("artist-settings", "ArtistName", "Wrong");
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "");
}

TEST(ArtistSettings, StoresTheNameAndTheDoNotAskFlagBesideEachOther)
{
    grs_test::TempHome home;
    EXPECT_FALSE(ArtistSettingsService::getDoNotAskAgain());
    EXPECT_TRUE(ArtistSettingsService::setArtistName("Nova"));
    EXPECT_TRUE(ArtistSettingsService::setDoNotAskAgain(true));
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "Nova");
    EXPECT_TRUE(ArtistSettingsService::getDoNotAskAgain());

    // Saved at once, as the framework's property file, both keys in the one file.
    const auto xml = juce::parseXML(home.folder().getChildFile("Korvel/artist-settings.xml"));
    // Stop here on null, as the loop below dereferences xml.
    ASSERT_NE(xml, nullptr);
    juce::StringArray stored;
    for (auto* value : xml->getChildIterator())
        stored.add(value->getStringAttribute("name") + "=" + value->getStringAttribute("val"));
    // Sorted so that the order of the entries in the file does not matter. The flag's true is
    // stored as 1.
    stored.sort(false);
    EXPECT_EQ(stored, juce::StringArray({ "artistName=Nova", "doNotAskAgain=1" }));

    EXPECT_TRUE(ArtistSettingsService::setDoNotAskAgain(false));
    EXPECT_FALSE(ArtistSettingsService::getDoNotAskAgain());

    // A settings folder that cannot be made: nothing is stored, and reading gives the defaults.
    grs_test::TempHome blocked;
    // A plain file takes the folder's place, so the directory cannot be created.
    ASSERT_TRUE(blocked.folder().getChildFile("Korvel").replaceWithText("not a folder"));
    EXPECT_FALSE(ArtistSettingsService::setArtistName("Vega"));
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "");
    EXPECT_FALSE(ArtistSettingsService::getDoNotAskAgain());
}

TEST(ArtistSettings, AFileOfMalformedTextReadsAsEmptyAndTheNextStoreReplacesIt)
{
    grs_test::TempHome home;
    const auto file = LibraryFolders::propertiesOptions(ArtistSettingsService::kApplicationName).getDefaultFile();
    // The bytes below bypass the service, so the folder has to be made by hand in this new home.
    file.getParentDirectory().createDirectory();
    // A lead byte that runs past the end of the text: the framework's parser would read on.
    const std::string damaged = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"artistName\" val=\"Ann\xf0";
    // 0xf0 opens a four-byte UTF-8 character, but the text ends right there, without the other
    // three bytes or a closing quote.
    ASSERT_TRUE(file.replaceWithData(damaged.data(), damaged.size()));

    EXPECT_EQ(ArtistSettingsService::getArtistName(), "");
    EXPECT_FALSE(ArtistSettingsService::getDoNotAskAgain());
    ASSERT_TRUE(ArtistSettingsService::setArtistName("Bea"));
    EXPECT_EQ(ArtistSettingsService::getArtistName(), "Bea");
}
