#include "plugin/PluginAudioProcessor.h"

void PluginAudioProcessor::initPreset() {}
void PluginAudioProcessor::setOversamplingIndexWithUndo (int) {}
void PluginAudioProcessor::setDCBlockingEnabledWithUndo (bool) {}
void PluginAudioProcessor::setHysteresisEnabledWithUndo (bool) {}
void PluginAudioProcessor::setOverflowModeWithUndo (OverflowMode) {}
void PluginAudioProcessor::setAutoEnabledWithUndo (bool) {}
void PluginAudioProcessor::setGainLinkEnabledWithUndo (bool) {}
void PluginAudioProcessor::setMixerModeWithUndo (MixerMode) {}
void PluginAudioProcessor::pushApvtsParamUndo (const juce::String&, float, float, const juce::String&) const {}
