#include "dsp/audio_pipeline/GainStage.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

#include <cfloat>
#include <cmath>

namespace dsp_core::audio_pipeline
{
void GainStage::prepareToPlay(double sampleRate, int blockSize, int channels)
{
    numChannels = channels;
    gain.prepare({ sampleRate, (juce::uint32) juce::jmax(0, blockSize), (juce::uint32) juce::jmax(0, channels) });
    if (gain.getRampDurationSeconds() != kRampSeconds)
        gain.setRampDurationSeconds(kRampSeconds);
    prepared = true;
}

void GainStage::setGainLinear(double target) noexcept
{
    if (std::isfinite(target))
        gain.setGainLinear(target);
}

void GainStage::process(juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    if (! prepared || buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    // A ramp goes through the framework's per-sample gain; a steady gain is one factor for
    // the whole block, applied in the pass that turns a non-finite input (or an overflow)
    // into silence.
    const bool ramping = gain.isSmoothing();
    if (ramping)
    {
        juce::dsp::AudioBlock<double> block(buffer);
        gain.process(juce::dsp::ProcessContextReplacing<double>(block));
    }
    const double factor = ramping ? 1.0 : gain.getGainLinear();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        double* x = buffer.getWritePointer(ch);
        if (factor == 1.0)
        {
            replaceNonFinite(x, numSamples);
            continue;
        }
        for (int i = 0; i < numSamples; ++i)
        {
            const double y = x[i] * factor;
            x[i] = std::abs(y) <= DBL_MAX ? y : 0.0;
        }
    }
}

void GainStage::reset()
{
    // Jumps to the target and recomputes the ramp when a sample rate is known.
    gain.reset();
}
} // namespace dsp_core::audio_pipeline
