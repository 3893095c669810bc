#include "dsp/audio_pipeline/AutoSquashStage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace dsp_core::audio_pipeline
{
namespace
{
// Whether any finite sample of x[0, n) exceeds `level` in magnitude, two at a time.
template <int n>
bool anyFiniteAbove(const double* x, double level) noexcept
{
    static_assert(n % 2 == 0);
    typedef double Pair __attribute__((vector_size(16)));
    typedef long Mask __attribute__((vector_size(16)));
    Mask found {};
    for (int i = 0; i < n; i += 2)
    {
        Pair v;
        std::memcpy(&v, x + i, sizeof v);
        const Pair a = (Pair) ((Mask) v & 0x7fffffffffffffffL);
        found |= (a > level) & (a <= DBL_MAX);
    }
    return (found[0] | found[1]) != 0;
}
} // namespace

AutoSquashStage::AutoSquashStage(AutoLevelState* s) : state(s) {}

void AutoSquashStage::prepareToPlay(double sampleRate, int blockSize, int)
{
    if (state == nullptr)
        return;

    state->sampleRate = sampleRate;
    state->computeCoefficients(sampleRate);

    auto& gains = state->gainBuffer;
    if (gains.getNumChannels() != 1 || gains.getNumSamples() != blockSize)
        gains.setSize(1, std::max(0, blockSize));
    gains.clear();

    state->resetSignalState();

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    target.reset(rate, 0.01);
    target.setCurrentAndTargetValue(state->targetLevel);
}

void AutoSquashStage::reset()
{
    if (state == nullptr)
        return;

    state->gainBuffer.clear();
    state->resetSignalState();
    target.setCurrentAndTargetValue(state->targetLevel);
}

void AutoSquashStage::process(juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (state == nullptr || numSamples <= 0 || numChannels <= 0)
        return;

    auto& s = *state;
    auto& gains = s.gainBuffer;
    // The buffer is sized in prepareToPlay; a longer block would need an allocation here.
    const int recorded = std::min(numSamples, gains.getNumSamples());

    if (! juce::approximatelyEqual(s.targetLevel, target.getTargetValue()))
        target.setTargetValue(s.targetLevel);

    const double fadeStep = 1.0 / (double) std::max(1, s.fadeSamples);
    const double weightGoal = s.enabled.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    const double minGain = 1.0 / s.maxGain;
    const double* const* channels = buffer.getArrayOfReadPointers();

    // The running values live in locals for the loop: the samples written below could
    // otherwise alias them.
    double envelope = s.envelope;
    int holdCounter = s.holdCounter;
    const double attack = s.attackCoeff, release = s.releaseCoeff;
    const int hold = s.holdSamples;

    // The envelope of one frame: attack on a new peak (restarting the hold), then hold,
    // then release. Non-finite samples must not poison it for good.
    auto follow = [&](int j) noexcept {
        double peak = 0.0;
        for (int c = 0; c < numChannels; ++c)
        {
            const double a = std::abs(channels[c][j]);
            peak = a <= DBL_MAX && a > peak ? a : peak;
        }
        if (peak > envelope)
        {
            holdCounter = hold;
            envelope += (peak - envelope) * attack;
        }
        else if (holdCounter > 0)
        {
            --holdCounter;
        }
        else
        {
            envelope += (peak - envelope) * release;
        }
    };

    // Off and faded out, with the gain settled at 1 (a gain stuck a rounding step below 1
    // is taken as 1): nothing is heard of the normaliser, but the envelope and the target
    // keep following so that switching on later starts from the same state.
    if (! s.enabled && s.weight == 0.0 && 1.0 - s.gain < kSettledGainError)
    {
        // While the hold runs the envelope stands still: those frames only need to be
        // searched for the first peak above it, a chunk at a time.
        auto firstRise = [&](int from, int to) noexcept {
            constexpr int kChunk = 16;
            int k = from;
            for (; k + kChunk <= to; k += kChunk)
            {
                bool rises = false;
                for (int c = 0; c < numChannels; ++c)
                    rises |= anyFiniteAbove<kChunk>(channels[c] + k, envelope);
                if (rises)
                    break;
            }
            for (; k < to; ++k)
                for (int c = 0; c < numChannels; ++c)
                {
                    const double a = std::abs(channels[c][k]);
                    if (a > envelope && a <= DBL_MAX)
                        return k;
                }
            return to;
        };

        int j = 0;
        while (j < recorded)
        {
            if (holdCounter > 0)
            {
                const int end = std::min(recorded, j + holdCounter);
                const int k = firstRise(j, end);
                holdCounter -= k - j;
                j = k;
                if (j == end)
                    continue;
            }
            follow(j++);
        }
        for (int k = 0; k < recorded && target.isSmoothing(); ++k)
            target.getNextValue();
        s.gain = 1.0;
        s.envelope = envelope;
        s.holdCounter = holdCounter;
        s.tailGain = 1.0;
        s.unityGain = true;
        return;
    }

    s.unityGain = false;
    if (recorded > 0)
        gains.setNotClear();
    double* gainOut = recorded > 0 ? gains.getWritePointer(0) : nullptr;
    double* const* out = buffer.getArrayOfWritePointers();
    double weight = s.weight;
    double gain = s.gain;
    const double maxGain = s.maxGain, threshold = s.threshold, gainCoeff = s.gainCoeff;

    for (int j = 0; j < recorded; ++j)
    {
        const double u = target.getNextValue();
        follow(j);

        const double offset = envelope > threshold ? std::clamp(u / envelope, minGain, maxGain) - 1.0 : 0.0;

        if (weight < weightGoal)
            weight = std::min(weightGoal, weight + fadeStep);
        else if (weight > weightGoal)
            weight = std::max(weightGoal, weight - fadeStep);

        const double g = weight * offset + 1.0;
        if (gain <= g)
            gain += (g - gain) * gainCoeff;
        else
            gain = g;

        gainOut[j] = gain;
        for (int c = 0; c < numChannels; ++c)
            out[c][j] *= gain;
    }

    s.envelope = envelope;
    s.holdCounter = holdCounter;
    s.weight = weight;
    s.gain = gain;

    // Samples past the prepared length keep the last gain, which the restore stage
    // divides back out.
    s.tailGain = s.gain;
    for (int c = 0; c < numChannels; ++c)
        for (int j = recorded; j < numSamples; ++j)
            out[c][j] *= s.tailGain;
}
} // namespace dsp_core::audio_pipeline
