/*
 * Loads the VST3 bundle at kBundlePath through JUCE's hosting classes and drives the instance as a
 * host would, with pumped messages, parameters, saved state and blocks of audio. Settings are
 * changed by way of the state: it is saved, the component's bytes are unwrapped from the host's
 * XML, edited, wrapped again and recalled. Audio runs on a thread of its own that is joined before
 * the result is returned.
 */
#include "HostedPlugin.h"

#include <cmath>
#include <thread>

namespace grs_host_test
{
// Builds the path only, without checking that the file exists: a bundle named Foo.vst3 gives
// Foo.vst3/Contents/x86_64-linux/Foo.so.
juce::File bundleLibrary()
{
    const juce::File bundle(kBundlePath);
    return bundle.getChildFile("Contents")
        .getChildFile("x86_64-linux")
        .getChildFile(bundle.getFileNameWithoutExtension() + ".so");
}

juce::OwnedArray<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, kBundlePath);
    return types;
}

// Creates the first type found in the bundle. The result is null both when the scan finds nothing
// and when creation fails, so callers must check it.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(double sampleRate, int blockSize)
{
    auto types = describeBundle();
    if (types.isEmpty())
        return {};
    juce::VST3PluginFormat format;
    juce::String error;
    return format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
}

void pumpHostMessages(int milliseconds)
{
    // JUCE requires this call to come from the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(1024) == name)
            return p;
    return nullptr;
}

// An unknown name changes nothing and reports nothing.
void setParameter(juce::AudioPluginInstance& plugin, const juce::String& name, float normalisedValue)
{
    if (auto* p = findParameter(plugin, name))
        p->setValueNotifyingHost(normalisedValue);
}

// Gives an empty block when the state doesn't parse as JUCE's binary XML or has no IComponent
// element.
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName("IComponent"))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}

// Replaces only the IComponent text and keeps the other elements; a state that doesn't parse gives
// an empty block.
juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
{
    juce::MemoryBlock result;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize()))
    {
        if (auto* child = xml->getChildByName("IComponent"))
        {
            // addTextElement appends, so the old text would otherwise stay in front of the new.
            child->deleteAllTextElements();
            child->addTextElement(componentState.toBase64Encoding());
        }
        juce::AudioProcessor::copyXmlToBinary(*xml, result);
    }
    return result;
}

void recallAndSettle(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& hostState, int settleMs)
{
    plugin.setStateInformation(hostState.getData(), (int) hostState.getSize());
    pumpHostMessages(settleMs);
}

void applyPluginSettings(juce::AudioPluginInstance& plugin, const juce::NamedValueSet& changes)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    // The stream below reads this block in place, so it must outlive the stream.
    const auto component = componentStateOf(hostState);

    // The plug-in's state is a sequence of value trees; the settings are the second.
    juce::MemoryInputStream in(component, false);
    // Each read moves the stream on, so the two trees must be read in this order.
    const auto parameters = juce::ValueTree::readFromStream(in);
    auto settings = juce::ValueTree::readFromStream(in);
    if (! settings.isValid())
        settings = juce::ValueTree("PluginSettings");
    for (const auto& change : changes)
        settings.setProperty(change.name, change.value, nullptr);

    juce::MemoryOutputStream out;
    parameters.writeToStream(out);
    settings.writeToStream(out);
    out.writeFromInputStream(in, -1); // whatever follows, unchanged
    recallAndSettle(plugin, withComponentState(hostState, out.getMemoryBlock()));
}

template <typename Sample>
juce::AudioBuffer<Sample> process(juce::AudioPluginInstance& plugin, const juce::AudioBuffer<Sample>& input,
                                  int blockSize, RealtimeWatch* watch, int unwatchedBlocks)
{
    // processBlock takes input and output in one buffer, which needs the larger of the two channel
    // counts.
    const int numChannels = juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<Sample> output(input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<Sample> block(numChannels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(256);

    std::thread audioThread([&] {
        int blockIndex = 0;
        for (int start = 0; start < input.getNumSamples(); start += blockSize, ++blockIndex)
        {
            // The last block may be shorter: 1000 samples in blocks of 512 give 512, then 488.
            const int n = juce::jmin(blockSize, input.getNumSamples() - start);
            // The final true keeps the existing allocation when the block shrinks.
            block.setSize(numChannels, n, false, false, true);
            // Channels without input would otherwise still hold the previous block's output.
            block.clear();
            for (int ch = 0; ch < juce::jmin(numChannels, input.getNumChannels()); ++ch)
                block.copyFrom(ch, 0, input, ch, start, n);

            // With unwatchedBlocks at 2, blocks 0 and 1 run unwatched and the watch begins just
            // before block 2. From there the copying in this loop is watched too.
            if (watch != nullptr && blockIndex == unwatchedBlocks)
                watch->begin();
            plugin.processBlock(block, midi);
            // Events the plug-in left here would otherwise be its input in the next block.
            midi.clear();

            for (int ch = 0; ch < juce::jmin(numChannels, output.getNumChannels()); ++ch)
                output.copyFrom(ch, start, block, ch, 0, n);
        }
        if (watch != nullptr)
            watch->end();
    });
    audioThread.join();
    return output;
}

// Both channels carry the same sine, starting at phase zero, followed by silentTail zero samples.
// At 48000 and 1000 Hz a period is 48 samples, so sample 12 is the first peak, at amplitude.
template <typename Sample>
juce::AudioBuffer<Sample> makeSine(double sampleRate, double hz, double amplitude, int numSamples, int silentTail)
{
    juce::AudioBuffer<Sample> buffer(2, numSamples + silentTail);
    buffer.clear();
    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = (Sample) (amplitude * std::sin(juce::MathConstants<double>::twoPi * hz * i / sampleRate));
        buffer.setSample(0, i, v);
        buffer.setSample(1, i, v);
    }
    return buffer;
}

// The template bodies are in this source file, so other sources can link only to the sample types
// instantiated here.
template juce::AudioBuffer<float> process(juce::AudioPluginInstance&, const juce::AudioBuffer<float>&, int,
                                          RealtimeWatch*, int);
template juce::AudioBuffer<double> process(juce::AudioPluginInstance&, const juce::AudioBuffer<double>&, int,
                                           RealtimeWatch*, int);
template juce::AudioBuffer<float> makeSine(double, double, double, int, int);
template juce::AudioBuffer<double> makeSine(double, double, double, int, int);
} // namespace grs_host_test
