#include "plugin/PluginAudioProcessor.h"

void PluginAudioProcessor::setupUndoCoordinatorAfterController()
{
    undoCoordinator->controllers["main"] = { controller.get(), contentStore.get() };
}
void PluginAudioProcessor::setupTransferFunctionManagers() {}
void PluginAudioProcessor::restorePluginPresetWithUndo (const void*, int, const juce::File&, const juce::String&) {}
void PluginAudioProcessor::restoreTransferFunctionWithUndo (const void*, int, const juce::File&) {}
void PluginAudioProcessor::loadTransferFunctionFromData (const void*, int, const juce::String&, const juce::String&) {}
void PluginAudioProcessor::loadTransferFunctionAsPluginPreset (const juce::File&) {}
void PluginAudioProcessor::loadTransferFunctionsAsLanes (const juce::Array<juce::File>&) {}
void PluginAudioProcessor::notifyTransferFunctionRestored() const {}
