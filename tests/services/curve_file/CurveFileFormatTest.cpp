/*
 * Pins down the curve file format from both sides: what the writer emits byte for byte, and what
 * the reader accepts, repairs, resamples or refuses with an exact error text. Files for the reader
 * come mostly from recipes, which are turned into a tree, then into bytes, then passed through the
 * local read helper, so a test can bend one detail of an otherwise valid file. Writer output is
 * decoded with the framework and zlib directly, not only with the service's own reader. The error
 * strings are compared in full, so rewording one in the service fails a test here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "services/preset_library/PresetSerializationService.h"
#include "CurveFileTestSupport.h"

using Service::PresetSerializationService;
using namespace curve_test;

namespace
{
// The table length asked of both writer and reader. As floats it fills 16384 * 4 = 65536 bytes,
// the size used in the inflate check below.
constexpr int kSize = 16384;

// Narrows the block size to int because the reader takes an int length. Whatever sample count the
// file holds, a successful result is expected to have kSize samples.
PresetSerializationService::DeserializeResult read(const juce::MemoryBlock& bytes)
{
    return PresetSerializationService::deserializeV3(bytes.getData(), static_cast<int>(bytes.getSize()), kSize);
}

// Runs from sin(-1) * 0.7 to sin(1) * 0.7, about -0.589 to 0.589. Most of these values have no
// exact float form, which makes the rounding to single precision visible in the read-back test.
std::vector<double> sineTable()
{
    std::vector<double> table(kSize);
    for (int i = 0; i < kSize; ++i)
        table[static_cast<size_t>(i)] = std::sin(2.0 * i / 16383.0 - 1.0) * 0.7;
    return table;
}

// Sets only the payload and leaves the recipe defaults alone: version 5, zlib compression,
// metadata present.
CurveFileRecipe zlibFloats(const std::vector<double>& samples)
{
    CurveFileRecipe recipe;
    recipe.dataF32 = juce::var(zlibCompress(floatPayload(samples)));
    return recipe;
}

// Stores 64-bit samples under "data" with no compression, so values reach the reader without any
// rounding. Tests that need NaN, infinity or exact end samples use this one.
CurveFileRecipe rawDoubles(const std::vector<double>& samples)
{
    CurveFileRecipe recipe;
    recipe.compression = juce::String("none");
    recipe.data = juce::var(doublePayload(samples));
    return recipe;
}
} // namespace

TEST(CurveFileWriter, WritesThePresetTreeWithMetadataAndOneZlibFloatTable)
{
    const auto table = sineTable();
    const auto result = PresetSerializationService::serializeV5(table, kSize, "Nova");
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.error.isEmpty());

    const auto root = juce::ValueTree::readFromData(result.data.getData(), result.data.getSize());
    ASSERT_TRUE(root.hasType("Preset"));
    // The stored type is checked before the value, because the cast on the next line would also
    // turn a number held as text into 5.
    EXPECT_TRUE(root.getProperty("formatVersion").isInt());
    EXPECT_EQ(static_cast<int>(root.getProperty("formatVersion")), 5);
    ASSERT_EQ(root.getNumChildren(), 2);

    // Nothing follows the tree.
    EXPECT_EQ(toBytes(root).getSize(), result.data.getSize());

    const auto metadata = root.getChild(0);
    ASSERT_TRUE(metadata.hasType("metadata"));
    ASSERT_EQ(metadata.getNumProperties(), 4);
    // Property order is part of the expected output, not just presence, so reordering the writer's
    // setProperty calls fails here.
    const char* order[] = { "name", "artist", "tags", "description" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(metadata.getPropertyName(i).toString(), order[i]);
    EXPECT_EQ(metadata.getProperty("name").toString(), "");
    EXPECT_EQ(metadata.getProperty("artist").toString(), "Nova");
    EXPECT_EQ(metadata.getProperty("tags").toString(), "");
    EXPECT_EQ(metadata.getProperty("description").toString(), "");
    // A freshly written curve has no slug property at all, which differs from having an empty one.
    EXPECT_FALSE(metadata.hasProperty("remoteSlug"));

    const auto transferFunction = root.getChild(1);
    ASSERT_TRUE(transferFunction.hasType("transferFunction"));
    EXPECT_TRUE(transferFunction.getProperty("tableSize").isInt());
    EXPECT_EQ(static_cast<int>(transferFunction.getProperty("tableSize")), 16384);
    ASSERT_EQ(transferFunction.getNumChildren(), 1);

    const auto baseLayer = transferFunction.getChild(0);
    ASSERT_TRUE(baseLayer.hasType("baseLayer"));
    EXPECT_EQ(baseLayer.getProperty("compression").toString(), "zlib");
    const auto* compressed = baseLayer.getProperty("dataF32").getBinaryData();
    ASSERT_NE(compressed, nullptr);

    // A zlib stream (level 9 header) that inflates to 16384 little-endian floats.
    ASSERT_GE(compressed->getSize(), 2u);
    // The cast to unsigned char matters for 0xDA: where char is signed, the raw value would be
    // negative and would not equal 218.
    EXPECT_EQ(static_cast<unsigned char>((*compressed)[0]), 0x78);
    EXPECT_EQ(static_cast<unsigned char>((*compressed)[1]), 0xDA);
    const auto inflated = zlibInflate(*compressed, 65536);
    ASSERT_TRUE(inflated.has_value());
    ASSERT_EQ(inflated->getSize(), 65536u);
    // Compares raw bytes against an independently built payload, so byte order, sample order and
    // float rounding are checked in one step.
    EXPECT_EQ(std::memcmp(inflated->getData(), floatPayload(table).getData(), 65536), 0);
}

// The writer does not resample, unlike the reader: a table one sample short, one sample long or
// empty is refused, and the result carries no bytes.
TEST(CurveFileWriter, RefusesATableOfAnotherSize)
{
    struct Case
    {
        size_t count;
        const char* error;
    };
    const Case cases[] = {
        { 16383, "Base layer size mismatch: expected 16384, got 16383" },
        { 16385, "Base layer size mismatch: expected 16384, got 16385" },
        { 0, "Base layer size mismatch: expected 16384, got 0" },
    };
    for (const auto& c : cases)
    {
        const auto result = PresetSerializationService::serializeV5(std::vector<double>(c.count, 0.5), kSize, "A");
        EXPECT_FALSE(result.success) << c.count;
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.data.getSize(), 0u);
    }
}

TEST(CurveFileWriter, ReadsBackEachSampleThroughSinglePrecision)
{
    const auto table = sineTable();
    const auto written = PresetSerializationService::serializeV5(table, kSize, {});
    const auto result = read(written.data);
    ASSERT_TRUE(result.success) << result.error;
    ASSERT_EQ(result.table.size(), table.size());
    // The samples pass from double to float in the file and back to double, so the expected value
    // is the rounded one. Comparing with table[i] directly would fail wherever the float rounding
    // changed the sample.
    for (size_t i = 0; i < table.size(); ++i)
        ASSERT_EQ(result.table[i], static_cast<double>(static_cast<float>(table[i]))) << i;

    // These samples survive the trip through float unchanged, so the whole vector can be compared
    // with no rounding allowance.
    const auto exact = floatExactTable();
    const auto exactResult = read(PresetSerializationService::serializeV5(exact, kSize, {}).data);
    ASSERT_TRUE(exactResult.success);
    EXPECT_EQ(exactResult.table, exact);
}

// The cases all carry the same float-exact table in different wrappings, so one expected vector
// serves for the float and the double forms alike.
TEST(CurveFileReader, AcceptsTheOlderAndPlainForms)
{
    const auto exact = floatExactTable();

    struct Case
    {
        const char* what;
        CurveFileRecipe recipe;
    };
    std::vector<Case> cases;
    // Only the version number changes here. The payload layout is the same, so the reader has to
    // pick the sample format from the property name, not from the version.
    for (int version : { 3, 4, 5 })
    {
        auto recipe = zlibFloats(exact);
        recipe.formatVersion = version;
        cases.push_back({ "zlib floats, each readable version", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        recipe.compression = juce::String("none");
        recipe.dataF32 = juce::var(floatPayload(exact));
        cases.push_back({ "uncompressed floats", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        recipe.compression.reset();
        recipe.dataF32 = juce::var(floatPayload(exact));
        cases.push_back({ "no compression property means none", recipe });
    }
    {
        auto recipe = CurveFileRecipe();
        recipe.data = juce::var(zlibCompress(doublePayload(exact)));
        cases.push_back({ "zlib doubles", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        // The losing payload holds 0.25 throughout and is not compressed although the recipe says
        // zlib. Reading it by mistake would give a wrong table or an error, never the expected
        // one.
        recipe.data = juce::var(doublePayload(std::vector<double>(kSize, 0.25)));
        recipe.compression = juce::String("zlib");
        cases.push_back({ "dataF32 wins over data", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        // The property claims 5 samples while the payload holds 16384. The result must follow the
        // payload size and the size passed by the caller.
        recipe.tableSize = 5;
        cases.push_back({ "tableSize is not read", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        recipe.tableSize.reset();
        recipe.withMetadata = false;
        cases.push_back({ "no metadata, no tableSize", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        recipe.remoteSlug = "warm-tube";
        cases.push_back({ "a stamped remote slug", recipe });
    }
    {
        auto recipe = zlibFloats(exact);
        recipe.compression = juce::String("none");
        auto payload = floatPayload(exact);
        // 65536 + 3 = 65539 bytes, which divides into 16384 whole floats with 3 bytes left over.
        // The count must round down, otherwise the sample count would change or the read would run
        // past the end.
        payload.append("abc", 3);
        recipe.dataF32 = juce::var(payload);
        cases.push_back({ "trailing bytes short of a sample are ignored", recipe });
    }

    for (const auto& c : cases)
    {
        const auto result = read(buildFile(c.recipe));
        EXPECT_TRUE(result.success) << c.what << ": " << result.error;
        EXPECT_TRUE(result.error.isEmpty()) << c.what;
        EXPECT_EQ(result.table, exact) << c.what;
    }
}

TEST(CurveFileReader, ReadsUncompressedDoublesOfVersionThreeBitForBit)
{
    std::vector<double> table(kSize);
    juce::Random random(7);
    // Dividing by 3 gives values that generally need the full precision of a double, so a detour
    // through float would change them. The fixed seed keeps the table the same from run to run.
    for (auto& sample : table)
        sample = (random.nextDouble() * 2.0 - 1.0) / 3.0;
    // Two values that an ordinary comparison or a float would hide: -0.0 equals 0.0 under ==, and
    // 1e-300 becomes 0 in single precision.
    table[3] = -0.0;
    table[4] = 1e-300;

    auto recipe = rawDoubles(table);
    recipe.formatVersion = 3;
    const auto result = read(buildFile(recipe));
    ASSERT_TRUE(result.success) << result.error;
    ASSERT_EQ(result.table.size(), table.size());
    // memcmp is used because it tells -0.0 from 0.0, which comparing the vectors would not.
    EXPECT_EQ(std::memcmp(result.table.data(), table.data(), table.size() * sizeof(double)), 0);
}

TEST(CurveFileReader, ReadsNonFiniteSamplesAsZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The sample count equals the requested size, so indices in the file and in the result line
    // up, and the neighbours at 0 and 4 can show that the zeros do not spread.
    std::vector<double> table(kSize, 0.5);
    table[1] = std::numeric_limits<double>::quiet_NaN();
    table[2] = inf;
    table[3] = -inf;
    const auto full = read(buildFile(rawDoubles(table)));
    ASSERT_TRUE(full.success) << full.error;
    EXPECT_EQ(full.table[0], 0.5);
    EXPECT_EQ(full.table[1], 0.0);
    EXPECT_EQ(full.table[2], 0.0);
    EXPECT_EQ(full.table[3], 0.0);
    EXPECT_EQ(full.table[4], 0.5);

    // Two finite samples whose difference overflows while resampling.
    const auto resampled = read(buildFile(rawDoubles({ -1.7e308, 1.7e308 })));
    ASSERT_TRUE(resampled.success) << resampled.error;
    for (const double v : resampled.table)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(CurveFileReader, ResamplesOtherSampleCounts)
{
    // Two samples: a straight line from -1 to 1.
    const auto line = read(buildFile(zlibFloats({ -1.0, 1.0 })));
    ASSERT_TRUE(line.success) << line.error;
    ASSERT_EQ(line.table.size(), 16384u);
    // The ends are compared exactly, while the points between get a small tolerance for the
    // arithmetic of interpolation.
    EXPECT_EQ(line.table.front(), -1.0);
    EXPECT_EQ(line.table.back(), 1.0);
    // Output index j lies at j / 16383 of the way along the line, so j = 97 should give 2 * 97 /
    // 16383 - 1, about -0.98816. The stride of 97 samples the line without checking all 16384
    // points.
    for (int j = 0; j < kSize; j += 97)
        EXPECT_NEAR(line.table[static_cast<size_t>(j)], 2.0 * j / 16383.0 - 1.0, 1e-12) << j;

    // One sample: a constant table.
    const auto constant = read(buildFile(zlibFloats({ 0.375 })));
    ASSERT_TRUE(constant.success);
    EXPECT_EQ(constant.table, std::vector<double>(kSize, 0.375));

    // Three samples: the middle one lands exactly on the middle output index pair.
    const auto tent = read(buildFile(zlibFloats({ 0.0, 1.0, 0.0 })));
    ASSERT_TRUE(tent.success);
    // Index 8191 falls at source position 2 * 8191 / 16383, about 0.99994, just before the peak at
    // 1. The value there misses 1.0 by about 1 / 16383, and the tolerance allows twice that.
    EXPECT_NEAR(tent.table[8191], 1.0, 2.0 / 16383.0);
}

TEST(CurveFileReader, KeepsFirstAndLastSampleOfAMillionSamplePayload)
{
    // The counts cover heavy reduction, one sample too many, one too few, and strong stretching.
    // In all of them the position of the last output index must land on the last input sample
    // without rounding past or short of it.
    for (const size_t count : { size_t { 1000000 }, size_t { 16385 }, size_t { 16383 }, size_t { 3 } })
    {
        std::vector<double> samples(count);
        // Seeding with the count gives each size its own repeatable noise. With noise, picking a
        // neighbour of the end sample would almost surely show, which a smooth curve could hide.
        juce::Random random(static_cast<juce::int64>(count));
        for (auto& sample : samples)
            sample = random.nextDouble() * 2.0 - 1.0;

        const auto result = read(buildFile(rawDoubles(samples)));
        ASSERT_TRUE(result.success) << count << ": " << result.error;
        ASSERT_EQ(result.table.size(), 16384u);
        EXPECT_EQ(result.table.front(), samples.front()) << count;
        EXPECT_EQ(result.table.back(), samples.back()) << count;
    }

    // The same million samples as zlib floats.
    const auto ramp = linearRamp(1000000, -0.5, 0.75);
    const auto result = read(buildFile(zlibFloats(ramp)));
    ASSERT_TRUE(result.success) << result.error;
    // The expected ends are rounded through float first, because that is how the recipe stored
    // them.
    EXPECT_EQ(result.table.front(), static_cast<double>(static_cast<float>(ramp.front())));
    EXPECT_EQ(result.table.back(), static_cast<double>(static_cast<float>(ramp.back())));
}

TEST(CurveFileReader, ReportsEachFaultWithItsText)
{
    const auto exact = floatExactTable();
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* error;
    };
    std::vector<Case> cases;

    // Starts from a readable recipe and lets the caller break one thing, so the reported error can
    // only come from that change. The file is built at once, which means later changes to a recipe
    // do not affect a stored case.
    const auto withRecipe = [&](const char* what, auto change, const char* error) {
        auto recipe = zlibFloats(exact);
        change(recipe);
        cases.push_back({ what, buildFile(recipe), error });
    };

    // The length is given explicitly because the bytes start with a zero, which would end the text
    // if it were measured as a string.
    cases.push_back(
        { "no tree in the bytes", juce::MemoryBlock("\0\1\2\3", 4), "Failed to parse ValueTree from data" });
    withRecipe(
        "a whole-plug-in preset", [](CurveFileRecipe& s) { s.rootType = "GRSPreset"; },
        "ValueTree is not a Preset type");
    // An absent version is reported as 0, the same text a stored 0 would give.
    withRecipe(
        "no format version", [](CurveFileRecipe& s) { s.formatVersion.reset(); },
        "Unsupported format version: 0 (expected 3, 4, or 5)");
    withRecipe(
        "version 2", [](CurveFileRecipe& s) { s.formatVersion = 2; },
        "Unsupported format version: 2 (expected 3, 4, or 5)");
    withRecipe(
        "version 6", [](CurveFileRecipe& s) { s.formatVersion = 6; },
        "Unsupported format version: 6 (expected 3, 4, or 5)");
    // Numbers whose conversion to int is undefined in the framework.
    for (const auto& [what, version, error] :
         { std::tuple { "a version beyond the int range", 1e300, "Unsupported format version: 2147483647 (expected 3, 4, or 5)" },
           std::tuple { "a version that is NaN", std::numeric_limits<double>::quiet_NaN(),
                        "Unsupported format version: 0 (expected 3, 4, or 5)" } })
    {
        // The recipe holds its version as an int, so a double has to be set on the finished tree.
        // The expected texts show the conversion: 1e300 is clamped to 2147483647, and NaN becomes
        // 0.
        auto tree = buildTree(zlibFloats(exact));
        tree.setProperty("formatVersion", version, nullptr);
        cases.push_back({ what, toBytes(tree), error });
    }
    withRecipe(
        "no transferFunction", [](CurveFileRecipe& s) { s.withTransferFunction = false; },
        "Missing transferFunction element");
    withRecipe(
        "no baseLayer", [](CurveFileRecipe& s) { s.withBaseLayer = false; }, "Missing or invalid baseLayer element");
    // The element is there but has neither data property, and it gets the same text as a missing
    // element.
    withRecipe(
        "a baseLayer without data", [](CurveFileRecipe& s) { s.dataF32.reset(); },
        "Missing or invalid baseLayer element");
    // The property exists, so the reader goes past the missing-data check and fails one step
    // later, when a string yields no binary block.
    withRecipe(
        "a payload that is text", [](CurveFileRecipe& s) { s.dataF32 = juce::var("abc"); },
        "Failed to extract binary data from baseLayer");
    // The payload is still a valid zlib stream. The refusal rests on the name alone.
    withRecipe(
        "gzip", [](CurveFileRecipe& s) { s.compression = juce::String("gzip"); }, "Unsupported compression type: gzip");
    withRecipe(
        "an empty payload", [](CurveFileRecipe& s) { s.dataF32 = juce::var(juce::MemoryBlock()); },
        "Empty base layer payload");
    // 3 bytes make 3 / 4 = 0 whole floats, so the payload counts as empty even though it has
    // bytes.
    withRecipe(
        "a plain payload shorter than a float",
        [](CurveFileRecipe& s) {
        s.compression = juce::String("none");
        s.dataF32 = juce::var(juce::MemoryBlock("abc", 3));
        },
        "Empty base layer payload");
    // 7 bytes would hold one float but make no whole double, so this also shows that the sample
    // width follows the property that was used.
    withRecipe(
        "a plain payload shorter than a double",
        [](CurveFileRecipe& s) {
        s.compression = juce::String("none");
        s.dataF32.reset();
        s.data = juce::var(juce::MemoryBlock("abcdefg", 7));
        },
        "Empty base layer payload");
    // A stream that fails before giving any output has no error text of its own: it ends as an
    // empty payload. The damaged-stream test below covers the case where some bytes did come out.
    withRecipe(
        "a payload that is no zlib stream",
        [](CurveFileRecipe& s) { s.dataF32 = juce::var(juce::MemoryBlock("\0\1\2\3\4\5\6\7", 8)); },
        "Empty base layer payload");

    for (const auto& c : cases)
    {
        const auto result = read(c.bytes);
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
        // A failed read must hand back an empty table, so callers cannot pick up partial samples.
        EXPECT_TRUE(result.table.empty()) << c.what;
    }

    // These calls bypass the read helper to pass a null pointer with a positive length, then a
    // valid pointer with length zero. Either one alone must be enough for the refusal.
    const auto empty = PresetSerializationService::deserializeV3(nullptr, 10, kSize);
    EXPECT_EQ(empty.error, "Invalid data: null or empty");
    const auto zero = PresetSerializationService::deserializeV3("x", 0, kSize);
    EXPECT_EQ(zero.error, "Invalid data: null or empty");
    const auto invalid = PresetSerializationService::deserializeV3FromTree({}, kSize);
    EXPECT_EQ(invalid.error, "Invalid ValueTree");
}

// Damage after some output is tolerated: the samples inflated so far are stretched over the full
// table, and the read still counts as a success.
TEST(CurveFileReader, UsesWhatInflatedBeforeADamagedStream)
{
    const auto ramp = linearRamp(kSize, -1.0, 1.0);
    const auto compressed = zlibCompress(floatPayload(ramp), 0); // stored blocks: the cut is predictable
    // The payload is 65536 bytes and stored blocks add only a few more, so half the stream keeps
    // about 8192 floats. The ramp therefore stops near 0, and resampling puts that value at the
    // end of the table.
    juce::MemoryBlock cut(compressed.getData(), compressed.getSize() / 2);

    auto recipe = CurveFileRecipe();
    recipe.dataF32 = juce::var(cut);
    const auto result = read(buildFile(recipe));
    ASSERT_TRUE(result.success) << result.error;
    ASSERT_EQ(result.table.size(), 16384u);
    EXPECT_EQ(result.table.front(), static_cast<double>(static_cast<float>(ramp.front())));
    // Only the first part of the ramp arrived, so the table ends well below 1.
    EXPECT_LT(result.table.back(), 0.5);
}

TEST(CurveFileReader, RefusesAPayloadBeyondTheSizeLimit)
{
    // Taken from the service's own constant, so the test follows the limit if it is changed.
    const auto limit = PresetSerializationService::kMaxPayloadBytes;
    const auto error = "Base layer payload too large: more than " + juce::String(static_cast<juce::int64>(limit))
                       + " bytes";

    // A small stream that inflates to far more than any table (a "zip bomb").
    juce::MemoryBlock zeros(limit + 1, true);
    auto bomb = CurveFileRecipe();
    bomb.dataF32 = juce::var(zlibCompress(zeros));
    const auto bombResult = read(buildFile(bomb));
    EXPECT_FALSE(bombResult.success);
    EXPECT_EQ(bombResult.error, error);
    EXPECT_TRUE(bombResult.table.empty());

    auto plain = CurveFileRecipe();
    plain.compression = juce::String("none");
    plain.dataF32 = juce::var(zeros);
    // The same limit and text apply without compression, where the size is known before anything
    // is inflated.
    EXPECT_EQ(read(buildFile(plain)).error, error);

    // Exactly at the limit still reads.
    juce::MemoryBlock atLimit(limit, true);
    auto largest = CurveFileRecipe();
    largest.dataF32 = juce::var(zlibCompress(atLimit));
    const auto largestResult = read(buildFile(largest));
    EXPECT_TRUE(largestResult.success) << largestResult.error;
}

TEST(CurveFileMetadata, ReadsTheFiveStringsOfAnyPresetTree)
{
    auto recipe = zlibFloats(floatExactTable());
    recipe.name = "Warm";
    recipe.artist = "Nova";
    recipe.tags = "Bass, Soft";
    recipe.description = "Round";
    recipe.remoteSlug = "warm-1";
    const auto bytes = buildFile(recipe);
    // Metadata is read from the bytes directly, with no need to call the deserializer first.
    const auto metadata = PresetSerializationService::extractMetadata(bytes.getData(),
                                                                      static_cast<int>(bytes.getSize()));
    EXPECT_EQ(metadata.name, "Warm");
    EXPECT_EQ(metadata.artist, "Nova");
    EXPECT_EQ(metadata.tags, "Bass, Soft");
    EXPECT_EQ(metadata.description, "Round");
    EXPECT_EQ(metadata.remoteSlug, "warm-1");

    // No version or payload check: a curve that cannot be read still has its metadata.
    recipe.formatVersion = 9;
    recipe.withTransferFunction = false;
    const auto unreadable = buildFile(recipe);
    // Version 9 and the missing transferFunction would each make the deserializer fail, yet the
    // name still comes back.
    EXPECT_EQ(
        PresetSerializationService::extractMetadata(unreadable.getData(), static_cast<int>(unreadable.getSize())).name,
        "Warm");
}

// There is no error channel here, so empty strings stand for a foreign root type, a missing
// metadata child and unparsable bytes alike.
TEST(CurveFileMetadata, GivesEmptyStringsForAnythingElse)
{
    auto whole = zlibFloats(floatExactTable());
    whole.rootType = "GRSPreset";
    // The tree does contain a name, so an empty result shows that the root type is checked before
    // the metadata child is used.
    whole.name = "Big";
    auto noMetadata = zlibFloats(floatExactTable());
    noMetadata.withMetadata = false;

    const juce::MemoryBlock inputs[] = { buildFile(whole), buildFile(noMetadata), juce::MemoryBlock("\0\0\0", 3) };
    for (const auto& bytes : inputs)
    {
        const auto m = PresetSerializationService::extractMetadata(bytes.getData(), static_cast<int>(bytes.getSize()));
        EXPECT_TRUE(m.name.isEmpty() && m.artist.isEmpty() && m.tags.isEmpty() && m.description.isEmpty()
                    && m.remoteSlug.isEmpty());
    }
    EXPECT_TRUE(PresetSerializationService::extractMetadata(nullptr, 5).name.isEmpty());
    // A negative length must be caught before it is converted to an unsigned size, where -1 would
    // become a huge count.
    EXPECT_TRUE(PresetSerializationService::extractMetadata("x", -1).name.isEmpty());
}
