#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/AutoLevelState.h"

namespace dsp_core::audio_pipeline
{
// Normalises the level ahead of the waveshaper: a peak envelope with hold drives a gain
// towards state->targetLevel / envelope. Gain reductions are immediate, rises are
// smoothed, and the whole effect fades in or out over fadeSeconds when enabled changes.
// The gain of every sample is left in state->gainBuffer for AutoRestoreStage.
class AutoSquashStage final : public AudioProcessingStage
{
public:
    // A gain this close below 1 no longer moves: the rise towards 1 is smaller than a
    // rounding step there.
    static constexpr double kSettledGainError = 1.0e-12;

    explicit AutoSquashStage(AutoLevelState* state);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "AutoSquash"; }

private:
    AutoLevelState* state = nullptr;
    juce::LinearSmoothedValue<double> target { 0.9 };
};
} // namespace dsp_core::audio_pipeline
