// A whole preset file's bytes through the preset reader and its metadata reader; a preset
// that reads is then taken into a lane mixer (reused, as the plug-in's is) the way a load
// does, its equation lanes compiled and rendered.
#include "FuzzSupport.h"

#include "dsp/LaneMixer.h"
#include "plugin/presets/PluginPresetSerializer.h"

#include <cmath>

using Presets::PluginPresetSerializer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static dsp_core::LaneMixer mixer;
    const auto length = static_cast<int>(size);
    const auto preset = PluginPresetSerializer::deserialize(data, length);
    PluginPresetSerializer::extractMetadata(data, length);

    GRS_FUZZ_CHECK(preset.success == preset.error.isEmpty(), preset.error);
    if (! preset.success)
        return 0;

    GRS_FUZZ_CHECK(preset.laneMixerState.hasType("LaneMixer"), "lane tree type");
    GRS_FUZZ_CHECK(preset.parameters.hasType("PARAMETERS"), "parameter tree type");
    GRS_FUZZ_CHECK(preset.pluginSettings.hasType("pluginSettings"), "settings tree type");
    mixer.fromValueTree(preset.laneMixerState);
    GRS_FUZZ_CHECK(mixer.getNumLanes() >= 1 && mixer.getNumLanes() <= 100, juce::String(mixer.getNumLanes()));
    for (int i = 0; i < mixer.getNumLanes(); ++i)
        for (const double v : mixer.getLane(i)->curve)
            GRS_FUZZ_CHECK(std::isfinite(v), "lane " + juce::String(i));
    return 0;
}
