#pragma once

#include <vector>

#include <juce_data_structures/juce_data_structures.h>

namespace Service
{
/** Writes and reads curve files (".tfunc"): one value tree of type "Preset" holding a
    metadata block and one curve table, stored as a zlib stream of little-endian
    32-bit floats. Stateless; it never touches the file system. */
struct PresetSerializationService
{
    static constexpr int kTableSize = 16384;
    static constexpr int kWrittenFormatVersion = 5;

    /** Inflated payloads stop at this size: a million double samples (2^20 x 8 bytes).
        No file needs more, and a larger stream is refused instead of filling memory. */
    static constexpr size_t kMaxPayloadBytes = size_t { 1 } << 23;

    struct SerializeResult
    {
        bool success = false;
        juce::MemoryBlock data;
        juce::String error;
    };

    struct DeserializeResult
    {
        bool success = false;
        std::vector<double> table;
        juce::String error;
    };

    struct PresetMetadata
    {
        juce::String name;
        juce::String artist;
        juce::String tags;
        juce::String description;
        juce::String remoteSlug;
    };

    static SerializeResult serializeV5(const std::vector<double>& table, int tableSize, const juce::String& artist);
    static DeserializeResult deserializeV3(const void* data, int size, int tableSize);
    static DeserializeResult deserializeV3FromTree(const juce::ValueTree& tree, int tableSize);
    static PresetMetadata extractMetadata(const void* data, int size);
};
} // namespace Service
