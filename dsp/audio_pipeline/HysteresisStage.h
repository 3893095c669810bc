#pragma once

#include "dsp/HysteresisProcessor.h"
#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <array>

namespace dsp_core
{
class AudioEngine;
class SeamlessTransferFunction;
} // namespace dsp_core

namespace dsp_core::audio_pipeline
{
// The waveshaper of the chain. It adopts a newly rendered table once per block and
// shapes the audio either directly through the current table or through a magnetic
// hysteresis model (one per channel, first two channels) whose anhysteretic curve is that
// table. Switching hysteresis on runs the model silently for 25 ms (warm-up, so its state
// settles), then fades from the lookup to the model over 25 ms; switching off fades back
// over 25 ms. The model's output carries a makeup gain that grows with the loop width.
class HysteresisStage final : public AudioProcessingStage
{
public:
    enum TransitionMode
    {
        kSteady = 0,
        kWarmUp = 1,
        kFadingIn = 2,
        kFadingOut = 3
    };

    static constexpr int kModelChannels = 2;
    static constexpr double kTransitionSeconds = 0.025;
    static constexpr double kSmoothingSeconds = 0.01;
    // Makeup gain by hysteresis width, in steps of 0.1 from 0 to 1.
    static constexpr std::array<double, 11> kMakeupTable { 1.0,   1.039, 1.081, 1.126, 1.175, 1.229,
                                                           1.288, 1.352, 1.424, 1.504, 1.593 };

    explicit HysteresisStage(SeamlessTransferFunction* transferFunction);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "Hysteresis"; }

    // The model over [start, start + count) of the first two channels, with the makeup
    // gain and the table crossfade advanced per sample frame.
    void processSteadyHysteresis(juce::AudioBuffer<double>& buffer, int start, int count);

    // 1 when hysteresis is off or the width is negative, 1.593 above 1, else the table
    // interpolated linearly.
    static double computeMakeupForWidth(double width, bool hysteresisOn = true) noexcept;

    // Reversibility target of both models (0.98 at width 0 down to 0.05 at width 1).
    void setDriveTarget(double reversibility) noexcept;
    void setMakeupTarget(double gain) noexcept { makeup.setTargetValue(gain); }
    double getMakeupTarget() const noexcept { return makeup.getTargetValue(); }

    HysteresisProcessor& getProcessor(int channel) noexcept { return processors[(size_t) channel]; }
    int getTransitionMode() const noexcept { return transitionMode; }
    int getTransitionPosition() const noexcept { return transitionPosition; }
    int getTransitionLength() const noexcept { return transitionLength; }
    bool isHysteresisActive() const noexcept { return hysteresisActive; }

    // The plug-in's hysteresis setting, written by the owner every block.
    bool hysteresisEnabled = true;

private:
    void processTransitions(juce::AudioBuffer<double>& buffer, int start);
    void processPlain(juce::AudioBuffer<double>& buffer, int start);
    void resetModels() noexcept;

    SeamlessTransferFunction* transferFunction = nullptr;
    std::array<HysteresisProcessor, kModelChannels> processors;
    juce::LinearSmoothedValue<double> makeup { 1.0 };
    int transitionMode = kSteady;
    int transitionPosition = 0;
    int transitionLength = (int) (44100.0 * kTransitionSeconds);
    bool hysteresisActive = false;
};
} // namespace dsp_core::audio_pipeline
