#pragma once

#include "plugin/PluginSettings.h"

#include <juce_data_structures/juce_data_structures.h>

// The tree form of the plug-in settings, shared by the host state ("PluginSettings") and
// the preset file ("pluginSettings"): the same attributes, defaults and clamps.
namespace plugin_core::settings_tree
{
// The six settings as attributes, in the order "oversampling", "dcBlocking",
// "overflowMode", "gainLink", "hysteresis", "autoNormalize".
juce::ValueTree write(const PluginSettings& settings, const juce::Identifier& type);

// Reads the attributes with their defaults: oversampling 0 (clamped to 0..4), DC blocking
// on, overflow mode Soft (clamped to 0..4; an older tree without "overflowMode" gives Soft
// for "softClipping" true or absent and Hard for false), the three flags off.
PluginSettings read(const juce::ValueTree& tree);
} // namespace plugin_core::settings_tree
