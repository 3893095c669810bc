#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <memory>

namespace dsp_core::audio_pipeline
{
// Wraps one inner stage and mixes its output with the input: out = dry (1 - m) + wet m,
// with m (0 dry .. 1 wet) ramped linearly over 10 ms. Serves up to kMaxChannels channels
// (further channels pass the inner stage's output); a block longer than prepared is
// processed in prepared-size pieces, so nothing allocates once prepared.
class DryWetMixStage : public AudioProcessingStage
{
public:
    static constexpr int kMaxChannels = 8;
    static constexpr double kRampSeconds = 0.01;

    explicit DryWetMixStage(std::unique_ptr<AudioProcessingStage> innerStage);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override;
    int getLatencySamples() const override;

    // Mix target, clamped to [0, 1]; the owner writes it before each block.
    void setMix(double target) noexcept;
    double getMixTarget() const noexcept { return mix.getTargetValue(); }
    double getCurrentMix() const noexcept { return mix.getCurrentValue(); }

    AudioProcessingStage* getInner() const noexcept { return inner.get(); }

private:
    void processChunk(juce::AudioBuffer<double>& chunk);

    std::unique_ptr<AudioProcessingStage> inner;
    juce::AudioBuffer<double> dryBuffer;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> mix;
    int capacity = 0; // samples per channel the dry buffer holds
};
} // namespace dsp_core::audio_pipeline
