#include "dsp/audio_pipeline/OversamplingWrapper.h"

#include "dsp/audio_pipeline/FiniteSamples.h"

#include <algorithm>

namespace dsp_core::audio_pipeline
{
namespace
{
int clampFactorIndex(int index) noexcept
{
    return std::clamp(index, 0, OversamplingWrapper::kMaxFactorIndex);
}
} // namespace

OversamplingWrapper::OversamplingWrapper(std::unique_ptr<AudioProcessingStage> innerStage, int index, double rate,
                                         int size, int channels)
    : inner(std::move(innerStage)),
      factorIndex(clampFactorIndex(index)),
      requestedFactorIndex(clampFactorIndex(index)),
      sampleRate(rate),
      blockSize(size),
      numChannels(std::max(1, channels))
{
    buildOversamplers();
}

OversamplingWrapper::~OversamplingWrapper()
{
    for (int k = kMaxFactorIndex; k >= 0; --k)
        oversamplers[(size_t) k].reset();
    inner.reset();
}

void OversamplingWrapper::buildOversamplers()
{
    for (int k = 0; k < kNumFactors; ++k)
        oversamplers[(size_t) k] = std::make_unique<juce::dsp::Oversampling<double>>(
            (size_t) numChannels, (size_t) k, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
            true,   // maximum quality
            false); // fractional latency, no extra delay
    channelPointers.assign((size_t) numChannels, nullptr);
    prepared = false;
}

void OversamplingWrapper::prepareToPlay(double newSampleRate, int newBlockSize, int newNumChannels)
{
    sampleRate = newSampleRate;
    blockSize = std::max(1, newBlockSize);

    // The oversamplers need at least one channel; a layout without channels keeps them.
    if (newNumChannels > 0 && newNumChannels != numChannels)
    {
        numChannels = newNumChannels;
        buildOversamplers();
    }

    for (auto& oversampler : oversamplers)
    {
        oversampler->initProcessing((size_t) blockSize);
        oversampler->reset();
    }
    prepared = true;

    factorIndex = clampFactorIndex(requestedFactorIndex.load(std::memory_order_acquire));

    if (inner != nullptr)
    {
        // Size everything inside for the largest factor first, so a later switch on the
        // audio thread only shrinks and allocates nothing.
        const int maxFactor = 1 << kMaxFactorIndex;
        inner->prepareToPlay(sampleRate * maxFactor, blockSize * maxFactor, numChannels);
        if (factorIndex != kMaxFactorIndex)
            inner->prepareToPlay(sampleRate * (1 << factorIndex), blockSize * (1 << factorIndex), numChannels);
    }
}

void OversamplingWrapper::setFactorIndex(int index) noexcept
{
    requestedFactorIndex.store(clampFactorIndex(index), std::memory_order_release);
}

void OversamplingWrapper::applyFactor(int index)
{
    factorIndex = index;
    if (! prepared)
        return;
    // The new oversampler may hold state from its last use.
    oversamplers[(size_t) factorIndex]->reset();
    if (inner != nullptr)
        inner->prepareToPlay(sampleRate * (1 << factorIndex), blockSize * (1 << factorIndex), numChannels);
}

void OversamplingWrapper::process(juce::AudioBuffer<double>& buffer)
{
    const int requested = requestedFactorIndex.load(std::memory_order_acquire);
    if (requested != factorIndex)
        applyFactor(requested);

    const int channelsToProcess = std::min(buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();

    // Non-finite input would ring in the oversamplers' recursive filters forever. The
    // pass-through of factor 0 keeps no state: there the output is sanitised instead.
    if (factorIndex > 0)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            replaceNonFinite(buffer.getWritePointer(ch), numSamples);

    if (numSamples <= blockSize)
    {
        processChunk(buffer, channelsToProcess);
        return;
    }

    // Longer than prepared: prepared-size pieces through views (no allocation).
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int count = std::min(blockSize, numSamples - start);
        juce::AudioBuffer<double> piece(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, count);
        processChunk(piece, channelsToProcess);
    }
}

void OversamplingWrapper::processChunk(juce::AudioBuffer<double>& buffer, int channelsToProcess)
{
    auto& oversampler = *oversamplers[(size_t) factorIndex];
    juce::dsp::AudioBlock<double> block(buffer.getArrayOfWritePointers(), (size_t) channelsToProcess,
                                        (size_t) buffer.getNumSamples());

    auto up = oversampler.processSamplesUp(block);
    // The oversampler hands out all its channels; the inner stage sees only the real ones.
    if (up.getNumChannels() > (size_t) channelsToProcess)
        up = up.getSubsetChannelBlock(0, (size_t) channelsToProcess);

    const int upChannels = (int) up.getNumChannels();
    const int upSamples = (int) up.getNumSamples();
    for (int ch = 0; ch < upChannels; ++ch)
        channelPointers[(size_t) ch] = up.getChannelPointer((size_t) ch);

    // Refers to the oversampled channels without copying; an unprepared oversampler gives
    // no channels and no samples.
    double* none[1] = { nullptr };
    juce::AudioBuffer<double> oversampled(upChannels > 0 ? channelPointers.data() : none, upChannels, upSamples);

    if (inner != nullptr)
        inner->process(oversampled);

    for (int ch = 0; ch < upChannels; ++ch)
        replaceNonFinite(channelPointers[(size_t) ch], upSamples);

    oversampler.processSamplesDown(block);
}

void OversamplingWrapper::reset()
{
    for (auto& oversampler : oversamplers)
        oversampler->reset();
    if (inner != nullptr)
        inner->reset();
}

juce::String OversamplingWrapper::getName() const
{
    return juce::String(1 << getRequestedFactorIndex()) + "x(" + (inner != nullptr ? inner->getName() : juce::String())
           + ")";
}

int OversamplingWrapper::getLatencySamples() const
{
    const int k = getRequestedFactorIndex();
    const int own = (int) oversamplers[(size_t) k]->getLatencyInSamples();
    const int innerLatency = inner != nullptr ? inner->getLatencySamples() : 0;
    return own + innerLatency / (1 << k);
}
} // namespace dsp_core::audio_pipeline
