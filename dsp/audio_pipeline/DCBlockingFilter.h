#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <vector>

namespace dsp_core::audio_pipeline
{
// First-order high-pass per channel (-3 dB at cutoffHz, 5 Hz by default) that removes DC
// from the shaped signal. Disabled, it passes finite samples bit-exactly and keeps its state.
class DCBlockingFilter : public AudioProcessingStage
{
public:
    static constexpr double kDefaultCutoffHz = 5.0;
    static constexpr int kPreparedChannels = 2;

    explicit DCBlockingFilter(bool enabled = true, double cutoffHz = kDefaultCutoffHz, double sampleRate = 48000.0);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    // Allocates only when the buffer's channel count differs from the filter count.
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "DCBlockingFilter"; }

    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }
    double getCutoffHz() const noexcept { return cutoffHz; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumFilters() const noexcept { return (int) filters.size(); }

private:
    // One channel's filter in transposed direct form II, normalised (a0 = 1):
    // y = b0 x + s, s = b1 x - a1 y. A new filter passes its input (b0 = 1) until the
    // coefficients are designed.
    struct FirstOrderSection
    {
        double b0 = 1.0, b1 = 0.0, a1 = 0.0;
        double state = 0.0;

        // Filters x through f (and z through g).
        static void process(FirstOrderSection& f, double* x, int numSamples) noexcept;
        static void process(FirstOrderSection& f, double* x, FirstOrderSection& g, double* z, int numSamples) noexcept;
    };

    void resizeFilters(int count);
    void updateCoefficients() noexcept;

    bool enabled = true;
    double cutoffHz = kDefaultCutoffHz;
    std::vector<FirstOrderSection> filters;
    double sampleRate = 48000.0;
};
} // namespace dsp_core::audio_pipeline
