#pragma once

#include <string>

namespace dsp_core::audio_pipeline
{
// Names under which the stages of the chain are registered and found again.
enum class StageTag : int
{
    InputGain = 0,
    AudioInputWriter = 1,
    SoftClip = 2,
    Waveshaper = 3,
    Oversampling = 4,
    DcBlock = 5,
    OutputGain = 6,
    DryWetMix = 7,
    Hysteresis = 8,
    Surge = 9,
    AutoSquash = 10,
    AutoRestore = 11,
    EnvelopeFollower = 12,
    Modulator1 = 13,
    Modulator2 = 14
};

// "inputGain", "audioInputWriter", ...; a value outside the enumeration gives "inputGain".
std::string stageTagToString(StageTag tag);
} // namespace dsp_core::audio_pipeline
