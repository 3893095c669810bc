#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/InputCaptureFifo.h"
#include "dsp/audio_pipeline/RealtimeAttachment.h"

namespace dsp_core::audio_pipeline
{
// Copies each block into the input capture ring for the editor's display, while an editor
// has one attached; the block itself passes unchanged (non-finite samples become 0).
// Samples that do not fit are dropped.
class AudioInputWriter : public AudioProcessingStage
{
public:
    using Capture = RealtimeAttachment<InputCaptureFifo>;

    explicit AudioInputWriter(Capture* captureToFill) : capture(captureToFill) {}

    void prepareToPlay(double, int, int) override {}
    void process(juce::AudioBuffer<double>& buffer) override;
    // Empties the ring; the editor may be reading meanwhile.
    void reset() override;
    juce::String getName() const override { return "AudioInputWriter"; }

private:
    Capture* capture;
};
} // namespace dsp_core::audio_pipeline
