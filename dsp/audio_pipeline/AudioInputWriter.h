#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/InputCaptureFifo.h"

namespace dsp_core::audio_pipeline
{
// Copies each block into the input capture ring for the editor's display; the block
// itself passes unchanged (non-finite samples become 0). Samples that do not fit are dropped.
class AudioInputWriter : public AudioProcessingStage
{
public:
    explicit AudioInputWriter (InputCaptureFifo* captureFifo) : fifo (captureFifo) {}

    void prepareToPlay (double, int, int) override {}
    void process (juce::AudioBuffer<double>& buffer) override;
    // Empties the ring; the editor may be reading meanwhile.
    void reset() override;
    juce::String getName() const override { return "AudioInputWriter"; }

private:
    InputCaptureFifo* fifo;
};
} // namespace dsp_core::audio_pipeline
