// The audio side of the processor: the stage chain, preparation, the two host block
// entries and the shared 64-bit path.
#include "plugin/PluginAudioProcessor.h"

#include "dsp/audio_pipeline/AudioInputWriter.h"
#include "dsp/audio_pipeline/AutoRestoreStage.h"
#include "dsp/audio_pipeline/AutoSquashStage.h"
#include "dsp/audio_pipeline/DCBlockingFilter.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/GainStage.h"
#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/ModulatorSlotStage.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"
#include "dsp/audio_pipeline/StageHandles.h"
#include "dsp/audio_pipeline/SurgeStage.h"

namespace
{
using namespace dsp_core::audio_pipeline;

// Provisional values, needed only to construct the oversampling wrapper. prepareToPlay later hands
// the chain the host's own rate, block size and channel count.
constexpr double kInitialSampleRate = 44100.0;
constexpr int kInitialBlockSize = 512;
constexpr int kInitialChannels = 2;
constexpr double kSurgeInitialRate = 48000.0;
constexpr double kSurgeInitialSeconds = 0.001;
constexpr double kDcBlockCutoffHz = 5.0;
constexpr double kDcBlockInitialRate = 48000.0;

// The raw pointer is taken first because stage is empty once it has been moved. The chain owns the
// stage from then on, so the handle and the returned pointer are good only while the chain lives.
template <typename Stage>
Stage* add(AudioPipeline& chain, StageHandles& handles, StageTag tag, std::unique_ptr<Stage> stage)
{
    auto* raw = stage.get();
    handles.addHandle(tag, raw);
    chain.addStage(std::move(stage), tag);
    return raw;
}

// The two sample types let one loop serve both directions of the 32-bit path and the sidechain
// copy from either kind of host buffer. Both pointers must cover numSamples elements.
template <typename From, typename To>
void convertSamples(const From* source, To* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        destination[i] = static_cast<To>(source[i]);
}
} // namespace

// Builds the chain from the inside out: the inner stages in signal order, then the dry/wet stage
// around them, then the oversampler around that. The stage pointers cached here are used without
// null checks by updatePipelineParameters, so this must run before the first block.
void PluginAudioProcessor::setupPipeline()
{
    auto inner = std::make_unique<AudioPipeline>();
    StageHandles handles;

    add(*inner, handles, StageTag::InputGain, std::make_unique<GainStage>());
    // Each slot is given the address of its own output member, so those members must outlive the
    // chain.
    add(*inner, handles, StageTag::Modulator1, std::make_unique<ModulatorSlotStage>(&modulatorOutput1));
    add(*inner, handles, StageTag::Modulator2, std::make_unique<ModulatorSlotStage>(&modulatorOutput2));
    // Shares autoLevelState with the AutoRestore stage at the end of the chain. The pair encloses
    // the shaping stages, so moving a stage across either one changes what the level handling
    // covers.
    add(*inner, handles, StageTag::AutoSquash, std::make_unique<AutoSquashStage>(&autoLevelState));
    add(*inner, handles, StageTag::AudioInputWriter, std::make_unique<AudioInputWriter>(&inputCaptureFifo));
    add(*inner, handles, StageTag::Surge, std::make_unique<SurgeStage>(kSurgeInitialRate, kSurgeInitialSeconds));
    auto* hysteresis = add(*inner, handles, StageTag::Hysteresis,
                           std::make_unique<HysteresisStage>(transferFunction.get()));
    // The model starts as the setting says: a fresh instance with hysteresis off must not
    // spend its first blocks fading a model out.
    hysteresis->hysteresisEnabled = settings.hysteresis.load();
    add(*inner, handles, StageTag::DcBlock,
        std::make_unique<DCBlockingFilter>(true, kDcBlockCutoffHz, kDcBlockInitialRate));
    add(*inner, handles, StageTag::OutputGain, std::make_unique<GainStage>());
    add(*inner, handles, StageTag::AutoRestore, std::make_unique<AutoRestoreStage>(&autoLevelState));

    // inner is null after this move. Pointers to its stages must come from handles, which is why
    // the handles were collected while the stages were being added.
    auto dryWet = std::make_unique<DryWetMixStage>(std::move(inner));
    dryWetStage = dryWet.get();
    // Starts at factor index 0; prepareToPlay selects the index held in the settings.
    auto oversampling = std::make_unique<OversamplingWrapper>(std::move(dryWet), 0, kInitialSampleRate,
                                                              kInitialBlockSize, kInitialChannels);
    oversamplingStage = oversampling.get();

    inputGainStage = handles.findAs<GainStage>(StageTag::InputGain);
    outputGainStage = handles.findAs<GainStage>(StageTag::OutputGain);
    dcBlockStage = handles.findAs<DCBlockingFilter>(StageTag::DcBlock);
    surgeStage = handles.findAs<SurgeStage>(StageTag::Surge);
    hysteresisStage = handles.findAs<HysteresisStage>(StageTag::Hysteresis);
    autoSquashStage = handles.findAs<AutoSquashStage>(StageTag::AutoSquash);
    autoRestoreStage = handles.findAs<AutoRestoreStage>(StageTag::AutoRestore);
    modulatorStage1 = handles.findAs<ModulatorSlotStage>(StageTag::Modulator1);
    modulatorStage2 = handles.findAs<ModulatorSlotStage>(StageTag::Modulator2);

    autoLevelState.enabled = settings.autoNormalize.load();

    pipeline.addStage(std::move(oversampling), std::string());
}

// Counts bus 0 alone. With a stereo main input and a stereo sidechain this gives 2, while
// getTotalNumInputChannels gives 4.
int PluginAudioProcessor::mainInputChannelCount() const
{
    return getBusCount(true) > 0 ? getChannelCountOfBus(true, 0) : 0;
}

void PluginAudioProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // A block size of 0 would make both processBlock versions return without processing, so at
    // least 1 is kept.
    const int blockSize = juce::jmax(1, maximumBlockSize);
    const int totalInputs = getTotalNumInputChannels();
    const int mainInputs = mainInputChannelCount();

    transferFunction->getAudioEngine().prepareToPlay(sampleRate);
    inputCaptureChannels.store(totalInputs);
    {
        // Processing is stopped: this thread is the capture's writer side now.
        const decltype(inputCaptureFifo)::Use capture(inputCaptureFifo);
        if (capture)
            capture->prepare(totalInputs);
    }

    // The stages take the settings before they are prepared: the hysteresis stage starts in
    // the state the setting asks for, and the oversampler at the chosen factor.
    hysteresisStage->hysteresisEnabled = settings.hysteresis.load();
    oversamplingStage->setFactorIndex(settings.oversamplingIndex.load());
    pipeline.prepareToPlay(sampleRate, blockSize, mainInputs);

    // Comes after the chain is prepared, so that the latency is asked of stages that already know
    // the rate and the chosen factor.
    updateLatencyCompensation();

    // All the working buffers get their full size here, so that the block code can stay within
    // them without allocating.
    dryBuffer.setSize(juce::jmax(totalInputs, mainInputs), blockSize);
    // Armed on each preparation, not just the first; applyWaveshaping clears it after one block.
    crossfadeFromDryPending = true;
    // Two channels whatever the sidechain bus has, because routeSidechain always exposes two.
    sidechainBuffer.setSize(2, blockSize);
    sidechainBuffer.clear();
    conversionBuffer.setSize(mainInputs, blockSize);

    // The sidechain holds host-rate audio, whatever the oversampling factor.
    modulatorStage1->envelope.detectorSampleRate = sampleRate;
    modulatorStage2->envelope.detectorSampleRate = sampleRate;

    if (settings.hysteresis.load())
    {
        hysteresisStage->hysteresisEnabled = true;
        hysteresisStage->reset();
    }

    // Set last: while it is zero or less, both processBlock versions return early.
    preparedBlockSize = blockSize;
}

// Passes on a changed oversampling setting and reports the latency. It serves preparation and also
// the restoring of a composite snapshot, when the setting may have changed without a new
// prepareToPlay.
void PluginAudioProcessor::updateLatencyCompensation()
{
    if (oversamplingStage != nullptr)
    {
        const int wanted = settings.oversamplingIndex.load();
        if (oversamplingStage->getRequestedFactorIndex() != wanted)
            oversamplingStage->setFactorIndex(wanted); // the audio thread applies it at its next block
    }

    // The unqualified getLatencySamples is the value last reported to the host. Comparing first
    // avoids telling the host about a change that did not happen.
    const int latency = pipeline.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples(latency);
}

//==============================================================================
void PluginAudioProcessor::updateTransport()
{
    // Without a play head or a position the previous transport values stay in force.
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return;
    // A host may give a position without a tempo or a beat position, hence the fallbacks.
    // updateModulatorSlot copies these values into the LFOs.
    hostBpm = position->getBpm().orFallback(120.0);
    hostPpqPosition = position->getPpqPosition().orFallback(0.0);
    hostIsPlaying = position->getIsPlaying();
}

// Must run before applyWaveshaping for the same piece, because it sets the detector inputs that
// the modulator stages use. start is the offset of the piece within the host buffer.
template <typename Sample>
void PluginAudioProcessor::routeSidechain(const juce::AudioBuffer<Sample>& hostBuffer, int start, int numSamples)
{
    if (modulatorStage1 == nullptr || modulatorStage2 == nullptr)
        return;

    // This block's choice, so that a slot switched to the sidechain does not follow the
    // main input for one more block.
    for (size_t s = 0; s < envelopeInputSelection.size(); ++s)
        envelopeInputSelection[s] = (int) raw.slot[s].envInput->load(std::memory_order_relaxed);

    const bool first = envelopeInputSelection[0] == kEnvelopeInputSidechain;
    const bool second = envelopeInputSelection[1] == kEnvelopeInputSidechain;
    if (first || second)
    {
        // Cleared before the bus is looked at: with no sidechain bus the detectors get silence,
        // and with a mono one the second channel is silent instead of holding the previous piece.
        sidechainBuffer.clear();
        const int samples = juce::jmin(sidechainBuffer.getNumSamples(), numSamples);
        if (getBusCount(true) > 1)
        {
            // Sidechain channels follow the main input's in the host buffer, so the count is also
            // limited by what is left there. With firstChannel 2 and a 3-channel buffer, a stereo
            // bus yields min(2, 2, 1) = 1 channel.
            const int firstChannel = getChannelIndexInProcessBlockBuffer(true, 1, 0);
            const int channels = juce::jmin(2, getChannelCountOfBus(true, 1),
                                            hostBuffer.getNumChannels() - firstChannel);
            for (int ch = 0; ch < channels; ++ch)
                convertSamples(hostBuffer.getReadPointer(firstChannel + ch, start), sidechainBuffer.getWritePointer(ch),
                               samples);
        }
        // The view covers just this piece: for 176 samples in a 512-sample buffer it shows 176, so
        // no stale tail is read.
        sidechainView.setDataToReferTo(sidechainBuffer.getArrayOfWritePointers(), 2, 0, samples);
    }

    // Set for every piece, also to null, so a slot switched away from the sidechain drops the view
    // at once.
    modulatorStage1->envelope.detectorInput = first ? &sidechainView : nullptr;
    modulatorStage2->envelope.detectorInput = second ? &sidechainView : nullptr;
}

void PluginAudioProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    updateTransport();
    if (preparedBlockSize <= 0)
        return; // never prepared: nothing to process with

    // Refers to the host's memory for the main input channels only; the sidechain channels are not
    // shaped.
    auto mainBus = getBusBuffer(buffer, true, 0);
    const int total = buffer.getNumSamples();

    // A host block longer than prepared is processed in prepared-size pieces, so no buffer
    // of the path ever has to grow on the audio thread.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        // With 1200 samples and a prepared size of 512 the pieces are 512, 512 and 176.
        const int n = juce::jmin(preparedBlockSize, total - start);
        routeSidechain(buffer, start, n);
        // Wraps the host's memory from start onwards, so the shaping writes its result in place
        // and nothing is copied back.
        juce::AudioBuffer<double> piece(mainBus.getArrayOfWritePointers(), mainBus.getNumChannels(), start, n);
        applyWaveshaping(piece);
    }
}

void PluginAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Held over the conversions too: a tiny double must not come back as a denormal float.
    const juce::ScopedNoDenormals noDenormals;
    updateTransport();
    if (preparedBlockSize <= 0)
        return;

    // Bounded by the bus, the prepared buffer and the host buffer, so that no channel is read or
    // written outside any of them.
    const int inputs = juce::jmin(mainInputChannelCount(), conversionBuffer.getNumChannels(), buffer.getNumChannels());
    // With stereo in and mono out, both channels are processed but only the first is written back.
    const int outputs = getBusCount(false) > 0 ? juce::jmin(inputs, getChannelCountOfBus(false, 0)) : 0;
    const int total = buffer.getNumSamples();

    for (int start = 0; start < total; start += preparedBlockSize)
    {
        const int n = juce::jmin(preparedBlockSize, total - start);
        // The last argument keeps the existing allocation, so shrinking to a short piece and
        // growing back to the prepared size does not allocate.
        conversionBuffer.setSize(inputs, n, false, false, true);
        for (int ch = 0; ch < inputs; ++ch)
            convertSamples(buffer.getReadPointer(ch, start), conversionBuffer.getWritePointer(ch), n);

        routeSidechain(buffer, start, n);
        applyWaveshaping(conversionBuffer);

        for (int ch = 0; ch < outputs; ++ch)
            convertSamples(conversionBuffer.getReadPointer(ch), buffer.getWritePointer(ch, start), n);
    }
}

// Works in place and expects at most preparedBlockSize samples, which both callers ensure by
// splitting. The limits below bound the fade alone; the pipeline gets the whole buffer.
void PluginAudioProcessor::applyWaveshaping(juce::AudioBuffer<double>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numChannels = juce::jmin(buffer.getNumChannels(), dryBuffer.getNumChannels());
    const int n = juce::jmin(buffer.getNumSamples(), dryBuffer.getNumSamples());
    const bool fadeFromDry = crossfadeFromDryPending;

    // The input has to be saved now, because the pipeline overwrites it.
    if (fadeFromDry)
        for (int ch = 0; ch < numChannels; ++ch)
            dryBuffer.copyFrom(ch, 0, buffer, ch, 0, n);

    // Runs before the chain, so the modulator outputs it reads are those left from before this
    // block.
    updatePipelineParameters();
    pipeline.process(buffer);

    if (fadeFromDry)
    {
        // The first block after a preparation fades in from the unprocessed input.
        crossfadeFromDryPending = false;
        // For 512 samples t runs from 0 to 511/512: the first sample is all dry, sample 256 is
        // half and half, and the next block is fully processed.
        const double length = (double) buffer.getNumSamples();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = buffer.getWritePointer(ch);
            const auto* dry = dryBuffer.getReadPointer(ch);
            for (int i = 0; i < n; ++i)
            {
                const double t = (double) i / length;
                out[i] = t * out[i] + (1.0 - t) * dry[i];
            }
        }
    }
}
