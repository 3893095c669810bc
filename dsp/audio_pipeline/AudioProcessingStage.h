#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace dsp_core::audio_pipeline
{
// One step of the audio path. A stage processes a block of double-precision audio in
// place; once prepared, process() takes no lock and allocates nothing unless the stage
// documents otherwise (a change of channel count, a block longer than prepared).
//
// Preparation contract. The host's thread prepares while processing is stopped. An
// oversampling wrapper also re-prepares its inner stages on the audio thread when the
// oversampling factor changes between blocks; it first prepares them at the largest
// rate and block size it can switch to (16x), so a later prepareToPlay with a block size
// and channel count no larger than the largest seen since then must not allocate, lock or
// block (keep buffer capacity; recompute coefficients in place). A non-finite input
// sample must give a finite output and must not poison state kept for later blocks.
class AudioProcessingStage
{
public:
    virtual ~AudioProcessingStage() = default;

    virtual void prepareToPlay(double sampleRate, int blockSize, int numChannels) = 0;

    // In place, every channel and every sample of the buffer.
    virtual void process(juce::AudioBuffer<double>& buffer) = 0;

    // Clears signal state (filters, envelopes, delay lines); keeps settings.
    virtual void reset() = 0;

    virtual juce::String getName() const = 0;

    virtual int getLatencySamples() const { return 0; }
};
} // namespace dsp_core::audio_pipeline
