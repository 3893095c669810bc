// Entry of the VST3 module: the framework's wrapper calls this once per effect instance.
#include "plugin/PluginAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}
