/*
 * Builds curve files from a description and supplies the sample tables and zlib helpers the tests
 * share. A recipe is turned into a tree, and the tree into bytes, with payloads prepared
 * beforehand by the encoders here. Absent optionals leave their property out, which is how tests
 * produce incomplete files. The tables and payloads are computed the same way on each call, so
 * expected values can be rebuilt instead of stored.
 */
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <zlib.h>
#include "support/TreeBytes.h"

// Builders and decoders for curve-file tests. Payloads are made and inflated with zlib
// itself, and trees decoded with the framework's reader, so the tests do not check the
// service against its own code.
namespace curve_test
{
using grs_test::toBytes;

// Writes 4 bytes per sample, lowest byte first, whatever the byte order of the machine. For
// example 1.0 has the float bits 0x3F800000 and is stored as 00 00 80 3F.
inline juce::MemoryBlock floatPayload(const std::vector<double>& samples)
{
    juce::MemoryBlock block(samples.size() * 4);
    auto* bytes = static_cast<unsigned char*>(block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto value = static_cast<float>(samples[i]);
        // memcpy takes over the bit pattern unchanged. A cast to an integer would convert the
        // value instead, turning 0.5 into 0.
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return block;
}

// The 8-byte counterpart, with no rounding step, so -0.0, NaN and infinities keep their exact
// bits.
inline juce::MemoryBlock doublePayload(const std::vector<double>& samples)
{
    juce::MemoryBlock block(samples.size() * 8);
    auto* bytes = static_cast<unsigned char*>(block.getData());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &samples[i], 8);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + static_cast<size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return block;
}

inline juce::MemoryBlock zlibCompress(const juce::MemoryBlock& raw, int level = 9)
{
    // compressBound gives the worst-case size for this input, so the output buffer is large enough
    // even for data that does not shrink or for level 0.
    auto bound = compressBound(static_cast<uLong>(raw.getSize()));
    juce::MemoryBlock out(bound);
    auto size = static_cast<uLongf>(bound);
    compress2(static_cast<Bytef*>(out.getData()), &size, static_cast<const Bytef*>(raw.getData()),
              static_cast<uLong>(raw.getSize()), level);
    // compress2 has replaced size with the number of bytes it wrote. Without the trim, unused
    // buffer bytes would follow the stream.
    out.setSize(size);
    return out;
}

/** Inflates a complete zlib stream; nullopt when it is not one. */
inline std::optional<juce::MemoryBlock> zlibInflate(const juce::MemoryBlock& compressed, size_t expectedSize)
{
    // The 16 spare bytes let a slightly too long stream inflate fully, so the caller sees the
    // wrong size. A stream longer than that does not fit and gives nullopt, as a truncated one
    // does.
    juce::MemoryBlock out(expectedSize + 16);
    auto size = static_cast<uLongf>(out.getSize());
    if (uncompress(static_cast<Bytef*>(out.getData()), &size, static_cast<const Bytef*>(compressed.getData()),
                   static_cast<uLong>(compressed.getSize()))
        != Z_OK)
        return std::nullopt;
    out.setSize(size);
    return out;
}

/** What a hand-made curve file holds; the defaults are the written form. */
struct CurveFileRecipe
{
    std::optional<int> formatVersion = 5;
    bool withMetadata = true;
    // The first four are written even when empty. An empty remoteSlug leaves its property out.
    juce::String name, artist, tags, description, remoteSlug;
    bool withTransferFunction = true;
    bool withBaseLayer = true;
    std::optional<juce::String> compression = juce::String("zlib");
    // Both payloads are unset by default, so a recipe that sets neither yields a baseLayer without
    // data. Setting both writes both, which the precedence test relies on.
    std::optional<juce::var> dataF32;
    std::optional<juce::var> data;
    std::optional<int> tableSize = 16384;
    juce::Identifier rootType { "Preset" };
};

// Values are written as given, with no check that they fit together, so a recipe can claim zlib
// over plain bytes. withBaseLayer has no effect when withTransferFunction is false, because the
// layer is a child of that element.
inline juce::ValueTree buildTree(const CurveFileRecipe& recipe)
{
    juce::ValueTree root(recipe.rootType);
    if (recipe.formatVersion)
        root.setProperty("formatVersion", *recipe.formatVersion, nullptr);

    if (recipe.withMetadata)
    {
        juce::ValueTree metadata("metadata");
        metadata.setProperty("name", recipe.name, nullptr);
        metadata.setProperty("artist", recipe.artist, nullptr);
        metadata.setProperty("tags", recipe.tags, nullptr);
        metadata.setProperty("description", recipe.description, nullptr);
        if (recipe.remoteSlug.isNotEmpty())
            metadata.setProperty("remoteSlug", recipe.remoteSlug, nullptr);
        root.appendChild(metadata, nullptr);
    }

    if (recipe.withTransferFunction)
    {
        juce::ValueTree transferFunction("transferFunction");
        if (recipe.tableSize)
            transferFunction.setProperty("tableSize", *recipe.tableSize, nullptr);
        if (recipe.withBaseLayer)
        {
            juce::ValueTree baseLayer("baseLayer");
            if (recipe.compression)
                baseLayer.setProperty("compression", *recipe.compression, nullptr);
            if (recipe.dataF32)
                baseLayer.setProperty("dataF32", *recipe.dataF32, nullptr);
            if (recipe.data)
                baseLayer.setProperty("data", *recipe.data, nullptr);
            transferFunction.appendChild(baseLayer, nullptr);
        }
        root.appendChild(transferFunction, nullptr);
    }
    return root;
}

inline juce::MemoryBlock buildFile(const CurveFileRecipe& recipe)
{
    return toBytes(buildTree(recipe));
}

inline std::vector<double> linearRamp(size_t count, double from, double to)
{
    std::vector<double> samples(count);
    // Sample i is from + (to - from) * i / (count - 1), so 3 samples from 0 to 1 give 0, 0.5 and
    // 1. A single sample returns from, which avoids dividing 0 by 0, and a count of 0 gives an
    // empty vector.
    for (size_t i = 0; i < count; ++i)
        samples[i] = count == 1 ? from : from + (to - from) * static_cast<double>(i) / static_cast<double>(count - 1);
    return samples;
}

/** A table whose samples are all exactly representable in single precision. */
inline std::vector<double> floatExactTable()
{
    // Index 0 gives -1, 8192 gives 0 and 16383 gives 8191 / 8192. Each is a small integer divided
    // by a power of two, which fits easily in the 24 significant bits of a float.
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<double>(static_cast<int>(i) - 8192) / 8192.0;
    return table;
}
} // namespace curve_test
