#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/AutoLevelState.h"

namespace dsp_core::audio_pipeline
{
// Undoes AutoSquashStage after the waveshaper: divides every sample by the gain the
// squash stage recorded for it in the same block.
class AutoRestoreStage final : public AudioProcessingStage
{
public:
    explicit AutoRestoreStage(AutoLevelState* state);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override {}
    juce::String getName() const override { return "AutoRestore"; }

private:
    AutoLevelState* state = nullptr;
};
} // namespace dsp_core::audio_pipeline
