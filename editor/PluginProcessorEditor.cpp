#include "editor/PluginProcessorEditor.h"

#include "plugin/PluginAudioProcessor.h"

PluginProcessorEditor::PluginProcessorEditor(PluginAudioProcessor& processor)
    : juce::AudioProcessorEditor(processor), processorRef(processor)
{
    processorRef.attachEditorBuffers();
    processorRef.getSettingsBroadcaster().addChangeListener(this);
    processorRef.setOnTransferFunctionRestored([this] { repaint(); });
    processorRef.setOnMixerModeChanged([this](PluginAudioProcessor::MixerMode) { repaint(); });
    setSize(kDefaultWidth, kDefaultHeight);
}

PluginProcessorEditor::~PluginProcessorEditor()
{
    processorRef.setOnTransferFunctionRestored(nullptr);
    processorRef.setOnMixerModeChanged(nullptr);
    processorRef.getSettingsBroadcaster().removeChangeListener(this);
    processorRef.detachEditorBuffers();
}

void PluginProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void PluginProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    repaint();
}
