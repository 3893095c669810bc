#include "plugin/PluginAudioProcessor.h"

#include "plugin/ParameterIds.h"

namespace
{
namespace ids = plugin_core::param_ids;

const juce::Identifier kSettingsType ("PluginSettings");
const juce::Identifier kLaneMixerType ("LaneMixer");
const juce::Identifier kMappingsType ("AutomationMappings");
const juce::Identifier kOversampling ("oversampling");
const juce::Identifier kDcBlocking ("dcBlocking");
const juce::Identifier kOverflowMode ("overflowMode");
const juce::Identifier kSoftClipping ("softClipping"); // older states
const juce::Identifier kGainLink ("gainLink");
const juce::Identifier kHysteresis ("hysteresis");
const juce::Identifier kAutoNormalize ("autoNormalize");
const juce::Identifier kEditingMode ("editingMode");
const juce::Identifier kParamId ("id");
const juce::Identifier kParamValue ("value");

constexpr int kHarmonicEditingMode = 1;
} // namespace

//==============================================================================
// Host state: the parameter tree, the settings, the lanes and the automation bindings,
// written as four value trees one after the other.

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, true);

    apvts.copyState().writeToStream (out);

    juce::ValueTree tree (kSettingsType);
    tree.setProperty (kOversampling, settings.oversamplingIndex.load(), nullptr);
    tree.setProperty (kDcBlocking, settings.dcBlocking.load(), nullptr);
    tree.setProperty (kOverflowMode, static_cast<int> (settings.overflowMode.load()), nullptr);
    tree.setProperty (kGainLink, settings.gainLink.load(), nullptr);
    tree.setProperty (kHysteresis, settings.hysteresis.load(), nullptr);
    tree.setProperty (kAutoNormalize, settings.autoNormalize.load(), nullptr);
    tree.writeToStream (out);

    auto lanes = getLaneMixer().toValueTree();
    lanes.setProperty (kEditingMode, editingMode, nullptr);
    lanes.writeToStream (out);

    // No automation slot is bound to a lane yet.
    juce::ValueTree (kMappingsType).writeToStream (out);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    juce::MemoryInputStream in (data, sizeInBytes > 0 ? (size_t) sizeInBytes : 0, false);

    const auto parameters = juce::ValueTree::readFromStream (in);
    resetParametersToDefaults();
    if (parameters.isValid())
        apvts.replaceState (parameters);

    const auto settingsTree = juce::ValueTree::readFromStream (in);
    if (settingsTree.isValid() && settingsTree.hasType (kSettingsType))
    {
        settings.setOversamplingIndex (settingsTree.getProperty (kOversampling, 0));
        settings.dcBlocking = (bool) settingsTree.getProperty (kDcBlocking, true);
        settings.gainLink = (bool) settingsTree.getProperty (kGainLink, false);
        settings.hysteresis = (bool) settingsTree.getProperty (kHysteresis, false);
        settings.autoNormalize = (bool) settingsTree.getProperty (kAutoNormalize, false);
        autoLevelState.enabled = settings.autoNormalize;
        updateLatencyCompensation();

        OverflowMode mode;
        if (settingsTree.hasProperty (kOverflowMode))
            mode = overflowModeFromInt (settingsTree.getProperty (kOverflowMode, 1));
        else
            mode = (bool) settingsTree.getProperty (kSoftClipping, true) ? OverflowMode::Soft : OverflowMode::Hard;
        applyOverflowMode (mode);
    }

    const auto laneTree = juce::ValueTree::readFromStream (in);
    if (! laneTree.isValid())
        return;

    editingMode = laneTree.hasProperty (kEditingMode) ? (int) laneTree.getProperty (kEditingMode)
                                                      : kHarmonicEditingMode;

    // The lanes are edited on the message thread like every other lane edit.
    const bool isLaneMixerTree = laneTree.hasType (kLaneMixerType);
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        restoreLanesOnMessageThread (laneTree, isLaneMixerTree);
        return;
    }

    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    juce::MessageManager::callAsync ([weakGuard, laneTree, isLaneMixerTree] {
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock (guard->lock);
            if (guard->owner != nullptr)
                guard->owner->restoreLanesOnMessageThread (laneTree, isLaneMixerTree);
        }
    });
}

void PluginAudioProcessor::restoreLanesOnMessageThread (const juce::ValueTree& laneTree, bool isLaneMixerTree)
{
    auto& mixer = getLaneMixer();
    if (isLaneMixerTree)
        mixer.fromValueTree (laneTree);

    // The morph in force after the restore drives the lanes that morph.
    double morph = 0.0;
    const auto parameterState = apvts.copyState();
    for (const auto& child : parameterState)
        if (child.getProperty (kParamId).toString() == ids::kMorph)
        {
            morph = juce::jlimit (0.0, 1.0, (double) child.getProperty (kParamValue, 0.0));
            break;
        }
    mixer.resynthesizeMorphableLanes (morph);
    // The restored lanes may carry other ids: slots follow them or are freed and remapped.
    refreshAutomationSlotPointers();

    transferFunction->renderLUTImmediate();
    applyMorphValueForCurrentMode();

    if (onMixerModeChanged)
        onMixerModeChanged (mixer.getMixerMode());
    if (onTransferFunctionRestored)
        onTransferFunctionRestored();
}

void PluginAudioProcessor::restoreAutomationMappings (const juce::ValueTree&)
{
}
