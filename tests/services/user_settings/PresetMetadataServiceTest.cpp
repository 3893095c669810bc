/*
 * Checks how a preset's tooltip text is put together and how remote metadata is written into an
 * existing preset file. The stamping tests put a file in a temporary home, call the service on it
 * and load the bytes again, so they judge what reached the disk rather than a tree in memory. They
 * cover a curve file, a tree without metadata, and paths that hold no readable preset.
 */
#include <gtest/gtest.h>

#include "services/preset_library/PresetMetadataService.h"
#include "services/preset_library/PresetSerializationService.h"
#include "support/TempHome.h"
#include "support/TreeBytes.h"

using Service::PresetMetadataService;
using Service::PresetSerializationService;

namespace
{
using grs_test::toBytes;

// A file that cannot be loaded leaves the block empty and so gives an invalid tree, whose
// properties read as empty.
juce::ValueTree readTree(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return juce::ValueTree::readFromData(bytes.getData(), bytes.getSize());
}

juce::File writeCurveFile(const juce::File& folder, const juce::String& artist)
{
    const auto file = folder.getChildFile("curve.tfunc");
    // The curve is 16384 equal values of 0.25; the same count is passed when the file is read back
    // as a preset.
    const auto result = PresetSerializationService::serializeV5(std::vector<double>(16384, 0.25), 16384, artist);
    file.replaceWithData(result.data.getData(), result.data.getSize());
    return file;
}
} // namespace

TEST(PresetTooltip, JoinsNameArtistAndDescription)
{
    struct Case
    {
        const char *name, *artist, *description, *expected;
    };
    // The artist brings its own " by " and the description its own " : ", so an absent part leaves
    // no separator behind. An empty name is not replaced: the last row starts with a space.
    const Case cases[] = {
        { "Warm", "", "Soft", "Warm : Soft" },  { "Warm", "Nova", "Soft", "Warm by Nova : Soft" },
        { "Warm", "Nova", "", "Warm by Nova" }, { "Warm", "", "", "Warm" },
        { "", "Nova", "", " by Nova" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetMetadataService::formatPresetTooltip(c.name, c.artist, c.description), c.expected);
}

TEST(StampRemoteMetadata, SetsTheNonEmptyValuesAndKeepsTheCurve)
{
    grs_test::TempHome home;
    const auto file = writeCurveFile(home.folder(), "Local");
    const auto before = readTree(file);

    // After the file come slug, name, description, tags and artist; here description and artist
    // are empty.
    EXPECT_TRUE(PresetMetadataService::stampRemoteMetadata(file, "warm-1", "Warm", "", { "Bass", "Soft" }, ""));

    const auto after = readTree(file);
    const auto metadata = after.getChildWithName("metadata");
    EXPECT_EQ(metadata.getProperty("remoteSlug").toString(), "warm-1");
    EXPECT_EQ(metadata.getProperty("name").toString(), "Warm");
    EXPECT_EQ(metadata.getProperty("tags").toString(), "Bass, Soft");
    EXPECT_EQ(metadata.getProperty("artist").toString(), "Local"); // empty value: kept
    // An absent property also reads as an empty string, so this holds whether or not the key was
    // written.
    EXPECT_EQ(metadata.getProperty("description").toString(), "");
    EXPECT_EQ(static_cast<int>(after.getProperty("formatVersion")), 5);
    // The two trees come from separate reads, so == would fail on identity; isEquivalentTo
    // compares their contents.
    EXPECT_TRUE(after.getChildWithName("transferFunction").isEquivalentTo(before.getChildWithName("transferFunction")));
    EXPECT_FALSE(file.getSiblingFile("curve.tfunc.tmp").exists());

    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    // The stamped file must still load as a preset, not just parse as a tree.
    const auto read = PresetSerializationService::deserializeV3(bytes.getData(), static_cast<int>(bytes.getSize()),
                                                                16384);
    EXPECT_TRUE(read.success);
    EXPECT_EQ(
        PresetSerializationService::extractMetadata(bytes.getData(), static_cast<int>(bytes.getSize())).remoteSlug,
        "warm-1");

    // An empty tag list leaves the stored tags alone.
    EXPECT_TRUE(PresetMetadataService::stampRemoteMetadata(file, "", "", "Round", {}, "Nova"));
    const auto again = readTree(file).getChildWithName("metadata");
    EXPECT_EQ(again.getProperty("tags").toString(), "Bass, Soft");
    EXPECT_EQ(again.getProperty("description").toString(), "Round");
    EXPECT_EQ(again.getProperty("artist").toString(), "Nova");
    EXPECT_EQ(again.getProperty("remoteSlug").toString(), "warm-1");
}

TEST(StampRemoteMetadata, AddsMetadataAsTheFirstChildOfAnyTree)
{
    grs_test::TempHome home;
    juce::ValueTree preset("GRSPreset");
    preset.setProperty("formatVersion", 3, nullptr);
    preset.appendChild(juce::ValueTree("PARAMETERS"), nullptr);
    preset.appendChild(juce::ValueTree("LaneMixer"), nullptr);
    const auto file = home.folder().getChildFile("p.grspreset");
    const auto bytes = toBytes(preset);
    file.replaceWithData(bytes.getData(), bytes.getSize());

    EXPECT_TRUE(PresetMetadataService::stampRemoteMetadata(file, "slug", "Name", "Desc", { "A" }, "Art"));
    const auto after = readTree(file);
    // Metadata goes in at index 0, which moves PARAMETERS from 0 to 1 and LaneMixer from 1 to 2.
    ASSERT_EQ(after.getNumChildren(), 3);
    EXPECT_TRUE(after.getChild(0).hasType("metadata"));
    EXPECT_TRUE(after.getChild(1).hasType("PARAMETERS"));
    EXPECT_EQ(after.getChild(0).getProperty("tags").toString(), "A");
}

TEST(StampRemoteMetadata, LeavesOtherFilesUntouched)
{
    grs_test::TempHome home;
    const auto text = home.folder().getChildFile("notes.tfunc");
    // The first byte is zero, so the length is given: one zero byte plus seven letters makes 8.
    text.replaceWithData("\0garbage", 8);
    EXPECT_FALSE(PresetMetadataService::stampRemoteMetadata(text, "s", "n", "d", { "t" }, "a"));
    juce::MemoryBlock bytes;
    text.loadFileAsData(bytes);
    EXPECT_EQ(bytes, juce::MemoryBlock("\0garbage", 8));

    EXPECT_FALSE(PresetMetadataService::stampRemoteMetadata(home.folder().getChildFile("missing.tfunc"), "s", "n", "d",
                                                            { "t" }, "a"));
    EXPECT_FALSE(home.folder().getChildFile("missing.tfunc").exists());
    EXPECT_FALSE(PresetMetadataService::stampRemoteMetadata(home.folder(), "s", "n", "d", { "t" }, "a"));
    // Only notes.tfunc may be left, which also rules out a temporary file beside it from the
    // refused calls.
    EXPECT_EQ(home.folder().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}
