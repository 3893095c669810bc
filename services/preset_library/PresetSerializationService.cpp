/*
 * Converts a transfer function table to and from the bytes of a preset tree, and reads the
 * metadata texts of such a tree. Writing narrows the samples to little-endian floats, deflates
 * them and stores them as a binary property of the baseLayer child. Reading parses the tree,
 * checks version and structure, takes sample width and compression from baseLayer, and builds a
 * table of the size the caller asks for, whatever number of samples was stored. Problems found on
 * the way come back as an error text in the result.
 */
#include "services/preset_library/PresetSerializationService.h"
#include "services/preset_library/PresetFileIds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/StateTreeReading.h"
#include "services/common/ValueTreeStreamReader.h"

namespace Service
{
namespace
{
const juce::Identifier kPresetType { "Preset" };
using namespace Service::preset_file_ids;
const juce::Identifier kTransferFunctionType { "transferFunction" };
const juce::Identifier kTableSizeProp { "tableSize" };
const juce::Identifier kBaseLayerType { "baseLayer" };
const juce::Identifier kCompressionProp { "compression" };
// The property name tells the sample width: dataF32 holds 4-byte floats, data holds 8-byte
// doubles. The writer uses only dataF32; the reader takes either.
const juce::Identifier kDataF32Prop { "dataF32" };
const juce::Identifier kDataF64Prop { "data" };

constexpr int kCompressionLevel = 9;
constexpr int kInflateChunkBytes = 8192;

using DeserializeResult = PresetSerializationService::DeserializeResult;

DeserializeResult failure(const juce::String& error)
{
    DeserializeResult result;
    result.error = error;
    return result;
}

juce::String payloadTooLargeError()
{
    // The text says "more than" because inflating stops at the cap, so the full size is not known.
    return "Base layer payload too large: more than "
           + juce::String(static_cast<juce::int64>(PresetSerializationService::kMaxPayloadBytes)) + " bytes";
}

// Inflates a zlib stream chunk by chunk. What was inflated before a damaged part stays;
// only a stream that inflates beyond the cap fails. The output grows by doubling but
// never reserves more than the cap.
bool inflateZlib(const juce::MemoryBlock& payload, std::vector<char>& out)
{
    // The memory stream reads the payload in place, without a copy, so the payload must outlive
    // the inflater; the inflater owns and deletes the memory stream.
    juce::GZIPDecompressorInputStream inflater(new juce::MemoryInputStream(payload, false), true,
                                               juce::GZIPDecompressorInputStream::zlibFormat);
    constexpr auto kCap = PresetSerializationService::kMaxPayloadBytes;
    char chunk[kInflateChunkBytes];

    for (;;)
    {
        const int numRead = inflater.read(chunk, kInflateChunkBytes);
        // The end of the data and a damaged part both end here, possibly with nothing inflated;
        // the caller rejects a result shorter than one sample.
        if (numRead <= 0)
            return true;

        const auto needed = out.size() + static_cast<size_t>(numRead);
        // Tested before the chunk is added, so the output never holds more than the cap.
        if (needed > kCap)
            return false;
        // With full chunks and a cap above these sizes, the requests run 8192, 16384, then 32768
        // bytes for a need of 24576.
        if (needed > out.capacity())
            out.reserve(std::min(kCap, std::max(needed, out.capacity() * 2)));
        out.insert(out.end(), chunk, chunk + numRead);

        if (inflater.isExhausted())
            return true;
    }
}

// Any width other than 4 is read as 8, and the caller must make sure that many bytes are there.
// The value is assembled in little-endian order on every host, and its bits are then copied with
// memcpy, since reading them through a cast pointer would break the aliasing rules.
double readSample(const char* bytes, size_t width)
{
    if (width == 4)
    {
        auto bits = juce::ByteOrder::littleEndianInt(bytes);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return static_cast<double>(value);
    }

    auto bits = juce::ByteOrder::littleEndianInt64(bytes);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Builds the table straight from the payload bytes, resampling linearly when the
// payload holds another number of samples (first and last samples are kept exactly).
std::vector<double> tableFromPayload(const char* bytes, size_t count, size_t width, int tableSize)
{
    const auto at = [bytes, width](size_t index) { return readSample(bytes + index * width, width); };
    // Needs a positive tableSize and at least one sample; deserializeV3FromTree checks both before
    // calling.
    std::vector<double> out(static_cast<size_t>(tableSize));

    if (count == out.size())
    {
        for (size_t i = 0; i < count; ++i)
            out[i] = at(i);
        return out;
    }

    // Must come before the step is computed: a tableSize of 1 would divide by zero, and a single
    // sample has no neighbour to blend with.
    if (count == 1 || tableSize == 1)
    {
        std::fill(out.begin(), out.end(), at(0));
        return out;
    }

    // Spreads the output points evenly from the first to the last sample. For samples 0, 1, 4 and
    // a tableSize of 5 the step is 0.5, which gives 0, 0.5, 1, 2.5, 4.
    const double step = static_cast<double>(count - 1) / static_cast<double>(tableSize - 1);
    for (int j = 0; j < tableSize; ++j)
    {
        const double p = j * step;
        const auto i = static_cast<size_t>(p);
        const double f = p - static_cast<double>(i);
        // The last point falls on the last sample, where i + 1 would lie past the end: with 3
        // samples, i = 2 gives k = 2.
        const auto k = std::min(i + 1, count - 1);
        out[static_cast<size_t>(j)] = (1.0 - f) * at(i) + at(k) * f;
    }
    return out;
}
} // namespace

PresetSerializationService::SerializeResult PresetSerializationService::serializeV5(const std::vector<double>& table,
                                                                                    int tableSize,
                                                                                    const juce::String& artist)
{
    SerializeResult result;

    // The sign is tested first, because a negative tableSize would turn into a huge number in the
    // cast.
    if (tableSize <= 0 || table.size() != static_cast<size_t>(tableSize))
    {
        result.error = "Base layer size mismatch: expected " + juce::String(tableSize) + ", got "
                       + juce::String(static_cast<juce::int64>(table.size()));
        return result;
    }

    juce::ValueTree root(kPresetType);
    root.setProperty(kFormatVersionProp, kWrittenFormatVersion, nullptr);

    juce::ValueTree metadata(kMetadataType);
    // Only the artist comes from the caller; name, tags and description are written as empty
    // texts.
    metadata.setProperty(kNameProp, juce::String(), nullptr);
    metadata.setProperty(kArtistProp, artist, nullptr);
    metadata.setProperty(kTagsProp, juce::String(), nullptr);
    metadata.setProperty(kDescriptionProp, juce::String(), nullptr);
    root.appendChild(metadata, nullptr);

    juce::ValueTree transferFunction(kTransferFunctionType);
    transferFunction.setProperty(kTableSizeProp, tableSize, nullptr);

    juce::MemoryBlock raw(table.size() * sizeof(float));
    auto* rawBytes = static_cast<char*>(raw.getData());
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Narrowing halves the raw size but costs precision: 0.1 is read back as about
        // 0.1000000015. A table of 1024 samples makes 4096 raw bytes.
        const auto value = static_cast<float>(table[i]);
        juce::uint32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        // Swaps on big-endian hosts only, so the stored bytes have the order readSample expects.
        bits = juce::ByteOrder::swapIfBigEndian(bits);
        std::memcpy(rawBytes + i * sizeof(bits), &bits, sizeof(bits));
    }

    juce::MemoryBlock compressed;
    {
        // The braces end both streams before the block is read: a MemoryOutputStream may leave its
        // block larger than the data until it is flushed or destroyed. The deflater is declared
        // second, so it is destroyed before the stream it writes to.
        juce::MemoryOutputStream compressedStream(compressed, false);
        juce::GZIPCompressorOutputStream deflater(compressedStream, kCompressionLevel);
        deflater.write(raw.getData(), raw.getSize());
        deflater.flush(); // finishes the stream
    }

    juce::ValueTree baseLayer(kBaseLayerType);
    baseLayer.setProperty(kCompressionProp, "zlib", nullptr);
    baseLayer.setProperty(kDataF32Prop, compressed, nullptr);
    transferFunction.appendChild(baseLayer, nullptr);
    root.appendChild(transferFunction, nullptr);

    juce::MemoryOutputStream fileStream(result.data, false);
    root.writeToStream(fileStream);
    // Trims result.data to the bytes written; the stream is still alive when the result is
    // returned.
    fileStream.flush();
    result.success = true;
    return result;
}

PresetSerializationService::DeserializeResult PresetSerializationService::deserializeV3(const void* data, int size,
                                                                                        int tableSize)
{
    // The size has to be positive before it is cast to an unsigned type below.
    if (data == nullptr || size <= 0)
        return failure("Invalid data: null or empty");

    const auto tree = ValueTreeStreamReader::readFromData(data, static_cast<size_t>(size));
    if (! tree.isValid())
        return failure("Failed to parse ValueTree from data");

    return deserializeV3FromTree(tree, tableSize);
}

PresetSerializationService::DeserializeResult PresetSerializationService::deserializeV3FromTree(
    const juce::ValueTree& tree, int tableSize)
{
    if (! tree.isValid())
        return failure("Invalid ValueTree");
    if (! tree.hasType(kPresetType))
        return failure("ValueTree is not a Preset type");

    // The fallback of 0 is refused like any version below 3. Past this check the version plays no
    // part: how the samples are decoded depends on baseLayer's properties alone.
    const int version = dsp_core::state_tree::readInt(tree, kFormatVersionProp, 0);
    if (version < 3 || version > 5)
        return failure("Unsupported format version: " + juce::String(version) + " (expected 3, 4, or 5)");

    const auto transferFunction = tree.getChildWithName(kTransferFunctionType);
    if (! transferFunction.isValid())
        return failure("Missing transferFunction element");

    const auto baseLayer = transferFunction.getChildWithName(kBaseLayerType);
    if (! baseLayer.isValid() || (! baseLayer.hasProperty(kDataF32Prop) && ! baseLayer.hasProperty(kDataF64Prop)))
        return failure("Missing or invalid baseLayer element");

    // When both properties are present, dataF32 wins.
    const bool singlePrecision = baseLayer.hasProperty(kDataF32Prop);
    const size_t sampleWidth = singlePrecision ? 4 : 8;
    const auto& payloadValue = baseLayer.getProperty(singlePrecision ? kDataF32Prop : kDataF64Prop);
    // Without a compression property the payload is taken as raw samples.
    const auto compression = baseLayer.hasProperty(kCompressionProp)
                                 ? dsp_core::state_tree::textOf(baseLayer.getProperty(kCompressionProp))
                                 : juce::String("none");

    const auto* payload = payloadValue.getBinaryData();
    if (payload == nullptr)
        return failure("Failed to extract binary data from baseLayer");

    // Declared outside the branch because bytes may point into it until the table is built; for
    // raw data bytes points into the tree's own block.
    std::vector<char> inflated;
    const char* bytes = static_cast<const char*>(payload->getData());
    size_t numBytes = payload->getSize();
    if (compression == "zlib")
    {
        if (! inflateZlib(*payload, inflated))
            return failure(payloadTooLargeError());
        bytes = inflated.data();
        numBytes = inflated.size();
    }
    else if (compression == "none")
    {
        // Raw samples get the same limit as inflated ones.
        if (numBytes > kMaxPayloadBytes)
            return failure(payloadTooLargeError());
    }
    else
    {
        return failure("Unsupported compression type: " + compression);
    }

    // Rounds down, so a partial sample at the end is ignored: 10 bytes of 4-byte samples count as
    // 2.
    const size_t count = numBytes / sampleWidth;
    if (count < 1)
        return failure("Empty base layer payload");

    if (tableSize <= 0)
        return failure("Invalid table size: " + juce::String(tableSize));

    DeserializeResult result;
    result.table = tableFromPayload(bytes, count, sampleWidth, tableSize);
    // A damaged or hostile payload may hold NaN or infinite samples (or finite ones whose
    // resampling overflows): they become 0, as they do in a lane read from a state.
    std::replace_if(result.table.begin(), result.table.end(), [](double v) { return ! std::isfinite(v); }, 0.0);
    result.success = true;
    return result;
}

// Parses the tree but neither checks the version nor decodes the table, so a preset with an
// unusable table still yields its texts. Each failure returns empty fields, which the caller
// cannot tell from blank metadata.
PresetSerializationService::PresetMetadata PresetSerializationService::extractMetadata(const void* data, int size)
{
    PresetMetadata metadata;
    if (data == nullptr || size <= 0)
        return metadata;

    const auto tree = ValueTreeStreamReader::readFromData(data, static_cast<size_t>(size));
    if (! tree.isValid() || ! tree.hasType(kPresetType))
        return metadata;

    const auto block = tree.getChildWithName(kMetadataType);
    if (! block.isValid())
        return metadata;

    metadata.name = dsp_core::state_tree::textOf(block.getProperty(kNameProp));
    metadata.artist = dsp_core::state_tree::textOf(block.getProperty(kArtistProp));
    metadata.tags = dsp_core::state_tree::textOf(block.getProperty(kTagsProp));
    metadata.description = dsp_core::state_tree::textOf(block.getProperty(kDescriptionProp));
    metadata.remoteSlug = dsp_core::state_tree::textOf(block.getProperty(kRemoteSlugProp));
    return metadata;
}
} // namespace Service
