#pragma once

#include "dsp/IRenderTrigger.h"
#include "dsp/Lane.h"
#include "dsp/LaneMixer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// A fixed host parameter bound to one lane field by the lane's stable id. Hosts can only
// automate parameters that exist at creation, while lanes come and go: the slots stay, their
// bindings follow the lanes.
//
// Threads: setValue/getValue run on the host's thread (often the audio thread) while the
// message thread rebinds. Every binding field is a separate atomic pointing into storage that
// outlives the slot's binding (the mixer and its inline lane array, the renderer), so a host
// write lands in a valid lane or in the unbound value, never in freed memory.
class AutomationSlot : public juce::RangedAudioParameter
{
public:
    enum class Kind : std::uint8_t
    {
        Amplitude = 0,
        Mod1 = 1,
        Mod2 = 2,
        Morph = 3
    };

    static constexpr int kSlotsPerKind = 100;
    static constexpr int kVersionHint = 1;
    static constexpr std::array<Kind, 4> kKinds { Kind::Amplitude, Kind::Mod1, Kind::Mod2, Kind::Morph };

    using Accessor = double* (*)(dsp_core::Lane*) noexcept;
    static double* accessAmplitude(dsp_core::Lane* lane) noexcept { return &lane->amplitude; }
    static double* accessMod1(dsp_core::Lane* lane) noexcept { return &lane->modulationDepth[0]; }
    static double* accessMod2(dsp_core::Lane* lane) noexcept { return &lane->modulationDepth[1]; }
    static double* accessMorph(dsp_core::Lane* lane) noexcept { return &lane->blendDepth; }
    static Accessor accessorFor(Kind kind) noexcept;

    static juce::String idPrefixFor(Kind kind);
    static juce::String nameSuffixFor(Kind kind);
    // "Lane 07 Mod 1 Depth": the index counted from 0, at least two digits.
    static juce::String laneNameFor(int laneIndex, Kind kind);
    static juce::String parameterIdFor(Kind kind, int index) { return idPrefixFor(kind) + juce::String(index); }

    AutomationSlot(int index, Kind kind);
    ~AutomationSlot() override;

    float getValue() const override;
    void setValue(float normalised) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumLength) const override;
    float getValueForText(const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    // ---- Binding (message thread) ------------------------------------------------------------
    // Binds to lane laneIndex of the mixer (nothing for a bad index); trigger may be null
    // while the renderer does not exist.
    void bind(dsp_core::LaneMixer& mixer, int laneIndex, dsp_core::IRenderTrigger* trigger);
    // Follows the bound lane to a new index (after lanes moved): lane pointer and name only.
    void rebindToIndex(dsp_core::LaneMixer& mixer, int laneIndex);
    void unbind();
    // Set on bound slots once the renderer has started.
    void setRenderTrigger(dsp_core::IRenderTrigger* trigger) noexcept { renderTrigger.store(trigger); }

    // Tells the host about a value the editor already wrote to the lane; setValue leaves the
    // lane alone meanwhile.
    void pushValueFromModel(double value);

    bool isBound() const noexcept { return lane.load() != nullptr; }
    int getIndex() const noexcept { return index; }
    Kind getKind() const noexcept { return kind; }
    int getBoundLaneId() const noexcept { return boundLaneId; }
    const juce::String& getBoundName() const noexcept { return boundName; }
    dsp_core::Lane* getBoundLane() const noexcept { return lane.load(); }
    dsp_core::IRenderTrigger* getRenderTrigger() const noexcept { return renderTrigger.load(); }
    float getUnboundValue() const noexcept { return unboundValue.load(); }

private:
    float toNormalised(float value) const;

    const int index;
    const Kind kind;
    const Accessor accessor;
    std::atomic<dsp_core::Lane*> lane { nullptr };
    std::atomic<dsp_core::LaneMixer*> mixer { nullptr }; // publishes host writes
    std::atomic<dsp_core::IRenderTrigger*> renderTrigger { nullptr };
    int boundLaneId = 0;    // message thread only
    juce::String boundName; // message thread only
    juce::NormalisableRange<float> range;
    std::atomic<float> unboundValue { 0.0f };
    std::atomic<bool> updatingFromModel { false };

    static_assert(std::atomic<dsp_core::Lane*>::is_always_lock_free);
    static_assert(std::atomic<float>::is_always_lock_free);
    static_assert(std::atomic_ref<double>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutomationSlot)
};
