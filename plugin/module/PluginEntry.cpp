// Entry points of the VST3 module: the framework's wrapper calls createPluginFilter once per
// effect instance, and createEditor whenever the host opens the view.
#include "editor/PluginProcessorEditor.h"
#include "plugin/PluginAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return new PluginProcessorEditor(*this);
}
