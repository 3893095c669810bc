// Host state: four value trees written one after the other, "PARAMETERS", "PluginSettings",
// "LaneMixer" (with the editing mode and the curve-preset path) and "AutomationMappings"
// (the slot bindings, and the values of slots bound to no lane).
// Position 3 of an older state holds a "LayeredTransferFunction" tree instead.
//
// The bytes come from host projects and are untrusted: every tree is read with the bounded
// reader, one after the other from one stream, and each position that cannot be read or
// has another type fails on its own.

#include "plugin/PluginAudioProcessor.h"

#include "dsp/StateTreeReading.h"
#include "editor_model/EditingTool.h"
#include "plugin/PluginSettingsTree.h"
#include "plugin/state/LegacyTransferFunctionConverter.h"
#include "services/common/ValueTreeStreamReader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace
{
namespace st = dsp_core::state_tree;
using Kind = AutomationSlot::Kind;
using transfer_function_editor::EditingTool;

const juce::Identifier kParametersType("PARAMETERS");
const juce::Identifier kSettingsType("PluginSettings");
const juce::Identifier kLaneMixerType("LaneMixer");
const juce::Identifier kMappingsType("AutomationMappings");
const juce::Identifier kSlotType("Slot");
const juce::Identifier kEditingMode("editingMode");
const juce::Identifier kCurrentPresetPath("currentPresetPath");
const juce::Identifier kParamValue("value");
const juce::Identifier kParamId("id");
const juce::Identifier kSlotIndex("index");
const juce::Identifier kSlotLaneId("laneId");
const juce::Identifier kSlotKind("kind");
const juce::Identifier kUnboundValuesType("UnboundValues");
const juce::Identifier kValueType("Value");
const juce::Identifier kSlotValue("value");

constexpr int kHarmonicMode = static_cast<int>(EditingTool::Harmonic);

// An entry's "kind"; one outside 0..3 (or none) reads as Amplitude.
Kind readKind(const juce::ValueTree& entry)
{
    const int value = st::readInt(entry, kSlotKind, static_cast<int>(Kind::Amplitude));
    return value >= 0 && value < static_cast<int>(AutomationSlot::kKinds.size()) ? static_cast<Kind>(value)
                                                                                 : Kind::Amplitude;
}

// The tree's "editingMode", or Harmonic without one. A value that names no editing tool
// reads as Harmonic too, so the editor never opens with a tool that does not exist.
int readEditingMode(const juce::ValueTree& laneTree)
{
    const int mode = st::readInt(laneTree, kEditingMode, kHarmonicMode);
    return mode >= static_cast<int>(EditingTool::Paint) && mode <= static_cast<int>(EditingTool::Preset)
               ? mode
               : kHarmonicMode;
}

// Parameter values the framework would turn into NaN or infinity (and hand on to the audio
// path) are dropped, so those parameters keep the default the restore has just set.
void dropUnreadableParameterValues(juce::ValueTree& parameters)
{
    for (auto child : parameters)
    {
        // An id that is a NaN or infinite number names no parameter, and the framework's
        // conversion of it to text is undefined.
        if (const auto* id = child.getPropertyPointer(kParamId); id != nullptr && st::textOf(*id).isEmpty())
            child.removeProperty(kParamId, nullptr);
        const auto* value = child.getPropertyPointer(kParamValue);
        if (value == nullptr)
            continue;
        const auto number = st::finiteNumber(*value);
        if (! number || ! std::isfinite(static_cast<float>(*number)))
            child.removeProperty(kParamValue, nullptr);
    }
}

juce::ValueTree writeMappings(AutomationSlotBank& slots)
{
    juce::ValueTree mappings(kMappingsType);
    for (const auto kind : AutomationSlot::kKinds)
        for (const auto* slot : slots.slotsOf(kind))
        {
            if (slot == nullptr || ! slot->isBound())
                continue;
            juce::ValueTree child(kSlotType);
            child.setProperty(kSlotIndex, slot->getIndex(), nullptr);
            child.setProperty(kSlotLaneId, slot->getBoundLaneId(), nullptr);
            if (kind != Kind::Amplitude)
                child.setProperty(kSlotKind, static_cast<int>(kind), nullptr);
            mappings.appendChild(child, nullptr);
        }
    return mappings;
}

// Hosts expect every parameter back from a state, also a slot bound to no lane: the values
// of those that are not 0 go in one "UnboundValues" child. It has no "index", so readers
// that know only bindings pass over it. `isUnbound` tells which slots count as unbound.
void appendUnboundValues(juce::ValueTree& mappings, const AutomationSlotBank& slots,
                         const std::function<bool(Kind, size_t)>& isUnbound)
{
    juce::ValueTree values(kUnboundValuesType);
    for (const auto kind : AutomationSlot::kKinds)
    {
        const auto& array = slots.slotsOf(kind);
        for (size_t i = 0; i < array.size(); ++i)
        {
            if (array[i] == nullptr || ! isUnbound(kind, i))
                continue;
            const float value = array[i]->getPlainValue();
            if (value == 0.0f)
                continue;
            juce::ValueTree child(kValueType);
            child.setProperty(kSlotIndex, static_cast<int>(i), nullptr);
            if (kind != Kind::Amplitude)
                child.setProperty(kSlotKind, static_cast<int>(kind), nullptr);
            child.setProperty(kSlotValue, value, nullptr);
            values.appendChild(child, nullptr);
        }
    }
    if (values.getNumChildren() > 0)
        mappings.appendChild(values, nullptr);
}

using SlotValues = std::array<std::array<float, AutomationSlot::kSlotsPerKind>, AutomationSlot::kKinds.size()>;

// The saved values of unbound slots, 0 for those the tree does not name; entries out of
// range are skipped, a kind outside 0..3 reads as Amplitude, non-numbers as 0.
SlotValues readUnboundValues(const juce::ValueTree& mappings)
{
    SlotValues result {};
    if (! mappings.isValid() || ! mappings.hasType(kMappingsType))
        return result;
    for (const auto& child : mappings.getChildWithName(kUnboundValuesType))
    {
        const int index = st::readInt(child, kSlotIndex, -1);
        if (index < 0 || index >= AutomationSlot::kSlotsPerKind)
            continue;
        result[static_cast<size_t>(readKind(child))][static_cast<size_t>(index)] = static_cast<float>(
            st::readDouble(child, kSlotValue, 0.0));
    }
    return result;
}

// Lane index per slot, kind by kind (-1: unbound).
using SlotPlan = PluginAudioProcessor::RestoredBindings;

// The saved bindings, on slot lanes: entries with an index outside 0..99 or for a lane id
// no lane has are skipped, a kind outside 0..3 reads as Amplitude, and a later entry for
// the same slot wins.
void planSavedMappings(SlotPlan& plan, const std::vector<int>& laneIds, const juce::ValueTree& mappings)
{
    if (! mappings.isValid() || ! mappings.hasType(kMappingsType))
        return;
    for (const auto& child : mappings)
    {
        const int index = st::readInt(child, kSlotIndex, -1);
        if (index < 0 || index >= AutomationSlot::kSlotsPerKind)
            continue;
        const auto lane = std::find(laneIds.begin(), laneIds.end(), st::readInt(child, kSlotLaneId, 0));
        if (lane == laneIds.end())
            continue;
        plan[static_cast<size_t>(readKind(child))][static_cast<size_t>(index)] = static_cast<int>(lane
                                                                                                  - laneIds.begin());
    }
}

SlotPlan unboundPlan()
{
    SlotPlan plan;
    for (auto& lanes : plan)
        lanes.fill(-1);
    return plan;
}

bool isOnMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->isThisTheMessageThread();
}
} // namespace

//==============================================================================
void PluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out(destData, true);

    // Flushed and deep-copied under the parameter state's lock.
    apvts.copyState().writeToStream(out);

    plugin_core::settings_tree::write(settings, kSettingsType).writeToStream(out);

    // A restore whose lanes have not reached the model yet is what the host gets back.
    juce::ValueTree laneTree;
    juce::ValueTree mappings;
    int modeToWrite = editingMode;
    std::optional<RestoredBindings> pendingBindings;
    {
        const std::lock_guard<std::mutex> lock(pendingRestoreLock);
        if (pendingRestore.active)
        {
            modeToWrite = pendingRestore.editingMode;
            const auto& pendingLanes = pendingRestore.laneTree;
            // A tree of another type would leave the lanes alone: those in force are written.
            if (pendingLanes.hasType(kLaneMixerType)
                || pendingLanes.hasType(plugin_core::LegacyTransferFunctionConverter::kTreeType))
                laneTree = pendingLanes.createCopy();
            // Mappings that bind nothing: the slots are mapped automatically, as the step does.
            mappings = pendingRestore.mappings.hasType(kMappingsType) ? pendingRestore.mappings.createCopy()
                                                                      : juce::ValueTree(kMappingsType);
            pendingBindings = pendingRestore.bindings;
        }
    }
    // The host may have automated slots since the restore: the lanes they will be bound to
    // hold those values.
    if (pendingBindings && laneTree.hasType(kLaneMixerType))
        writeSlotValuesInto(laneTree, *pendingBindings);

    if (! laneTree.isValid())
        laneTree = getLaneMixer().toValueTree();
    laneTree.setProperty(kEditingMode, modeToWrite, nullptr);
    // A pending tree's own path is the one its step sets.
    if (controller != nullptr && ! laneTree.hasProperty(kCurrentPresetPath))
        laneTree.setProperty(kCurrentPresetPath, controller->getCurrentPresetPath(), nullptr);
    laneTree.writeToStream(out);

    if (! mappings.isValid())
    {
        mappings = writeMappings(*automationSlots);
        appendUnboundValues(mappings, *automationSlots,
                            [this](Kind kind, size_t i) { return ! automationSlots->slotsOf(kind)[i]->isBound(); });
    }
    else if (pendingBindings)
    {
        // The unbound values the pending restore gives, as the slots show them now.
        mappings.removeChild(mappings.getChildWithName(kUnboundValuesType), nullptr);
        appendUnboundValues(mappings, *automationSlots, [&pendingBindings](Kind kind, size_t i) {
            return (*pendingBindings)[static_cast<size_t>(kind)][i] < 0;
        });
    }
    mappings.writeToStream(out);
}

void PluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto size = data != nullptr && sizeInBytes > 0 ? static_cast<size_t>(sizeInBytes) : size_t { 0 };
    juce::MemoryInputStream in(data, size, false);

    auto parameters = Service::ValueTreeStreamReader::readFromStream(in);
    resetParametersToDefaults();
    if (parameters.isValid() && parameters.hasType(kParametersType))
    {
        // The tree was just read: nothing else holds it.
        dropUnreadableParameterValues(parameters);
        apvts.replaceState(parameters); // under the parameter state's lock
    }

    const auto settingsTree = Service::ValueTreeStreamReader::readFromStream(in);
    if (settingsTree.isValid() && settingsTree.hasType(kSettingsType))
        applySettingsTree(settingsTree);

    const auto laneTree = Service::ValueTreeStreamReader::readFromStream(in);
    const auto mappings = Service::ValueTreeStreamReader::readFromStream(in);
    if (! laneTree.isValid())
        return;

    const int restoredMode = readEditingMode(laneTree);
    editingMode = restoredMode;
    const bool isLaneMixerTree = laneTree.hasType(kLaneMixerType);

    // From here until the lanes are in, the slots read what the restore gives them (the
    // host reads every parameter as this returns) and keep what the host writes.
    const auto bindings = openRestoreWindows(laneTree, mappings);

    if (isOnMessageThread())
    {
        {
            // A step still posted by an earlier restore from another thread is superseded.
            const std::lock_guard<std::mutex> lock(pendingRestoreLock);
            ++restoreGeneration;
            pendingRestore = {};
        }
        applyRestoredLanesAndMappings(laneTree, isLaneMixerTree, mappings, restoredMode);
        return;
    }

    juce::uint64 generation;
    {
        const std::lock_guard<std::mutex> lock(pendingRestoreLock);
        generation = ++restoreGeneration;
        pendingRestore = { laneTree, mappings, restoredMode, generation, true, bindings };
    }

    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    const bool posted = juce::MessageManager::callAsync([weakGuard, generation] {
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock(guard->lock);
            if (guard->owner != nullptr)
                guard->owner->applyPendingHostRestore(generation);
        }
    });

    if (! posted)
    {
        // No message loop will run the step: the lanes stay as they are, and so must a save.
        const std::lock_guard<std::mutex> lock(pendingRestoreLock);
        if (pendingRestore.generation == generation)
        {
            pendingRestore = {};
            closeRestoreWindows();
        }
    }
}

std::optional<PluginAudioProcessor::RestoredBindings> PluginAudioProcessor::openRestoreWindows(
    const juce::ValueTree& laneTree, const juce::ValueTree& mappings)
{
    if (! laneTree.hasType(kLaneMixerType))
    {
        // Older trees are converted on the message thread; until then the slots read what
        // they hold now, and the host is told of the converted values afterwards.
        for (const auto kind : AutomationSlot::kKinds)
            for (auto* slot : automationSlots->slotsOf(kind))
                if (slot != nullptr)
                    slot->openRestoreWindow(slot->getPlainValue());
        return std::nullopt;
    }

    // The bindings and lane weights the message-thread step will produce, by the same rules.
    const auto lanes = dsp_core::LaneMixer::readStoredLaneWeights(laneTree);
    std::vector<int> laneIds;
    for (const auto& lane : lanes)
        laneIds.push_back(lane.laneId);
    auto bindings = unboundPlan();
    planSavedMappings(bindings, laneIds, mappings);
    for (auto& slotLanes : bindings)
        AutomationSlotBank::mapUnmappedLanes(slotLanes, laneIds);

    const auto unboundValues = readUnboundValues(mappings);
    for (const auto kind : AutomationSlot::kKinds)
    {
        const auto k = static_cast<size_t>(kind);
        auto& slots = automationSlots->slotsOf(kind);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            if (slots[i] == nullptr)
                continue;
            const int lane = bindings[k][i];
            slots[i]->openRestoreWindow(
                lane >= 0 ? static_cast<float>(AutomationSlot::weightOf(lanes[static_cast<size_t>(lane)], kind))
                          : slots[i]->limitToRange(unboundValues[k][i]));
        }
    }
    return bindings;
}

std::vector<AutomationSlot*> PluginAudioProcessor::closeRestoreWindows()
{
    std::vector<AutomationSlot*> changed;
    for (const auto kind : AutomationSlot::kKinds)
        for (auto* slot : automationSlots->slotsOf(kind))
            if (slot != nullptr)
                if (const auto hostRead = slot->closeRestoreWindow(); hostRead && *hostRead != slot->getValue())
                    changed.push_back(slot);
    return changed;
}

void PluginAudioProcessor::writeSlotValuesInto(juce::ValueTree& laneTree, const RestoredBindings& bindings) const
{
    const auto stored = dsp_core::LaneMixer::readStoredLaneWeights(laneTree);
    auto lanes = stored;
    std::vector<bool> touched(lanes.size(), false);
    for (const auto kind : AutomationSlot::kKinds)
    {
        const auto& slotLanes = bindings[static_cast<size_t>(kind)];
        const auto& slots = automationSlots->slotsOf(kind);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const int lane = slotLanes[i];
            if (slots[i] == nullptr || lane < 0 || lane >= static_cast<int>(lanes.size()))
                continue;
            // Only a value that differs from the stored one as the slot sees it (32-bit) is
            // written, so that a save without host writes keeps the stored numbers exactly,
            // and a second slot on the same lane does not undo the first one's write.
            const auto j = static_cast<size_t>(lane);
            const float value = slots[i]->getPlainValue();
            if (static_cast<float>(AutomationSlot::weightOf(stored[j], kind)) != value)
            {
                AutomationSlot::weightOf(lanes[j], kind) = value;
                touched[j] = true;
            }
        }
    }
    for (size_t j = 0; j < lanes.size(); ++j)
        if (touched[j])
            dsp_core::LaneMixer::writeStoredLaneWeights(laneTree, static_cast<int>(j), lanes[j]);
}

void PluginAudioProcessor::applyPendingHostRestore(juce::uint64 generation)
{
    juce::ValueTree laneTree, mappings;
    int restoredMode;
    {
        const std::lock_guard<std::mutex> lock(pendingRestoreLock);
        if (! pendingRestore.active || pendingRestore.generation != generation)
            return; // a newer restore replaced this one
        laneTree = pendingRestore.laneTree;
        mappings = pendingRestore.mappings;
        restoredMode = pendingRestore.editingMode;
    }

    // The trees stay pending while the model changes, so a save meanwhile still writes them.
    applyRestoredLanesAndMappings(laneTree, laneTree.hasType(kLaneMixerType), mappings, restoredMode);

    const std::lock_guard<std::mutex> lock(pendingRestoreLock);
    if (pendingRestore.generation == generation)
        pendingRestore = {};
}

void PluginAudioProcessor::applyRestoredLanesAndMappings(const juce::ValueTree& laneTree, bool isLaneMixerTree,
                                                         const juce::ValueTree& mappings, int restoredEditingMode)
{
    auto& mixer = getLaneMixer();

    // 1. Lanes; a tree of another type leaves them alone.
    if (isLaneMixerTree)
        mixer.fromValueTree(laneTree);
    else
        plugin_core::LegacyTransferFunctionConverter::apply(laneTree, restoredEditingMode, mixer);

    // 2. The morph in force after the restore drives the lanes that morph.
    mixer.resynthesizeMorphableLanes(morphValueFromParameterTree(apvts.copyState()));

    // 3. The curve-preset path, when the state has one.
    if (controller != nullptr && laneTree.hasProperty(kCurrentPresetPath))
        controller->setCurrentPresetPath(st::textOf(laneTree.getProperty(kCurrentPresetPath)));

    // 4. The saved bindings replace all others; lanes left without a slot get free ones.
    // The host rereads the slot names only when one changed: the notice reaches the host's
    // edit controller from this thread, and hosts that release an instance right after
    // recalling a state (validators do) must not meet it half-way through their teardown.
    const auto namesBefore = slotNames();
    for (const auto kind : AutomationSlot::kKinds)
        for (auto* slot : automationSlots->slotsOf(kind))
            if (slot != nullptr && slot->isBound())
                slot->unbind();
    restoreAutomationMappings(mappings);
    autoMapUnmappedLanes();
    if (slotNames() != namesBefore)
        postParameterInfoChanged();
    const auto unboundValues = readUnboundValues(mappings);
    for (const auto kind : AutomationSlot::kKinds)
    {
        auto& slots = automationSlots->slotsOf(kind);
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] != nullptr)
                slots[i]->restoreUnboundValue(unboundValues[static_cast<size_t>(kind)][i]);
    }

    // 5. What the host wrote to slots since the restore reaches their lanes (or their
    // unbound values) now.
    const auto changedForHost = closeRestoreWindows();

    // 6. The mixer's scan position or blend amount from the morph in force, by mode, before
    // the render: the saved blend amount and mode just read must not be what is heard.
    applyMorphValueForCurrentMode();

    // 7. The first block after the restore plays the restored curve with all of the above.
    transferFunction->renderLUTImmediate();

    // 8. Slots whose value differs from what the host read at the restore tell it so.
    for (auto* slot : changedForHost)
        slot->pushValueFromModel(slot->getPlainValue());

    // 9. The editor refreshes from the model.
    if (onMixerModeChanged)
        onMixerModeChanged(mixer.getMixerMode());
    if (onTransferFunctionRestored)
        onTransferFunctionRestored();
}

void PluginAudioProcessor::restoreAutomationMappings(const juce::ValueTree& mappings)
{
    auto bindings = unboundPlan();
    planSavedMappings(bindings, automationSlots->currentLaneIds(), mappings);

    // The slot takes the lane's name.
    for (const auto kind : AutomationSlot::kKinds)
    {
        const auto& slotLanes = bindings[static_cast<size_t>(kind)];
        auto& slots = automationSlots->slotsOf(kind);
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] != nullptr && slotLanes[i] >= 0)
                automationSlots->bindSlot(*slots[i], slotLanes[i]);
    }
}

juce::StringArray PluginAudioProcessor::slotNames() const
{
    juce::StringArray names;
    for (const auto kind : AutomationSlot::kKinds)
        for (const auto* slot : automationSlots->slotsOf(kind))
            names.add(slot != nullptr ? slot->getName(128) : juce::String());
    return names;
}

void PluginAudioProcessor::postParameterInfoChanged()
{
    std::weak_ptr<RestoreGuard> weakGuard = restoreGuard;
    juce::MessageManager::callAsync([weakGuard] {
        if (auto guard = weakGuard.lock())
        {
            const std::lock_guard<std::mutex> lock(guard->lock);
            if (guard->owner != nullptr)
                guard->owner->updateHostDisplay(ChangeDetails().withParameterInfoChanged(true));
        }
    });
}
