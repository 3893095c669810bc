#include "dsp/audio_pipeline/DCBlockingFilter.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

#include <array>
#include <cmath>

namespace dsp_core::audio_pipeline
{
DCBlockingFilter::DCBlockingFilter (bool shouldBeEnabled, double cutoff, double rate)
    : enabled (shouldBeEnabled), cutoffHz (cutoff), sampleRate (rate)
{
    resizeFilters (kPreparedChannels);
}

void DCBlockingFilter::resizeFilters (int count)
{
    filters.resize ((size_t) std::max (0, count));
    updateCoefficients();
    for (auto& filter : filters)
        filter.reset();
}

void DCBlockingFilter::updateCoefficients() noexcept
{
    // Keep the last usable coefficients for a rate the filter cannot be designed at.
    if (! (sampleRate > 2.0 * cutoffHz) || ! std::isfinite (sampleRate))
        return;

    const double a = std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    // Numerator (1, -1), denominator (a + 1, a - 1); assigning in place keeps each
    // filter's own coefficient storage, so re-preparing allocates nothing.
    const std::array<double, 4> values { 1.0, -1.0, a + 1.0, a - 1.0 };
    for (auto& filter : filters)
        *filter.coefficients = values;
}

void DCBlockingFilter::prepareToPlay (double rate, int, int)
{
    sampleRate = rate;
    if ((int) filters.size() != kPreparedChannels)
        resizeFilters (kPreparedChannels);
    updateCoefficients();
}

void DCBlockingFilter::process (juce::AudioBuffer<double>& buffer)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels != (int) filters.size())
        resizeFilters (numChannels);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* data = buffer.getWritePointer (ch);
        // Also when disabled: a non-finite sample never leaves the stage.
        replaceNonFinite (data, numSamples);
        if (! enabled)
            continue;

        auto& filter = filters[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
            data[i] = filter.processSample (data[i]);
        filter.snapToZero();
    }
}

void DCBlockingFilter::reset()
{
    for (auto& filter : filters)
        filter.reset();
}
} // namespace dsp_core::audio_pipeline
