/*
 * Passes gain and mix parameters to the mixer readout, sending the starting values through the
 * same parameterChanged that later handles each change.
 */
#include "editor/MixerReadoutFeed.h"

#include "plugin/ParameterIds.h"

namespace
{
namespace ids = plugin_core::param_ids;

// Constructor and destructor both walk this list, which keeps registration and removal paired. A
// new id also needs a branch in parameterChanged, or its values are dropped.
constexpr const char* kFedIds[] = { ids::kInputGain, ids::kOutputGain, ids::kDryWetMix };
} // namespace

MixerReadoutFeed::MixerReadoutFeed(juce::AudioProcessorValueTreeState& tree, ui_core::MixerDisplay& readout)
    : state(tree), display(readout)
{
    for (const auto* id : kFedIds)
    {
        if (auto* raw = state.getRawParameterValue(id))
            parameterChanged(id, raw->load());
        state.addParameterListener(id, this);
    }
}

MixerReadoutFeed::~MixerReadoutFeed()
{
    for (const auto* id : kFedIds)
        state.removeParameterListener(id, this);
}

void MixerReadoutFeed::parameterChanged(const juce::String& parameterID, float newValue)
{
    if (parameterID == ids::kInputGain)
        display.setInputGainDb(newValue);
    else if (parameterID == ids::kOutputGain)
        display.setOutputGainDb(newValue);
    else if (parameterID == ids::kDryWetMix)
        display.setMixPercent(newValue);
}
