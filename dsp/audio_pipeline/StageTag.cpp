/*
 * Maps each tag to the fixed string that StageHandles uses as its map key, so every enumerator
 * needs a distinct string here or two stages would share one entry.
 */
#include "dsp/audio_pipeline/StageTag.h"

namespace dsp_core::audio_pipeline
{
std::string stageTagToString(StageTag tag)
{
    switch (tag)
    {
        case StageTag::InputGain: return "inputGain";
        case StageTag::AudioInputWriter: return "audioInputWriter";
        case StageTag::SoftClip: return "softClip";
        case StageTag::Waveshaper: return "waveshaper";
        case StageTag::Oversampling: return "oversampling";
        case StageTag::DcBlock: return "dcBlock";
        case StageTag::OutputGain: return "outputGain";
        case StageTag::DryWetMix: return "dryWetMix";
        case StageTag::Hysteresis: return "hysteresis";
        case StageTag::Surge: return "surge";
        case StageTag::AutoSquash: return "autoSquash";
        case StageTag::AutoRestore: return "autoRestore";
        case StageTag::EnvelopeFollower: return "envelopeFollower";
        case StageTag::Modulator1: return "modulator1";
        case StageTag::Modulator2: return "modulator2";
    }
    // Reached by an integer cast from outside the enumeration, such as 15; in StageHandles that
    // value then addresses the InputGain entry.
    return "inputGain";
}
} // namespace dsp_core::audio_pipeline
