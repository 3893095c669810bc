/*
 * Returns hard-coded tag lists and, for a preset kind, the combination on offer. The four basic
 * lists are shared constants handed out by reference, while the combined one is a new list that
 * the caller owns.
 */
#include "services/preset_library/TagVocabulary.h"

namespace Service
{
// Function-local statics: built once on first use, thread-safe, alive until exit.
const juce::StringArray& communityCuratedTags()
{
    static const juce::StringArray tags {
        "Clean Boost",  "Breakup",      "Overdrive", "Saturation",   "Vazododavi",     "Fuzz",
        "Crunch",       "Hard Clip",    "Soft Clip", "Grit",         "Crush",          "Wavefolding",
        "Asymmetrical", "Experimental", "Tube",      "Transformer",  "Diode",          "Transistor",
        "OpAmp",        "Tape",         "Rectifier", "Amp",          "Preamp",         "Pedal",
        "Polynomial",   "Waveshaper",   "Maths",     "Quantization", "Even Harmonics", "Odd Harmonics"
    };
    return tags;
}

const juce::StringArray& grsOnlyCommunityTags()
{
    static const juce::StringArray tags { "Compression", "Envelope", "LFO",  "Modulated", "Multicapture", "Normalized",
                                          "Hysteresis",  "Single",   "Scan", "Blend",     "Series" };
    return tags;
}

const juce::StringArray& laneConfigSeedableTags()
{
    // These four names are repeated in the lists before and after this one, so a renamed tag has
    // to change in all three.
    static const juce::StringArray tags { "Single", "Blend", "Scan", "Series" };
    return tags;
}

const juce::StringArray& implicitTagNames()
{
    static const juce::StringArray tags { "GRS", "Blend", "Scan", "Series", "Single" };
    return tags;
}

juce::StringArray communityTagsForPresetType(PresetType type)
{
    // Plain auto makes a copy, so the append cannot touch the shared list: a whole preset gets 30
    // + 11 = 41 tags, curated ones first.
    auto tags = communityCuratedTags();
    if (type == PresetType::WholePreset)
        tags.addArray(grsOnlyCommunityTags());
    return tags;
}
} // namespace Service
