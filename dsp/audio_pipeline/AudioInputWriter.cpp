/*
 * Replaces non-finite samples in the block first, so the ring receives the same finite audio that
 * the next stage gets, then offers the block to whatever capture ring is attached.
 */
#include "dsp/audio_pipeline/AudioInputWriter.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

namespace dsp_core::audio_pipeline
{
void AudioInputWriter::process(juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        replaceNonFinite(buffer.getWritePointer(ch), numSamples);

    if (capture == nullptr || numSamples <= 0)
        return;
    // Named, not a temporary, so it lives until the write has returned.
    const Capture::Use fifo(*capture);
    if (fifo)
        fifo->write(buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples);
}

void AudioInputWriter::reset()
{
    if (capture == nullptr)
        return;
    const Capture::Use fifo(*capture);
    if (fifo)
        fifo->reset();
}
} // namespace dsp_core::audio_pipeline
