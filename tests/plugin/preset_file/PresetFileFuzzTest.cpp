/*
 * Feeds damaged files and plain random bytes to the plug-in preset reader and the curve reader,
 * and checks that no single allocation exceeds a limit and that the success flag and the error
 * text agree. seeds() writes three sound files once. Each round then damages one of them or draws
 * random bytes, and passes the same block to both readers and both metadata readers under an
 * allocation probe. Presets that still read go into one mixer that lives through the whole run, so
 * its state carries over between rounds. The define has to come before the probe header to have an
 * effect there.
 */
#define GRS_ALLOCATION_PROBE_DEFINITIONS
#include "support/AllocationProbe.h"

#include <gtest/gtest.h>

#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/PresetSerializationService.h"

#include "PresetTestProcessor.h"
#include "support/DamageBytes.h"

using Presets::PluginPresetSerializer;
using Service::PresetSerializationService;

namespace
{
using grs_test::damageBytes;

std::vector<juce::MemoryBlock> seeds()
{
    std::vector<juce::MemoryBlock> result;
    preset_test::PresetTestProcessor processor;
    PluginSettings settings;

    dsp_core::LaneMixer defaults;
    result.push_back(
        PluginPresetSerializer::serialize(defaults, processor.apvts, settings, "Nova", "Desc", "A, B").data);

    // Lanes whose tables are stored (drawn, tanh) and an equation lane.
    dsp_core::LaneMixer edited;
    edited.setNumLanes(3);
    edited.setLaneContentType(0, dsp_core::LaneContentType::Drawn);
    edited.setLaneCurveData(0, std::vector<double>(16384, 0.5));
    edited.fillLaneWithHarmonic(1, 0, 1.0);
    edited.setLaneContentType(2, dsp_core::LaneContentType::Equation);
    edited.setLaneEquationText(2, "sin(3x)");
    result.push_back(PluginPresetSerializer::serialize(edited, processor.apvts, settings, {}, {}, {}).data);

    // The cosine runs over about 32.8 radians, a little more than five periods, so the table is
    // neither constant nor a straight line.
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::cos(static_cast<double>(i) * 0.002);
    result.push_back(PresetSerializationService::serializeV5(table, 16384, "Nova").data);
    return result;
}
} // namespace

TEST(PresetFileFuzz, DamagedAndRandomBytesNeverCrashOrAllocateBeyondTheLimit)
{
    const auto corpus = seeds();
    // A fixed seed repeats the same bytes on each run, so the round number printed by a failed
    // assertion is enough to reproduce it.
    juce::Random random(1597);
    // Above the largest block any reader here needs (the capped curve payload, the seeds
    // themselves), far below what an unchecked count or size would request.
    const size_t allowance = PresetSerializationService::kMaxPayloadBytes + (size_t { 1 } << 20);

    dsp_core::LaneMixer mixer;
    size_t largest = 0;
    int readable = 0;
    for (int i = 0; i < 3000; ++i)
    {
        juce::MemoryBlock bytes;
        // Rounds 4, 9, 14 and so on use random bytes, 600 of the 3000. The other 2400 take the
        // seeds in turn, 800 each, since 3 and 5 share no factor.
        if (i % 5 == 4)
        {
            // nextInt(4096) gives 0 to 4095, so the size is 1 to 4096 and the block is not empty.
            bytes.setSize(static_cast<size_t>(1 + random.nextInt(4096)));
            random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        }
        else
        {
            bytes = damageBytes(corpus[static_cast<size_t>(i) % corpus.size()], random);
        }
        const auto size = static_cast<int>(bytes.getSize());

        // Created after the input is built and read out before the mixer loads the lanes, so the
        // figure is about the four reader calls.
        grs_test::AllocationProbe probe;
        const auto preset = PluginPresetSerializer::deserialize(bytes.getData(), size);
        PluginPresetSerializer::extractMetadata(bytes.getData(), size);
        const auto curve = PresetSerializationService::deserializeV3(bytes.getData(), size, 16384);
        PresetSerializationService::extractMetadata(bytes.getData(), size);
        largest = std::max(largest, probe.largestBlock());

        ASSERT_EQ(preset.success, preset.error.isEmpty()) << i;
        ASSERT_EQ(curve.success, curve.error.isEmpty()) << i;
        if (preset.success)
        {
            ++readable;
            ASSERT_TRUE(preset.laneMixerState.hasType("LaneMixer")) << i;
            ASSERT_TRUE(preset.parameters.hasType("PARAMETERS")) << i;
            ASSERT_TRUE(preset.pluginSettings.hasType("pluginSettings")) << i;
            // What a load then does with the lanes.
            mixer.fromValueTree(preset.laneMixerState);
            ASSERT_GE(mixer.getNumLanes(), 1) << i;
            ASSERT_LE(mixer.getNumLanes(), 100) << i;
        }
    }

    EXPECT_LE(largest, allowance);
    // Without a single readable preset the checks inside the branch would not run at all and the
    // test would pass for nothing.
    EXPECT_GT(readable, 0);
}

// A probe that reported 0 would satisfy the upper bound above, so this shows that it does see a 32
// MiB block.
TEST(AllocationProbeCheck, SeesALargeBlock)
{
    grs_test::AllocationProbe probe;
    auto block = std::make_unique<std::vector<char>>(size_t { 32 } << 20);
    EXPECT_GE(probe.largestBlock(), size_t { 32 } << 20);
}
