#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "ui_core/MixerReadouts.h"

// Feeds the settings strip's mixer readout from the processor's three gain parameters: the
// current values at once (a parameter the tree lacks leaves the readout's default), then
// every change as it happens, on the thread that made it. Destroy it before the readout.
class MixerReadoutFeed : private juce::AudioProcessorValueTreeState::Listener
{
public:
    MixerReadoutFeed(juce::AudioProcessorValueTreeState& state, ui_core::MixerDisplay& display);
    ~MixerReadoutFeed() override;

private:
    // Any thread, the audio thread under host automation: hands the value on, nothing more.
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    juce::AudioProcessorValueTreeState& state;
    ui_core::MixerDisplay& display;

    JUCE_DECLARE_NON_COPYABLE(MixerReadoutFeed)
};
