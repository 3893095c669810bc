#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/PluginAudioProcessor.h"
#include "support/BareProcessor.h"
#include "support/TreeBytes.h"

namespace preset_test
{
using grs_test::fromBytes;
using grs_test::toBytes;

/** The plug-in's parameter tree on a bare processor, with one extra processor-owned
    parameter standing in for an automation slot. */
class PresetTestProcessor : public grs_test::BareProcessor
{
public:
    PresetTestProcessor() : apvts(*this, nullptr, "PARAMETERS", PluginAudioProcessor::createParameterLayout())
    {
        addParameter(
            new juce::AudioParameterFloat(juce::ParameterID { "auto_slot_0", 1 }, "Lane 00 Amount", 0.0f, 1.0f, 0.0f));
    }

    juce::AudioProcessorValueTreeState apvts;
};

/** The 640 thumbnail values of a written file, by position; empty without a thumbnail. */
inline std::vector<std::vector<float>> thumbnailRows(const juce::MemoryBlock& file)
{
    const auto thumbnail = fromBytes(file).getChildWithName("Thumbnail");
    std::vector<std::vector<float>> rows;
    const auto* block = thumbnail.getProperty("samples").getBinaryData();
    if (block == nullptr || block->getSize() != 640 * 4)
        return rows;
    const auto* bytes = static_cast<const unsigned char*>(block->getData());
    for (int p = 0; p < 5; ++p)
    {
        std::vector<float> row(128);
        for (int j = 0; j < 128; ++j)
        {
            const auto* at = bytes + (p * 128 + j) * 4;
            const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
                                       | (static_cast<std::uint32_t>(at[2]) << 16)
                                       | (static_cast<std::uint32_t>(at[3]) << 24);
            std::memcpy(&row[static_cast<size_t>(j)], &bits, 4);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
} // namespace preset_test
