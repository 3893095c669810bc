#pragma once

// Hand-written pieces of "LaneMixer" trees: the encodings the state format defines,
// built without the code under test.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <vector>

namespace state_tree_fixtures
{
inline juce::MemoryBlock zlib(const void* data, size_t size)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zip(out, 6, 15);
        zip.write(data, size);
    }
    return out.getMemoryBlock();
}

// "curveDataF32": little-endian floats, zlib.
inline juce::MemoryBlock floatCurve(const std::vector<double>& samples)
{
    std::vector<char> bytes(samples.size() * 4);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const float f = static_cast<float>(samples[i]);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + static_cast<size_t>(b)] = static_cast<char>((bits >> (8 * b)) & 0xff);
    }
    return zlib(bytes.data(), bytes.size());
}

// "curveData": little-endian doubles, zlib.
inline juce::MemoryBlock doubleCurve(const std::vector<double>& samples)
{
    std::vector<char> bytes(samples.size() * 8);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        uint64_t bits;
        std::memcpy(&bits, &samples[i], 8);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + static_cast<size_t>(b)] = static_cast<char>((bits >> (8 * b)) & 0xff);
    }
    return zlib(bytes.data(), bytes.size());
}

// "samples" of a "Gesture": x then y per sample, little-endian doubles.
inline juce::MemoryBlock gestureSamples(const std::vector<std::pair<double, double>>& samples)
{
    juce::MemoryOutputStream out;
    for (const auto& [x, y] : samples)
    {
        out.writeDouble(x); // the framework writes little-endian
        out.writeDouble(y);
    }
    return out.getMemoryBlock();
}

// Decodes a "curveDataF32" block written by the code under test.
inline std::vector<float> decodeFloatCurve(const juce::MemoryBlock& block)
{
    juce::MemoryInputStream in(block, false);
    juce::GZIPDecompressorInputStream zip(in);
    juce::MemoryOutputStream raw;
    raw.writeFromInputStream(zip, -1);
    std::vector<float> out(raw.getDataSize() / 4);
    std::memcpy(out.data(), raw.getData(), out.size() * 4);
    return out;
}

inline juce::ValueTree root(int formatVersion)
{
    juce::ValueTree tree("LaneMixer");
    tree.setProperty("formatVersion", formatVersion, nullptr);
    return tree;
}

inline juce::ValueTree lane(int index)
{
    juce::ValueTree child("Lane");
    child.setProperty("index", index, nullptr);
    return child;
}
} // namespace state_tree_fixtures
