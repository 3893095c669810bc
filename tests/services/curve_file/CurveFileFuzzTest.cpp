/*
 * Runs the reader over thousands of damaged and random inputs and checks that it returns cleanly,
 * keeps its result consistent and requests no oversized memory block. Seed files are built once,
 * then each round either damages a copy or makes random bytes, and an allocation probe watches the
 * calls. A second test checks that the probe notices large blocks, since the memory bound would
 * mean nothing if it did not.
 */
#define GRS_ALLOCATION_PROBE_DEFINITIONS
#include "support/AllocationProbe.h"

#include <gtest/gtest.h>

#include "services/preset_library/PresetSerializationService.h"

#include "CurveFileTestSupport.h"
#include "support/DamageBytes.h"

using Service::PresetSerializationService;

namespace
{
using grs_test::damageBytes;

// Order matters to the caller: the last entry is picked through back(), and the ordinary ones by
// index below size() - 1. A new seed has to go before the oversized stream.
std::vector<juce::MemoryBlock> seeds()
{
    using namespace curve_test;
    std::vector<juce::MemoryBlock> result;
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = std::sin(static_cast<double>(i) * 0.001);
    result.push_back(PresetSerializationService::serializeV5(table, 16384, "Nova").data);

    CurveFileRecipe doubles;
    doubles.compression = juce::String("none");
    doubles.formatVersion = 3;
    // 300 samples differ from the requested 16384, so damaged copies of this seed can also reach
    // the resampling code.
    doubles.data = juce::var(doublePayload(linearRamp(300, -1.0, 1.0)));
    result.push_back(buildFile(doubles));

    // A stream that inflates past the limit; kept last.
    CurveFileRecipe bomb;
    bomb.dataF32 = juce::var(zlibCompress(juce::MemoryBlock(PresetSerializationService::kMaxPayloadBytes * 2, true)));
    result.push_back(buildFile(bomb));
    return result;
}
} // namespace

TEST(CurveFileFuzz, DamagedAndRandomBytesNeverCrashOrAllocateBeyondTheLimit)
{
    const auto corpus = seeds();
    // A fixed seed makes a failure repeatable, and the index i printed by the assertions
    // identifies the round.
    juce::Random random(20240531);
    // Far above any table or file here, well below what an unchecked count would ask for.
    const size_t allowance = PresetSerializationService::kMaxPayloadBytes + (size_t { 1 } << 20);

    size_t largest = 0;
    int successes = 0;
    for (int i = 0; i < 4000; ++i)
    {
        juce::MemoryBlock bytes;
        // One round in five, 800 of 4000, uses 1 to 2048 random bytes. The others damage a seed,
        // so more of them get past the tree parser.
        if (i % 5 == 4)
        {
            bytes.setSize(static_cast<size_t>(1 + random.nextInt(2048)));
            random.fillBitsRandomly(bytes.getData(), bytes.getSize());
        }
        else
        {
            // The stream beyond the limit is slow to inflate: one case in ten.
            const auto& seed = i % 10 == 3 ? corpus.back() : corpus[static_cast<size_t>(i) % (corpus.size() - 1)];
            bytes = damageBytes(seed, random);
        }

        grs_test::AllocationProbe probe;
        const auto size = static_cast<int>(bytes.getSize());
        const auto result = PresetSerializationService::deserializeV3(bytes.getData(), size, 16384);
        // The return value is dropped on purpose: this call is here only for crashes and for its
        // share of the allocations.
        PresetSerializationService::extractMetadata(bytes.getData(), size);
        largest = std::max(largest, probe.largestBlock());

        // A result must be wholly one or the other: a full table with no error text, or an empty
        // table with one.
        if (result.success)
        {
            ++successes;
            ASSERT_EQ(result.table.size(), 16384u) << i;
            ASSERT_TRUE(result.error.isEmpty()) << i;
        }
        else
        {
            ASSERT_TRUE(result.table.empty()) << i;
            ASSERT_FALSE(result.error.isEmpty()) << i;
        }
    }

    EXPECT_LE(largest, allowance);
    EXPECT_GT(successes, 0); // the damage leaves some files readable, so both paths ran
}

TEST(AllocationProbeCheck, SeesALargeBlock)
{
    grs_test::AllocationProbe probe;
    // The vector's buffer is a single heap block of 32 MiB. The check asks for at least that much,
    // as an allocation may be somewhat larger than requested.
    auto block = std::make_unique<std::vector<char>>(size_t { 32 } << 20);
    EXPECT_GE(probe.largestBlock(), size_t { 32 } << 20);
}
