/*
 * Pins down the preset file format by writing presets, parsing the bytes back and comparing tree,
 * thumbnail and metadata with values worked out here. The fixture holds a processor, a mixer and
 * settings; a test changes these first and then calls write(), which serializes their current
 * state. Thumbnail tests compare each of the five rows with a formula sampled at the same 128
 * columns and scaled by its own peak. Further tests feed hand-built trees to the reader to check
 * its error texts and defaults. The last test covers parameters whose child is missing from the
 * state tree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/LaneMixer.h"
#include "plugin/ParameterIds.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "plugin/presets/ReattachOrphanedApvtsAdapters.h"
#include "services/preset_library/PresetSerializationService.h"

#include "PresetTestProcessor.h"

using Presets::PluginPresetSerializer;
using namespace preset_test;
using MixerMode = dsp_core::LaneMixer::MixerMode;

namespace
{
namespace ids = plugin_core::param_ids;

constexpr int kN = dsp_core::LaneMixer::kCurveSize;

// Samples f at the mixer's own table positions, so a lane filled from it holds f without any shift
// or rescaling.
std::vector<double> curveOf(const std::function<double(double)>& f)
{
    std::vector<double> curve(kN);
    for (int i = 0; i < kN; ++i)
        curve[static_cast<size_t>(i)] = f(dsp_core::LaneMixer::tablePosition(i));
    return curve;
}

// Maps column 0 to -1 and column 127 to 1. With an even number of columns none falls on 0: column
// 63 is about -0.0079 and column 64 about 0.0079.
double thumbX(int j)
{
    return 2.0 * j / 127.0 - 1.0;
}

/** Lanes with the given curves, every weight 0, in the given mode. */
void setLanes(dsp_core::LaneMixer& mixer, const std::vector<std::function<double(double)>>& curves, MixerMode mode)
{
    mixer.setNumLanes(static_cast<int>(curves.size()));
    for (int i = 0; i < static_cast<int>(curves.size()); ++i)
    {
        mixer.setLaneContentType(i, dsp_core::LaneContentType::Drawn);
        mixer.setLaneCurveData(i, curveOf(curves[static_cast<size_t>(i)]));
        // With both weights at zero, a test has to raise just the ones it is about. Scan tests
        // leave them at zero, as their rows do not depend on them.
        mixer.setLaneAmplitude(i, 0.0);
        mixer.setLaneBlendDepth(i, 0.0);
    }
    mixer.setMixerMode(mode);
}

// Divides by the largest magnitude, so {0.5, -2} becomes {0.25, -1} and signs are kept. A row
// whose peak is 1e-12 or less stays as it is, which avoids dividing by zero for a silent row.
std::vector<float> normalised(std::vector<double> values)
{
    double peak = 0.0;
    for (double v : values)
        peak = std::max(peak, std::abs(v));
    std::vector<float> out;
    for (double v : values)
        out.push_back(static_cast<float>(peak > 1e-12 ? v / peak : v));
    return out;
}

// The row a thumbnail should hold if its output were f. Scaling removes any constant factor, so f
// and 0.5 * f expect the same row; only the shape is compared.
std::vector<float> expectedRow(const std::function<double(double)>& f)
{
    std::vector<double> values;
    for (int j = 0; j < 128; ++j)
        values.push_back(f(thumbX(j)));
    return normalised(values);
}

// An ASSERT leaves only this helper, so a bad row reports its first wrong column and the calling
// test goes on with the next row. The size check comes first because the loop indexes both
// vectors.
void expectRowNear(const std::vector<float>& row, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ(row.size(), expected.size()) << what;
    for (size_t j = 0; j < row.size(); ++j)
        ASSERT_NEAR(row[j], expected[j], 2e-4) << what << " at " << j;
}

// 2026-01-31T14:05:09.250+01:00, or ...250Z in UTC.
bool isLocalIsoTime(const juce::String& text)
{
    // The length test must come first: it stops the evaluation before a short text is indexed.
    // Only the dividers are checked, not the digits between them.
    const bool stamp = text.length() >= 24 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':'
                       && text[16] == ':' && text[19] == '.';
    // Date, "T" and time down to the milliseconds take 23 characters, so the zone starts at index
    // 23.
    const auto zone = text.substring(23);
    const bool offset = zone == "Z" || (zone.length() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':');
    return stamp && offset;
}

class PresetFile : public ::testing::Test
{
protected:
    PresetTestProcessor processor;
    dsp_core::LaneMixer mixer;
    PluginSettings settings;

    juce::MemoryBlock write(const juce::String& artist = {}, const juce::String& description = {},
                            const juce::String& tags = {})
    {
        auto result = PluginPresetSerializer::serialize(mixer, processor.apvts, settings, artist, description, tags);
        // ASSERT cannot be used in a function that returns a value, so a failed write is recorded
        // and the test carries on with whatever data came back.
        EXPECT_TRUE(result.success);
        EXPECT_TRUE(result.error.isEmpty());
        // A member of a local is copied on return unless it is moved explicitly.
        return std::move(result.data);
    }
};
} // namespace

TEST_F(PresetFile, WritesTheChildrenInOrderWithVersionThree)
{
    settings.setOversamplingIndex(2);
    settings.dcBlocking = false;
    settings.overflowMode = OverflowMode::Mirror;
    settings.gainLink = true;
    settings.hysteresis = true;
    settings.autoNormalize = false;
    // The argument is the normalised value from 0 to 1, not a gain in the parameter's own unit.
    processor.apvts.getParameter(ids::kInputGain)->setValueNotifyingHost(0.8f);

    const auto before = juce::Time::getCurrentTime();
    const auto file = write("Nova", "Warm and round", "Bass, Soft");
    const auto root = fromBytes(file);

    ASSERT_TRUE(root.hasType("GRSPreset"));
    // The type is checked apart from the value, since the cast below would also accept the text
    // "3".
    EXPECT_TRUE(root.getProperty("formatVersion").isInt());
    EXPECT_EQ(static_cast<int>(root.getProperty("formatVersion")), 3);
    // Stops here on a wrong count, because the checks below address the children by index.
    ASSERT_EQ(root.getNumChildren(), 5);
    const char* order[] = { "metadata", "PARAMETERS", "pluginSettings", "LaneMixer", "Thumbnail" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(root.getChild(i).getType().toString(), order[i]);
    EXPECT_EQ(toBytes(root).getSize(), file.getSize()); // nothing follows the tree

    const auto metadata = root.getChild(0);
    ASSERT_EQ(metadata.getNumProperties(), 5);
    const char* metadataOrder[] = { "name", "description", "tags", "artist", "createdAt" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(metadata.getPropertyName(i).toString(), metadataOrder[i]);
    // serialize() receives no name from write(), yet the property is still present, as an empty
    // text.
    EXPECT_EQ(metadata.getProperty("name").toString(), "");
    EXPECT_EQ(metadata.getProperty("description").toString(), "Warm and round");
    EXPECT_EQ(metadata.getProperty("tags").toString(), "Bass, Soft");
    EXPECT_EQ(metadata.getProperty("artist").toString(), "Nova");
    // Local time with dividers, milliseconds and the UTC offset ("Z" in UTC).
    const auto createdAt = metadata.getProperty("createdAt").toString();
    EXPECT_TRUE(isLocalIsoTime(createdAt)) << createdAt;
    const auto created = juce::Time::fromISO8601(createdAt);
    // One second of slack on both sides of the write.
    EXPECT_GE(created.toMilliseconds(), before.toMilliseconds() - 1000);
    EXPECT_LE(created.toMilliseconds(), juce::Time::getCurrentTime().toMilliseconds() + 1000);

    // copyState() first brings the tree up to date with the parameters, so the input gain set
    // above is part of the comparison.
    EXPECT_TRUE(root.getChild(1).isEquivalentTo(processor.apvts.copyState()));

    const auto pluginSettings = root.getChild(2);
    const char* settingsOrder[] = { "oversampling", "dcBlocking", "overflowMode",
                                    "gainLink",     "hysteresis", "autoNormalize" };
    ASSERT_EQ(pluginSettings.getNumProperties(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pluginSettings.getPropertyName(i).toString(), settingsOrder[i]);
    EXPECT_TRUE(pluginSettings.getProperty("oversampling").isInt());
    EXPECT_EQ(static_cast<int>(pluginSettings.getProperty("oversampling")), 2);
    EXPECT_TRUE(pluginSettings.getProperty("dcBlocking").isBool());
    EXPECT_FALSE(static_cast<bool>(pluginSettings.getProperty("dcBlocking")));
    // Mirror is stored as the number 3, so renumbering the enum would change what existing files
    // mean.
    EXPECT_EQ(static_cast<int>(pluginSettings.getProperty("overflowMode")), 3);
    EXPECT_TRUE(static_cast<bool>(pluginSettings.getProperty("gainLink")));
    EXPECT_TRUE(static_cast<bool>(pluginSettings.getProperty("hysteresis")));
    EXPECT_FALSE(static_cast<bool>(pluginSettings.getProperty("autoNormalize")));

    EXPECT_TRUE(root.getChild(3).isEquivalentTo(mixer.toValueTree()));

    const auto thumbnail = root.getChild(4);
    EXPECT_EQ(static_cast<int>(thumbnail.getProperty("numSamples")), 128);
    EXPECT_EQ(static_cast<int>(thumbnail.getProperty("numMorphPositions")), 5);
    ASSERT_NE(thumbnail.getProperty("samples").getBinaryData(), nullptr);
    // 5 positions * 128 columns * 4 bytes for each float = 2560.
    EXPECT_EQ(thumbnail.getProperty("samples").getBinaryData()->getSize(), 2560u);
}

TEST_F(PresetFile, StampsTheCreationTimeWithTheLocalOffset)
{
    // Copied into a String at once, as the pointer from getenv may not survive the setenv below.
    // In POSIX notation the sign is reversed: "CET-1" lies one hour east of UTC, hence +01:00, and
    // with no daylight rule it holds all year. tzset makes the C library take up the change.
    const juce::String savedZone = std::getenv("TZ") != nullptr ? std::getenv("TZ") : "";
    ::setenv("TZ", "CET-1", 1);
    ::tzset();
    const auto file = write();
    // The zone belongs to the whole process, so it is put back before the checks. An empty saved
    // value counts as unset.
    if (savedZone.isNotEmpty())
        ::setenv("TZ", savedZone.toRawUTF8(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    const auto createdAt = PluginPresetSerializer::extractMetadata(file.getData(), static_cast<int>(file.getSize()))
                               .createdAt;
    EXPECT_TRUE(createdAt.endsWith("+01:00")) << createdAt;
    // 23 characters for the stamp plus 6 for "+01:00".
    EXPECT_EQ(createdAt.length(), 29) << createdAt;
}

TEST_F(PresetFile, ReadsBackWhatItWrote)
{
    // 0.625 is 5/8 and exact in binary, so the value can be compared with plain equality after the
    // round trip.
    mixer.setLaneAmplitude(3, 0.625);
    mixer.setMixerMode(MixerMode::Series);
    const auto file = write();

    const auto result = PluginPresetSerializer::deserialize(file.getData(), static_cast<int>(file.getSize()));
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(result.parameters.isEquivalentTo(processor.apvts.copyState()));
    EXPECT_TRUE(result.pluginSettings.hasType("pluginSettings"));

    // Loading into a new mixer and writing its tree again shows that the stored state is complete,
    // not merely that the bytes survived.
    dsp_core::LaneMixer restored;
    restored.fromValueTree(result.laneMixerState);
    EXPECT_TRUE(restored.toValueTree().isEquivalentTo(mixer.toValueTree()));
    EXPECT_EQ(restored.getLaneAmplitude(3), 0.625);
}

// A lane's weight is its amplitude plus its blend depth times the morph position, which runs 0,
// 0.25, 0.5, 0.75, 1 over the rows. As each row is scaled by its own peak, differing non-zero
// weights still give the same row.
TEST_F(PresetFile, BlendThumbnailFollowsAmplitudeAndBlendDepth)
{
    setLanes(mixer, { [](double x) { return x; } }, MixerMode::Blend);
    mixer.setLaneAmplitude(0, 1.0);
    auto rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows)
        expectRowNear(row, expectedRow([](double x) { return x; }), "amplitude 1");
    // The peak lies at the ends, and dividing it by itself gives exactly 1, so no tolerance is
    // needed.
    EXPECT_EQ(rows[0].front(), -1.0f);
    EXPECT_EQ(rows[0].back(), 1.0f);

    mixer.setLaneAmplitude(0, 0.0);
    mixer.setLaneBlendDepth(0, 1.0);
    rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    // Amplitude 0 and position 0 give weight 0. The row stays all zero instead of being divided by
    // its zero peak.
    EXPECT_EQ(rows[0], std::vector<float>(128, 0.0f));
    for (size_t p = 1; p < 5; ++p)
        expectRowNear(rows[p], expectedRow([](double x) { return x; }), "blend depth 1");
}

// The position is spread over the gaps between lanes: with three lanes, 0.5 * 2 = 1 lands on lane
// 1, and 0.75 * 2 = 1.5 lies halfway between lanes 1 and 2.
TEST_F(PresetFile, ScanThumbnailMovesAcrossTheLanes)
{
    const auto lane0 = [](double x) { return x; };
    const auto lane1 = [](double x) { return x * x * x; };
    // Its peak of 0.5 differs from the other lanes' 1, so the mixed row at 0.75 would not match if
    // lanes were scaled before mixing instead of after.
    const auto lane2 = [](double x) { return 0.5 * std::sin(juce::MathConstants<double>::pi * x); };
    setLanes(mixer, { lane0, lane1, lane2 }, MixerMode::Scan);

    const auto rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    expectRowNear(rows[0], expectedRow(lane0), "position 0");
    expectRowNear(rows[2], expectedRow(lane1), "position 0.5 is lane 1");
    expectRowNear(rows[3], expectedRow([&](double x) { return 0.5 * lane1(x) + 0.5 * lane2(x); }), "position 0.75");
    expectRowNear(rows[4], expectedRow(lane2), "position 1");

    // One lane: that lane at every position.
    setLanes(mixer, { lane1 }, MixerMode::Scan);
    for (const auto& row : thumbnailRows(write()))
        expectRowNear(row, expectedRow(lane1), "one lane");
}

// The weight sets how hard the input is driven into the curve: 0.5 gives drive 1, and 0.5 + 0.5 *
// 1 = 1 gives drive 4. Only the first and last rows are checked.
TEST_F(PresetFile, SeriesThumbnailDrivesEachLaneByItsWeight)
{
    // A bent curve is needed, since peak scaling would hide a drive that merely made a straight
    // line steeper.
    const auto curve = [](double x) { return std::tanh(2.0 * x); };
    setLanes(mixer, { curve }, MixerMode::Series);
    mixer.setLaneAmplitude(0, 0.5);  // drive 1
    mixer.setLaneBlendDepth(0, 0.5); // drive 4 at position 1

    const auto rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    expectRowNear(rows[0], expectedRow(curve), "drive 1");
    // The driven input is held within -1 to 1 before it reaches the curve, so the row is flat
    // wherever x is beyond 0.25 in magnitude.
    expectRowNear(rows[4], expectedRow([&](double x) { return curve(juce::jlimit(-1.0, 1.0, 4.0 * x)); }), "drive 4");
}

TEST_F(PresetFile, ThumbnailResynthesizesMorphingLanes)
{
    // Equation lanes are rendered at each position; the stored curve (zeros) is not used.
    setLanes(mixer, { [](double) { return 0.0; } }, MixerMode::Blend);
    mixer.setLaneAmplitude(0, 1.0);
    mixer.setLaneContentType(0, dsp_core::LaneContentType::Equation);
    // m is the morph position. At 0 the cubic term vanishes; at 1 the right end reaches 1 + 1 = 2,
    // which scaling brings back to 1.
    mixer.setLaneEquationText(0, "x + m*x*x*x");
    auto rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    expectRowNear(rows[0], expectedRow([](double x) { return x; }), "equation at 0");
    expectRowNear(rows[4], expectedRow([](double x) { return x + x * x * x; }), "equation at 1");

    // An equation that does not compile falls back to the stored curve.
    setLanes(mixer, { [](double x) { return 0.5 * x; } }, MixerMode::Blend);
    // The stored curve is not zero this time, so the fallback can be told from an empty row. Its
    // slope of 0.5 disappears in the scaling, which is why plain x is expected below.
    mixer.setLaneAmplitude(0, 1.0);
    mixer.setLaneContentType(0, dsp_core::LaneContentType::Equation);
    mixer.setLaneEquationText(0, "x +* (");
    rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows)
        expectRowNear(row, expectedRow([](double x) { return x; }), "stored curve");

    // A spline lane with a morph gesture is rendered from its anchors at each position.
    setLanes(mixer, { [](double) { return 0.0; } }, MixerMode::Blend);
    mixer.setLaneAmplitude(0, 1.0);
    mixer.setLaneContentType(0, dsp_core::LaneContentType::Spline);
    dsp_core::SplineAnchor left, middle, right;
    left.x = -1.0;
    left.y = -1.0;
    middle.x = 0.0;
    middle.y = 0.0;
    middle.homeX = 0.0;
    middle.homeY = 0.0;
    // The gesture starts at the anchor's home and ends 0.8 above it, while both end anchors have
    // none. Morphing therefore lifts only the middle of the curve.
    middle.gesture.samples = { { 0.0, 0.0 }, { 0.0, 0.8 } };
    right.x = 1.0;
    right.y = 1.0;
    mixer.setLaneSplineAnchors(0, { left, middle, right });
    rows = thumbnailRows(write());
    ASSERT_EQ(rows.size(), 5u);
    // The stored curve is all zeros, so a non-zero row can only come from the anchors.
    EXPECT_NE(rows[0], std::vector<float>(128, 0.0f));
    EXPECT_NE(rows[0], rows[4]);
    // Column 64 is the first one right of the middle anchor, at x of about 0.0079. At position 0
    // the three anchors lie on the line y = x, so the row should be close to x there.
    EXPECT_NEAR(rows[0][64], static_cast<float>(thumbX(64)), 0.05f);
    // A loose bound: it proves the upward move without fixing how the spline runs between anchors
    // or how far scaling lowers it.
    EXPECT_GT(rows[4][64], rows[0][64] + 0.2f);
}

// A thumbnail that cannot be drawn must not cost the user the preset: write() still expects
// success, and only the "Thumbnail" child is missing.
TEST_F(PresetFile, ANonFiniteThumbnailIsLeftOut)
{
    setLanes(mixer, { [](double x) { return x; }, [](double) { return 1.0; } }, MixerMode::Blend);
    // 1e300 is finite as a double but far beyond the float range of about 3.4e38.
    mixer.setLaneAmplitude(0, 1e300);
    mixer.setLaneAmplitude(1, 1e300);
    const auto root = fromBytes(write());
    // Four children instead of the usual five.
    ASSERT_EQ(root.getNumChildren(), 4);
    EXPECT_FALSE(root.getChildWithName("Thumbnail").isValid());
    EXPECT_TRUE(root.getChildWithName("LaneMixer").isValid());
}

TEST(PresetFileReader, ReportsEachFaultWithItsText)
{
    // Builds a root with empty children of the given types. The optional version keeps a missing
    // property apart from a stored 0, though the reader reports both as version 0.
    const auto tree = [](std::optional<int> version, std::vector<const char*> children) {
        juce::ValueTree root("GRSPreset");
        if (version)
            root.setProperty("formatVersion", *version, nullptr);
        for (const char* child : children)
            root.appendChild(juce::ValueTree(child), nullptr);
        return toBytes(root);
    };
    // A well-formed file of the other kind, so it has to be rejected for its type and not for
    // damage.
    const auto curveFile = Service::PresetSerializationService::serializeV5(std::vector<double>(kN, 0.0), kN, "A").data;

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        const char* error;
    };
    // The version cases carry every required child, which leaves the version as their only fault.
    const std::vector<const char*> all = { "PARAMETERS", "pluginSettings", "LaneMixer" };
    // Each entry has a single fault, so the expected text does not depend on the order of the
    // reader's checks. The explicit size for "\0\1" is needed because the data starts with a zero
    // byte.
    const Case cases[] = {
        { "a curve file", curveFile, "Not a valid .grspreset file" },
        { "no tree", juce::MemoryBlock("\0\1", 2), "Not a valid .grspreset file" },
        { "no version", tree(std::nullopt, all), "Unknown format version: 0" },
        { "version 0", tree(0, all), "Unknown format version: 0" },
        { "version -3", tree(-3, all), "Unknown format version: -3" },
        { "no parameters", tree(3, { "pluginSettings", "LaneMixer" }), "Missing APVTS parameters" },
        { "no settings", tree(3, { "PARAMETERS", "LaneMixer" }), "Missing plugin settings" },
        { "no lanes", tree(3, { "PARAMETERS", "pluginSettings" }), "Missing LaneMixer state" },
    };
    for (const auto& c : cases)
    {
        const auto result = PluginPresetSerializer::deserialize(c.bytes.getData(), static_cast<int>(c.bytes.getSize()));
        EXPECT_FALSE(result.success) << c.what;
        EXPECT_EQ(result.error, c.error) << c.what;
        // A failed read hands back no lane state, so a caller has nothing half-read to apply.
        EXPECT_FALSE(result.laneMixerState.isValid()) << c.what;
    }

    // A null pointer with a length and a valid pointer without one are each enough for this error.
    EXPECT_EQ(PluginPresetSerializer::deserialize(nullptr, 4).error, "Empty data");
    EXPECT_EQ(PluginPresetSerializer::deserialize("x", 0).error, "Empty data");

    // A newer writer's file reads; the first child of each type is taken.
    juce::ValueTree newer("GRSPreset");
    newer.setProperty("formatVersion", 7, nullptr);
    for (const char* child : { "Extra", "PARAMETERS", "pluginSettings", "LaneMixer", "LaneMixer" })
        newer.appendChild(juce::ValueTree(child), nullptr);
    // Index 3 is the first of the two "LaneMixer" children, after "Extra", "PARAMETERS" and
    // "pluginSettings". The mark shows later which one was taken.
    newer.getChild(3).setProperty("first", true, nullptr);
    const auto bytes = toBytes(newer);
    const auto result = PluginPresetSerializer::deserialize(bytes.getData(), static_cast<int>(bytes.getSize()));
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(result.laneMixerState.hasProperty("first"));
    EXPECT_TRUE(result.parameters.hasType("PARAMETERS"));
    EXPECT_TRUE(result.pluginSettings.hasType("pluginSettings"));
}

TEST_F(PresetFile, ExtractsMetadataWithoutApplyingAnything)
{
    mixer.setMixerMode(MixerMode::Scan);
    const auto file = write("Nova", "Round", "Bass");
    const auto m = PluginPresetSerializer::extractMetadata(file.getData(), static_cast<int>(file.getSize()));
    EXPECT_EQ(m.name, "");
    EXPECT_EQ(m.description, "Round");
    EXPECT_EQ(m.tags, "Bass");
    EXPECT_EQ(m.artist, "Nova");
    EXPECT_TRUE(isLocalIsoTime(m.createdAt)) << m.createdAt;
    // The fixture's mixer is left at its default lane count, which is 10.
    EXPECT_EQ(m.numLanes, 10);
    EXPECT_EQ(m.mixerMode, 1);

    // No metadata: empty strings, the lane count and mode of its "LaneMixer" (defaults 1, 0).
    juce::ValueTree bare("GRSPreset");
    juce::ValueTree lanes("LaneMixer");
    lanes.setProperty("numLanes", 4, nullptr);
    lanes.setProperty("mixerMode", 2, nullptr);
    bare.appendChild(lanes, nullptr);
    auto bytes = toBytes(bare);
    auto bareMetadata = PluginPresetSerializer::extractMetadata(bytes.getData(), static_cast<int>(bytes.getSize()));
    EXPECT_TRUE(bareMetadata.name.isEmpty() && bareMetadata.artist.isEmpty() && bareMetadata.createdAt.isEmpty());
    EXPECT_EQ(bareMetadata.numLanes, 4);
    EXPECT_EQ(bareMetadata.mixerMode, 2);

    // getChild returns a handle to the shared node, so this empties the child inside bare.
    bare.getChild(0).removeAllProperties(nullptr);
    bytes = toBytes(bare);
    bareMetadata = PluginPresetSerializer::extractMetadata(bytes.getData(), static_cast<int>(bytes.getSize()));
    // An existing "LaneMixer" without properties gives 1 and 0, which stays distinct from the -1
    // for data that is no preset.
    EXPECT_EQ(bareMetadata.numLanes, 1);
    EXPECT_EQ(bareMetadata.mixerMode, 0);

    // A curve file, nothing, garbage: empty strings and -1, -1.
    const auto curve = Service::PresetSerializationService::serializeV5(std::vector<double>(kN, 0.0), kN, "A").data;
    // The explicit size keeps the bytes after the leading zero.
    const juce::MemoryBlock others[] = { curve, juce::MemoryBlock("\0abc", 4) };
    for (const auto& other : others)
    {
        const auto none = PluginPresetSerializer::extractMetadata(other.getData(), static_cast<int>(other.getSize()));
        EXPECT_TRUE(none.name.isEmpty() && none.artist.isEmpty() && none.description.isEmpty() && none.tags.isEmpty());
        EXPECT_EQ(none.numLanes, -1);
        EXPECT_EQ(none.mixerMode, -1);
    }
    EXPECT_EQ(PluginPresetSerializer::extractMetadata(nullptr, 3).numLanes, -1);
}

// Removes one parameter's child from the live state, has it restored, and then checks three
// things: the new child holds the default, changes to it reach the parameter, and nothing else in
// the tree has moved.
TEST(ReattachOrphanedAdapters, GivesAMissingParameterItsDefaultChildAndAdapterBack)
{
    PresetTestProcessor processor;
    auto& apvts = processor.apvts;
    auto* inputGain = apvts.getParameter(ids::kInputGain);
    ASSERT_NE(inputGain, nullptr);
    // A changed value on another parameter, so the later comparison would notice if it were reset
    // as well.
    apvts.getParameter(ids::kOutputGain)->setValueNotifyingHost(0.9f);

    // A parameter tree without "inputGain", as an older preset would hold.
    auto copied = apvts.copyState();
    // copyState() returns a deep copy, so the live tree is untouched until the next step.
    copied.removeChild(copied.getChildWithProperty("id", ids::kInputGain), nullptr);
    // Fills the existing state tree instead of assigning another one to it.
    apvts.state.copyPropertiesAndChildrenFrom(copied, nullptr);
    ASSERT_FALSE(apvts.state.getChildWithProperty("id", ids::kInputGain).isValid());
    // Needs a real copy: a second handle to the same tree would show the appended child too, and
    // the comparison below would prove nothing.
    const auto othersBefore = apvts.state.createCopy();

    plugin_undo::reattachOrphanedApvtsAdapters(processor, apvts);

    const auto child = apvts.state.getChildWithProperty("id", ids::kInputGain);
    ASSERT_TRUE(child.isValid());
    EXPECT_TRUE(child.hasType("PARAM"));
    // The restored child goes to the end, so the others keep their indices.
    EXPECT_EQ(apvts.state.indexOf(child), apvts.state.getNumChildren() - 1);
    // getDefaultValue() is normalised, while the tree holds values in the parameter's own range,
    // so it has to be converted first.
    const float expectedDefault = inputGain->convertFrom0to1(inputGain->getDefaultValue());
    EXPECT_EQ(static_cast<double>(child.getProperty("value")), static_cast<double>(expectedDefault));

    // The parameter follows the new child again.
    const float target = inputGain->convertFrom0to1(0.25f);
    apvts.state.getChildWithProperty("id", ids::kInputGain).setProperty("value", target, nullptr);
    // The value was set only in the tree, so the parameter can follow only if it is connected to
    // the new child. The tolerance covers the conversion there and back.
    EXPECT_NEAR(inputGain->getValue(), 0.25f, 1e-6f);

    // The other children are as they were; the processor-owned slot got none.
    for (const auto& before : othersBefore)
        EXPECT_TRUE(apvts.state.getChildWithProperty("id", before.getProperty("id")).isEquivalentTo(before));
    EXPECT_FALSE(apvts.state.getChildWithProperty("id", "auto_slot_0").isValid());
    // Exactly one child was added, so no parameter got a second one.
    EXPECT_EQ(apvts.state.getNumChildren(), othersBefore.getNumChildren() + 1);

    // Nothing missing: nothing appended.
    plugin_undo::reattachOrphanedApvtsAdapters(processor, apvts);
    // A repeated call leaves the count alone, so running it when nothing is missing does no harm.
    EXPECT_EQ(apvts.state.getNumChildren(), othersBefore.getNumChildren() + 1);
}
