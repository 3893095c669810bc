#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace plugin_undo
{
/** After a preset or an undo step copied a parameter tree into the parameter state,
    gives every parameter of the state that has no "PARAM" child one holding its
    default, so its adapter attaches again. Parameters outside the state (the
    automation slots) and non-ranged ones are skipped; existing children are kept. */
void reattachOrphanedApvtsAdapters(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters);
} // namespace plugin_undo
