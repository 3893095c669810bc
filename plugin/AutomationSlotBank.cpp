/*
 * Keeps a fixed pool of host parameters attached to lanes that come, move and go. Setup creates
 * the slots, the initial binding pairs them with lanes by position, and from then on a lane count
 * event makes each bound slot look up its lane by id before lanes without a slot take free ones.
 * Editor edits travel towards the host: a controller event carries a lane id, and the slot bound
 * to that id passes the value on. Setup has to run before any binding, because null entries are
 * skipped.
 */
#include "plugin/AutomationSlotBank.h"

#include "editor_model/controllers/CurveEditorController.h"

#include <memory>

using Kind = AutomationSlot::Kind;

AutomationSlotBank::AutomationSlotBank(juce::AudioProcessor& p, dsp_core::LaneMixer& m) : processor(p), mixer(m) {}

AutomationSlotBank::~AutomationSlotBank()
{
    // The subscribed callbacks capture this bank, so they have to end before it does.
    unsubscribe();
}

void AutomationSlotBank::setupAutomationSlots()
{
    // One filled entry stands for a finished setup; a second pass would add parameters with
    // duplicate ids.
    if (slots[0][0] != nullptr)
        return;
    // The order of addition fixes the host's order: slot i of kind k is number k * 100 + i of this
    // block, so slot 7 of Mod1 is number 107.
    for (const auto kind : AutomationSlot::kKinds)
    {
        auto& array = slotsOf(kind);
        for (int i = 0; i < AutomationSlot::kSlotsPerKind; ++i)
        {
            auto slot = std::make_unique<AutomationSlot>(i, kind);
            array[static_cast<std::size_t>(i)] = slot.get();
            processor.addParameter(slot.release());
        }
    }
}

void AutomationSlotBank::bindSlot(AutomationSlot& slot, int laneIndex)
{
    // Passes on whatever trigger is held now, which is null until setRenderTrigger has run; that
    // call then reaches the slots bound earlier.
    slot.bind(mixer, laneIndex, renderTrigger);
}

void AutomationSlotBank::bindInitialLanes()
{
    const int count = juce::jmin(mixer.getNumLanes(), AutomationSlot::kSlotsPerKind);
    for (int i = 0; i < count; ++i)
        for (const auto kind : AutomationSlot::kKinds)
            if (auto* slot = slotsOf(kind)[static_cast<std::size_t>(i)])
                bindSlot(*slot, i);
}

void AutomationSlotBank::setRenderTrigger(dsp_core::IRenderTrigger* trigger)
{
    renderTrigger = trigger;
    for (const auto kind : AutomationSlot::kKinds)
        for (auto* slot : slotsOf(kind))
            if (slot != nullptr && slot->isBound())
                slot->setRenderTrigger(trigger);
}

bool AutomationSlotBank::rebindKind(Kind kind)
{
    bool changed = false;
    const int numLanes = mixer.getNumLanes();
    for (auto* slot : slotsOf(kind))
    {
        if (slot == nullptr || ! slot->isBound())
            continue;
        // Counts as a change even if the lane is found at its old index, so a refresh with at
        // least one bound slot notifies the host.
        changed = true;
        int found = -1;
        for (int j = 0; j < numLanes && found < 0; ++j)
            if (mixer.getLane(j)->laneId == slot->getBoundLaneId())
                found = j;
        if (found >= 0)
            slot->rebindToIndex(mixer, found);
        else
            slot->unbind();
    }
    return changed;
}

// With slotLanes starting 1, -1, 0, -1 and laneIds 5, 8, 9, lanes 0 and 1 already have slots, so
// lane 2 goes into entry 1, the first one holding -1.
bool AutomationSlotBank::mapUnmappedLanes(SlotLanes& slotLanes, const std::vector<int>& laneIds)
{
    bool changed = false;
    const int count = juce::jmin(static_cast<int>(laneIds.size()), AutomationSlot::kSlotsPerKind);
    // Entries outside laneIds match no id. That lets mapKind mark a slot as taken with the index
    // one past the last lane: not negative, so not free, yet mapping nothing.
    const auto isMapped = [&](int laneId) {
        for (const int lane : slotLanes)
            if (lane >= 0 && lane < static_cast<int>(laneIds.size())
                && laneIds[static_cast<std::size_t>(lane)] == laneId)
                return true;
        return false;
    };
    for (int j = 0; j < count; ++j)
    {
        if (isMapped(laneIds[static_cast<std::size_t>(j)]))
            continue;
        // With no free entry left the loop ends without a write and the lane stays unmapped. An
        // entry filled here is seen by isMapped for the lanes that follow.
        for (auto& lane : slotLanes)
            if (lane < 0)
            {
                lane = j;
                changed = true;
                break;
            }
    }
    return changed;
}

std::vector<int> AutomationSlotBank::currentLaneIds() const
{
    std::vector<int> laneIds(static_cast<std::size_t>(mixer.getNumLanes()));
    for (std::size_t j = 0; j < laneIds.size(); ++j)
        laneIds[j] = mixer.getLane(static_cast<int>(j))->laneId;
    return laneIds;
}

bool AutomationSlotBank::mapKind(Kind kind)
{
    const int numLanes = mixer.getNumLanes();
    const auto laneIds = currentLaneIds();

    // A slot that is missing, or bound to a lane not found, is not free and maps no lane.
    const int taken = numLanes;
    auto& array = slotsOf(kind);
    SlotLanes before;
    for (std::size_t i = 0; i < array.size(); ++i)
    {
        const auto* slot = array[i];
        const int lane = slot != nullptr && slot->isBound() ? mixer.findLaneIndexById(slot->getBoundLaneId()) : -1;
        before[i] = slot == nullptr || (slot->isBound() && lane < 0) ? taken : lane;
    }
    auto after = before;
    if (! mapUnmappedLanes(after, laneIds))
        return false;
    // Binds just the entries the mapping filled. A null slot carries the taken mark in both
    // arrays, so it never differs and is never dereferenced.
    for (std::size_t i = 0; i < array.size(); ++i)
        if (before[i] != after[i])
            bindSlot(*array[i], after[i]);
    return true;
}

bool AutomationSlotBank::refreshAutomationSlotPointers()
{
    bool changed = false;
    for (const auto kind : AutomationSlot::kKinds)
    {
        // The call stands left of the || so that it still runs once changed is true. Rebinding
        // goes first because it unbinds slots whose lane is gone, which mapKind can then hand out
        // again.
        changed = rebindKind(kind) || changed;
        changed = mapKind(kind) || changed;
    }
    // A slot's name follows its lane's index, so the host has to read the parameter information
    // again.
    if (changed)
        processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withParameterInfoChanged(true));
    return changed;
}

void AutomationSlotBank::autoMapUnmappedLanes()
{
    // Unlike a refresh, this neither rebinds first nor tells the host; a slot whose lane has
    // vanished stays bound and is not handed out.
    for (const auto kind : AutomationSlot::kKinds)
        mapKind(kind);
}

AutomationSlot* AutomationSlotBank::findBoundSlot(Kind kind, int laneId) const noexcept
{
    for (auto* slot : slotsOf(kind))
        if (slot != nullptr && slot->isBound() && slot->getBoundLaneId() == laneId)
            return slot;
    return nullptr;
}

void AutomationSlotBank::pushLaneValue(Kind kind, int laneId, double value)
{
    if (auto* slot = findBoundSlot(kind, laneId))
        slot->pushValueFromModel(value);
}

void AutomationSlotBank::subscribeToControllerEvents(
    transfer_function_editor::Controllers::CurveEditorController& controller)
{
    namespace events = tfe::events;
    subscriptions[0] = controller.subscribeLaneAmplitudeChanged(
        [this](const events::LaneAmplitudeChanged& e) { pushLaneValue(Kind::Amplitude, e.laneId, e.amplitude); });
    subscriptions[1] = controller.subscribeLaneBlendDepthChanged(
        [this](const events::LaneBlendDepthChanged& e) { pushLaneValue(Kind::Morph, e.laneId, e.blendDepth); });
    subscriptions[2] = controller.subscribeLaneModulationDepthChanged(
        [this](const events::LaneModulationDepthChanged& e) {
        // Slot 0 means Mod1; every other number ends up at Mod2.
        pushLaneValue(e.slot == 0 ? Kind::Mod1 : Kind::Mod2, e.laneId, e.depth);
    });
    subscriptions[3] = controller.subscribeLaneCountChanged(
        [this](const events::LaneCountChanged&) { refreshAutomationSlotPointers(); });
}

void AutomationSlotBank::unsubscribe()
{
    for (auto& token : subscriptions)
        token.reset();
}
