/*
 * Presents one weight of a mixer lane to the host as an automatable parameter. A host write passes
 * through setValue() to the bound lane's field, then tells the mixer and asks for a render;
 * without a lane the value is kept in the slot itself. While a restore window is open, the window
 * holds the value instead, and closing it hands on a host write that arrived meanwhile. Pointers
 * and values shared between threads are atomics, while the name and lane id are plain members.
 * Changes made in the model travel the other way through pushValueFromModel().
 */
#include "plugin/AutomationSlot.h"

#include <bit>
#include <cmath>

namespace
{
// Amplitude runs from 0 to 1, the other kinds from -1 to 1, so a plain 0 is normalised 0 for the
// first and 0.5 for the rest.
juce::NormalisableRange<float> rangeFor(AutomationSlot::Kind kind)
{
    return kind == AutomationSlot::Kind::Amplitude ? juce::NormalisableRange<float>(0.0f, 1.0f)
                                                   : juce::NormalisableRange<float>(-1.0f, 1.0f);
}

juce::AudioProcessorParameterWithIDAttributes slotAttributes()
{
    return juce::AudioProcessorParameterWithIDAttributes()
        .withLabel({})
        .withAutomatable(true)
        .withMeta(false)
        .withInverted(false)
        .withCategory(juce::AudioProcessorParameter::genericParameter);
}

// Weights are read by the renderer while the host writes them: every access is atomic.
double loadField(const double* field) noexcept
{
    // The cast is there because atomic_ref takes a non-const object; the field is only read.
    // Relaxed order makes the single number whole but orders nothing around it.
    return std::atomic_ref<double>(*const_cast<double*>(field)).load(std::memory_order_relaxed);
}

void storeField(double* field, double value) noexcept
{
    std::atomic_ref<double>(*field).store(value, std::memory_order_relaxed);
}
} // namespace

// Each accessor yields the address of one weight within a lane. The constructor picks it once, so
// reads and writes need no switch.
AutomationSlot::Accessor AutomationSlot::accessorFor(Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::Mod1: return &accessMod1;
        case Kind::Mod2: return &accessMod2;
        case Kind::Morph: return &accessMorph;
        case Kind::Amplitude:
        default: return &accessAmplitude;
    }
}

juce::String AutomationSlot::idPrefixFor(Kind kind)
{
    switch (kind)
    {
        case Kind::Mod1: return "auto_mod1_slot_";
        case Kind::Mod2: return "auto_mod2_slot_";
        case Kind::Morph: return "auto_morph_slot_";
        case Kind::Amplitude:
        default: return "auto_slot_";
    }
}

juce::String AutomationSlot::nameSuffixFor(Kind kind)
{
    switch (kind)
    {
        case Kind::Mod1: return " Mod 1 Depth";
        case Kind::Mod2: return " Mod 2 Depth";
        case Kind::Morph: return " Morph Depth";
        case Kind::Amplitude:
        default: return " Amount";
    }
}

// Pads the index to two digits: lane 3 of kind Mod1 reads "Lane 03 Mod 1 Depth", and longer
// numbers stay whole.
juce::String AutomationSlot::laneNameFor(int laneIndex, Kind kind)
{
    return "Lane " + juce::String(laneIndex).paddedLeft('0', 2) + nameSuffixFor(kind);
}

AutomationSlot::AutomationSlot(int slotIndex, Kind slotKind)
    : juce::RangedAudioParameter(juce::ParameterID(parameterIdFor(slotKind, slotIndex), kVersionHint),
                                 laneNameFor(slotIndex, slotKind), slotAttributes()),
      index(slotIndex),
      kind(slotKind),
      accessor(accessorFor(slotKind)),
      range(rangeFor(slotKind))
{
}

AutomationSlot::~AutomationSlot() = default;

// Clamps in plain units before converting: on the -1 to 1 range, 0.5 gives 0.75 and 5 gives 1. NaN
// and infinities give the default, as clamping would not make a NaN usable.
float AutomationSlot::toNormalised(float value) const
{
    if (! std::isfinite(value))
        return getDefaultValue();
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(juce::jlimit(range.start, range.end, value)));
}

// The order of the sources matters: an open window outranks the lane, whose weight may not yet
// match the restored value, and the slot's own value counts only without a lane.
float AutomationSlot::getPlainValue() const noexcept
{
    const auto window = restoreWindow.load(std::memory_order_acquire);
    if ((window & kWindowOpen) != 0)
        return windowValue(window);
    if (auto* bound = lane.load(std::memory_order_acquire))
        return static_cast<float>(loadField(accessor(bound)));
    return unboundValue.load(std::memory_order_relaxed);
}

float AutomationSlot::getValue() const
{
    return toNormalised(getPlainValue());
}

void AutomationSlot::setValue(float normalised)
{
    // Host thread, often the audio thread: no lock, no allocation.
    if (updatingFromModel.load(std::memory_order_acquire) || ! std::isfinite(normalised))
        return;

    // The flag tested above stops the echo of pushValueFromModel(), which would otherwise write
    // the clamped, float-rounded value back into the model.
    const float value = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised));
    auto window = restoreWindow.load(std::memory_order_acquire);
    // A failed exchange reloads the word, whether it failed by chance, through another write or
    // through the closing of the window. The loop then tries again or, if the window is now
    // closed, lets the value go to the lane.
    while ((window & kWindowOpen) != 0)
        if (restoreWindow.compare_exchange_weak(window, packWindow(value, kWindowOpen | kWindowWritten),
                                                std::memory_order_acq_rel, std::memory_order_acquire))
            return; // kept for the close of the window
    applyValue(value);
}

void AutomationSlot::applyValue(float value) noexcept
{
    auto* bound = lane.load(std::memory_order_acquire);
    if (bound == nullptr)
    {
        unboundValue.store(value, std::memory_order_relaxed);
        return;
    }

    // The weight is stored before the mixer and the trigger are told, or a render they start could
    // still read the old one. Both pointers are checked because unbind() may clear them after the
    // lane was read here.
    storeField(accessor(bound), static_cast<double>(value));

    if (auto* owner = mixer.load(std::memory_order_acquire))
        owner->publishAutomatedWeightChange();

    if (auto* trigger = renderTrigger.load(std::memory_order_acquire))
        trigger->requestRender();
}

float AutomationSlot::getDefaultValue() const
{
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(0.0f));
}

// A bound slot is named after its lane, not its own number: slot 5 bound to lane 2 reads "Lane 02
// Amount" for Amplitude. A negative length gives an empty name.
juce::String AutomationSlot::getName(int maximumLength) const
{
    const auto name = isBound() ? boundName : laneNameFor(index, kind);
    return name.substring(0, juce::jmax(0, maximumLength));
}

float AutomationSlot::getValueForText(const juce::String& text) const
{
    // Text that is no number reads as 0.
    return toNormalised(text.trim().getFloatValue());
}

// An index without a lane leaves any present binding untouched. The slot owns neither lane, mixer
// nor trigger, so they must outlive the binding and any host write still using them.
void AutomationSlot::bind(dsp_core::LaneMixer& owner, int laneIndex, dsp_core::IRenderTrigger* trigger)
{
    auto* target = owner.getLane(laneIndex);
    if (target == nullptr)
        return;

    renderTrigger.store(trigger, std::memory_order_release);
    boundLaneId = target->laneId;
    mixer.store(&owner, std::memory_order_release);
    // Last: a host write that sees the lane also sees the mixer.
    lane.store(target, std::memory_order_release);
    boundName = laneNameFor(laneIndex, kind);
}

// Here the owner only looks up the lane; mixer, trigger and lane id stay as bind() left them, so
// this suits a slot already bound to that same mixer.
void AutomationSlot::rebindToIndex(dsp_core::LaneMixer& owner, int laneIndex)
{
    auto* target = owner.getLane(laneIndex);
    if (target == nullptr)
        return;
    lane.store(target, std::memory_order_release);
    boundName = laneNameFor(laneIndex, kind);
}

void AutomationSlot::unbind()
{
    // First: from here on host writes go to the unbound value.
    lane.store(nullptr, std::memory_order_release);
    mixer.store(nullptr, std::memory_order_release);
    renderTrigger.store(nullptr, std::memory_order_release);
    boundLaneId = 0;
    boundName = {};
    unboundValue.store(0.0f, std::memory_order_relaxed);
}

// Falls back to 0 for non-finite input, a value that lies in both ranges.
float AutomationSlot::limitToRange(float value) const noexcept
{
    return std::isfinite(value) ? juce::jlimit(range.start, range.end, value) : 0.0f;
}

void AutomationSlot::restoreUnboundValue(float value) noexcept
{
    // A bound slot ignores the call because its value lives in the lane.
    if (! isBound())
        unboundValue.store(limitToRange(value), std::memory_order_relaxed);
}

// Value and flags share one word so that a single exchange replaces both together. The float's
// bits fill the lower 32, so flags must stay above them.
std::uint64_t AutomationSlot::packWindow(float value, std::uint64_t flags) noexcept
{
    return static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value)) | flags;
}

float AutomationSlot::windowValue(std::uint64_t window) noexcept
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(window & 0xffffffffull));
}

// The written flag starts clear: if no host write follows, closing leaves the lane alone and
// merely reports the restored value.
void AutomationSlot::openRestoreWindow(float restoredValue) noexcept
{
    restoreWindow.store(packWindow(std::isfinite(restoredValue) ? restoredValue : 0.0f, kWindowOpen),
                        std::memory_order_release);
}

std::optional<float> AutomationSlot::closeRestoreWindow() noexcept
{
    auto window = restoreWindow.load(std::memory_order_acquire);
    while ((window & kWindowOpen) != 0)
    {
        // The kept value reaches the lane while the window is still open, so a host write
        // that lands meanwhile makes the exchange fail and is applied in its turn; once the
        // window is closed, host writes go to the lane themselves and are newer.
        if ((window & kWindowWritten) != 0)
            applyValue(windowValue(window));
        // Success clears value and flags at once and returns the final value, normalised. A
        // failure reloads the word and repeats the loop, which may apply the same value twice with
        // the same resulting weight.
        if (restoreWindow.compare_exchange_weak(window, 0, std::memory_order_acq_rel, std::memory_order_acquire))
            return toNormalised(windowValue(window));
    }
    // Reached when no window was open, including a second close in a row.
    return std::nullopt;
}

void AutomationSlot::pushValueFromModel(double value)
{
    // setValueNotifyingHost() calls setValue() on this object before it returns, so the flag has
    // to be up around the whole call: the host hears the new value and the model keeps its own.
    updatingFromModel.store(true, std::memory_order_release);
    setValueNotifyingHost(toNormalised(static_cast<float>(value)));
    updatingFromModel.store(false, std::memory_order_release);
}
