#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dsp_core::audio_pipeline
{
// The input capture ring: one writer (the audio input writer stage on the audio thread)
// and one reader (the editor). The positions are the atomic pair of the framework's
// AbstractFifo; the writer publishes its new position after the samples are written.
struct InputCaptureFifo
{
    static constexpr int kDefaultCapacity = 48000;

    int capacity = kDefaultCapacity; // samples per channel
    juce::AbstractFifo fifo { kDefaultCapacity };
    int numChannels = 0;
    std::vector<std::vector<double>> channels;

    // One vector of `capacity` samples per channel, zeroed; both positions 0. Allocates:
    // only while processing is stopped.
    void prepare (int channelCount);

    // Reader side: moves up to maxSamples waiting samples of the first numDestChannels
    // channels into dest (channels beyond the ring's get silence); returns the count read.
    int read (double* const* dest, int numDestChannels, int maxSamples);
};
} // namespace dsp_core::audio_pipeline
