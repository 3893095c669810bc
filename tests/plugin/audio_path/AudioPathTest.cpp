/*
 * Runs the whole processor the way a host does, with settings and parameters, prepareToPlay, then
 * processBlock, and compares the output or the inner state that ProcessorProbe exposes. Several
 * tests drive two processors side by side that differ in one respect, such as sample type or block
 * length, and require matching samples. Others cover the handover of settings to the audio thread,
 * transport, sidechain routing and saved state. Order matters: preparation arms a fade-in from the
 * dry input, so the first block after it differs from later ones.
 */
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"

#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/ModulatorSlotStage.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"
#include "dsp/audio_pipeline/SurgeStage.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

using grs_test::ProcessorProbe;

namespace
{
namespace ids = plugin_core::param_ids;
constexpr double kRate = 48000.0;

// The same sine goes to each channel. offset is the number of samples already played, so passing i
// * n for block i continues the wave without a jump at the block edge. The phase is computed in
// double for both sample types and converted at the end.
template <typename Sample>
juce::AudioBuffer<Sample> sine(int channels, int numSamples, double amplitude, double hz = 441.0, int offset = 0)
{
    juce::AudioBuffer<Sample> b(channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(
                ch, i, (Sample) (amplitude * std::sin(juce::MathConstants<double>::twoPi * hz * (i + offset) / kRate)));
    return b;
}

// Each block is a view into signal's own memory, so the output replaces the input in place. The
// last block may be shorter: 1000 samples in blocks of 64 give 15 full ones and one of 40.
template <typename Sample>
void processInBlocks(PluginAudioProcessor& p, juce::AudioBuffer<Sample>& signal, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin(blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<Sample> block(signal.getArrayOfWritePointers(), signal.getNumChannels(), start, n);
        p.processBlock(block, midi);
    }
}

// Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
// expects 0 to 1. The id must exist, because getParameter returns null for an unknown one.
void setParam(PluginAudioProcessor& p, const char* id, float plainValue)
{
    auto* param = p.getValueTreeState().getParameter(id);
    param->setValueNotifyingHost(param->convertTo0to1(plainValue));
}

// Hands out whatever position holds. An empty Optional means the host gives no position at all,
// which differs from a position whose fields are unset.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

struct LatencyCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Other changes arrive through the same callback, so only those flagged as latency are
        // counted.
        changes += details.latencyChanged ? 1 : 0;
    }
    int changes = 0;
};

// Works out the expected latency from a separate JUCE oversampler with 2 to the power of stages as
// its factor. Integer latency is switched off, so the filter delay can be fractional and the cast
// keeps its whole part.
int oversamplerLatency(int stages, int blockSize)
{
    juce::dsp::Oversampling<double> o(2, (size_t) stages, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
                                      true, false);
    o.initProcessing((size_t) blockSize);
    return (int) o.getLatencyInSamples();
}
} // namespace

TEST(AudioPath, TheFirstBlockAfterPreparationFadesInFromTheInputAndTheSecondDoesNot)
{
    constexpr int n = 256;
    PluginAudioProcessor faded, plain;
    for (auto* p : { &faded, &plain })
        p->prepareToPlay(kRate, n);
    // This must follow prepareToPlay, which sets the flag. Clearing it makes plain the reference:
    // the same processing without the fade.
    ProcessorProbe::crossfadeFromDryPending(plain) = false;

    const auto input = sine<double>(2, n, 1.5); // shaped: the table clamps it
    auto a = input, b = input;
    juce::MidiBuffer midi;
    faded.processBlock(a, midi);
    plain.processBlock(b, midi);
    EXPECT_FALSE(ProcessorProbe::crossfadeFromDryPending(faded));

    // The weight t is i / n, so sample 0 is the input itself and can be compared exactly. Sample
    // 128 is half input and half processed, and the last one, 255, still holds 1/256 of the input.
    EXPECT_EQ(a.getSample(0, 0), input.getSample(0, 0));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) i / n;
            ASSERT_NEAR(a.getSample(ch, i), t * b.getSample(ch, i) + (1.0 - t) * input.getSample(ch, i), 1e-12) << i;
        }

    // The sine goes on from sample n. Exact equality shows that the fade touched just the output
    // of the first block and left the state of the processing as it would be without it.
    auto a2 = sine<double>(2, n, 1.5, 441.0, n), b2 = a2;
    faded.processBlock(a2, midi);
    plain.processBlock(b2, midi);
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(a2.getSample(0, i), b2.getSample(0, i)) << i;

    // Every preparation fades in again.
    faded.prepareToPlay(kRate, n);
    EXPECT_TRUE(ProcessorProbe::crossfadeFromDryPending(faded));
}

// Both processors get the same settings before preparation and the same numbers as input, as the
// double signal is widened from the float one. Eight blocks let filter and hysteresis state build
// up, so a path that rounded to float between stages would drift apart and fail the exact
// comparison.
TEST(AudioPath, AFloatBlockGivesTheDoubleOutputConverted)
{
    constexpr int n = 512;
    PluginAudioProcessor single, dual;
    for (auto* p : { &single, &dual })
    {
        p->getSettings().hysteresis = true;
        p->getSettings().setOversamplingIndex(2);
        setParam(*p, ids::kInputGain, 9.0f);
        p->prepareToPlay(kRate, n);
    }
    auto in32 = sine<float>(2, n * 8, 0.8);
    juce::AudioBuffer<double> in64(2, n * 8);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n * 8; ++i)
            in64.setSample(ch, i, (double) in32.getSample(ch, i));

    processInBlocks(single, in32, n);
    processInBlocks(dual, in64, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n * 8; ++i)
            ASSERT_EQ(in32.getSample(ch, i), (float) in64.getSample(ch, i)) << ch << ":" << i;
}

// Both processors are prepared for 64 samples, but one gets all 1000 at once. Equal output means
// the long block is cut at the same places, and also that the fade-in after preparation spans the
// first 64 samples and not the whole 1000.
TEST(AudioPath, AHostBlockLongerThanPreparedIsProcessedInPreparedPieces)
{
    constexpr int prepared = 64;
    constexpr int total = 1000;
    PluginAudioProcessor whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        p->getSettings().setOversamplingIndex(1);
        p->prepareToPlay(kRate, prepared);
    }

    // The processors are not prepared again between the passes, so the 32-bit pass starts from the
    // state left by the 64-bit one, which is the same in both.
    for (const bool useFloat : { false, true })
    {
        SCOPED_TRACE(useFloat ? "32-bit" : "64-bit");
        if (useFloat)
        {
            auto a = sine<float>(2, total, 1.2), b = a;
            juce::MidiBuffer midi;
            whole.processBlock(a, midi); // one block of 1000 samples
            processInBlocks(pieces, b, prepared);
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(a.getSample(1, i), b.getSample(1, i)) << i;
        }
        else
        {
            auto a = sine<double>(2, total, 1.2), b = a;
            juce::MidiBuffer midi;
            whole.processBlock(a, midi);
            processInBlocks(pieces, b, prepared);
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(a.getSample(0, i), b.getSample(0, i)) << i;
        }
    }
}

// A host may call before it has prepared the plugin; the input then passes through unchanged.
TEST(AudioPath, ABlockBeforeAnyPreparationIsLeftAlone)
{
    PluginAudioProcessor p;
    auto block = sine<double>(2, 128, 0.5);
    const auto copy = block;
    juce::MidiBuffer midi;
    p.processBlock(block, midi);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(block.getSample(0, i), copy.getSample(0, i));
}

// A setting made before preparation takes effect at once, not through a transition. The signal is
// 2400 samples at 48 kHz, so five blocks of 10 ms are checked one by one.
TEST(AudioPath, HysteresisStartsAsTheSettingSays)
{
    struct Case
    {
        bool setting;
        bool activeAfterPrepare;
    };
    for (const auto c : { Case { false, false }, Case { true, true } })
    {
        SCOPED_TRACE(c.setting ? "on" : "off");
        PluginAudioProcessor p;
        p.getSettings().hysteresis = c.setting;
        p.prepareToPlay(kRate, 480);
        EXPECT_EQ(ProcessorProbe::hysteresisStage(p)->isHysteresisActive(), c.activeAfterPrepare);
        EXPECT_EQ(ProcessorProbe::hysteresisStage(p)->getTransitionMode(),
                  dsp_core::audio_pipeline::HysteresisStage::kSteady);

        // The first 50 ms run without a transition: no warm-up, no fade of a model.
        auto signal = sine<double>(2, 2400, 0.7);
        juce::MidiBuffer midi;
        for (int start = 0; start < 2400; start += 480)
        {
            juce::AudioBuffer<double> block(signal.getArrayOfWritePointers(), 2, start, 480);
            p.processBlock(block, midi);
            EXPECT_EQ(ProcessorProbe::hysteresisStage(p)->getTransitionMode(),
                      dsp_core::audio_pipeline::HysteresisStage::kSteady);
            EXPECT_EQ(ProcessorProbe::hysteresisStage(p)->isHysteresisActive(), c.setting);
        }
    }
}

// Changing the factor takes two steps. updateLatencyCompensation reports the new latency from the
// settings straight away, while the stage itself keeps its old factor until the next processBlock.
// Index 4 stands for a factor of 16, so the surge stage then runs at 768000 Hz.
TEST(AudioPath, TheAudioThreadTakesUpANewOversamplingFactorAndTheHostHearsOfTheNewLatency)
{
    constexpr int block = 256;
    PluginAudioProcessor p;
    LatencyCounter counter;
    p.addListener(&counter);
    p.prepareToPlay(kRate, block);
    EXPECT_EQ(p.getLatencySamples(), 0);
    EXPECT_EQ(ProcessorProbe::surgeStage(p)->sampleRate, kRate);

    p.getSettings().setOversamplingIndex(4);
    p.updateLatencyCompensation();
    EXPECT_EQ(p.getLatencySamples(), oversamplerLatency(4, block));
    // The count is 1 and not 2, since preparing with a latency of 0 changed nothing and sent no
    // report.
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(ProcessorProbe::oversamplingStage(p)->getFactorIndex(), 0) << "applied by the audio thread, not here";

    auto signal = sine<double>(2, block, 0.5);
    juce::MidiBuffer midi;
    p.processBlock(signal, midi);
    EXPECT_EQ(ProcessorProbe::oversamplingStage(p)->getFactorIndex(), 4);
    EXPECT_EQ(ProcessorProbe::surgeStage(p)->sampleRate, kRate * 16);

    // The same latency again is not reported again.
    p.updateLatencyCompensation();
    EXPECT_EQ(counter.changes, 1);

    p.getSettings().setOversamplingIndex(0);
    p.updateLatencyCompensation();
    EXPECT_EQ(p.getLatencySamples(), 0);
    EXPECT_EQ(counter.changes, 2);
    // The counter is destroyed before the processor, so it must be unregistered while it still
    // exists.
    p.removeListener(&counter);
}

// Four situations in turn: no play head, a full position, a position with unset fields, and no
// position. Unset fields fall back to 120 BPM and 0 instead of keeping the earlier 90 and 16.5.
TEST(AudioPath, TheTransportComesFromThePlayHeadWhenThereIsOne)
{
    PluginAudioProcessor p;
    p.prepareToPlay(kRate, 64);
    auto block = sine<double>(2, 64, 0.1);
    juce::MidiBuffer midi;

    p.processBlock(block, midi); // no play head
    EXPECT_EQ(ProcessorProbe::hostBpm(p), 120.0);
    EXPECT_EQ(ProcessorProbe::hostPpqPosition(p), 0.0);
    EXPECT_FALSE(ProcessorProbe::hostIsPlaying(p));

    FixedPlayHead head;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(90.0);
    info.setPpqPosition(16.5);
    info.setIsPlaying(true);
    head.position = info;
    p.setPlayHead(&head);
    p.processBlock(block, midi);
    EXPECT_EQ(ProcessorProbe::hostBpm(p), 90.0);
    EXPECT_EQ(ProcessorProbe::hostPpqPosition(p), 16.5);
    EXPECT_TRUE(ProcessorProbe::hostIsPlaying(p));
    // The tempo must also reach the LFO of the modulator stage, not just the processor's own copy.
    EXPECT_EQ(ProcessorProbe::modulatorStage2(p)->lfo.bpm, 90.0);

    head.position = juce::AudioPlayHead::PositionInfo {}; // a position without tempo or ppq
    p.processBlock(block, midi);
    EXPECT_EQ(ProcessorProbe::hostBpm(p), 120.0);
    EXPECT_EQ(ProcessorProbe::hostPpqPosition(p), 0.0);

    head.position = {}; // no position at all: the last values stay
    info.setIsPlaying(false);
    p.processBlock(block, midi);
    EXPECT_EQ(ProcessorProbe::hostBpm(p), 120.0);
    // head is destroyed before the processor, so the pointer to it is taken back.
    p.setPlayHead(nullptr);
}

// Slot 1 listens to the sidechain and slot 2 to the main input. With one silent and the other
// loud, a mixed-up route shows as a wrong modulator output.
TEST(AudioPath, TheSidechainReachesOnlyTheSlotsThatListenToIt)
{
    constexpr int n = 480;
    PluginAudioProcessor p;
    auto layout = p.getBusesLayout();
    // Input bus 1 is the sidechain. The layout is changed before preparation, and the block then
    // has four channels: 0 and 1 for the main signal, 2 and 3 for the sidechain.
    layout.inputBuses.getReference(1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE(p.setBusesLayout(layout));
    setParam(p, ids::kSlot1.envInput, 2.0f); // Sidechain
    setParam(p, ids::kSlot2.type, 0.0f);     // Envelope
    setParam(p, ids::kSlot2.envInput, 1.0f); // Main
    p.prepareToPlay(kRate, n);

    // Silent main input, a loud sidechain.
    juce::AudioBuffer<double> block(4, n);
    juce::MidiBuffer midi;
    // 20 blocks of 10 ms give the envelope 200 ms to rise. The buffer is cleared each time because
    // processBlock works in place and the main channels must be silent again.
    for (int i = 0; i < 20; ++i)
    {
        block.clear();
        const auto side = sine<double>(2, n, 0.9, 441.0, i * n);
        block.copyFrom(2, 0, side, 0, 0, n);
        block.copyFrom(3, 0, side, 1, 0, n);
        p.processBlock(block, midi);
    }
    // A null detectorInput means that the envelope follows the main signal; slot 1 has a separate
    // buffer to follow.
    EXPECT_NE(ProcessorProbe::modulatorStage1(p)->envelope.detectorInput, nullptr);
    EXPECT_EQ(ProcessorProbe::modulatorStage2(p)->envelope.detectorInput, nullptr);
    EXPECT_GT(p.getModulatorOutput(0), 0.3); // hears the sidechain
    EXPECT_EQ(p.getModulatorOutput(1), 0.0); // hears the silent main input
    // The sidechain never reaches the output.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(block.getSample(0, i), 0.0);

    // Neither slot on the sidechain: no detector input at all, whatever the sidechain holds.
    setParam(p, ids::kSlot1.envInput, 1.0f);
    p.processBlock(block, midi);
    p.processBlock(block, midi);
    EXPECT_EQ(ProcessorProbe::modulatorStage1(p)->envelope.detectorInput, nullptr);
    EXPECT_EQ(ProcessorProbe::modulatorStage2(p)->envelope.detectorInput, nullptr);
}

// The slot still gets a detector buffer, one that holds silence. Falling back to the main input
// would show at once, since that input is loud while the output must be exactly 0.
TEST(AudioPath, ADisabledSidechainIsSilenceForASlotThatListensToIt)
{
    constexpr int n = 480;
    PluginAudioProcessor p; // the sidechain bus is off by default
    setParam(p, ids::kSlot1.envInput, 2.0f);
    p.prepareToPlay(kRate, n);
    juce::MidiBuffer midi;
    for (int i = 0; i < 10; ++i)
    {
        auto block = sine<double>(2, n, 0.9, 441.0, i * n); // loud main input
        p.processBlock(block, midi);
    }
    EXPECT_NE(ProcessorProbe::modulatorStage1(p)->envelope.detectorInput, nullptr);
    EXPECT_EQ(p.getModulatorOutput(0), 0.0);
}

// The saved values include ones that differ from the defaults, such as oversampling 3 instead of 0
// and DC blocking off, so a setting that was not restored cannot pass unnoticed.
TEST(AudioPath, AStateRoundTripKeepsParametersAndSettings)
{
    PluginAudioProcessor a;
    setParam(a, ids::kInputGain, 7.5f);
    setParam(a, ids::kSlot2.lfoDiv, 5.0f);
    a.getSettings().setOversamplingIndex(3);
    a.getSettings().dcBlocking = false;
    a.getSettings().gainLink = true;
    a.getSettings().hysteresis = true;
    a.getSettings().autoNormalize = true;
    a.applyOverflowMode(OverflowMode::Mirror);
    a.setEditingMode(3);
    juce::MemoryBlock state;
    a.getStateInformation(state);

    PluginAudioProcessor b;
    b.setStateInformation(state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ(b.getValueTreeState().getRawParameterValue(ids::kInputGain)->load(), 7.5f);
    EXPECT_FLOAT_EQ(b.getValueTreeState().getRawParameterValue(ids::kSlot2.lfoDiv)->load(), 5.0f);
    EXPECT_EQ(b.getSettings().oversamplingIndex.load(), 3);
    EXPECT_FALSE(b.getSettings().dcBlocking.load());
    EXPECT_TRUE(b.getSettings().gainLink.load());
    EXPECT_TRUE(b.getSettings().hysteresis.load());
    EXPECT_TRUE(b.getSettings().autoNormalize.load());
    // Restoring must also pass settings on to the parts that act on them: normalising to the auto
    // level state, and Mirror to the lane mixer as extrapolation mode 2.
    EXPECT_TRUE(ProcessorProbe::autoLevelState(b).enabled);
    EXPECT_EQ(b.getSettings().overflowMode.load(), OverflowMode::Mirror);
    EXPECT_EQ(b.getLaneMixer().getExtrapolationMode(), 2);
    EXPECT_EQ(b.getEditingMode(), 3);
    // The second processor was never prepared, so restoring the state must set the latency by
    // itself, for index 3 and thus a factor of 8.
    EXPECT_EQ(b.getLatencySamples(), oversamplerLatency(3, 512));
}

// An absent attribute takes its default: oversampling 0, Soft and DC blocking on. The oversampling
// index is clamped to 0 to 4, so 9 becomes 4 and -3 becomes 0. softClipping counts only when
// overflowMode is absent: false alone gives Hard, but together with mode 4 the result is Surge.
TEST(AudioPath, StoredSettingsAreReadWithTheirDefaultsAndClamps)
{
    struct Case
    {
        const char* what;
        juce::NamedValueSet attributes;
        int oversampling;
        OverflowMode mode;
        bool dcBlocking;
    };
    auto set = [](std::initializer_list<std::pair<const char*, juce::var>> items) {
        juce::NamedValueSet s;
        for (const auto& [k, v] : items)
            s.set(k, v);
        return s;
    };
    const Case cases[] {
        { "oversampling above range", set({ { "oversampling", 9 } }), 4, OverflowMode::Soft, true },
        { "oversampling below range", set({ { "oversampling", -3 } }), 0, OverflowMode::Soft, true },
        { "older soft clipping off", set({ { "softClipping", false } }), 0, OverflowMode::Hard, true },
        { "overflow mode wins", set({ { "softClipping", false }, { "overflowMode", 4 } }), 0, OverflowMode::Surge,
          true },
        { "dc blocking off", set({ { "dcBlocking", false } }), 0, OverflowMode::Soft, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::ValueTree settings("PluginSettings");
        for (const auto& a : c.attributes)
            settings.setProperty(a.name, a.value, nullptr);
        // The state is two value trees written one after the other into the same stream,
        // parameters first and settings second.
        juce::MemoryOutputStream out;
        juce::ValueTree("PARAMETERS").writeToStream(out);
        settings.writeToStream(out);

        PluginAudioProcessor p;
        p.setStateInformation(out.getData(), (int) out.getDataSize());
        EXPECT_EQ(p.getSettings().oversamplingIndex.load(), c.oversampling);
        EXPECT_EQ(p.getSettings().overflowMode.load(), c.mode);
        EXPECT_EQ(p.getSettings().dcBlocking.load(), c.dcBlocking);
    }
}

// Empty data is not ignored: the output gain goes from -12 back to 0. Oversampling and editing
// mode live outside the parameter tree and keep their values.
TEST(AudioPath, AnEmptyStateResetsTheParametersAndKeepsTheSettings)
{
    PluginAudioProcessor p;
    setParam(p, ids::kOutputGain, -12.0f);
    p.getSettings().setOversamplingIndex(2);
    p.setEditingMode(4);
    p.setStateInformation(nullptr, 0);
    EXPECT_FLOAT_EQ(p.getValueTreeState().getRawParameterValue(ids::kOutputGain)->load(), 0.0f);
    EXPECT_EQ(p.getSettings().oversamplingIndex.load(), 2);
    EXPECT_EQ(p.getEditingMode(), 4);
}
