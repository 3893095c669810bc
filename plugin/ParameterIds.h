/*
 * Holds the parameter id texts in one place, so that creating a parameter and looking it up use
 * the same spelling. Six ids stand alone; the others sit in structs with one instance per
 * modulator slot, which lets one layout function build the same group for either slot. Together
 * they give the tree's total: 6 single ids, 2 * 12 slot ids and 2 * 6 depth ids make 42, and
 * adding an id to the layout changes that sum.
 */
#pragma once

// Host parameter ids. Hosts store automation and project state under these texts: they
// never change once released.
namespace plugin_core::param_ids
{
inline constexpr const char* kInputGain = "inputGain";
inline constexpr const char* kOutputGain = "outputGain";
// The mix of snake case and camel case belongs to the stored ids; evening it out would cut saved
// values off from their parameters.
inline constexpr const char* kDryWetMix = "dry_wet_mix";
inline constexpr const char* kMorph = "morph";
inline constexpr const char* kHysteresisWidth = "hysteresisWidth";
inline constexpr const char* kSurgeDuration = "surgeDuration";

// The parameters of one modulator slot.
struct ModulatorSlotIds
{
    // The layout puts this number into the displayed names, while the id texts spell out their
    // own, so the two have to agree.
    int slotNumber;
    const char* type;
    const char* envGain;
    const char* envAttack;
    const char* envRelease;
    const char* envInput;
    const char* envHpfHz;
    const char* lfoShape;
    const char* lfoRate;
    const char* lfoUnits;
    const char* lfoDiv;
    const char* lfoFlavor;
    const char* lfoPhase;
};

// The initialisers are matched by position and nearly all are plain text: two swapped lines still
// compile, but exchange the ids of two parameters. Keep them in the struct's field order.
inline constexpr ModulatorSlotIds kSlot1 { 1,
                                           "slot1_type",
                                           "slot1_env_gain",
                                           "slot1_env_attack",
                                           "slot1_env_release",
                                           "slot1_env_input",
                                           "slot1_env_hpfHz",
                                           "slot1_lfo_shape",
                                           "slot1_lfo_rate",
                                           "slot1_lfo_units",
                                           "slot1_lfo_div",
                                           "slot1_lfo_flavor",
                                           "slot1_lfo_phase" };

inline constexpr ModulatorSlotIds kSlot2 { 2,
                                           "slot2_type",
                                           "slot2_env_gain",
                                           "slot2_env_attack",
                                           "slot2_env_release",
                                           "slot2_env_input",
                                           "slot2_env_hpfHz",
                                           "slot2_lfo_shape",
                                           "slot2_lfo_rate",
                                           "slot2_lfo_units",
                                           "slot2_lfo_div",
                                           "slot2_lfo_flavor",
                                           "slot2_lfo_phase" };

// The modulation depths of one slot, one per modulation target.
struct ModulationDepthIds
{
    const char* morph;         // target "morph"
    const char* surgeDuration; // target "surgeDuration"
    // The id texts say coercivity where the target is hysteresisWidth, so a target cannot be
    // derived from the id by cutting off its prefix.
    const char* coercivity;    // target "hysteresisWidth"
    const char* inputGain;     // target "inputGain"
    const char* outputGain;    // target "outputGain"
    const char* dryWetMix;     // target "dry_wet_mix"
};

// Also positional: each row holds two fields, read from left to right in the struct's order.
inline constexpr ModulationDepthIds kDepthSlot1 { "modDepth_slot1_morph",      "modDepth_slot1_surgeDuration",
                                                  "modDepth_slot1_coercivity", "modDepth_slot1_inputGain",
                                                  "modDepth_slot1_outputGain", "modDepth_slot1_dryWetMix" };

inline constexpr ModulationDepthIds kDepthSlot2 { "modDepth_slot2_morph",      "modDepth_slot2_surgeDuration",
                                                  "modDepth_slot2_coercivity", "modDepth_slot2_inputGain",
                                                  "modDepth_slot2_outputGain", "modDepth_slot2_dryWetMix" };

// Number of parameters in the parameter tree (the automation slots are not part of it).
inline constexpr int kNumTreeParameters = 42;
} // namespace plugin_core::param_ids
