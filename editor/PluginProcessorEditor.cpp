#include "editor/PluginProcessorEditor.h"

#include "plugin/PluginAudioProcessor.h"

PluginProcessorEditor::PluginProcessorEditor (PluginAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), processorRef (processor)
{
    processorRef.settingsBroadcaster.addChangeListener (this);
    processorRef.onTransferFunctionRestored = [this] { repaint(); };
    processorRef.onMixerModeChanged = [this] (PluginAudioProcessor::MixerMode) { repaint(); };
    setSize (kDefaultWidth, kDefaultHeight);
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    processorRef.onTransferFunctionRestored = nullptr;
    processorRef.onMixerModeChanged = nullptr;
    processorRef.settingsBroadcaster.removeChangeListener (this);
}

void PluginProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void PluginProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}
