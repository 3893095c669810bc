#include "plugin/AutomationSlotBank.h"

#include "editor_model/controllers/CurveEditorController.h"

#include <memory>

using Kind = AutomationSlot::Kind;

AutomationSlotBank::AutomationSlotBank(juce::AudioProcessor& p, dsp_core::LaneMixer& m) : processor(p), mixer(m) {}

AutomationSlotBank::~AutomationSlotBank()
{
    unsubscribe();
}

void AutomationSlotBank::setupAutomationSlots()
{
    if (slots[0][0] != nullptr)
        return;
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

bool AutomationSlotBank::mapKind(Kind kind)
{
    bool changed = false;
    const auto& array = slotsOf(kind);
    const int count = juce::jmin(mixer.getNumLanes(), AutomationSlot::kSlotsPerKind);
    for (int j = 0; j < count; ++j)
    {
        if (findBoundSlot(kind, mixer.getLane(j)->laneId) != nullptr)
            continue;
        for (auto* slot : array)
            if (slot != nullptr && ! slot->isBound())
            {
                bindSlot(*slot, j);
                changed = true;
                break;
            }
    }
    return changed;
}

bool AutomationSlotBank::refreshAutomationSlotPointers()
{
    bool changed = false;
    for (const auto kind : AutomationSlot::kKinds)
    {
        changed = rebindKind(kind) || changed;
        changed = mapKind(kind) || changed;
    }
    if (changed)
        processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withParameterInfoChanged(true));
    return changed;
}

void AutomationSlotBank::autoMapUnmappedLanes()
{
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

void AutomationSlotBank::subscribeToControllerEvents(transfer_function_editor::Controllers::CurveEditorController& controller)
{
    namespace events = tfe::events;
    subscriptions[0] = controller.subscribeLaneAmplitudeChanged(
        [this](const events::LaneAmplitudeChanged& e) { pushLaneValue(Kind::Amplitude, e.laneId, e.amplitude); });
    subscriptions[1] = controller.subscribeLaneBlendDepthChanged(
        [this](const events::LaneBlendDepthChanged& e) { pushLaneValue(Kind::Morph, e.laneId, e.blendDepth); });
    subscriptions[2] = controller.subscribeLaneModulationDepthChanged([this](const events::LaneModulationDepthChanged& e) {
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
