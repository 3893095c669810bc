#include "plugin/PluginSettingsTree.h"

namespace plugin_core::settings_tree
{
namespace
{
const juce::Identifier kOversampling ("oversampling");
const juce::Identifier kDcBlocking ("dcBlocking");
const juce::Identifier kOverflowMode ("overflowMode");
const juce::Identifier kSoftClipping ("softClipping"); // older trees; never written
const juce::Identifier kGainLink ("gainLink");
const juce::Identifier kHysteresis ("hysteresis");
const juce::Identifier kAutoNormalize ("autoNormalize");

// Stored numbers may be any var: a double beyond int range or text must not overflow.
int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback, int lo, int hi)
{
    const auto& value = tree.getProperty (key);
    if (value.isVoid())
        return fallback;
    const auto number = static_cast<double> (value);
    if (number != number) // NaN
        return fallback;
    return static_cast<int> (juce::jlimit (static_cast<double> (lo), static_cast<double> (hi), number));
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto& value = tree.getProperty (key);
    return value.isVoid() ? fallback : static_cast<bool> (value);
}
} // namespace

juce::ValueTree write (const PluginSettings& settings, const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    tree.setProperty (kOversampling, settings.oversamplingIndex.load(), nullptr);
    tree.setProperty (kDcBlocking, settings.dcBlocking.load(), nullptr);
    tree.setProperty (kOverflowMode, static_cast<int> (settings.overflowMode.load()), nullptr);
    tree.setProperty (kGainLink, settings.gainLink.load(), nullptr);
    tree.setProperty (kHysteresis, settings.hysteresis.load(), nullptr);
    tree.setProperty (kAutoNormalize, settings.autoNormalize.load(), nullptr);
    return tree;
}

PluginSettings read (const juce::ValueTree& tree)
{
    PluginSettings result;
    result.setOversamplingIndex (readInt (tree, kOversampling, 0, 0, PluginSettings::kMaxOversamplingIndex));
    result.dcBlocking = readBool (tree, kDcBlocking, true);
    if (tree.hasProperty (kOverflowMode))
        result.overflowMode = overflowModeFromInt (readInt (tree, kOverflowMode, 1, 0, 4));
    else
        result.overflowMode = readBool (tree, kSoftClipping, true) ? OverflowMode::Soft : OverflowMode::Hard;
    result.gainLink = readBool (tree, kGainLink, false);
    result.hysteresis = readBool (tree, kHysteresis, false);
    result.autoNormalize = readBool (tree, kAutoNormalize, false);
    return result;
}
} // namespace plugin_core::settings_tree
