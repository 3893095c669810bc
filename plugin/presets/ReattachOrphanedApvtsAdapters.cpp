/*
 * Repairs a parameter state's tree by walking the processor's parameters, passing over those the
 * state does not manage, and appending a default-valued node where no child carries the
 * parameter's ID.
 */
#include "plugin/presets/ReattachOrphanedApvtsAdapters.h"

#include "dsp/StateTreeReading.h"

namespace plugin_undo
{
namespace
{
const juce::Identifier kParamType { "PARAM" };
const juce::Identifier kIdProp { "id" };
const juce::Identifier kValueProp { "value" };
} // namespace

void reattachOrphanedApvtsAdapters(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters)
{
    // A ValueTree is a shared handle, so appending to this copy changes the state's own tree.
    auto state = parameters.state;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;

        // The automation slots are owned by the processor, not by the parameter state, so
        // the state has no adapter for them.
        const auto id = ranged->getParameterID();
        if (parameters.getParameter(id) != ranged)
            continue;

        bool found = false;
        for (const auto& child : state)
            if (dsp_core::state_tree::textOf(child.getProperty(kIdProp)) == id)
            {
                found = true;
                break;
            }
        if (found)
            continue;

        // The tree holds plain values while getDefaultValue is normalised: in a linear range of
        // -60 to 0, 0.5 becomes -30.
        const float defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());
        juce::ValueTree child(kParamType);
        child.setProperty(kIdProp, id, nullptr);
        child.setProperty(kValueProp, static_cast<double>(defaultValue), nullptr);
        // Appended after its properties are set, because the state's listener reads them on
        // arrival.
        state.appendChild(child, nullptr);
    }
}
} // namespace plugin_undo
