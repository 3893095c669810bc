/*
 * Lets short peaks beyond ±1 pass and pulls longer ones back. For each sample process() moves two
 * accumulators per channel by `step`, then uses the one of the sample's polarity to blend the
 * sample towards ±1. The accumulators outlive the call, so an overshoot that spans two buffers
 * carries on where it stopped, until reset() zeroes them. Every change of rate or duration goes
 * through updateStep(), which keeps `step` in line with both.
 */
#include "dsp/audio_pipeline/SurgeStage.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::audio_pipeline
{
SurgeStage::SurgeStage(double rate, double seconds) : sampleRate(rate), durationSeconds(seconds)
{
    updateStep();
}

void SurgeStage::prepareToPlay(double rate, int, int)
{
    sampleRate = rate;
    updateStep();
}

void SurgeStage::reset()
{
    positive.fill(0.0);
    negative.fill(0.0);
}

void SurgeStage::setDurationSeconds(double seconds) noexcept
{
    durationSeconds = seconds;
    updateStep();
}

void SurgeStage::updateStep() noexcept
{
    // At 48000 Hz and 0.001 s the step is 1/48, so 48 overshooting samples in a row fill an
    // accumulator.
    if (sampleRate > 0.0 && durationSeconds > 1.0 / sampleRate)
        step = 1.0 / (sampleRate * durationSeconds);
    else
        step = 1.0;
}

void SurgeStage::process(juce::AudioBuffer<double>& buffer)
{
    if (! enabled)
        return;

    // Channels past the second have no accumulators and stay untouched.
    const int numChannels = std::min(buffer.getNumChannels(), kChannels);
    const int numSamples = buffer.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
    {
        double* x = buffer.getWritePointer(c);
        double pos = positive[(size_t) c];
        double neg = negative[(size_t) c];

        for (int j = 0; j < numSamples; ++j)
        {
            const double v = x[j];
            // A non-finite sample passes as it is and leaves the accumulators alone, so
            // the next finite sample is treated as if it had not happened.
            if (! std::isfinite(v))
                continue;

            if (v > 1.0)
            {
                pos = std::min(pos + step, 1.0);
                neg = std::max(neg - step, 0.0);
            }
            else if (v < -1.0)
            {
                neg = std::min(neg + step, 1.0);
                pos = std::max(pos - step, 0.0);
            }
            else
            {
                pos = std::max(pos - step, 0.0);
                neg = std::max(neg - step, 0.0);
                continue; // within [-1, 1] the sample passes unchanged
            }

            const double e = v >= 0.0 ? pos : neg;
            // The blend is f = 1 - (1 - e²)⁸: e = 0.1 gives about 0.08, e = 0.5 about 0.9 and e =
            // 1 exactly 1, where the sample lands on ±1.
            const double r = 1.0 - e * e;
            const double r2 = r * r;
            const double r4 = r2 * r2;
            const double f = 1.0 - r4 * r4;
            const double target = v > 1.0 ? 1.0 : -1.0;
            x[j] = (1.0 - f) * v + f * target;
        }

        positive[(size_t) c] = pos;
        negative[(size_t) c] = neg;
    }
}
} // namespace dsp_core::audio_pipeline
