#pragma once

#include "dsp/IRenderTrigger.h"
#include "dsp/Lane.h"
#include "dsp/LaneMixer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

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

    using Accessor = double* (*) (dsp_core::Lane*) noexcept;
    static double* accessAmplitude(dsp_core::Lane* lane) noexcept { return &lane->amplitude; }
    static double* accessMod1(dsp_core::Lane* lane) noexcept { return &lane->modulationDepth[0]; }
    static double* accessMod2(dsp_core::Lane* lane) noexcept { return &lane->modulationDepth[1]; }
    static double* accessMorph(dsp_core::Lane* lane) noexcept { return &lane->blendDepth; }
    static Accessor accessorFor(Kind kind) noexcept;
    // The kind's field of a lane or of any record with the lane's weight fields.
    template <typename LaneWeights>
    static auto& weightOf(LaneWeights& lane, Kind kind) noexcept
    {
        switch (kind)
        {
            case Kind::Mod1: return lane.modulationDepth[0];
            case Kind::Mod2: return lane.modulationDepth[1];
            case Kind::Morph: return lane.blendDepth;
            case Kind::Amplitude:
            default: return lane.amplitude;
        }
    }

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

    // ---- Restore window ----------------------------------------------------------------------
    // A host restores a state, reads every parameter at once and tells itself those values,
    // while the lanes and bindings are applied later on the message thread. From
    // openRestoreWindow until closeRestoreWindow the slot reads `restoredValue` (in the
    // slot's range: what it will hold once bound to its restored lane) and keeps the host's
    // writes for the close, touching no lane. Lock-free; any thread. A newer restore opens
    // the window again, dropping what the older one kept.
    void openRestoreWindow(float restoredValue) noexcept;
    // Message thread, once the slot is bound as the restore decided: a value the host wrote
    // meanwhile goes to the bound lane (or the unbound value) now. Returns the normalised
    // value the host last read from the window, or nothing when no window was open.
    std::optional<float> closeRestoreWindow() noexcept;
    bool isRestoreWindowOpen() const noexcept { return (restoreWindow.load() & kWindowOpen) != 0; }
    // The slot's value in its range: the window's while one is open, else the bound lane's
    // field or the unbound value.
    float getPlainValue() const noexcept;
    // A value within the slot's range (0 for one that is no finite number).
    float limitToRange(float value) const noexcept;
    // Gives an unbound slot back the value a saved state holds for it; nothing while bound.
    void restoreUnboundValue(float value) noexcept;

    bool isBound() const noexcept { return lane.load() != nullptr; }
    int getIndex() const noexcept { return index; }
    Kind getKind() const noexcept { return kind; }
    int getBoundLaneId() const noexcept { return boundLaneId.load(std::memory_order_relaxed); }
    const juce::String& getBoundName() const noexcept { return boundName; }
    dsp_core::Lane* getBoundLane() const noexcept { return lane.load(); }
    dsp_core::IRenderTrigger* getRenderTrigger() const noexcept { return renderTrigger.load(); }
    float getUnboundValue() const noexcept { return unboundValue.load(); }

private:
    float toNormalised(float value) const;
    // The value into the bound lane (counters bumped, renderer woken) or the unbound value.
    void applyValue(float value) noexcept;

    // The restore window in one word, so that a host write and the close never miss each
    // other: the value's bits, kWindowOpen and kWindowWritten.
    static constexpr std::uint64_t kWindowOpen = 1ull << 32;
    static constexpr std::uint64_t kWindowWritten = 1ull << 33;
    static std::uint64_t packWindow(float value, std::uint64_t flags) noexcept;
    static float windowValue(std::uint64_t window) noexcept;

    const int index;
    const Kind kind;
    const Accessor accessor;
    std::atomic<dsp_core::Lane*> lane { nullptr };
    std::atomic<dsp_core::LaneMixer*> mixer { nullptr }; // publishes host writes
    std::atomic<dsp_core::IRenderTrigger*> renderTrigger { nullptr };
    std::atomic<int> boundLaneId { 0 }; // written on the message thread, read by a save on any
    juce::String boundName;             // message thread only
    juce::NormalisableRange<float> range;
    std::atomic<float> unboundValue { 0.0f };
    std::atomic<bool> updatingFromModel { false };
    std::atomic<std::uint64_t> restoreWindow { 0 };

    static_assert(std::atomic<dsp_core::Lane*>::is_always_lock_free);
    static_assert(std::atomic<float>::is_always_lock_free);
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
    static_assert(std::atomic_ref<double>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutomationSlot)
};
