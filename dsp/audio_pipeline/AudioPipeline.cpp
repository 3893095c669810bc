/*
 * Owns its stages and runs them in insertion order, each one working on what the previous one left
 * in the shared buffer. A map from name to vector position serves lookups; positions stay valid
 * because stages are only appended until destruction.
 */
#include "dsp/audio_pipeline/AudioPipeline.h"

namespace dsp_core::audio_pipeline
{
AudioPipeline::~AudioPipeline()
{
    stageIndexByName.clear();
    // Frees the stages first to last, an order std::vector itself does not promise.
    for (auto& stage : stages)
        stage.reset();
}

void AudioPipeline::addStage(std::unique_ptr<AudioProcessingStage> stage, StageTag tag)
{
    addStage(std::move(stage), stageTagToString(tag));
}

void AudioPipeline::addStage(std::unique_ptr<AudioProcessingStage> stage, const std::string& name)
{
    // Null is dropped here, so the loops below can call each stage unchecked.
    if (stage == nullptr)
        return;

    std::string key = name;
    if (key.empty())
        key = "stage_" + std::to_string(unnamedStageCounter++);

    // The size before push_back is the new stage's position. With a repeated name the older stage
    // still runs, but stays reachable by index only.
    stageIndexByName[key] = stages.size();
    stages.push_back(std::move(stage));
}

void AudioPipeline::prepareToPlay(double newSampleRate, int newBlockSize, int numChannels)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    for (auto& stage : stages)
        stage->prepareToPlay(newSampleRate, newBlockSize, numChannels);
}

void AudioPipeline::process(juce::AudioBuffer<double>& buffer)
{
    for (auto& stage : stages)
        stage->process(buffer);
}

void AudioPipeline::reset()
{
    for (auto& stage : stages)
        stage->reset();
}

juce::String AudioPipeline::getName() const
{
    juce::String name("Pipeline[");
    for (size_t i = 0; i < stages.size(); ++i)
    {
        if (i > 0)
            name << " -> ";
        name << stages[i]->getName();
    }
    return name + "]";
}

int AudioPipeline::getLatencySamples() const
{
    int latency = 0;
    for (const auto& stage : stages)
        latency += stage->getLatencySamples();
    return latency;
}

AudioProcessingStage* AudioPipeline::getStage(int index) const noexcept
{
    return index >= 0 && index < (int) stages.size() ? stages[(size_t) index].get() : nullptr;
}

AudioProcessingStage* AudioPipeline::getStage(const std::string& name) const
{
    const auto it = stageIndexByName.find(name);
    return it != stageIndexByName.end() ? stages[it->second].get() : nullptr;
}
} // namespace dsp_core::audio_pipeline
