#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/LaneMixer.h"
#include "plugin/PluginSettings.h"
#include "services/preset_library/PresetSerializationService.h"

namespace Presets
{
/** Writes and reads whole-plug-in preset files (".grspreset"): one value tree holding the
    metadata, the parameters, the plug-in settings, the lanes and a small preview of the
    mixed curve at five morph positions. Stateless; message thread. */
struct PluginPresetSerializer
{
    static const juce::Identifier kRootType;
    static constexpr int kWrittenFormatVersion = 3;
    static constexpr int kThumbnailSamples = 128;
    static constexpr int kThumbnailMorphPositionCount = 5;

    // The same record as the curve files' writer: success, the file bytes, an error text.
    using SerializeResult = Service::PresetSerializationService::SerializeResult;

    struct DeserializeResult
    {
        bool success = false;
        juce::ValueTree laneMixerState;
        juce::ValueTree parameters;
        juce::ValueTree pluginSettings;
        juce::String error;
    };

    struct PresetMetadata
    {
        juce::String name;
        juce::String description;
        juce::String tags;
        juce::String artist;
        juce::String createdAt;
        int numLanes = -1;
        int mixerMode = -1;
    };

    /** Never fails; a thumbnail that cannot be computed is left out. Takes the parameter
        state's lock while it copies the parameters. */
    static SerializeResult serialize(const dsp_core::LaneMixer& mixer, juce::AudioProcessorValueTreeState& parameters,
                                     const PluginSettings& settings, const juce::String& artist,
                                     const juce::String& description, const juce::String& tags);

    static DeserializeResult deserialize(const void* data, int size);

    /** Empty strings and -1 counts for anything unreadable. */
    static PresetMetadata extractMetadata(const void* data, int size);
};
} // namespace Presets
