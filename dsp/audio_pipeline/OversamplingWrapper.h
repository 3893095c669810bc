#pragma once

#include "dsp/audio_pipeline/AudioProcessingStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace dsp_core::audio_pipeline
{
// Runs one inner stage at 2^k times the host rate (k = 0..4: 1x..16x) between the
// framework's half-band polyphase IIR oversamplers (maximum quality, fractional latency).
//
// Factor changes: setFactorIndex may be called from any thread; the index is stored
// atomically and the audio thread applies it at the start of its next block (or the next
// prepareToPlay applies it). prepareToPlay readies all five oversamplers and prepares the
// inner stage at 16x first, so that switching on the audio thread re-prepares the inner
// stage without allocating (see the preparation contract of AudioProcessingStage).
class OversamplingWrapper : public AudioProcessingStage
{
public:
    static constexpr int kNumFactors = 5;
    static constexpr int kMaxFactorIndex = kNumFactors - 1;

    OversamplingWrapper(std::unique_ptr<AudioProcessingStage> innerStage, int factorIndex = 0,
                        double sampleRate = 44100.0, int blockSize = 512, int numChannels = 2);
    ~OversamplingWrapper() override;

    void prepareToPlay(double sampleRate, int blockSize, int numChannels) override;
    void process(juce::AudioBuffer<double>& buffer) override;
    void reset() override;
    // The requested factor ("16x(...)").
    juce::String getName() const override;
    // Of the requested factor: the oversampler's truncated latency plus the inner stage's
    // latency divided by the factor. Any thread.
    int getLatencySamples() const override;

    // Clamped to 0..4; any thread. Takes effect at the start of the next block.
    void setFactorIndex(int index) noexcept;
    int getRequestedFactorIndex() const noexcept { return requestedFactorIndex.load(std::memory_order_acquire); }
    // The factor the audio thread is running (audio thread, or while stopped).
    int getFactorIndex() const noexcept { return factorIndex; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumChannels() const noexcept { return numChannels; }
    AudioProcessingStage* getInner() const noexcept { return inner.get(); }

private:
    void buildOversamplers();
    void applyFactor(int index);
    void processChunk(juce::AudioBuffer<double>& buffer, int numChannelsToProcess);

    std::unique_ptr<AudioProcessingStage> inner;
    std::array<std::unique_ptr<juce::dsp::Oversampling<double>>, kNumFactors> oversamplers;
    std::vector<double*> channelPointers;
    int factorIndex = 0;
    std::atomic<int> requestedFactorIndex { 0 };
    double sampleRate = 44100.0;
    int blockSize = 512;
    int numChannels = 2;
    bool prepared = false;

    static_assert(std::atomic<int>::is_always_lock_free);
};
} // namespace dsp_core::audio_pipeline
