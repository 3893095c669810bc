#include "dsp/audio_pipeline/AudioInputWriter.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

#include <algorithm>

namespace dsp_core::audio_pipeline
{
void AudioInputWriter::process (juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        replaceNonFinite (buffer.getWritePointer (ch), numSamples);

    if (fifo == nullptr || numSamples <= 0)
        return;

    // Limited to the free space (size minus waiting samples, minus one).
    const int n = std::min (numSamples, fifo->fifo.getFreeSpace());
    if (n <= 0)
        return;

    int start1, size1, start2, size2;
    fifo->fifo.prepareToWrite (n, start1, size1, start2, size2);

    const int channels = std::min (buffer.getNumChannels(), (int) fifo->channels.size());
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& ring = fifo->channels[(size_t) ch];
        const int ringSize = (int) ring.size();
        if (ringSize == 0)
            continue;
        const double* source = buffer.getReadPointer (ch);
        if (ringSize >= fifo->fifo.getTotalSize())
        {
            std::copy (source, source + size1, ring.begin() + start1);
            std::copy (source + size1, source + size1 + size2, ring.begin() + start2);
            continue;
        }
        // A ring shorter than the index range: each sample at its index modulo the capacity.
        for (int i = 0; i < size1; ++i)
            ring[(size_t) ((start1 + i) % ringSize)] = source[i];
        for (int i = 0; i < size2; ++i)
            ring[(size_t) ((start2 + i) % ringSize)] = source[size1 + i];
    }

    // Publishes the new write position after the samples are in place.
    fifo->fifo.finishedWrite (size1 + size2);
}

void AudioInputWriter::reset()
{
    if (fifo == nullptr)
        return;
    fifo->fifo.reset();
    for (auto& channel : fifo->channels)
        std::fill (channel.begin(), channel.end(), 0.0);
}
} // namespace dsp_core::audio_pipeline
