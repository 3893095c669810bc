/*
 * Supplies a stage that logs its calls and a sine generator for the pipeline tests. A test sets
 * transform if it needs the samples changed, lets the class under test call the stage, and then
 * reads the public fields.
 */
#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <functional>
#include <vector>

namespace pipeline_test
{
// A stage that records how it was prepared and called, and optionally transforms samples.
class RecordingStage : public dsp_core::audio_pipeline::AudioProcessingStage
{
public:
    struct Preparation
    {
        double sampleRate;
        int blockSize;
        int numChannels;
    };

    explicit RecordingStage(juce::String stageName = "Recording", int latency = 0)
        : name(std::move(stageName)), latencySamples(latency)
    {
    }

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override
    {
        preparations.push_back({ sampleRate, blockSize, numChannels });
    }

    void process(juce::AudioBuffer<double>& buffer) override
    {
        // The size is noted even for an empty buffer, so a call with no samples can be told from
        // no call at all.
        lastChannels = buffer.getNumChannels();
        lastSamples = buffer.getNumSamples();
        ++processCalls;
        // An empty function leaves the buffer untouched. Otherwise channel 0 is finished before
        // channel 1 starts, which matters to a transform that keeps state.
        if (transform)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample(ch, i, transform(buffer.getSample(ch, i)));
    }

    void reset() override { ++resetCalls; }
    juce::String getName() const override { return name; }
    int getLatencySamples() const override { return latencySamples; }

    juce::String name;
    int latencySamples = 0;
    std::function<double(double)> transform;
    std::vector<Preparation> preparations;
    // -1 means that process hasn't run yet.
    int lastChannels = -1;
    int lastSamples = -1;
    int processCalls = 0;
    int resetCalls = 0;
};

inline juce::AudioBuffer<double> makeSine(int channels, int samples, double frequency, double sampleRate,
                                          double amplitude = 0.5)
{
    juce::AudioBuffer<double> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(
                ch, i, amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate + ch));
    return buffer;
}
} // namespace pipeline_test
