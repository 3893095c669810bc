#include "dsp/audio_pipeline/AudioInputWriter.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

namespace dsp_core::audio_pipeline
{
void AudioInputWriter::process (juce::AudioBuffer<double>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        replaceNonFinite (buffer.getWritePointer (ch), numSamples);

    if (fifo != nullptr && numSamples > 0)
        fifo->write (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples);
}

void AudioInputWriter::reset()
{
    if (fifo != nullptr)
        fifo->reset();
}
} // namespace dsp_core::audio_pipeline
