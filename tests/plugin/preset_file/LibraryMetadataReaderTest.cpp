/*
 * Tests how library metadata is read from a preset file on disk, judging the file by its extension
 * and its content. The fixture gives each test its own temporary folder. Two tests write a real
 * serializer's bytes there and read them back by path. The last one passes files that hold no
 * usable metadata and expects the default values, with no error to handle.
 */
#include <gtest/gtest.h>

#include "dsp/LaneMixer.h"
#include "plugin/presets/LibraryMetadataReader.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/PresetSerializationService.h"

#include "PresetTestProcessor.h"

namespace
{
class LibraryMetadataReader : public ::testing::Test
{
protected:
    // Only picks an unused path, so SetUp has to create the folder. It must stay declared before
    // folder, which is initialised from it.
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();

    void SetUp() override { folder.createDirectory(); }
    // Removes the contents too; a plain delete would fail on a folder that still holds files.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write(const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    }
};
} // namespace

TEST_F(LibraryMetadataReader, WholePresetGivesItsMetadataLaneConfigurationAndCreationTime)
{
    preset_test::PresetTestProcessor processor;
    dsp_core::LaneMixer mixer;
    mixer.setNumLanes(3);
    mixer.setMixerMode(dsp_core::LaneMixer::MixerMode::Scan);
    const PluginSettings settings;
    // Taken before serializing, so that it bounds the stored creation time from below.
    const auto before = juce::Time::currentTimeMillis();
    const auto preset = Presets::PluginPresetSerializer::serialize(mixer, processor.apvts, settings, "Nova", "Warm",
                                                                   "Fuzz, Tape");
    ASSERT_TRUE(preset.success);

    // The upper-case extension shows that its case does not matter.
    const auto meta = Presets::readLibraryMetadata(write("Warm.GRSPRESET", preset.data));
    EXPECT_EQ(meta.artist, "Nova");
    EXPECT_EQ(meta.description, "Warm");
    EXPECT_EQ(meta.tags, "Fuzz, Tape");
    EXPECT_EQ(meta.laneCount, 3);
    EXPECT_EQ(meta.mixMode, 1);
    EXPECT_TRUE(meta.remoteSlug.isEmpty());
    // The creation text has millisecond precision.
    EXPECT_GE(meta.createdAt, before - 1000);
    EXPECT_LE(meta.createdAt, juce::Time::currentTimeMillis() + 1000);
}

TEST_F(LibraryMetadataReader, CurveFileGivesItsMetadataAndTheFileCreationTime)
{
    const auto curve = Service::PresetSerializationService::serializeV5(std::vector<double>(16384, 0.5), 16384, "Ann");
    ASSERT_TRUE(curve.success);
    const auto file = write("c.tfunc", curve.data);

    const auto meta = Presets::readLibraryMetadata(file);
    EXPECT_EQ(meta.artist, "Ann");
    // Integer division drops the milliseconds: 12,345 becomes 12,000.
    EXPECT_EQ(meta.createdAt, file.getCreationTime().toMilliseconds() / 1000 * 1000);
    // Rules out a match between two zero times.
    EXPECT_GT(meta.createdAt, 0);
    EXPECT_EQ(meta.laneCount, -1);
    EXPECT_EQ(meta.mixMode, -1);
}

TEST_F(LibraryMetadataReader, OtherOrUnreadableFilesGiveTheDefaults)
{
    // Covers a foreign extension, a missing file of each kind, and a preset too short to parse.
    const juce::File files[] = { write("notes.txt", juce::MemoryBlock("text", 4)), folder.getChildFile("gone.tfunc"),
                                 folder.getChildFile("gone.grspreset"),
                                 write("junk.grspreset", juce::MemoryBlock("x", 1)) };
    for (const auto& file : files)
    {
        const auto meta = Presets::readLibraryMetadata(file);
        EXPECT_TRUE(meta.name.isEmpty() && meta.artist.isEmpty() && meta.tags.isEmpty()) << file.getFileName();
        EXPECT_EQ(meta.createdAt, 0) << file.getFileName();
        EXPECT_EQ(meta.laneCount, -1) << file.getFileName();
        EXPECT_EQ(meta.mixMode, -1) << file.getFileName();
    }
}
