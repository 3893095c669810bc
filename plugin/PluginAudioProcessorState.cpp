// Host state: four value trees written one after the other, "PARAMETERS", "PluginSettings",
// "LaneMixer" (with the editing mode and the curve-preset path) and "AutomationMappings".
// Position 3 of an older state holds a "LayeredTransferFunction" tree instead.
//
// The bytes come from host projects and are untrusted: every tree is read with the bounded
// reader, one after the other from one stream, and each position that cannot be read or
// has another type fails on its own.

#include "plugin/PluginAudioProcessor.h"

#include "editor_model/EditingTool.h"
#include "plugin/PluginSettingsTree.h"
#include "plugin/state/LegacyTransferFunctionConverter.h"
#include "plugin/state/StateTreeReading.h"
#include "services/common/ValueTreeStreamReader.h"

#include <cmath>

namespace
{
namespace st = plugin_core::state_tree;
using Kind = AutomationSlot::Kind;
using transfer_function_editor::EditingTool;

const juce::Identifier kParametersType ("PARAMETERS");
const juce::Identifier kSettingsType ("PluginSettings");
const juce::Identifier kLaneMixerType ("LaneMixer");
const juce::Identifier kMappingsType ("AutomationMappings");
const juce::Identifier kSlotType ("Slot");
const juce::Identifier kEditingMode ("editingMode");
const juce::Identifier kCurrentPresetPath ("currentPresetPath");
const juce::Identifier kParamValue ("value");
const juce::Identifier kSlotIndex ("index");
const juce::Identifier kSlotLaneId ("laneId");
const juce::Identifier kSlotKind ("kind");

constexpr int kHarmonicMode = static_cast<int> (EditingTool::Harmonic);

// The tree's "editingMode", or Harmonic without one. A value that names no editing tool
// reads as Harmonic too, so the editor never opens with a tool that does not exist.
int readEditingMode (const juce::ValueTree& laneTree)
{
    const int mode = st::readInt (laneTree, kEditingMode, kHarmonicMode);
    return mode >= static_cast<int> (EditingTool::Paint) && mode <= static_cast<int> (EditingTool::Preset)
               ? mode
               : kHarmonicMode;
}

// Parameter values the framework would turn into NaN or infinity (and hand on to the audio
// path) are dropped, so those parameters keep the default the restore has just set.
void dropUnreadableParameterValues (juce::ValueTree& parameters)
{
    for (auto child : parameters)
    {
        const auto* value = child.getPropertyPointer (kParamValue);
        if (value == nullptr)
            continue;
        const auto number = st::finiteNumber (*value);
        if (! number || ! std::isfinite (static_cast<float> (*number)))
            child.removeProperty (kParamValue, nullptr);
    }
}

juce::ValueTree writeMappings (AutomationSlotBank& slots)
{
    juce::ValueTree mappings (kMappingsType);
    for (const auto kind : AutomationSlot::kKinds)
        for (const auto* slot : slots.slotsOf (kind))
        {
            if (slot == nullptr || ! slot->isBound())
                continue;
            juce::ValueTree child (kSlotType);
            child.setProperty (kSlotIndex, slot->getIndex(), nullptr);
            child.setProperty (kSlotLaneId, slot->getBoundLaneId(), nullptr);
            if (kind != Kind::Amplitude)
                child.setProperty (kSlotKind, static_cast<int> (kind), nullptr);
            mappings.appendChild (child, nullptr);
        }
    return mappings;
}

bool isOnMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

//==============================================================================
void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, true);

    // Flushed and deep-copied under the parameter state's lock.
    apvts.copyState().writeToStream (out);

    plugin_core::settings_tree::write (settings, kSettingsType).writeToStream (out);

    // A restore whose lanes have not reached the model yet is what the host gets back.
    juce::ValueTree laneTree;
    juce::ValueTree mappings;
    int modeToWrite = editingMode;
    {
        const std::lock_guard<std::mutex> lock (pendingRestoreLock);
        if (pendingRestore.active)
        {
            modeToWrite = pendingRestore.editingMode;
            const auto& pendingLanes = pendingRestore.laneTree;
            // A tree of another type would leave the lanes alone: those in force are written.
            if (pendingLanes.hasType (kLaneMixerType)
                || pendingLanes.hasType (plugin_core::LegacyTransferFunctionConverter::kTreeType))
                laneTree = pendingLanes.createCopy();
            // Mappings that bind nothing: the slots are mapped automatically, as the step does.
            mappings = pendingRestore.mappings.hasType (kMappingsType) ? pendingRestore.mappings.createCopy()
                                                                       : juce::ValueTree (kMappingsType);
        }
    }

    if (! laneTree.isValid())
        laneTree = getLaneMixer().toValueTree();
    laneTree.setProperty (kEditingMode, modeToWrite, nullptr);
    // A pending tree's own path is the one its step sets.
    if (controller != nullptr && ! laneTree.hasProperty (kCurrentPresetPath))
        laneTree.setProperty (kCurrentPresetPath, controller->getCurrentPresetPath(), nullptr);
    laneTree.writeToStream (out);

    if (! mappings.isValid())
        mappings = writeMappings (*automationSlots);
    mappings.writeToStream (out);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto size = data != nullptr && sizeInBytes > 0 ? static_cast<size_t> (sizeInBytes) : size_t { 0 };
    juce::MemoryInputStream in (data, size, false);

    auto parameters = Service::ValueTreeStreamReader::readFromStream (in);
    resetParametersToDefaults();
    if (parameters.isValid() && parameters.hasType (kParametersType))
    {
        // The tree was just read: nothing else holds it.
        dropUnreadableParameterValues (parameters);
        apvts.replaceState (parameters); // under the parameter state's lock
    }

    const auto settingsTree = Service::ValueTreeStreamReader::readFromStream (in);
    if (settingsTree.isValid() && settingsTree.hasType (kSettingsType))
        applySettingsTree (settingsTree);

    const auto laneTree = Service::ValueTreeStreamReader::readFromStream (in);
    const auto mappings = Service::ValueTreeStreamReader::readFromStream (in);
    if (! laneTree.isValid())
        return;

    const int restoredMode = readEditingMode (laneTree);
    editingMode = restoredMode;
    const bool isLaneMixerTree = laneTree.hasType (kLaneMixerType);

    if (isOnMessageThread())
    {
        {
            // A step still posted by an earlier restore from another thread is superseded.
            const std::lock_guard<std::mutex> lock (pendingRestoreLock);
            ++restoreGeneration;
            pendingRestore = {};
        }
        applyRestoredLanesAndMappings (laneTree, isLaneMixerTree, mappings, restoredMode);
        return;
    }

    juce::uint64 generation;
    {
        const std::lock_guard<std::mutex> lock (pendingRestoreLock);
        generation = ++restoreGeneration;
        pendingRestore = { laneTree, mappings, restoredMode, generation, true };
    }

    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    const bool posted = juce::MessageManager::callAsync ([weakGuard, generation] {
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock (guard->lock);
            if (guard->owner != nullptr)
                guard->owner->applyPendingHostRestore (generation);
        }
    });

    if (! posted)
    {
        // No message loop will run the step: the lanes stay as they are, and so must a save.
        const std::lock_guard<std::mutex> lock (pendingRestoreLock);
        if (pendingRestore.generation == generation)
            pendingRestore = {};
    }
}

void PluginAudioProcessor::applyPendingHostRestore (juce::uint64 generation)
{
    juce::ValueTree laneTree, mappings;
    int restoredMode;
    {
        const std::lock_guard<std::mutex> lock (pendingRestoreLock);
        if (! pendingRestore.active || pendingRestore.generation != generation)
            return; // a newer restore replaced this one
        laneTree = pendingRestore.laneTree;
        mappings = pendingRestore.mappings;
        restoredMode = pendingRestore.editingMode;
    }

    // The trees stay pending while the model changes, so a save meanwhile still writes them.
    applyRestoredLanesAndMappings (laneTree, laneTree.hasType (kLaneMixerType), mappings, restoredMode);

    const std::lock_guard<std::mutex> lock (pendingRestoreLock);
    if (pendingRestore.generation == generation)
        pendingRestore = {};
}

void PluginAudioProcessor::applyRestoredLanesAndMappings (const juce::ValueTree& laneTree, bool isLaneMixerTree,
                                                          const juce::ValueTree& mappings, int restoredEditingMode)
{
    auto& mixer = getLaneMixer();

    // 1. Lanes; a tree of another type leaves them alone.
    if (isLaneMixerTree)
        mixer.fromValueTree (laneTree);
    else
        plugin_core::LegacyTransferFunctionConverter::apply (laneTree, restoredEditingMode, mixer);

    // 2. The morph in force after the restore drives the lanes that morph.
    mixer.resynthesizeMorphableLanes (morphValueFromParameterTree (apvts.copyState()));

    // 3. The first block after the restore plays the restored curve.
    transferFunction->renderLUTImmediate();

    // 4. The curve-preset path, when the state has one.
    if (controller != nullptr && laneTree.hasProperty (kCurrentPresetPath))
        controller->setCurrentPresetPath (laneTree.getProperty (kCurrentPresetPath).toString());

    // 5.-7. The saved bindings replace all others; lanes left without a slot get free ones.
    // The host rereads the slot names only when one changed: the notice reaches the host's
    // edit controller from this thread, and hosts that release an instance right after
    // recalling a state (validators do) must not meet it half-way through their teardown.
    const auto namesBefore = slotNames();
    for (const auto kind : AutomationSlot::kKinds)
        for (auto* slot : automationSlots->slotsOf (kind))
            if (slot != nullptr && slot->isBound())
                slot->unbind();
    restoreAutomationMappings (mappings);
    autoMapUnmappedLanes();
    if (slotNames() != namesBefore)
        postParameterInfoChanged();

    // 8. The mixer's scan position or blend amount from the morph, by mode.
    applyMorphValueForCurrentMode();

    // 9. The editor refreshes from the model.
    if (onMixerModeChanged)
        onMixerModeChanged (mixer.getMixerMode());
    if (onTransferFunctionRestored)
        onTransferFunctionRestored();
}

void PluginAudioProcessor::restoreAutomationMappings (const juce::ValueTree& mappings)
{
    if (! mappings.isValid() || ! mappings.hasType (kMappingsType))
        return;

    const auto& mixer = getLaneMixer();
    for (const auto& child : mappings)
    {
        const int index = st::readInt (child, kSlotIndex, -1);
        if (index < 0 || index >= AutomationSlot::kSlotsPerKind)
            continue;
        const int laneIndex = mixer.findLaneIndexById (st::readInt (child, kSlotLaneId, 0));
        if (laneIndex < 0)
            continue;
        const int kindValue = st::readInt (child, kSlotKind, static_cast<int> (Kind::Amplitude));
        const auto kind = kindValue >= 0 && kindValue < static_cast<int> (AutomationSlot::kKinds.size())
                              ? static_cast<Kind> (kindValue)
                              : Kind::Amplitude;
        // A later entry for the same slot rebinds it. The slot takes the lane's name.
        if (auto* slot = automationSlots->slotsOf (kind)[static_cast<size_t> (index)])
            automationSlots->bindSlot (*slot, laneIndex);
    }
}

juce::StringArray PluginAudioProcessor::slotNames() const
{
    juce::StringArray names;
    for (const auto kind : AutomationSlot::kKinds)
        for (const auto* slot : automationSlots->slotsOf (kind))
            names.add (slot != nullptr ? slot->getName (128) : juce::String());
    return names;
}

void PluginAudioProcessor::postParameterInfoChanged()
{
    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    juce::MessageManager::callAsync ([weakGuard] {
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock (guard->lock);
            if (guard->owner != nullptr)
                guard->owner->updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
        }
    });
}
