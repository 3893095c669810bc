#include "plugin/AutomationSlot.h"

#include <cmath>

namespace
{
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
    return std::atomic_ref<double>(*const_cast<double*>(field)).load(std::memory_order_relaxed);
}

void storeField(double* field, double value) noexcept
{
    std::atomic_ref<double>(*field).store(value, std::memory_order_relaxed);
}
} // namespace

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

float AutomationSlot::toNormalised(float value) const
{
    if (! std::isfinite(value))
        return getDefaultValue();
    return juce::jlimit(0.0f, 1.0f, range.convertTo0to1(juce::jlimit(range.start, range.end, value)));
}

float AutomationSlot::getValue() const
{
    if (auto* bound = lane.load(std::memory_order_acquire))
        return toNormalised(static_cast<float>(loadField(accessor(bound))));
    return toNormalised(unboundValue.load(std::memory_order_relaxed));
}

void AutomationSlot::setValue(float normalised)
{
    // Host thread, often the audio thread: no lock, no allocation.
    if (updatingFromModel.load(std::memory_order_acquire) || ! std::isfinite(normalised))
        return;

    const float value = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised));
    auto* bound = lane.load(std::memory_order_acquire);
    if (bound == nullptr)
    {
        unboundValue.store(value, std::memory_order_relaxed);
        return;
    }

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

void AutomationSlot::pushValueFromModel(double value)
{
    updatingFromModel.store(true, std::memory_order_release);
    setValueNotifyingHost(toNormalised(static_cast<float>(value)));
    updatingFromModel.store(false, std::memory_order_release);
}
