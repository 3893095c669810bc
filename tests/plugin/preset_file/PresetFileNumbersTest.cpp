/*
 * Builds small preset trees by hand and checks how the plug-in preset reader treats numbers that
 * are fractional, not finite or too large for an int. presetWith() sets up the tree, bytesOf()
 * turns it into JUCE's binary tree format, and the bytes go straight to PluginPresetSerializer. A
 * bad version makes the load fail with an error text, while a bad lane count or mode shows up as
 * -1 in the metadata.
 */
#include <gtest/gtest.h>

#include "plugin/presets/PluginPresetSerializer.h"

#include <limits>

using Presets::PluginPresetSerializer;

namespace
{
juce::MemoryBlock bytesOf(const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    tree.writeToStream(out);
    // The stream may have grown the block beyond the data written, and flush() trims it to size
    // while the stream is still alive.
    out.flush();
    return block;
}

// A preset with every child a reader needs and the given version and lane properties.
juce::MemoryBlock presetWith(const juce::var& version, const juce::var& numLanes, const juce::var& mixerMode)
{
    juce::ValueTree root("GRSPreset");
    root.setProperty("formatVersion", version, nullptr);
    root.appendChild(juce::ValueTree("PARAMETERS"), nullptr);
    root.appendChild(juce::ValueTree("pluginSettings"), nullptr);
    juce::ValueTree lanes("LaneMixer");
    lanes.setProperty("numLanes", numLanes, nullptr);
    lanes.setProperty("mixerMode", mixerMode, nullptr);
    root.appendChild(lanes, nullptr);
    return bytesOf(root);
}
} // namespace

// Numbers a file carries are read only when they are whole and in range: a version, a lane
// count or a mode that no int holds is a clear failure, never a cast of anything at all.
TEST(PresetFileNumbers, ANumberOutOfRangeIsAClearFailure)
{
    struct Case
    {
        const char* what;
        juce::var version;
        bool reads;
        juce::String error;
    };
    // 4294967299 is 2^32 + 3, so keeping only its low 32 bits would give 3, a version that reads.
    // 3.0 is accepted because it is whole. For NaN and infinity the expected text ends after the
    // colon.
    const Case cases[] = {
        { "version 3", 3, true, {} },
        { "whole double", 3.0, true, {} },
        { "huge double", 1e300, false, "Unknown format version: 1.0e300" },
        { "beyond int", (juce::int64) 4294967299LL, false, "Unknown format version: 4294967299" },
        { "fraction", 2.5, false, "Unknown format version: 2.5" },
        { "text", "abc", false, "Unknown format version: abc" },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), false, "Unknown format version: " },
        { "infinity", -std::numeric_limits<double>::infinity(), false, "Unknown format version: " },
    };
    for (const auto& c : cases)
    {
        // Lane count and mode are in range here, so the version alone decides the result.
        const auto bytes = presetWith(c.version, 4, 1);
        const auto result = PluginPresetSerializer::deserialize(bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ(result.success, c.reads) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
    }

    struct MetadataCase
    {
        const char* what;
        juce::var numLanes, mixerMode;
        int expectedLanes, expectedMode;
    };
    // The low 32 bits of 2^40 are all zero, so a narrowing cast would report 0 lanes instead of
    // -1.
    const MetadataCase metadataCases[] = {
        { "in range", 4, 2, 4, 2 },
        { "huge", 1e300, -1e300, -1, -1 },
        { "beyond int", (juce::int64) 1 << 40, (juce::int64) -1 << 40, -1, -1 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), "x", -1, -1 },
    };
    for (const auto& c : metadataCases)
    {
        // Version 3 is one that reads, which leaves the two lane properties as the only difference
        // between the cases.
        const auto bytes = presetWith(3, c.numLanes, c.mixerMode);
        const auto metadata = PluginPresetSerializer::extractMetadata(bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ(metadata.numLanes, c.expectedLanes) << c.what;
        EXPECT_EQ(metadata.mixerMode, c.expectedMode) << c.what;
    }
}
