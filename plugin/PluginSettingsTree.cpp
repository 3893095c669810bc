/*
 * Converts the plug-in settings to a property tree and back. Writing stores the present value of
 * each atomic field under a fixed key, while reading starts from a default object and replaces its
 * fields one by one with fallbacks and clamps, so a damaged or partial tree still gives usable
 * settings.
 */
#include "plugin/PluginSettingsTree.h"

#include "dsp/StateTreeReading.h"

namespace plugin_core::settings_tree
{
namespace
{
namespace state_tree = dsp_core::state_tree;

// These keys are the stored format: renaming one makes existing trees fall back to the default for
// that setting.
const juce::Identifier kOversampling("oversampling");
const juce::Identifier kDcBlocking("dcBlocking");
const juce::Identifier kOverflowMode("overflowMode");
const juce::Identifier kSoftClipping("softClipping"); // older trees; never written
const juce::Identifier kGainLink("gainLink");
const juce::Identifier kHysteresis("hysteresis");
const juce::Identifier kAutoNormalize("autoNormalize");

// Any var type may stand where a number belongs; out-of-range values are clamped.
int readClamped(const juce::ValueTree& tree, const juce::Identifier& key, int fallback, int lo, int hi)
{
    return juce::jlimit(lo, hi, state_tree::readInt(tree, key, fallback));
}
} // namespace

juce::ValueTree write(const PluginSettings& settings, const juce::Identifier& type)
{
    juce::ValueTree tree(type);
    // The null undo manager keeps these writes out of any undo history.
    tree.setProperty(kOversampling, settings.oversamplingIndex.load(), nullptr);
    tree.setProperty(kDcBlocking, settings.dcBlocking.load(), nullptr);
    tree.setProperty(kOverflowMode, static_cast<int>(settings.overflowMode.load()), nullptr);
    tree.setProperty(kGainLink, settings.gainLink.load(), nullptr);
    tree.setProperty(kHysteresis, settings.hysteresis.load(), nullptr);
    tree.setProperty(kAutoNormalize, settings.autoNormalize.load(), nullptr);
    return tree;
}

PluginSettings read(const juce::ValueTree& tree)
{
    PluginSettings result;
    result.setOversamplingIndex(readClamped(tree, kOversampling, 0, 0, PluginSettings::kMaxOversamplingIndex));
    result.dcBlocking = state_tree::readBool(tree, kDcBlocking, true);
    // Presence of the newer key decides, so a leftover "softClipping" is ignored beside it. A tree
    // with neither key reads as Soft, although a default-constructed PluginSettings starts as
    // Hard.
    if (tree.hasProperty(kOverflowMode))
        result.overflowMode = overflowModeFromInt(readClamped(tree, kOverflowMode, 1, 0, 4));
    else
        result.overflowMode = state_tree::readBool(tree, kSoftClipping, true) ? OverflowMode::Soft : OverflowMode::Hard;
    result.gainLink = state_tree::readBool(tree, kGainLink, false);
    result.hysteresis = state_tree::readBool(tree, kHysteresis, false);
    result.autoNormalize = state_tree::readBool(tree, kAutoNormalize, false);
    return result;
}
} // namespace plugin_core::settings_tree
