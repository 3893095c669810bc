#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginAudioProcessor;

// The editor window of the plug-in: for now a plain window that keeps the registrations
// the processor relies on. While open it listens to the processor's settings broadcaster,
// owns the processor's restore and mixer-mode callbacks and holds the buffers only an
// editor reads; closing undoes all three.
class PluginProcessorEditor : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    static constexpr int kDefaultWidth = 530;
    static constexpr int kDefaultHeight = 615;

    explicit PluginProcessorEditor(PluginAudioProcessor& processor);
    ~PluginProcessorEditor() override;

    void paint(juce::Graphics& g) override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    PluginAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginProcessorEditor)
};
