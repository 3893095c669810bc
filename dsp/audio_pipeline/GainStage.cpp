#include "dsp/audio_pipeline/GainStage.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

#include <cmath>

namespace dsp_core::audio_pipeline
{
void GainStage::prepareToPlay (double sampleRate, int blockSize, int channels)
{
    numChannels = channels;
    gain.prepare ({ sampleRate, (juce::uint32) juce::jmax (0, blockSize), (juce::uint32) juce::jmax (0, channels) });
    if (gain.getRampDurationSeconds() != kRampSeconds)
        gain.setRampDurationSeconds (kRampSeconds);
    prepared = true;
}

void GainStage::setGainLinear (double target) noexcept
{
    if (std::isfinite (target))
        gain.setGainLinear (target);
}

void GainStage::process (juce::AudioBuffer<double>& buffer)
{
    if (! prepared || buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    juce::dsp::AudioBlock<double> block (buffer);
    gain.process (juce::dsp::ProcessContextReplacing<double> (block));

    // A non-finite input (or an overflow) leaves the stage as silence.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        replaceNonFinite (buffer.getWritePointer (ch), buffer.getNumSamples());
}

void GainStage::reset()
{
    // Jumps to the target and recomputes the ramp when a sample rate is known.
    gain.reset();
}
} // namespace dsp_core::audio_pipeline
