// The "LaneMixer" state tree (written as format version 9; older forms are read too) and
// the regeneration of the lanes whose curve depends on the morph position.
//
// Trees come from host projects, preset files and downloads: every size and count read
// from one is checked before it is used, and nothing is read past the decompressed bytes.

#include "dsp/LaneMixer.h"

#include "dsp/StateTreeReading.h"
#include "dsp/services/CompiledLaneEquation.h"
#include "dsp/services/SplineLaneLUT.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace dsp_core
{
namespace
{
using state_tree::readBinary;
using state_tree::readBool;
using state_tree::readDouble;
using state_tree::readInt;
using state_tree::readString;

// Length that lane curves have in memory. Tables read from a tree with another length are
// resampled to it, and a rendered curve of another size is not accepted on loading.
constexpr int N = LaneMixer::kCurveSize;
constexpr int kFormatVersion = 9;
constexpr int kLegacyFormatVersion = 2; // and older: no lane count or ids, 41 lanes
constexpr int kLegacyLaneCount = 41;
constexpr int kSplitModulationVersion = 7; // from here on one depth per modulator slot
// Limit applied when a gesture is read: 4096 samples at 16 bytes each come to 65536 bytes for one
// anchor. A larger declared count makes the reader skip the samples but keep the anchor.
constexpr std::int64_t kMaxGestureSamples = 4096;
// Two little-endian doubles, x first and then y. readAnchors and writeAnchors both rely on this
// layout.
constexpr std::size_t kGestureSampleBytes = 16;

namespace ids
{
// These strings are the saved format itself, so changing one makes existing states unreadable for
// that property. "modulationDepth" is used only with formats below 7, and "curveData" is only
// read, while toValueTree writes "curveDataF32".
const juce::Identifier laneMixer { "LaneMixer" };
const juce::Identifier formatVersion { "formatVersion" };
const juce::Identifier numLanes { "numLanes" };
const juce::Identifier nextLaneId { "nextLaneId" };
const juce::Identifier tableSize { "tableSize" };
const juce::Identifier mixerMode { "mixerMode" };
const juce::Identifier blendAmount { "blendAmount" };
const juce::Identifier lane { "Lane" };
const juce::Identifier index { "index" };
const juce::Identifier laneId { "laneId" };
const juce::Identifier amplitude { "amplitude" };
const juce::Identifier blendDepth { "blendDepth" };
const juce::Identifier modulationDepth { "modulationDepth" };
const juce::Identifier modulationDepthSlot1 { "modulationDepth_slot1" };
const juce::Identifier modulationDepthSlot2 { "modulationDepth_slot2" };
const juce::Identifier contentType { "contentType" };
const juce::Identifier harmonicNumber { "harmonicNumber" };
const juce::Identifier harmonicStrength { "harmonicStrength" };
const juce::Identifier equationText { "equationText" };
const juce::Identifier presetSourcePath { "presetSourcePath" };
const juce::Identifier customName { "customName" };
const juce::Identifier oddSymmetryEnabled { "oddSymmetryEnabled" };
const juce::Identifier curveDataF32 { "curveDataF32" };
const juce::Identifier curveData { "curveData" };
const juce::Identifier splineAnchors { "SplineAnchors" };
const juce::Identifier anchor { "Anchor" };
const juce::Identifier x { "x" };
const juce::Identifier y { "y" };
const juce::Identifier tangent { "tangent" };
const juce::Identifier homeX { "homeX" };
const juce::Identifier homeY { "homeY" };
const juce::Identifier gesture { "Gesture" };
const juce::Identifier samples { "samples" };
const juce::Identifier count { "count" };
} // namespace ids

// ---- Byte encodings ---------------------------------------------------------------------------

void writeLittleEndianDouble(char* dest, double value) noexcept
{
    // The value travels through an integer by memcpy, so dest needs no particular alignment. The
    // swap happens only on big-endian machines, which keeps the stored bytes the same everywhere.
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian(bits);
    std::memcpy(dest, &bits, sizeof bits);
}

double readLittleEndianDouble(const char* src) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, src, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian(bits);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeLittleEndianFloat(char* dest, float value) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian(bits);
    std::memcpy(dest, &bits, sizeof bits);
}

float readLittleEndianFloat(const char* src) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, src, sizeof bits);
    bits = juce::ByteOrder::swapIfBigEndian(bits);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A sample as stored: non-finite values become 0, finite ones beyond the float range are
// held at its limits.
float toStoredFloat(double v) noexcept
{
    if (! std::isfinite(v))
        return 0.0f;
    // Clamping has to come before the cast, because converting a double beyond the float range is
    // undefined behaviour. For example, 1e300 becomes about 3.4e38 and -1e300 its negative.
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

double finiteOrZero(double v) noexcept
{
    return std::isfinite(v) ? v : 0.0;
}

// zlib stream (window bits 15, default level) of the curve as little-endian floats.
juce::MemoryBlock compressCurve(const std::vector<double>& curve)
{
    juce::MemoryBlock raw(curve.size() * sizeof(float));
    auto* bytes = static_cast<char*>(raw.getData());
    for (std::size_t i = 0; i < curve.size(); ++i)
        writeLittleEndianFloat(bytes + i * sizeof(float), toStoredFloat(curve[i]));

    juce::MemoryOutputStream compressed;
    {
        // The inner scope destroys the compressor before the result is taken, so nothing is still
        // held back in its buffer when getMemoryBlock copies the stream.
        juce::GZIPCompressorOutputStream zip(compressed, -1, 15);
        zip.write(raw.getData(), raw.getSize());
        zip.flush();
    }
    return compressed.getMemoryBlock();
}

// Compresses the curves of the given lanes into blocks[lane]. Deflate dominates the cost of a
// state with many drawn lanes, so the lanes are shared out over a few threads; the calling
// thread takes part, and whatever a worker could not do is done by it afterwards.
void compressCurves(const std::vector<Lane>& lanes, const std::vector<std::size_t>& jobs,
                    std::vector<juce::MemoryBlock>& blocks)
{
    constexpr std::size_t kLanesPerWorker = 4;
    constexpr unsigned kMaxWorkers = 8;
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // One worker per four full lanes, capped by the core count and by eight. Ten jobs on an
    // eight-core machine give min(8, 8, 10 / 4) = 2 workers, the caller and one extra thread;
    // seven jobs give 1, so no thread is started and the last loop does everything.
    const auto workers = static_cast<unsigned>(
        std::min<std::size_t>({ hardware, kMaxWorkers, jobs.size() / kLanesPerWorker }));

    // One char per job, not vector<bool>, whose packed bits would make workers finishing
    // neighbouring jobs write to the same byte. The flag is set only after the block is complete,
    // so a job that threw stays 0.
    std::vector<char> done(jobs.size(), 0);
    if (workers > 1)
    {
        std::atomic<std::size_t> next { 0 };
        // Each fetch_add hands out a different job number, so no two threads write the same block
        // and no lock is needed. Exceptions are caught per job because one leaving a thread
        // function would end the process.
        auto work = [&]() noexcept {
            for (std::size_t k; (k = next.fetch_add(1)) < jobs.size();)
            {
                try
                {
                    blocks[jobs[k]] = compressCurve(lanes[jobs[k]].curve);
                    done[k] = 1;
                }
                catch (...)
                {
                    // left for the calling thread
                }
            }
        };
        std::vector<std::thread> threads;
        try
        {
            // Starts at 1 because the calling thread is the remaining worker. If a thread cannot
            // be created, those already running stay in the vector and are joined below.
            for (unsigned i = 1; i < workers; ++i)
                threads.emplace_back(work);
        }
        catch (...)
        {
            // fewer threads: the work is shared by those that exist
        }
        work();
        // The joins must come before done is read and before next and work go out of scope, since
        // the threads use them by reference. A thread object destroyed while still joinable would
        // terminate the program.
        for (auto& t : threads)
            t.join();
    }
    // Does the jobs that no worker finished, or all of them when no threads were used. An
    // exception here is not caught and reaches the caller of compressCurves.
    for (std::size_t k = 0; k < jobs.size(); ++k)
        if (done[k] == 0)
            blocks[jobs[k]] = compressCurve(lanes[jobs[k]].curve);
}

// Inflates at most maxBytes of a zlib stream; what a damaged stream yields before it breaks.
juce::MemoryBlock inflateAtMost(const juce::MemoryBlock& source, std::int64_t maxBytes)
{
    juce::MemoryBlock out;
    if (maxBytes <= 0 || source.getSize() == 0)
        return out;
    // The stream reads source in place without copying it, so source must stay alive and unchanged
    // until the loop ends.
    juce::MemoryInputStream input(source, false);
    juce::GZIPDecompressorInputStream zip(input);
    // The whole limit is allocated up front, so callers must pass a bounded maxBytes.
    // readStoredCurve derives it from at most N samples.
    out.setSize(static_cast<std::size_t>(maxBytes));
    std::int64_t total = 0;
    while (total < maxBytes)
    {
        // Reads go in pieces of at most 65536 bytes, which always fit the int that read takes.
        // With a limit of 100000, the first request is for 65536 bytes and, if that is filled, the
        // second for 34464, so the buffer cannot be overrun.
        const auto chunk = static_cast<int>(std::min<std::int64_t>(maxBytes - total, 1 << 16));
        const int read = zip.read(static_cast<char*>(out.getData()) + total, chunk);
        if (read <= 0)
            break;
        total += read;
    }
    // Cuts the buffer to what was really inflated, so its size tells the caller how many samples
    // can be read.
    out.setSize(static_cast<std::size_t>(total));
    return out;
}

// ---- Lane curves -------------------------------------------------------------------------------

// Curves that cannot be rebuilt from the lane's description are stored with the lane.
bool curveMustBeStored(const Lane& lane)
{
    // toValueTree uses this rule to choose which curves to copy, to compress and to attach, so the
    // three steps agree. A harmonic lane with number 3 is rebuilt on loading, while one with
    // number 0 is stored. The default also covers content type values that the enum does not name.
    switch (lane.contentType)
    {
        case LaneContentType::Harmonic: return lane.harmonicNumber == 0;
        case LaneContentType::Equation: return lane.equationText.isEmpty();
        case LaneContentType::Spline: return lane.splineAnchors.empty();
        default: return true;
    }
}

// Reads "curveDataF32" or "curveData" into the curve. False when the lane has neither
// (the curve is then rebuilt from the description); true also when the data held nothing
// readable (the curve is then left as it was).
bool readStoredCurve(const juce::ValueTree& laneTree, std::int64_t tableSamples, std::vector<double>& curve)
{
    // The float form is looked at first, so it wins when a lane carries both properties.
    if (const auto* block = readBinary(laneTree, ids::curveDataF32))
    {
        const auto bytes = inflateAtMost(*block, tableSamples * static_cast<std::int64_t>(sizeof(float)));
        if (bytes.getSize() == 0)
            return true;
        // The count comes from the inflated bytes and not from the tree, and whole-number division
        // drops an incomplete last sample: 4002 bytes give 1000 floats.
        const auto count = bytes.getSize() / sizeof(float);
        std::vector<double> values(count);
        const auto* data = static_cast<const char*>(bytes.getData());
        for (std::size_t i = 0; i < count; ++i)
            values[i] = finiteOrZero(readLittleEndianFloat(data + i * sizeof(float)));
        // A table of exactly N samples is taken over as it is; other lengths are stretched or
        // shrunk to N by interpolation.
        if (count == static_cast<std::size_t>(N))
            curve = std::move(values);
        else
            LaneMixer::resampleLinearInto(values.data(), values.size(), curve);
        return true;
    }

    if (const auto* block = readBinary(laneTree, ids::curveData))
    {
        // Same steps as for the float form, but with eight bytes per sample, so the byte limit is
        // twice as large for the same table.
        const auto bytes = inflateAtMost(*block, tableSamples * static_cast<std::int64_t>(sizeof(double)));
        if (bytes.getSize() == 0)
            return true;
        const auto count = bytes.getSize() / sizeof(double);
        std::vector<double> values(count);
        const auto* data = static_cast<const char*>(bytes.getData());
        for (std::size_t i = 0; i < count; ++i)
            values[i] = finiteOrZero(readLittleEndianDouble(data + i * sizeof(double)));
        if (count == static_cast<std::size_t>(N))
            curve = std::move(values);
        else
            LaneMixer::resampleLinearInto(values.data(), values.size(), curve);
        return true;
    }
    return false;
}

std::vector<SplineAnchor> readAnchors(const juce::ValueTree& laneTree)
{
    std::vector<SplineAnchor> anchors;
    const auto anchorsTree = laneTree.getChildWithName(ids::splineAnchors);
    if (! anchorsTree.isValid())
        return anchors;

    anchors.reserve(static_cast<std::size_t>(anchorsTree.getNumChildren()));
    for (const auto& child : anchorsTree)
    {
        SplineAnchor a;
        a.x = readDouble(child, ids::x, 0.0);
        a.y = readDouble(child, ids::y, 0.0);
        // The presence of the property is itself the flag: writeAnchors leaves it out when an
        // anchor has no custom tangent. A stored tangent of 0 therefore still counts as custom.
        if (child.hasProperty(ids::tangent))
        {
            a.hasCustomTangent = true;
            a.tangent = readDouble(child, ids::tangent, 0.0);
        }

        const auto gestureTree = child.getChildWithName(ids::gesture);
        if (gestureTree.isValid())
        {
            const auto count = static_cast<std::int64_t>(readInt(gestureTree, ids::count, 0));
            const auto* block = readBinary(gestureTree, ids::samples);
            // The block must really hold the declared samples before anything is read: a count of
            // 3 needs at least 48 bytes. The product is formed in 64 bits after the count has been
            // limited, so it cannot overflow. If a check fails, the anchor is kept with an empty
            // gesture.
            if (block != nullptr && count > 0 && count <= kMaxGestureSamples
                && static_cast<std::int64_t>(block->getSize())
                       >= count * static_cast<std::int64_t>(kGestureSampleBytes))
            {
                const auto* data = static_cast<const char*>(block->getData());
                a.gesture.samples.resize(static_cast<std::size_t>(count));
                for (std::size_t i = 0; i < a.gesture.samples.size(); ++i)
                {
                    const char* sample = data + i * kGestureSampleBytes;
                    a.gesture.samples[i] = { finiteOrZero(readLittleEndianDouble(sample)),
                                             finiteOrZero(readLittleEndianDouble(sample + sizeof(double))) };
                }
            }
            // The home position falls back to the anchor's own position when it is not stored. It
            // is read only when a Gesture child exists, which matches writeAnchors storing both
            // together.
            a.homeX = readDouble(child, ids::homeX, a.x);
            a.homeY = readDouble(child, ids::homeY, a.y);
        }
        anchors.push_back(std::move(a));
    }
    return anchors;
}

juce::ValueTree writeAnchors(const std::vector<SplineAnchor>& anchors)
{
    juce::ValueTree tree(ids::splineAnchors);
    for (const auto& a : anchors)
    {
        juce::ValueTree anchorTree(ids::anchor);
        anchorTree.setProperty(ids::x, a.x, nullptr);
        anchorTree.setProperty(ids::y, a.y, nullptr);
        if (a.hasCustomTangent)
            anchorTree.setProperty(ids::tangent, a.tangent, nullptr);
        const auto& samples = a.gesture.samples;
        // A gesture with fewer than two samples is not written, and neither is the home position,
        // so such an anchor comes back as a plain one.
        if (samples.size() > 1)
        {
            anchorTree.setProperty(ids::homeX, a.homeX, nullptr);
            anchorTree.setProperty(ids::homeY, a.homeY, nullptr);
            juce::MemoryBlock block(samples.size() * kGestureSampleBytes);
            auto* data = static_cast<char*>(block.getData());
            for (std::size_t i = 0; i < samples.size(); ++i)
            {
                writeLittleEndianDouble(data + i * kGestureSampleBytes, samples[i].x);
                writeLittleEndianDouble(data + i * kGestureSampleBytes + sizeof(double), samples[i].y);
            }
            juce::ValueTree gestureTree(ids::gesture);
            gestureTree.setProperty(ids::samples, block, nullptr);
            gestureTree.setProperty(ids::count, static_cast<int>(samples.size()), nullptr);
            anchorTree.appendChild(gestureTree, nullptr);
        }
        tree.appendChild(anchorTree, nullptr);
    }
    return tree;
}

// Renders an equation lane at a morph value into curve; false leaves curve as the render left it.
bool renderEquation(const juce::String& text, double morph, const HarmonicLayer& layer, std::vector<double>& curve)
{
    Services::CompiledLaneEquation equation;
    if (! Services::compileLaneEquation(text, true, equation))
        return false;
    return Services::synthesizeLaneLUT(equation, morph, layer, N, curve);
}
} // namespace

juce::ValueTree LaneMixer::toValueTree() const
{
    // Copy what the tree needs under the lock, then encode without holding it.
    std::vector<Lane> snapshot;
    int laneCount;
    int nextId;
    {
        // Held only while the lanes are copied, so that count, ids and lane contents belong
        // together. Compression is slow and runs later on the snapshot, without blocking other
        // structural edits.
        ScopedStructuralEdit edit(*this);
        laneCount = numLanes.load();
        nextId = nextLaneId;
        snapshot.reserve(static_cast<std::size_t>(laneCount));
        for (int i = 0; i < laneCount; ++i)
        {
            const auto& source = lanes[static_cast<std::size_t>(i)];
            snapshot.push_back(copyLane(source, curveMustBeStored(source)));
        }
    }

    // The jobs are indices into snapshot, and curveBlocks has one slot per lane, so a block is
    // found by lane index. Slots of lanes without a job stay empty.
    std::vector<std::size_t> jobs;
    for (std::size_t i = 0; i < snapshot.size(); ++i)
        if (curveMustBeStored(snapshot[i]) && ! snapshot[i].curve.empty())
            jobs.push_back(i);
    std::vector<juce::MemoryBlock> curveBlocks(snapshot.size());
    compressCurves(snapshot, jobs, curveBlocks);

    juce::ValueTree tree(ids::laneMixer);
    tree.setProperty(ids::formatVersion, kFormatVersion, nullptr);
    tree.setProperty(ids::numLanes, laneCount, nullptr);
    tree.setProperty(ids::nextLaneId, nextId, nullptr);
    tree.setProperty(ids::tableSize, N, nullptr);
    tree.setProperty(ids::mixerMode, static_cast<int>(mixerMode.load()), nullptr);
    tree.setProperty(ids::blendAmount, getBlendAmount(), nullptr);

    for (int i = 0; i < laneCount; ++i)
    {
        const auto& lane = snapshot[static_cast<std::size_t>(i)];
        juce::ValueTree laneTree(ids::lane);
        laneTree.setProperty(ids::index, i, nullptr);
        laneTree.setProperty(ids::laneId, lane.laneId, nullptr);
        laneTree.setProperty(ids::amplitude, lane.amplitude, nullptr);
        laneTree.setProperty(ids::blendDepth, lane.blendDepth, nullptr);
        laneTree.setProperty(ids::modulationDepthSlot1, lane.modulationDepth[0], nullptr);
        laneTree.setProperty(ids::modulationDepthSlot2, lane.modulationDepth[1], nullptr);
        laneTree.setProperty(ids::contentType, static_cast<int>(lane.contentType), nullptr);
        laneTree.setProperty(ids::harmonicNumber, lane.harmonicNumber, nullptr);
        laneTree.setProperty(ids::harmonicStrength, lane.harmonicStrength, nullptr);
        // Empty strings, a false symmetry flag and empty anchor lists are left out to keep the
        // tree small.
        if (lane.equationText.isNotEmpty())
            laneTree.setProperty(ids::equationText, lane.equationText, nullptr);
        if (lane.presetSourcePath.isNotEmpty())
            laneTree.setProperty(ids::presetSourcePath, lane.presetSourcePath, nullptr);
        if (lane.customName.isNotEmpty())
            laneTree.setProperty(ids::customName, lane.customName, nullptr);
        if (lane.oddSymmetryEnabled)
            laneTree.setProperty(ids::oddSymmetryEnabled, true, nullptr);
        if (! lane.splineAnchors.empty())
            laneTree.appendChild(writeAnchors(lane.splineAnchors), nullptr);
        // This condition must match the one that filled jobs; otherwise a lane would get an empty
        // block or lose its compressed curve.
        if (curveMustBeStored(lane) && ! lane.curve.empty())
            laneTree.setProperty(ids::curveDataF32, std::move(curveBlocks[static_cast<std::size_t>(i)]), nullptr);
        tree.appendChild(laneTree, nullptr);
    }
    return tree;
}

namespace
{
int formatOf(const juce::ValueTree& tree)
{
    // A tree without a version number is treated as version 2, and so as the oldest format.
    return readInt(tree, ids::formatVersion, kLegacyFormatVersion);
}

// Trees of the oldest format give every lane its index as id and a fixed lane count.
int storedLaneCount(const juce::ValueTree& tree, int format)
{
    // The clamp bounds the vector that readStoredLaneWeights allocates: a stored count of 0
    // becomes 1, and a huge one becomes kMaxLanes.
    return format > kLegacyFormatVersion
               ? std::clamp(readInt(tree, ids::numLanes, LaneMixer::kNumDefaultLanes), 1, LaneMixer::kMaxLanes)
               : kLegacyLaneCount;
}

LaneMixer::StoredLaneWeights readLaneWeights(const juce::ValueTree& lane, int format, int index)
{
    LaneMixer::StoredLaneWeights weights;
    weights.laneId = format > kLegacyFormatVersion ? readInt(lane, ids::laneId, index) : index;
    weights.amplitude = readDouble(lane, ids::amplitude, 0.0);
    weights.blendDepth = readDouble(lane, ids::blendDepth, 0.0);
    // Before version 7 there was one depth per lane. It goes to the first slot and the second gets
    // 0, so a version 6 lane with depth 0.5 is read as { 0.5, 0.0 }.
    if (format < kSplitModulationVersion)
        weights.modulationDepth = { readDouble(lane, ids::modulationDepth, 0.0), 0.0 };
    else
        weights.modulationDepth = { readDouble(lane, ids::modulationDepthSlot1, 0.0),
                                    readDouble(lane, ids::modulationDepthSlot2, 0.0) };
    return weights;
}
} // namespace

// Reads the weights straight from a tree without touching a mixer. The result has one entry per
// stored lane, in index order; a tree of another type gives an empty vector.
std::vector<LaneMixer::StoredLaneWeights> LaneMixer::readStoredLaneWeights(const juce::ValueTree& tree)
{
    if (! tree.hasType(ids::laneMixer))
        return {};
    const int format = formatOf(tree);
    const int laneCount = storedLaneCount(tree, format);
    std::vector<StoredLaneWeights> result(static_cast<std::size_t>(laneCount));
    // Lanes that have no child in the tree keep these entries, with their index as id.
    for (int i = 0; i < laneCount; ++i)
        result[static_cast<std::size_t>(i)].laneId = i;
    for (const auto& child : tree)
    {
        // Children of another type and lanes without an index both end up as -1 and are skipped.
        // If two children share an index, the later one replaces the earlier.
        const int index = child.hasType(ids::lane) ? readInt(child, ids::index, -1) : -1;
        if (index >= 0 && index < laneCount)
            result[static_cast<std::size_t>(index)] = readLaneWeights(child, format, index);
    }
    return result;
}

// Edits the weights of one lane in the tree, keeping the tree's own format version. The id in
// weights is not written.
void LaneMixer::writeStoredLaneWeights(juce::ValueTree& tree, int laneIndex, const StoredLaneWeights& weights)
{
    if (! tree.hasType(ids::laneMixer))
        return;
    const int format = formatOf(tree);
    // A ValueTree is a handle to shared data, so changing the copied child changes the tree that
    // was passed in.
    for (auto child : tree)
    {
        if (! child.hasType(ids::lane) || readInt(child, ids::index, -1) != laneIndex)
            continue;
        const auto stored = readLaneWeights(child, format, laneIndex);
        auto update = [&child](const juce::Identifier& id, double now, double wanted) {
            // A property is set only when its value differs from what the reader would return. A
            // missing amplitude reads as 0, so asking for 0 does not add the property.
            if (now != wanted)
                child.setProperty(id, wanted, nullptr);
        };
        update(ids::amplitude, stored.amplitude, weights.amplitude);
        update(ids::blendDepth, stored.blendDepth, weights.blendDepth);
        // An older tree has room for one depth only, so the second slot of weights is not stored
        // there.
        if (format < kSplitModulationVersion)
            update(ids::modulationDepth, stored.modulationDepth[0], weights.modulationDepth[0]);
        else
        {
            update(ids::modulationDepthSlot1, stored.modulationDepth[0], weights.modulationDepth[0]);
            update(ids::modulationDepthSlot2, stored.modulationDepth[1], weights.modulationDepth[1]);
        }
    }
}

void LaneMixer::fromValueTree(const juce::ValueTree& tree)
{
    if (! tree.hasType(ids::laneMixer))
        return;

    // Held until the function returns, publish() included. setNumLanes and the fillLane calls
    // below run inside this edit and must remain callable there.
    ScopedStructuralEdit edit(*this);

    const int format = formatOf(tree);
    // Curve data is never inflated past what a table holds, whatever the tree says.
    const int declaredTableSize = readInt(tree, ids::tableSize, N);
    const std::int64_t tableSamples = declaredTableSize <= 0 ? N : std::min(declaredTableSize, N);
    mixerMode.store(readInt(tree, ids::mixerMode, 0));
    blendAmount.store(readDouble(tree, ids::blendAmount, 0.0), std::memory_order_relaxed);

    if (format > kLegacyFormatVersion)
    {
        setNumLanes(readInt(tree, ids::numLanes, kNumDefaultLanes));
        nextLaneId = readInt(tree, ids::nextLaneId, numLanes.load());
    }
    else
    {
        setNumLanes(kLegacyLaneCount);
        nextLaneId = kLegacyLaneCount;
        // The oldest format stores no ids, so each lane is numbered by its index here, including
        // lanes that have no child in the tree. The next free id is then 41.
        for (int i = 0; i < kLegacyLaneCount; ++i)
            lanes[static_cast<std::size_t>(i)].laneId = i;
    }

    // Read back after setNumLanes rather than taken from the tree, so the index check below uses
    // the count actually in force.
    const int laneCount = numLanes.load();
    for (const auto& child : tree)
    {
        if (! child.hasType(ids::lane))
            continue;
        const int index = readInt(child, ids::index, -1);
        if (index < 0 || index >= laneCount)
            continue;

        auto& lane = lanes[static_cast<std::size_t>(index)];
        const auto weights = readLaneWeights(child, format, index);
        lane.laneId = weights.laneId;
        storeWeight(lane.amplitude, weights.amplitude);
        storeWeight(lane.blendDepth, weights.blendDepth);
        storeWeight(lane.modulationDepth[0], weights.modulationDepth[0]);
        storeWeight(lane.modulationDepth[1], weights.modulationDepth[1]);
        lane.contentType = static_cast<LaneContentType>(readInt(child, ids::contentType, 0));
        lane.harmonicNumber = readInt(child, ids::harmonicNumber, 0);
        lane.harmonicStrength = std::clamp(readDouble(child, ids::harmonicStrength, 1.0), -1.0, 1.0);
        lane.equationText = readString(child, ids::equationText);
        lane.presetSourcePath = readString(child, ids::presetSourcePath);
        lane.customName = readString(child, ids::customName);
        lane.oddSymmetryEnabled = readBool(child, ids::oddSymmetryEnabled, false);
        lane.splineAnchors = readAnchors(child);

        // Stored samples take priority over the description. Only a lane with neither curve
        // property goes on to be rebuilt below.
        if (readStoredCurve(child, tableSamples, lane.curve))
            continue;

        if (lane.contentType == LaneContentType::Harmonic)
        {
            if (lane.harmonicNumber != 0)
                fillLaneWithHarmonic(index, lane.harmonicNumber, lane.harmonicStrength);
            else
                fillLaneWithTanh2x(index);
            continue;
        }

        std::vector<double> rendered;
        bool ok = false;
        if (lane.contentType == LaneContentType::Equation && lane.equationText.isNotEmpty())
        {
            // Curves are rebuilt at morph position 0; resynthesizeMorphableLanes renders them
            // again for another position.
            ok = renderEquation(lane.equationText, 0.0, *harmonicLayer, rendered);
        }
        else if (lane.contentType == LaneContentType::Spline && ! lane.splineAnchors.empty())
        {
            // The moved anchors are dropped here, so the lane keeps the anchors exactly as they
            // were loaded.
            std::vector<SplineAnchor> moved;
            ok = Services::synthesizeSplineLaneLUT(lane.splineAnchors, 0.0, N, moved, rendered);
        }
        // A render that fails or has the wrong length gives a silent curve of N zeros, so the lane
        // never ends up with a partial table.
        if (ok && rendered.size() == static_cast<std::size_t>(N))
        {
            std::transform(rendered.begin(), rendered.end(), rendered.begin(), finiteOrZero);
            lane.curve = std::move(rendered);
        }
        else
            lane.curve.assign(static_cast<std::size_t>(N), 0.0);
    }

    publish();
}

// Renders the equation and spline lanes that have a description again for the given morph value.
// Other lanes, such as harmonics, keep their curves.
void LaneMixer::resynthesizeMorphableLanes(double morph)
{
    // Collects whether any lane was rendered, so publish() runs at most once, after the edit has
    // been released, and not at all when nothing changed.
    bool renderedAny = false;
    {
        ScopedStructuralEdit edit(*this);
        const int laneCount = numLanes.load();
        for (int i = 0; i < laneCount; ++i)
        {
            auto& lane = lanes[static_cast<std::size_t>(i)];
            if (lane.contentType == LaneContentType::Equation && lane.equationText.isNotEmpty())
            {
                ensureCurveSize(lane.curve);
                Services::CompiledLaneEquation equation;
                if (Services::compileLaneEquation(lane.equationText, true, equation))
                    renderedAny |= Services::synthesizeLaneLUT(equation, morph, *harmonicLayer, N, lane.curve);
            }
            else if (lane.contentType == LaneContentType::Spline && ! lane.splineAnchors.empty())
            {
                std::vector<SplineAnchor> moved;
                std::vector<double> table;
                // The spline is rendered into temporaries and handed over only on success, so a
                // failure leaves both anchors and curve as they were. On success the moved anchors
                // replace the lane's own and are the starting point of the next call.
                if (Services::synthesizeSplineLaneLUT(lane.splineAnchors, morph, N, moved, table))
                {
                    std::transform(table.begin(), table.end(), table.begin(), finiteOrZero);
                    lane.splineAnchors = std::move(moved);
                    lane.curve = std::move(table);
                    renderedAny = true;
                }
            }
        }
    }
    if (renderedAny)
        publish();
}

// Spreads count samples evenly over N points, keeping the first and last values at the ends. The
// samples must not lie inside out, which is overwritten with zeros first. No samples or a null
// pointer leave those zeros, and a single sample fills the whole curve.
void LaneMixer::resampleLinearInto(const double* samples, std::size_t count, std::vector<double>& out)
{
    out.assign(static_cast<std::size_t>(N), 0.0);
    if (count == 0 || samples == nullptr)
        return;
    if (count == 1)
    {
        std::fill(out.begin(), out.end(), samples[0]);
        return;
    }
    // Distance between output points, measured in input samples. With count equal to N it is 1, so
    // each output point falls on an input sample.
    const double step = static_cast<double>(count - 1) / (N - 1);
    for (int k = 0; k < N; ++k)
    {
        const double p = k * step;
        // j is the sample at or before p and f the fraction beyond it: p = 1.25 gives 0.25 *
        // samples[2] + 0.75 * samples[1]. At the last point p reaches count - 1, and the limits on
        // j and j + 1 keep both reads inside the input.
        const auto j = std::min(static_cast<std::size_t>(p), count - 1);
        const double f = p - static_cast<double>(j);
        out[static_cast<std::size_t>(k)] = samples[std::min(j + 1, count - 1)] * f + (1.0 - f) * samples[j];
    }
}
} // namespace dsp_core
