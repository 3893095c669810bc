/*
 * Routes each block to one of two modulators that were given the same output pointer, while
 * preparation and reset reach both, so that either can take over after a type change.
 */
#include "dsp/audio_pipeline/ModulatorSlotStage.h"

namespace dsp_core::audio_pipeline
{
ModulatorSlotStage::ModulatorSlotStage(std::atomic<double>* out) : output(out), envelope(out), lfo(out) {}

void ModulatorSlotStage::prepareToPlay(double sampleRate, int blockSize, int numChannels)
{
    envelope.prepareToPlay(sampleRate, blockSize, numChannels);
    lfo.prepareToPlay(sampleRate, blockSize, numChannels);
}

void ModulatorSlotStage::process(juce::AudioBuffer<double>& buffer)
{
    // Any type other than kTypeEnvelope runs the LFO, matching the test in setSlotType.
    if (slotType.load(std::memory_order_relaxed) != kTypeEnvelope)
        lfo.process(buffer);
    else
        envelope.process(buffer);
}

void ModulatorSlotStage::reset()
{
    envelope.reset();
    lfo.reset();
    if (output != nullptr)
        output->store(0.0, std::memory_order_relaxed);
}

int ModulatorSlotStage::setSlotType(int type) noexcept
{
    const int previous = slotType.exchange(type);
    if (previous != type)
    {
        // Only the flag of the unused modulator is cleared; the other's active flag keeps its
        // value.
        if (type != kTypeEnvelope)
            envelope.active = false;
        else
            lfo.active = false;
        if (output != nullptr)
            output->store(0.0, std::memory_order_relaxed);
    }
    return previous;
}
} // namespace dsp_core::audio_pipeline
