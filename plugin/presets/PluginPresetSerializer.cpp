/*
 * Writes a plug-in preset as one binary property tree and reads it back. Saving gathers metadata,
 * parameters, settings and mixer state under one root, then adds a small preview of the mixed
 * curve at five morph positions. For each position the preview first picks every lane's source
 * table, then mixes and normalises one row, so those two steps must stay in that order. Loading
 * checks the root type, the version and the three required children before it returns any of them,
 * while the metadata reader is lenient and falls back to defaults.
 */
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/PresetFileIds.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "dsp/StateTreeReading.h"
#include "dsp/services/CompiledLaneEquation.h"
#include "dsp/services/SplineLaneLUT.h"
#include "plugin/PluginSettingsTree.h"
#include "services/common/ValueTreeStreamReader.h"

namespace Presets
{
const juce::Identifier PluginPresetSerializer::kRootType { "GRSPreset" };

namespace
{
constexpr float kThumbnailMorphPositions[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
// Ties the list to the published count, which sizes the preview and is written into the file.
static_assert(std::size(kThumbnailMorphPositions) == PluginPresetSerializer::kThumbnailMorphPositionCount);

using namespace Service::preset_file_ids;
const juce::Identifier kCreatedAtProp { "createdAt" };
const juce::Identifier kParametersType { "PARAMETERS" };
const juce::Identifier kPluginSettingsType { "pluginSettings" };
const juce::Identifier kLaneMixerType { "LaneMixer" };
const juce::Identifier kNumLanesProp { "numLanes" };
const juce::Identifier kMixerModeProp { "mixerMode" };
const juce::Identifier kThumbnailType { "Thumbnail" };
const juce::Identifier kNumSamplesProp { "numSamples" };
const juce::Identifier kNumMorphPositionsProp { "numMorphPositions" };
const juce::Identifier kSamplesProp { "samples" };

constexpr int kTableSize = dsp_core::LaneMixer::kCurveSize;
constexpr int kPoints = PluginPresetSerializer::kThumbnailSamples;
constexpr int kPositions = PluginPresetSerializer::kThumbnailMorphPositionCount;

using MixerMode = dsp_core::LaneMixer::MixerMode;

// A table sampled at u in [-1, 1] with linear interpolation; an empty table is 0.
double sampleTable(const std::vector<double>& table, double u)
{
    // A table that is not empty must hold at least kTableSize entries, since the index is worked
    // out from that constant and not from the table's size.
    if (table.empty())
        return 0.0;
    // Maps -1 to index 0, 0 to the middle and 1 to the last index.
    const double t = (u + 1.0) * 0.5 * (kTableSize - 1);
    const double k = std::floor(t);
    // At u = 1 there is no right-hand neighbour, and table[i + 1] would read past the end.
    if (k >= kTableSize - 1)
        return table[kTableSize - 1];
    // Keeps the index from going below 0 but does not correct the fraction, so callers must keep u
    // within -1 to 1.
    const auto i = static_cast<size_t>(juce::jmax(0.0, k));
    return table[i] + (table[i + 1] - table[i]) * (t - k);
}

// What the thumbnail mixes for one lane at each position.
struct ThumbnailLane
{
    // Borrowed from the mixer, so the mixer's lanes must stay in place while the preview is
    // computed.
    const dsp_core::Lane* lane = nullptr;
    double amplitude = 0.0;
    double blendDepth = 0.0;
    std::optional<dsp_core::Services::CompiledLaneEquation> equation;
    bool morphingSpline = false;
    std::vector<double> table; // the source at the current position, when re-synthesized
    // Points either to the lane's stored curve or to this entry's own table. It is chosen again
    // for each position, and copying an entry would leave the copy pointing into the original.
    const std::vector<double>* source = nullptr;
};

bool hasMorphGesture(const dsp_core::Lane& lane)
{
    // A gesture with a single sample describes no movement, so such a lane is previewed from its
    // stored curve.
    for (const auto& anchor : lane.splineAnchors)
        if (anchor.gesture.samples.size() >= 2)
            return true;
    return false;
}

std::vector<ThumbnailLane> prepareLanes(const dsp_core::LaneMixer& mixer)
{
    std::vector<ThumbnailLane> lanes;
    const int n = mixer.getNumLanes();
    lanes.resize(static_cast<size_t>(juce::jmax(0, n)));
    for (int i = 0; i < n; ++i)
    {
        auto& entry = lanes[static_cast<size_t>(i)];
        entry.lane = mixer.getLane(i);
        entry.amplitude = mixer.getLaneAmplitude(i);
        entry.blendDepth = mixer.getLaneBlendDepth(i);
        // A missing lane keeps its slot, so the Scan positions of the other lanes do not shift.
        if (entry.lane == nullptr)
            continue;

        const auto& lane = *entry.lane;
        if (lane.contentType == dsp_core::LaneContentType::Equation && lane.equationText.isNotEmpty())
        {
            // Compiled once per write, not once per position.
            dsp_core::Services::CompiledLaneEquation compiled;
            // If the text does not compile, the equation stays unset and the lane falls back to
            // its stored curve.
            if (dsp_core::Services::compileLaneEquation(lane.equationText, true, compiled))
                entry.equation = std::move(compiled);
        }
        else if (lane.contentType == dsp_core::LaneContentType::Spline && hasMorphGesture(lane))
        {
            entry.morphingSpline = true;
        }
    }
    return lanes;
}

// Chooses what each lane contributes at one morph position and must run before mixRow for that
// position. Otherwise the row would use the sources of the previous position.
void selectSources(std::vector<ThumbnailLane>& lanes, const dsp_core::LaneMixer& mixer, double position)
{
    for (auto& entry : lanes)
    {
        entry.source = nullptr;
        if (entry.lane == nullptr)
            continue;
        // The stored curve is the fallback and is replaced only if a fresh table was synthesized
        // successfully.
        entry.source = &entry.lane->curve;

        if (entry.equation)
        {
            if (dsp_core::Services::synthesizeLaneLUT(*entry.equation, position, mixer.getHarmonicLayer(), kTableSize,
                                                      entry.table))
                entry.source = &entry.table;
        }
        else if (entry.morphingSpline)
        {
            // The synthesis call needs somewhere to put the moved anchors, but the preview uses
            // just the table.
            std::vector<dsp_core::SplineAnchor> moved;
            if (dsp_core::Services::synthesizeSplineLaneLUT(entry.lane->splineAnchors, position, kTableSize, moved,
                                                            entry.table))
                entry.source = &entry.table;
        }
    }
}

const std::vector<double>& sourceOf(const ThumbnailLane& entry)
{
    // Static, so the returned reference stays valid after the function returns.
    static const std::vector<double> empty;
    return entry.source != nullptr ? *entry.source : empty;
}

void mixRow(const std::vector<ThumbnailLane>& lanes, MixerMode mode, double p, float* row)
{
    const int n = static_cast<int>(lanes.size());
    for (int j = 0; j < kPoints; ++j)
    {
        // Spreads the points evenly with both ends included: the first is exactly -1 and the last
        // exactly 1.
        const double x = 2.0 * j / (kPoints - 1) - 1.0;
        double y = 0.0;

        switch (mode)
        {
            case MixerMode::Blend:
                for (const auto& entry : lanes)
                {
                    // Amplitude 0.2 with depth 0.6 gives weight 0.5 at p = 0.5. Zero and negative
                    // weights leave the lane silent instead of inverting it, and nothing limits
                    // the weight upwards.
                    const double w = entry.amplitude + entry.blendDepth * p;
                    if (w > 1e-12 && ! sourceOf(entry).empty())
                        y += w * sampleTable(sourceOf(entry), x);
                }
                break;

            case MixerMode::Scan:
                if (n == 1)
                {
                    y = sampleTable(sourceOf(lanes[0]), x);
                }
                else if (n >= 2)
                {
                    // With three lanes and p = 0.75, s is 1.5, so lanes 1 and 2 count half each.
                    // At p = 1 both indices are the last lane and f is 0, which gives that lane in
                    // full. Lane amplitudes play no part in this mode.
                    const double s = juce::jlimit(0.0, 1.0, p) * (n - 1);
                    const int l = juce::jmin(static_cast<int>(std::floor(s)), n - 1);
                    const int r = juce::jmin(l + 1, n - 1);
                    const double f = s - l;
                    y = sampleTable(sourceOf(lanes[static_cast<size_t>(l)]), x) * (1.0 - f)
                        + sampleTable(sourceOf(lanes[static_cast<size_t>(r)]), x) * f;
                }
                break;

            case MixerMode::Series:
                // The input runs through the lanes in order, each shaping the output of the one
                // before. Lanes without a table pass it on unchanged, so with no usable lane the
                // result is a straight line.
                y = x;
                for (const auto& entry : lanes)
                {
                    const auto& table = sourceOf(entry);
                    if (table.empty())
                        continue;
                    const double w = entry.amplitude + entry.blendDepth * p;
                    // This is 4 to the power 2w - 1: weight 0 gives a drive of 0.25, weight 0.5
                    // gives 1 and weight 1 gives 4. The clamp keeps the drive within those ends.
                    const double drive = std::exp(std::log(4.0) * (2.0 * juce::jlimit(0.0, 1.0, w) - 1.0));
                    const double u = y * drive;
                    // Driven values beyond the table hold its end values, which also keeps
                    // sampleTable inside its valid range.
                    y = u < -1.0 ? table.front() : (u > 1.0 ? table.back() : sampleTable(table, u));
                }
                break;

            default: y = 0.0; break;
        }

        row[j] = static_cast<float>(y);
    }

    // Each row is scaled to its own peak, so a peak of 0.25 is multiplied by 4. The preview shows
    // the shape at each position, not the level differences between positions.
    float peak = 0.0f;
    for (int j = 0; j < kPoints; ++j)
        peak = juce::jmax(peak, std::abs(row[j]));
    // A silent row stays at zero, since dividing by its peak would give infinities or NaN.
    if (peak > 1e-12f)
    {
        const float scale = 1.0f / peak;
        for (int j = 0; j < kPoints; ++j)
            row[j] *= scale;
    }
}

// The 640 preview values, or nothing when one of them is not finite or memory ran out.
std::optional<juce::MemoryBlock> computeThumbnail(const dsp_core::LaneMixer& mixer)
{
    // Running out of memory costs the preset its preview but does not make the save fail.
    try
    {
        auto lanes = prepareLanes(mixer);
        const auto mode = mixer.getMixerMode();
        std::vector<float> values(static_cast<size_t>(kPoints * kPositions));

        for (int position = 0; position < kPositions; ++position)
        {
            const double p = kThumbnailMorphPositions[position];
            selectSources(lanes, mixer, p);
            mixRow(lanes, mode, p, values.data() + position * kPoints);
        }

        // Rows follow one another without gaps: point j of a position sits at index position *
        // kPoints + j.
        juce::MemoryBlock block(values.size() * sizeof(float));
        auto* bytes = static_cast<char*>(block.getData());
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (! std::isfinite(values[i]))
                return std::nullopt;
            juce::uint32 bits;
            // The bits are copied out as an integer so they can be put in little-endian order,
            // which makes the file read the same on any machine.
            std::memcpy(&bits, &values[i], sizeof(bits));
            bits = juce::ByteOrder::swapIfBigEndian(bits);
            std::memcpy(bytes + i * sizeof(bits), &bits, sizeof(bits));
        }
        return block;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}

juce::ValueTree readPresetRoot(const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    auto root = Service::ValueTreeStreamReader::readFromData(data, static_cast<size_t>(size));
    // A tree of another type is turned into an invalid one, so callers need just one isValid check
    // for unreadable data and foreign data.
    return root.hasType(PluginPresetSerializer::kRootType) ? root : juce::ValueTree();
}
} // namespace

// Builds the tree in memory and streams it into the result. The name is written empty, so a reader
// gets no name from the metadata of a preset written here. A missing preview does not affect
// success.
PluginPresetSerializer::SerializeResult PluginPresetSerializer::serialize(
    const dsp_core::LaneMixer& mixer, juce::AudioProcessorValueTreeState& parameters, const PluginSettings& settings,
    const juce::String& artist, const juce::String& description, const juce::String& tags)
{
    juce::ValueTree root(kRootType);
    root.setProperty(kFormatVersionProp, kWrittenFormatVersion, nullptr);

    juce::ValueTree metadata(kMetadataType);
    metadata.setProperty(kNameProp, juce::String(), nullptr);
    metadata.setProperty(kDescriptionProp, description, nullptr);
    metadata.setProperty(kTagsProp, tags, nullptr);
    metadata.setProperty(kArtistProp, artist, nullptr);
    metadata.setProperty(kCreatedAtProp, juce::Time::getCurrentTime().toISO8601(true), nullptr);
    root.appendChild(metadata, nullptr);

    // copyState flushes the parameter values into the tree and deep-copies it under the
    // parameter state's lock.
    root.appendChild(parameters.copyState(), nullptr);
    root.appendChild(plugin_core::settings_tree::write(settings, kPluginSettingsType), nullptr);
    root.appendChild(mixer.toValueTree(), nullptr);

    if (auto samples = computeThumbnail(mixer))
    {
        juce::ValueTree thumbnail(kThumbnailType);
        thumbnail.setProperty(kNumSamplesProp, kThumbnailSamples, nullptr);
        thumbnail.setProperty(kNumMorphPositionsProp, kThumbnailMorphPositionCount, nullptr);
        thumbnail.setProperty(kSamplesProp, std::move(*samples), nullptr);
        root.appendChild(thumbnail, nullptr);
    }

    SerializeResult result;
    // The false makes the stream replace the block's content instead of appending to it.
    juce::MemoryOutputStream out(result.data, false);
    root.writeToStream(out);
    // The stream may have grown the block beyond what was written. Flushing trims it to the real
    // size before the result is returned.
    out.flush();
    result.success = true;
    return result;
}

PluginPresetSerializer::DeserializeResult PluginPresetSerializer::deserialize(const void* data, int size)
{
    DeserializeResult result;
    if (data == nullptr || size <= 0)
    {
        result.error = "Empty data";
        return result;
    }

    const auto root = readPresetRoot(data, size);
    if (! root.isValid())
    {
        result.error = "Not a valid .grspreset file";
        return result;
    }

    using Reader = Service::ValueTreeStreamReader;
    const auto version = Reader::readIntProperty(root, kFormatVersionProp, 0, std::numeric_limits<int>::min(),
                                                 std::numeric_limits<int>::max());
    // Version 0 and negative numbers are refused, but there is no upper limit, so a higher version
    // than the one written here goes on to the checks below.
    if (! version.has_value() || *version < 1)
    {
        result.error = "Unknown format version: "
                       + (version.has_value() ? juce::String(*version) : dsp_core::state_tree::textOf(root.getProperty(kFormatVersionProp)));
        return result;
    }

    // Checks run in a fixed order and the first missing part sets the error. The metadata and
    // thumbnail children are not checked, because loading can do without them.
    const auto parametersTree = root.getChildWithName(kParametersType);
    if (! parametersTree.isValid())
    {
        result.error = "Missing APVTS parameters";
        return result;
    }
    const auto settings = root.getChildWithName(kPluginSettingsType);
    if (! settings.isValid())
    {
        result.error = "Missing plugin settings";
        return result;
    }
    const auto laneMixer = root.getChildWithName(kLaneMixerType);
    if (! laneMixer.isValid())
    {
        result.error = "Missing LaneMixer state";
        return result;
    }

    // The trees are handed over only once all three are present, so a failed result never carries
    // part of a preset. They are reference-counted handles and stay valid after the local root is
    // gone.
    result.success = true;
    result.parameters = parametersTree;
    result.pluginSettings = settings;
    result.laneMixerState = laneMixer;
    return result;
}

PluginPresetSerializer::PresetMetadata PluginPresetSerializer::extractMetadata(const void* data, int size)
{
    PresetMetadata metadata;
    const auto root = readPresetRoot(data, size);
    if (! root.isValid())
        return metadata;

    // Metadata and mixer state are read independently, so a file lacking one still yields what the
    // other holds.
    const auto block = root.getChildWithName(kMetadataType);
    if (block.isValid())
    {
        metadata.name = dsp_core::state_tree::textOf(block.getProperty(kNameProp));
        metadata.description = dsp_core::state_tree::textOf(block.getProperty(kDescriptionProp));
        metadata.tags = dsp_core::state_tree::textOf(block.getProperty(kTagsProp));
        metadata.artist = dsp_core::state_tree::textOf(block.getProperty(kArtistProp));
        metadata.createdAt = dsp_core::state_tree::textOf(block.getProperty(kCreatedAtProp));
    }

    const auto laneMixer = root.getChildWithName(kLaneMixerType);
    if (laneMixer.isValid())
    {
        // A count or mode that is no whole number in range reads as unknown.
        using Reader = Service::ValueTreeStreamReader;
        constexpr int kMax = std::numeric_limits<int>::max();
        // The -1 marks a stored value that cannot be used, which keeps it apart from a real count
        // or mode, neither of which is negative.
        metadata.numLanes = Reader::readIntProperty(laneMixer, kNumLanesProp, 1, 0, kMax).value_or(-1);
        metadata.mixerMode = Reader::readIntProperty(laneMixer, kMixerModeProp, 0, 0, kMax).value_or(-1);
    }
    return metadata;
}
} // namespace Presets
