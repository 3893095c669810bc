#include "dsp/audio_pipeline/AutoSquashStage.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::audio_pipeline
{
AutoSquashStage::AutoSquashStage (AutoLevelState* s) : state (s) {}

void AutoSquashStage::prepareToPlay (double sampleRate, int blockSize, int)
{
    if (state == nullptr)
        return;

    state->sampleRate = sampleRate;
    state->computeCoefficients (sampleRate);

    auto& gains = state->gainBuffer;
    if (gains.getNumChannels() != 1 || gains.getNumSamples() != blockSize)
        gains.setSize (1, std::max (0, blockSize));
    gains.clear();

    state->resetSignalState();

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    target.reset (rate, 0.01);
    target.setCurrentAndTargetValue (state->targetLevel);
}

void AutoSquashStage::reset()
{
    if (state == nullptr)
        return;

    state->gainBuffer.clear();
    state->resetSignalState();
    target.setCurrentAndTargetValue (state->targetLevel);
}

void AutoSquashStage::process (juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (state == nullptr || numSamples <= 0 || numChannels <= 0)
        return;

    auto& s = *state;
    auto& gains = s.gainBuffer;
    // The buffer is sized in prepareToPlay; a longer block would need an allocation here.
    const int recorded = std::min (numSamples, gains.getNumSamples());
    if (recorded > 0)
        gains.setNotClear();
    double* gainOut = recorded > 0 ? gains.getWritePointer (0) : nullptr;

    if (! juce::approximatelyEqual (s.targetLevel, target.getTargetValue()))
        target.setTargetValue (s.targetLevel);

    const double fadeStep = 1.0 / (double) std::max (1, s.fadeSamples);
    const double weightGoal = s.enabled ? 1.0 : 0.0;
    const double minGain = 1.0 / s.maxGain;
    double* const* channels = buffer.getArrayOfWritePointers();

    for (int j = 0; j < recorded; ++j)
    {
        const double u = target.getNextValue();

        double peak = 0.0;
        for (int c = 0; c < numChannels; ++c)
        {
            const double a = std::abs (channels[c][j]);
            // A non-finite sample must not poison the envelope for good.
            if (std::isfinite (a) && a > peak)
                peak = a;
        }

        if (peak > s.envelope)
        {
            s.holdCounter = s.holdSamples;
            s.envelope += (peak - s.envelope) * s.attackCoeff;
        }
        else if (s.holdCounter > 0)
        {
            --s.holdCounter;
        }
        else
        {
            s.envelope += (peak - s.envelope) * s.releaseCoeff;
        }

        const double offset = s.envelope > s.threshold
                                  ? std::clamp (u / s.envelope, minGain, s.maxGain) - 1.0
                                  : 0.0;

        if (s.weight < weightGoal)
            s.weight = std::min (weightGoal, s.weight + fadeStep);
        else if (s.weight > weightGoal)
            s.weight = std::max (weightGoal, s.weight - fadeStep);

        const double g = s.weight * offset + 1.0;
        if (s.gain <= g)
            s.gain += (g - s.gain) * s.gainCoeff;
        else
            s.gain = g;

        gainOut[j] = s.gain;
        for (int c = 0; c < numChannels; ++c)
            channels[c][j] *= s.gain;
    }

    // Samples past the prepared length keep the last gain, which the restore stage
    // divides back out.
    s.tailGain = s.gain;
    for (int c = 0; c < numChannels; ++c)
        for (int j = recorded; j < numSamples; ++j)
            channels[c][j] *= s.tailGain;
}
} // namespace dsp_core::audio_pipeline
