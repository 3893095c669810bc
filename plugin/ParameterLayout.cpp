/*
 * Builds the complete parameter tree of the processor in one fixed order. Small helpers wrap the
 * JUCE parameter types, and the group functions take a struct of ids, so both modulator slots get
 * identical ranges and defaults. The processor's constructor hands the result to its parameter
 * tree before it adds the automation slots, so the order of the calls here decides the host index
 * of each tree parameter.
 */
#include "plugin/PluginAudioProcessor.h"

#include "plugin/ParameterIds.h"

#include <memory>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Range = juce::NormalisableRange<float>;

juce::ParameterID idFor(const char* id)
{
    // The 0 is JUCE's version hint, which takes part in how Audio Unit parameters are ordered.
    return juce::ParameterID { id, 0 };
}

// A Range lists start, end, interval and skew. Interval 0 means no snapping, skew 1 is linear, and
// a skew below 1 gives more of the control's travel to low values.
void addFloat(Layout& layout, const char* id, const juce::String& name, Range range, float defaultValue)
{
    layout.add(std::make_unique<juce::AudioParameterFloat>(idFor(id), name, range, defaultValue));
}

void addChoice(Layout& layout, const char* id, const juce::String& name, const juce::StringArray& items,
               int defaultIndex)
{
    // The tree stores a choice as its index in items, so inserting or reordering entries would
    // change what saved states mean.
    layout.add(std::make_unique<juce::AudioParameterChoice>(idFor(id), name, items, defaultIndex));
}

juce::String slotPrefix(int slotNumber, const char* group)
{
    return "Slot " + juce::String(slotNumber) + " " + group;
}

void addEnvelopeGroup(Layout& layout, const plugin_core::param_ids::ModulatorSlotIds& ids)
{
    const auto prefix = slotPrefix(ids.slotNumber, "Env");
    addFloat(layout, ids.envGain, prefix + " Gain", Range(-36.0f, 36.0f, 1.0f, 1.0f), 0.0f);
    // Skew 0.2 raises the normalised position to the fifth power: the middle, 0.5, gives 10000 *
    // 0.03125, about 312.
    addFloat(layout, ids.envAttack, prefix + " Attack", Range(0.0f, 10000.0f, 1.0f, 0.2f), 5.0f);
    addFloat(layout, ids.envRelease, prefix + " Release", Range(0.0f, 10000.0f, 1.0f, 0.2f), 150.0f);
    addChoice(layout, ids.envInput, prefix + " Input", { "Off", "Main", "Sidechain" }, 0);
    addFloat(layout, ids.envHpfHz, prefix + " HPF Hz", Range(0.0f, 500.0f, 1.0f, 0.3f), 0.0f);
}

void addLfoGroup(Layout& layout, const plugin_core::param_ids::ModulatorSlotIds& ids)
{
    const auto prefix = slotPrefix(ids.slotNumber, "LFO");
    addChoice(layout, ids.lfoShape, prefix + " Shape", { "Off", "Sin", "Tri", "Saw", "Sq", "Random" }, 0);
    // With skew 0.3 the middle position gives about 0.01 + 19.99 * 0.099, close to 2.
    addFloat(layout, ids.lfoRate, prefix + " Rate", Range(0.01f, 20.0f, 0.0f, 0.3f), 1.0f);
    addChoice(layout, ids.lfoUnits, prefix + " Units", { "Hz", "BPM" }, 0);
    // Default index 2 selects "1/4".
    addChoice(layout, ids.lfoDiv, prefix + " Div", { "1/16", "1/8", "1/4", "1/2", "Bar", "2 Bar", "4 Bar" }, 2);
    addChoice(layout, ids.lfoFlavor, prefix + " Flavor", { "Str", "Tri", "Dot" }, 0);
    addFloat(layout, ids.lfoPhase, prefix + " Phase", Range(-180.0f, 180.0f, 0.0f, 1.0f), 0.0f);
}

void addDepth(Layout& layout, const char* id, const juce::String& name)
{
    // Depths are signed and linear, so the default of 0 sits at normalised 0.5.
    addFloat(layout, id, name, Range(-1.0f, 1.0f, 0.0f, 1.0f), 0.0f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout PluginAudioProcessor::createParameterLayout()
{
    namespace ids = plugin_core::param_ids;
    Layout layout;

    // Input and output gain need the same linear range, because recordGainLinkSum adds their
    // normalised values.
    addFloat(layout, ids::kInputGain, "Input Gain", Range(-36.0f, 36.0f, 0.01f, 1.0f), 0.0f);
    addFloat(layout, ids::kOutputGain, "Output Gain", Range(-36.0f, 36.0f, 0.01f, 1.0f), 0.0f);
    addFloat(layout, ids::kDryWetMix, "Dry/Wet Mix", Range(0.0f, 100.0f, 0.01f, 1.0f), 100.0f);
    addFloat(layout, ids::kMorph, "Morph", Range(0.0f, 1.0f, 0.0f, 1.0f), 0.0f);
    addFloat(layout, ids::kHysteresisWidth, "Hysteresis Width", Range(0.0f, 1.0f, 0.0f, 1.0f), 0.5f);
    addFloat(layout, ids::kSurgeDuration, "Surge Duration", Range(0.0f, 2.0f, 0.0f, 1.0f), 1.0f);

    // The two slots differ only in their default type. Both still receive the envelope and the LFO
    // group below, since the set of parameters is fixed at creation.
    addChoice(layout, ids::kSlot1.type, "Slot 1 Type", { "Envelope", "LFO" }, 0);
    addChoice(layout, ids::kSlot2.type, "Slot 2 Type", { "Envelope", "LFO" }, 1);

    // The six single parameters and two types take indices 0..7, the envelope groups 8..17 and the
    // LFO groups 18..29. Moving a call shifts the index of what follows.
    addEnvelopeGroup(layout, ids::kSlot1);
    addEnvelopeGroup(layout, ids::kSlot2);
    addLfoGroup(layout, ids::kSlot1);
    addLfoGroup(layout, ids::kSlot2);

    // The two runs of six depths fill indices 30..41.
    addDepth(layout, ids::kDepthSlot1.morph, "Mod Depth S1 Morph");
    addDepth(layout, ids::kDepthSlot1.surgeDuration, "Mod Depth S1 Surge");
    addDepth(layout, ids::kDepthSlot1.coercivity, "Mod Depth S1 Coercivity");
    addDepth(layout, ids::kDepthSlot1.inputGain, "Mod Depth S1 Input Gain");
    addDepth(layout, ids::kDepthSlot1.outputGain, "Mod Depth S1 Output Gain");
    addDepth(layout, ids::kDepthSlot1.dryWetMix, "Mod Depth S1 Mix");
    addDepth(layout, ids::kDepthSlot2.morph, "Mod Depth S2 Morph");
    addDepth(layout, ids::kDepthSlot2.surgeDuration, "Mod Depth S2 Surge");
    addDepth(layout, ids::kDepthSlot2.coercivity, "Mod Depth S2 Coercivity");
    addDepth(layout, ids::kDepthSlot2.inputGain, "Mod Depth S2 Input Gain");
    addDepth(layout, ids::kDepthSlot2.outputGain, "Mod Depth S2 Output Gain");
    addDepth(layout, ids::kDepthSlot2.dryWetMix, "Mod Depth S2 Mix");

    return layout;
}
