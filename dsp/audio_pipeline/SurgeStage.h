#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <array>

namespace dsp_core::audio_pipeline
{
// Lets overshoots beyond ±1 through for about durationSeconds, then bends them back to
// ±1; samples within [-1, 1] pass unchanged. Each of the first two channels keeps one
// accumulator per polarity that rises while that polarity overshoots and falls
// otherwise, at `step` per sample.
class SurgeStage final : public AudioProcessingStage
{
public:
    static constexpr int kChannels = 2;

    SurgeStage() = default;
    SurgeStage(double sampleRate, double durationSeconds);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "Surge"; }

    // Sets durationSeconds and recomputes step for the current sample rate.
    void setDurationSeconds(double seconds) noexcept;
    // step = 1 / (sampleRate × durationSeconds) when the duration exceeds one sample, else 1.
    void updateStep() noexcept;

    // Positive and negative overshoot accumulators (0..1) of channel 0 and 1.
    std::array<double, kChannels> positive {};
    std::array<double, kChannels> negative {};

    bool enabled = false; // on in the Surge overflow mode
    double sampleRate = 48000.0;
    double durationSeconds = 0.001;
    double step = 1.0 / 48.0;
};
} // namespace dsp_core::audio_pipeline
