/*
 * Blends a block with the output of the inner stage it wraps. Unless the mix rests at 1, a piece
 * of the block is saved as the dry signal, run in place through the inner stage, then blended with
 * the saved copy by a smoothed mix value, where 0 is dry and 1 is wet. Preparation sizes the dry
 * copy and with it the longest piece handled at once.
 */
#include "dsp/audio_pipeline/DryWetMixStage.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

#include <algorithm>
#include <cmath>

namespace dsp_core::audio_pipeline
{
DryWetMixStage::DryWetMixStage(std::unique_ptr<AudioProcessingStage> innerStage) : inner(std::move(innerStage))
{
    mix.setCurrentAndTargetValue(0.0);
}

void DryWetMixStage::prepareToPlay(double sampleRate, int blockSize, int numChannels)
{
    const int size = std::max(1, blockSize);
    // Keeps its memory when re-prepared smaller (the oversampling factor switch).
    if (dryBuffer.getNumChannels() != kMaxChannels || dryBuffer.getNumSamples() != size)
        dryBuffer.setSize(kMaxChannels, size, false, true, true);
    capacity = size;

    if (inner != nullptr)
        inner->prepareToPlay(sampleRate, blockSize, numChannels);

    // The mix restarts fully wet, without a ramp, so another value must be set again after each
    // preparation.
    mix.reset((int) std::floor(sampleRate * kRampSeconds));
    mix.setCurrentAndTargetValue(1.0);
}

void DryWetMixStage::setMix(double target) noexcept
{
    // NaN passes through std::clamp unchanged, so it has to be refused before it reaches the ramp.
    if (! std::isfinite(target))
        return;
    mix.setTargetValue(std::clamp(target, 0.0, 1.0));
}

void DryWetMixStage::process(juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    // The capacity test also keeps zero out of the loop below, whose start would then never
    // advance.
    if (capacity <= 0 || numSamples <= capacity)
    {
        processChunk(buffer);
        return;
    }

    // Longer than prepared: views of prepared-size pieces (no allocation up to 32 channels).
    for (int start = 0; start < numSamples; start += capacity)
    {
        // With capacity 512, a block of 1200 becomes pieces of 512, 512 and 176; a mix ramp
        // carries on from one to the next.
        const int count = std::min(capacity, numSamples - start);
        juce::AudioBuffer<double> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
        processChunk(piece);
    }
}

void DryWetMixStage::processChunk(juce::AudioBuffer<double>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // Channels past this count have no dry copy and leave fully wet.
    const int mixedChannels = std::min({ numChannels, kMaxChannels, dryBuffer.getNumChannels() });
    const bool fits = numSamples <= dryBuffer.getNumSamples();
    // Fully wet for the whole block (the target is written before the block): no dry copy.
    const bool fullyWet = ! mix.isSmoothing() && mix.getTargetValue() == 1.0;

    if (fits && ! fullyWet)
    {
        // A buffer flagged as cleared is not asked for a write pointer, which would drop the flag;
        // the inner stage still sees it as silent.
        const bool holdsSignal = ! buffer.hasBeenCleared();
        for (int ch = 0; ch < mixedChannels; ++ch)
        {
            if (holdsSignal)
            {
                // Copy and sanitise in one pass: a non-finite input sample counts as silence.
                double* data = buffer.getWritePointer(ch);
                double* dry = dryBuffer.getWritePointer(ch);
                for (int i = 0; i < numSamples; ++i)
                {
                    const double x = std::abs(data[i]) <= DBL_MAX ? data[i] : 0.0;
                    data[i] = x;
                    dry[i] = x;
                }
            }
            else if (! dryBuffer.hasBeenCleared())
            {
                // Old dry audio has to go, or it would be mixed into this silent block.
                dryBuffer.clear(ch, 0, numSamples);
            }
        }
    }

    if (inner != nullptr)
        inner->process(buffer);

    if (fullyWet || ! fits || buffer.hasBeenCleared())
    {
        // Nothing to mix (fully wet, unprepared, or a silent result); the output stays finite.
        mix.skip(numSamples);
        if (! buffer.hasBeenCleared())
            for (int ch = 0; ch < numChannels; ++ch)
                replaceNonFinite(buffer.getWritePointer(ch), numSamples);
        return;
    }

    double* wet[kMaxChannels] = {};
    const double* dry[kMaxChannels] = {};
    for (int ch = 0; ch < mixedChannels; ++ch)
    {
        wet[ch] = buffer.getWritePointer(ch);
        dry[ch] = dryBuffer.getReadPointer(ch);
    }

    // A non-finite wet sample counts as silence, so the mix stays finite.
    auto finite = [](double x) { return std::abs(x) <= DBL_MAX ? x : 0.0; };

    if (! mix.isSmoothing())
    {
        // With m = 0.25, dry 0.8 and wet 0.4 give 0.6 + 0.1 = 0.7.
        const double m = mix.getTargetValue();
        for (int ch = 0; ch < mixedChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                wet[ch][i] = dry[ch][i] * (1.0 - m) + finite(wet[ch][i]) * m;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // Taken once per frame: the channels share the value, and the ramp's length does not
            // depend on their number.
            const double m = mix.getNextValue();
            for (int ch = 0; ch < mixedChannels; ++ch)
                wet[ch][i] = dry[ch][i] * (1.0 - m) + finite(wet[ch][i]) * m;
        }
    }

    for (int ch = mixedChannels; ch < numChannels; ++ch)
        replaceNonFinite(buffer.getWritePointer(ch), numSamples);
}

void DryWetMixStage::reset()
{
    if (inner != nullptr)
        inner->reset();
    // The mix and any ramp under way are left alone.
    if (! dryBuffer.hasBeenCleared())
        dryBuffer.clear();
}

juce::String DryWetMixStage::getName() const
{
    return "DryWetMix(" + (inner != nullptr ? inner->getName() : juce::String()) + ")";
}

int DryWetMixStage::getLatencySamples() const
{
    return inner != nullptr ? inner->getLatencySamples() : 0;
}
} // namespace dsp_core::audio_pipeline
