#include "dsp/audio_pipeline/InputCaptureFifo.h"

#include <algorithm>

namespace dsp_core::audio_pipeline
{
void InputCaptureFifo::prepare (int channelCount)
{
    numChannels = std::max (0, channelCount);
    channels.assign ((size_t) numChannels, std::vector<double> ((size_t) std::max (1, capacity), 0.0));
    if (fifo.getTotalSize() != capacity)
        fifo.setTotalSize (std::max (1, capacity));
    fifo.reset();
}

int InputCaptureFifo::read (double* const* dest, int numDestChannels, int maxSamples)
{
    if (maxSamples <= 0)
        return 0;

    int start1, size1, start2, size2;
    fifo.prepareToRead (maxSamples, start1, size1, start2, size2);
    const int total = size1 + size2;

    for (int ch = 0; ch < numDestChannels; ++ch)
    {
        if (ch >= (int) channels.size() || channels[(size_t) ch].empty())
        {
            std::fill (dest[ch], dest[ch] + total, 0.0);
            continue;
        }
        const auto& ring = channels[(size_t) ch];
        const int ringSize = (int) ring.size();
        for (int i = 0; i < size1; ++i)
            dest[ch][i] = ring[(size_t) ((start1 + i) % ringSize)];
        for (int i = 0; i < size2; ++i)
            dest[ch][size1 + i] = ring[(size_t) ((start2 + i) % ringSize)];
    }

    fifo.finishedRead (total);
    return total;
}
} // namespace dsp_core::audio_pipeline
