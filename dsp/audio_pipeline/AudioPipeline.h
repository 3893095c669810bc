#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"
#include "dsp/audio_pipeline/StageTag.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dsp_core::audio_pipeline
{
// A stage that runs a list of stages in order on the same buffer.
class AudioPipeline : public AudioProcessingStage
{
public:
    AudioPipeline() = default;
    ~AudioPipeline() override;

    // Adds under the tag's name.
    void addStage(std::unique_ptr<AudioProcessingStage> stage, StageTag tag);
    // An empty name becomes "stage_" and a running number; a name already present is
    // pointed at the new stage. Not while audio runs.
    void addStage(std::unique_ptr<AudioProcessingStage> stage, const std::string& name);

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    juce::String getName() const override;
    int getLatencySamples() const override;

    int getNumStages() const noexcept { return (int) stages.size(); }
    AudioProcessingStage* getStage(int index) const noexcept;
    // nullptr when no stage is registered under the name.
    AudioProcessingStage* getStage(const std::string& name) const;

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    std::vector<std::unique_ptr<AudioProcessingStage>> stages;
    std::unordered_map<std::string, size_t> stageIndexByName;
    int unnamedStageCounter = 0;
    double sampleRate = 44100.0;
    int blockSize = 512;
};
} // namespace dsp_core::audio_pipeline
