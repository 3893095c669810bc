/*
 * Divides each sample by the factor stored at its index in the shared state, the same factor for
 * every channel. The squash stage must have processed this block first, since that is when the
 * gains, the tail gain or the unity flag are brought up to date.
 */
#include "dsp/audio_pipeline/AutoRestoreStage.h"

#include <algorithm>

namespace dsp_core::audio_pipeline
{
AutoRestoreStage::AutoRestoreStage(AutoLevelState* s) : state(s) {}

void AutoRestoreStage::prepareToPlay(double sampleRate, int blockSize, int)
{
    if (state == nullptr)
        return;

    state->computeCoefficients(sampleRate);

    auto& gains = state->gainBuffer;
    // Only grows, so a buffer that is already long enough keeps its size.
    if (gains.getNumChannels() != 1 || gains.getNumSamples() < blockSize)
        gains.setSize(1, std::max(blockSize, gains.getNumSamples()), true, true);
}

void AutoRestoreStage::process(juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (state == nullptr || numSamples <= 0 || numChannels <= 0 || state->unityGain)
        return;

    const auto& gains = state->gainBuffer;
    // With 512 gains and 600 samples, the last 88 use the tail gain.
    const int recorded = std::min(numSamples, gains.getNumSamples());
    const double* gain = recorded > 0 ? gains.getReadPointer(0) : nullptr;
    const double tail = state->tailGain;
    double* const* channels = buffer.getArrayOfWritePointers();

    for (int c = 0; c < numChannels; ++c)
    {
        double* x = channels[c];
        for (int j = 0; j < recorded; ++j)
            if (gain[j] > 0.0)
                x[j] /= gain[j];
        if (tail > 0.0)
            for (int j = recorded; j < numSamples; ++j)
                x[j] /= tail;
    }
}
} // namespace dsp_core::audio_pipeline
