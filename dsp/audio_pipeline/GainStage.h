#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <juce_dsp/juce_dsp.h>

namespace dsp_core::audio_pipeline
{
// A linear gain ramped over 10 ms towards its target. Untouched buffers until prepared.
class GainStage : public AudioProcessingStage
{
public:
    static constexpr double kRampSeconds = 0.01;

    GainStage() = default;

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "Gain"; }

    // Linear factor (0 for -100 dB or less); the owner writes it before each block.
    // Non-finite values are ignored.
    void setGainLinear(double target) noexcept;
    double getGainLinear() const noexcept { return gain.getGainLinear(); }
    bool isPrepared() const noexcept { return prepared; }

private:
    juce::dsp::Gain<double> gain;
    int numChannels = 2;
    bool prepared = false;
};
} // namespace dsp_core::audio_pipeline
