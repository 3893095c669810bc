#pragma once

#include "RealtimeWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Helpers of the host test: load the built bundle through the framework's VST3 hosting,
// edit its host state, and run audio through it on a thread of its own.
namespace grs_host_test
{
inline const char* const kBundlePath = GRS_PLUGIN_BUNDLE_PATH;

// The bundle's single executable inside it.
juce::File bundleLibrary();

// The bundle's plug-in descriptions, as a host scan finds them.
juce::OwnedArray<juce::PluginDescription> describeBundle();

// A fresh instance, created on the message thread; null when the bundle does not load.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(double sampleRate = 48000.0, int blockSize = 512);

// Runs the host's message loop for a while (state changes reach the host asynchronously).
void pumpHostMessages(int milliseconds);

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& name);
void setParameter(juce::AudioPluginInstance& plugin, const juce::String& name, float normalisedValue);

// The state the plug-in wrote (the host keeps it in base64 inside its own XML), and the
// host state with those bytes replaced.
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& hostState);
juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState);

// Recalls a host state, then runs the host's loop for a while. The plug-in applies lanes
// and slot names on its own message thread, and the framework's edit controller frees its
// parameters when the host releases the instance without waiting for that thread: an
// instance is released only after its restore has settled. (Which host notice comes of the
// restore does not tell: the framework's host reports parameter information as changed on
// every component restart, latency changes included.)
void recallAndSettle(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& hostState, int settleMs = 300);

// Changes attributes of the "PluginSettings" tree (the second tree of the plug-in's
// state) through the host's state calls, as recalling a stored project does.
void applyPluginSettings(juce::AudioPluginInstance& plugin, const juce::NamedValueSet& changes);

// Processes `input` block by block on a thread of its own (the audio thread of this
// host) and returns the output. `watch`, when given, counts the thread's allocations and
// locks from the first block on, except during the first `unwatchedBlocks` blocks.
template <typename Sample>
juce::AudioBuffer<Sample> process(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<Sample>& input,
                                  int blockSize, RealtimeWatch* watch = nullptr, int unwatchedBlocks = 0);

// A stereo sine burst of `amplitude` at `hz`, optionally followed by silence.
template <typename Sample>
juce::AudioBuffer<Sample> makeSine(double sampleRate, double hz, double amplitude, int numSamples, int silentTail = 0);
// The parameter id a VST3 host keys automation on: the hash of the parameter's text id
// with the top bit cleared.
inline juce::String vstParameterId(const juce::String& textId)
{
    return juce::String((juce::uint32) textId.hashCode() & 0x7fffffffu);
}

} // namespace grs_host_test
