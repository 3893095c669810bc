#pragma once

#include "dsp/IRenderTrigger.h"
#include "dsp/LaneMixer.h"
#include "editor_model/SubscriptionToken.h"
#include "plugin/AutomationSlot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

namespace transfer_function_editor::Controllers
{
class CurveEditorController;
}

// The 400 automation slots of a processor (100 per kind) and their bindings to the lanes of
// its mixer. The processor owns the slots as host parameters; the bank holds non-owning
// pointers in four arrays. Everything here runs on the message thread.
class AutomationSlotBank
{
public:
    using SlotArray = std::array<AutomationSlot*, AutomationSlot::kSlotsPerKind>;
    // The lane index each slot of one kind is bound to, -1 for none.
    using SlotLanes = std::array<int, AutomationSlot::kSlotsPerKind>;

    AutomationSlotBank(juce::AudioProcessor& processor, dsp_core::LaneMixer& mixer);
    ~AutomationSlotBank();

    AutomationSlotBank(const AutomationSlotBank&) = delete;
    AutomationSlotBank& operator=(const AutomationSlotBank&) = delete;

    // Creates the slots unbound, kind by kind (Amplitude, Mod1, Mod2, Morph), index 0..99, and
    // adds each to the processor. Once only: a second call does nothing.
    void setupAutomationSlots();
    // Slot i of each kind bound to lane i, for every lane up to index 99.
    void bindInitialLanes();
    // Gives every bound slot the renderer's trigger; slots bound later receive it at binding.
    void setRenderTrigger(dsp_core::IRenderTrigger* trigger);

    static juce::String getAutomationNameForLane(int laneIndex, AutomationSlot::Kind kind)
    {
        return AutomationSlot::laneNameFor(laneIndex, kind);
    }

    // After lanes changed: bound slots follow their lane by id (or are unbound when it is
    // gone), then unmapped lanes get free slots. Tells the host that parameter information
    // changed when anything did. Returns whether anything changed.
    bool refreshAutomationSlotPointers();
    // Binds every unmapped lane (up to index 99) to the first free slot of each kind.
    void autoMapUnmappedLanes();
    // The rule of that mapping for one kind, on slot lanes instead of slots: each lane j
    // (up to index 99) whose id laneIds[j] no slot's lane has gets the first free slot.
    // Returns whether it mapped any.
    static bool mapUnmappedLanes(SlotLanes& slotLanes, const std::vector<int>& laneIds);
    // The ids of the mixer's lanes in use, by position.
    std::vector<int> currentLaneIds() const;

    // Binds one slot to lane laneIndex (the state restore uses it).
    void bindSlot(AutomationSlot& slot, int laneIndex);

    // Pushes an editor edit of a lane to the host through the slot bound to laneId, if any.
    void pushLaneValue(AutomationSlot::Kind kind, int laneId, double value);

    // Subscribes to the controller's lane events (amplitude, blend depth, modulation depth,
    // lane count). The subscriptions end with unsubscribe() or the bank's destruction.
    void subscribeToControllerEvents(transfer_function_editor::Controllers::CurveEditorController& controller);
    void unsubscribe();

    SlotArray& slotsOf(AutomationSlot::Kind kind) noexcept { return slots[static_cast<std::size_t>(kind)]; }
    const SlotArray& slotsOf(AutomationSlot::Kind kind) const noexcept { return slots[static_cast<std::size_t>(kind)]; }
    // The first bound slot of the kind whose lane id is laneId, or null.
    AutomationSlot* findBoundSlot(AutomationSlot::Kind kind, int laneId) const noexcept;

private:
    bool rebindKind(AutomationSlot::Kind kind);
    bool mapKind(AutomationSlot::Kind kind);

    juce::AudioProcessor& processor;
    dsp_core::LaneMixer& mixer;
    dsp_core::IRenderTrigger* renderTrigger = nullptr;
    std::array<SlotArray, AutomationSlot::kKinds.size()> slots {};
    std::array<tfe::SubscriptionToken, 4> subscriptions;
};
