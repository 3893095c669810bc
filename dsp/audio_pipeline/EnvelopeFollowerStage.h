#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <atomic>

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace dsp_core::audio_pipeline
{
// RMS envelope follower of a modulator slot. It leaves the audio alone and writes one
// linear level in [0, 1] per block to *output: a 15 ms mean square of the detector
// input (optionally high-passed, scaled by gain) followed by a decibel-domain
// attack/release whose release speeds up (up to 7x) the further the envelope sits above
// the input.
//
// The detector reads detectorInput when it is set (the sidechain), else the block
// itself. The sidechain holds host-rate audio while this stage may run inside the
// oversampler, so the attack, release, RMS window and high-pass are then evaluated at
// the detector's own rate: detectorSampleRate when it is set, otherwise the prepared
// rate divided by the oversampling factor, which is the prepared block length divided
// by the detector buffer's length (the owner sizes the sidechain to the host block).
class EnvelopeFollowerStage final : public AudioProcessingStage
{
public:
    using Filter = juce::dsp::IIR::Filter<double>;
    using Coefficients = juce::dsp::IIR::Coefficients<double>;

    // The filter bank is allocated in prepareToPlay for this many detector channels;
    // channels beyond it are not read, so process never allocates.
    static constexpr int kMaxDetectorChannels = 8;
    static constexpr double kFloorDb = -120.0;
    static constexpr double kRmsSeconds = 0.015;

    explicit EnvelopeFollowerStage(std::atomic<double>* output = nullptr);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "EnvelopeFollower"; }

    // attackSeconds / releaseSeconds and their coefficients at the current sample rate.
    void setTimes(double attack, double release) noexcept;
    // highPassEnabled; when on, highPassHz clamped to [20, 500] and the shared
    // coefficients recomputed in place (no allocation). Off keeps the last cutoff.
    void setHighPass(bool enable, double hz) noexcept;

    // 1 - exp(-1 / (seconds × rate)), or 1 when seconds is not positive.
    static double coefficientFor(double seconds, double rate) noexcept;
    // Writes the normalised first-order high-pass b0, b1, a1 for hz at rate.
    static void writeHighPass(Coefficients& target, double hz, double rate) noexcept;

    std::atomic<double>* output = nullptr;
    bool active = false;
    double gain = 1.0;
    bool highPassEnabled = false;
    double highPassHz = 100.0;
    const juce::AudioBuffer<double>* detectorInput = nullptr;
    // Rate of detectorInput; 0 derives it from the block lengths (see above).
    double detectorSampleRate = 0.0;
    double sampleRate = 48000.0;
    double attackSeconds = 0.005;
    double releaseSeconds = 0.15;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double rmsCoeff = 0.0;
    double envelopeDb = kFloorDb;
    double meanSquare = 0.0;
    std::vector<Filter> filters;
    Coefficients::Ptr coefficients;

private:
    int detectorFrames(int blockSamples, int detectorSamples, double& rate) const noexcept;
    void useCoefficients(const Coefficients::Ptr& wanted, int channels) noexcept;

    int preparedBlockSize = 0;
    int filtersInUse = 0;
    // High-pass for a detector running at another rate than the stage, and the rate and
    // cutoff it was computed for.
    Coefficients::Ptr detectorCoefficients;
    double detectorCoefficientsRate = 0.0;
    double detectorCoefficientsHz = 0.0;
};
} // namespace dsp_core::audio_pipeline
