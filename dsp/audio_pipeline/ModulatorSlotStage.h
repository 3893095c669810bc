#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/EnvelopeFollowerStage.h"
#include "dsp/audio_pipeline/LfoStage.h"

#include <atomic>

namespace dsp_core::audio_pipeline
{
// One modulator slot of the chain: an envelope follower and an LFO that both write the
// slot's output value; the slot type picks which of the two runs each block. The audio
// passes unchanged.
class ModulatorSlotStage final : public AudioProcessingStage
{
public:
    static constexpr int kTypeEnvelope = 0;
    static constexpr int kTypeLfo = 1;

    explicit ModulatorSlotStage(std::atomic<double>* output);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override { return "ModulatorSlot"; }

    // Exchanges the slot type; when it changed, the modulator no longer used is switched
    // off and the output is set to 0. Returns the previous type.
    int setSlotType(int type) noexcept;
    int getSlotType() const noexcept { return slotType.load(std::memory_order_relaxed); }

    std::atomic<double>* output = nullptr;
    EnvelopeFollowerStage envelope;
    LfoStage lfo;

private:
    std::atomic<int> slotType { kTypeEnvelope };
};
} // namespace dsp_core::audio_pipeline
