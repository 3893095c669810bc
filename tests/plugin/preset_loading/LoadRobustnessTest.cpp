/*
 * Checks what a load leaves behind in the running plug-in: how the output gain follows the input
 * gain afterwards, which latency is reported, whether audio still comes out finite, and whether
 * posted work copes with a closed editor or a deleted processor. The latency and damage tests call
 * prepareToPlay() before loading, as they need a live audio path. One long test sends damaged
 * files through the preset and curve load paths of the same instance, so harm done in one round
 * would carry into the next. Posted work shows its effect only once the message loop is pumped.
 */
#include "PresetLoadingFixture.h"

#include "dsp/audio_pipeline/OversamplingWrapper.h"

#include "support/DamageBytes.h"
#include "support/ProcessorProbe.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using grs_test::ProcessorProbe;

using namespace preset_loading;

namespace
{
// The gains add up to 0.9, the sum that the tests expect the link to keep after loading this
// preset.
void configureLinkedGains(PluginAudioProcessor& source)
{
    setParameter(source, ids::kInputGain, 0.6f);
    setParameter(source, ids::kOutputGain, 0.3f);
    source.getSettings().gainLink = true;
}

// Gain link on with the given gains, as switching it on leaves it.
void linkGains(PluginAudioProcessor& p, float input, float output)
{
    // The link is off while the gains are set, as setting one could otherwise move the other. The
    // sum is recorded last, from the final values: 0.5 and 0.5 give 1.0.
    p.getSettings().gainLink = false;
    setParameter(p, ids::kInputGain, input);
    setParameter(p, ids::kOutputGain, output);
    p.getSettings().gainLink = true;
    p.recordGainLinkSum();
}

// Takes the expected latency from a JUCE oversampler built here instead of a fixed number. Stages
// are powers of two, so 2 means fourfold oversampling. The cast drops the fraction of a sample.
int oversamplerLatency(int stages, int blockSize)
{
    juce::dsp::Oversampling<double> o(2, static_cast<size_t>(stages),
                                      juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true, false);
    o.initProcessing(static_cast<size_t>(blockSize));
    return static_cast<int>(o.getLatencyInSamples());
}

// Processing happens in place, so the buffer is refilled for each block. The sine's phase goes on
// from block to block, the second starting at sample 256, so the input itself has no jumps.
bool processesFiniteAudio(PluginAudioProcessor& p)
{
    juce::AudioBuffer<double> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample(ch, i, 0.7 * std::sin(0.05 * (block * 256 + i)));
        p.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite(buffer.getSample(ch, i)))
                    return false;
    }
    return true;
}
} // namespace

//==============================================================================
// The gain link keeps the sum of the gains that a load or an undo leaves.

TEST_F(PresetLoadingTest, AfterAPresetWithGainLinkOnTheOutputGainFollowsTheInputByTheLoadedSum)
{
    const auto bytes = presetBytes(configureLinkedGains);
    loadPreset(bytes, juce::File("/x/Linked.grspreset"));
    ASSERT_TRUE(p().getSettings().gainLink.load());

    // The loaded sum is 0.6 + 0.3 = 0.9, so an input of 0.5 has to put the output at 0.4.
    setParameter(p(), ids::kInputGain, 0.5f);
    EXPECT_NEAR(parameterValue(p(), ids::kOutputGain), 0.4f, 1e-3) << "not dropped to -36 dB";
}

TEST_F(PresetLoadingTest, AnUndoToALinkedStateKeepsTheRestoredSum)
{
    linkGains(p(), 0.5f, 0.5f);
    loadPreset(presetBytes(configureLinkedGains), juce::File("/x/Linked.grspreset"));
    ASSERT_TRUE(undo().undo());
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.5f, 1e-3);
    EXPECT_NEAR(parameterValue(p(), ids::kOutputGain), 0.5f, 1e-3);

    // The restored sum is 1.0, which gives 0.3 for an input of 0.7. The preset's sum of 0.9 would
    // give 0.2.
    setParameter(p(), ids::kInputGain, 0.7f);
    EXPECT_NEAR(parameterValue(p(), ids::kOutputGain), 0.3f, 1e-3);
}

TEST_F(PresetLoadingTest, ACurveLoadThatResetsTheGainsUnderALinkKeepsTheSumOfTheResetGains)
{
    // This sum of 1.4 must be forgotten once the load puts both gains back to their defaults.
    linkGains(p(), 0.8f, 0.6f);
    const auto file = write("Reset.tfunc", curveBytes(rampTable()));
    p().loadTransferFunctionAsPluginPreset(file);
    ASSERT_TRUE(p().getSettings().gainLink.load()) << "a curve load leaves the gain link";
    const auto input = defaultValue(p(), ids::kInputGain);
    const auto output = defaultValue(p(), ids::kOutputGain);
    EXPECT_EQ(parameterValue(p(), ids::kInputGain), input);
    EXPECT_EQ(parameterValue(p(), ids::kOutputGain), output);

    // With the sum of the defaults kept, raising the input by 0.1 lowers the output by exactly
    // that much.
    setParameter(p(), ids::kInputGain, input + 0.1f);
    EXPECT_NEAR(parameterValue(p(), ids::kOutputGain), output - 0.1f, 1e-3);
}

//==============================================================================
// The oversampling of a load or an undo reaches the audio path and the host.

TEST_F(PresetLoadingTest, TheReportedLatencyFollowsTheOversamplingOfLoadsUndoAndRedo)
{
    constexpr int block = 256;
    p().prepareToPlay(48000.0, block);
    ASSERT_EQ(p().getLatencySamples(), 0);
    const int twoStages = oversamplerLatency(2, block);
    // If two stages had no latency, the comparisons below could not tell the settings apart.
    ASSERT_GT(twoStages, 0);

    loadPreset(presetBytes(configureRichPreset), juce::File("/x/Four.grspreset"));
    // The new latency is due right after the load, before any audio block has run.
    EXPECT_EQ(p().getLatencySamples(), twoStages);
    // Audio has to run before the next check, because the audio path takes up the new factor while
    // processing.
    EXPECT_TRUE(processesFiniteAudio(p()));
    EXPECT_EQ(ProcessorProbe::oversamplingStage(p())->getFactorIndex(), 2) << "taken up by the audio path";

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(p().getLatencySamples(), 0);
    EXPECT_TRUE(processesFiniteAudio(p()));
    EXPECT_EQ(ProcessorProbe::oversamplingStage(p())->getFactorIndex(), 0);

    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(p().getLatencySamples(), twoStages);

    // A curve load resets the oversampling to 0, so the latency has to vanish with it and return
    // on undo.
    p().loadTransferFunctionAsPluginPreset(write("One.tfunc", curveBytes(rampTable())));
    EXPECT_EQ(p().getLatencySamples(), 0);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(p().getLatencySamples(), twoStages);
}

//==============================================================================
// Damaged, truncated and hostile files.

TEST_F(PresetLoadingTest, DamagedFilesThroughEveryLoadPathNeverBreakTheInstance)
{
    // The equation lane adds stored text to the preset, so the damage can hit that too and not
    // only numbers and tables.
    const auto richPreset = presetBytes([](PluginAudioProcessor& source) {
        configureRichPreset(source);
        auto& mixer = source.getLaneMixer();
        mixer.setLaneContentType(1, dsp_core::LaneContentType::Equation);
        mixer.setLaneEquationText(1, "sin(3*x)");
        mixer.incrementVersionIfNotBatching();
    });
    const auto defaultPreset = presetBytes([](PluginAudioProcessor&) {});
    const auto curve = curveBytes(rampTable(0.5), "Nova");
    const auto goodCurveFile = write("Good.tfunc", curve);
    const auto damagedFile = files.getChildFile("Damaged.tfunc");
    p().prepareToPlay(48000.0, 256);

    juce::Random random(20240611);
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        // Even rounds damage the rich preset and odd ones the default preset.
        const auto preset = grs_test::damageBytes(round % 2 == 0 ? richPreset : defaultPreset, random);
        loadPreset(preset, juce::File("/x/Damaged.grspreset"));

        const auto curveDamage = grs_test::damageBytes(curve, random);
        const auto curveSize = static_cast<int>(curveDamage.getSize());
        p().restoreTransferFunctionWithUndo(curveDamage.getData(), curveSize, damagedFile);
        p().loadTransferFunctionFromData(curveDamage.getData(), curveSize, damagedFile.getFullPathName(), "Damaged");

        // The file is overwritten each round, so the two file-based loads below get the same
        // damage as the two calls from memory above.
        damagedFile.replaceWithData(curveDamage.getData(), curveDamage.getSize());
        p().loadTransferFunctionAsPluginPreset(damagedFile);
        // The good curve comes first, so the damaged one is reached after a successful read.
        p().loadTransferFunctionsAsLanes({ goodCurveFile, damagedFile });

        // A whole preset given to the curve paths and a curve given to the preset path.
        if (round % 25 == 0)
        {
            p().restoreTransferFunctionWithUndo(preset.getData(), static_cast<int>(preset.getSize()), damagedFile);
            loadPreset(curveDamage, juce::File("/x/Curve.grspreset"));
        }
        // Lets work posted in this round run now, against the state it was meant for, instead of
        // piling up until the end.
        grs_test::pumpMessages(1);

        const int lanes = mixer().getNumLanes();
        ASSERT_GE(lanes, 1);
        ASSERT_LE(lanes, 100);
        // Audio is processed in 6 of the 300 rounds, which catches a broken state while the damage
        // is still going on.
        if (round % 50 == 0)
        {
            ASSERT_TRUE(processesFiniteAudio(p()));
        }
    }
    grs_test::pumpMessages(20);

    for (auto* parameter : p().getParameters())
        EXPECT_TRUE(std::isfinite(parameter->getValue())) << parameter->getName(64);
    EXPECT_TRUE(processesFiniteAudio(p()));

    // Still a working instance: a sound preset loads and undoes as always.
    loadPreset(presetBytes(configureRichPreset), juce::File("/x/Afterwards.grspreset"));
    EXPECT_EQ(mixer().getNumLanes(), 3);
    EXPECT_EQ(undo().getUndoDescription(), "Load Plugin Preset: Afterwards");
    EXPECT_TRUE(undo().undo());
    EXPECT_TRUE(processesFiniteAudio(p()));
}

//==============================================================================
// The editor's refresh after a load.

TEST_F(PresetLoadingTest, TheRestoredNotificationIsPostedAndReachesOnlyACallbackStillSet)
{
    p().notifyTransferFunctionRestored();
    EXPECT_EQ(restoredCalls, 0) << "posted, not called";
    grs_test::pumpMessages(10);
    EXPECT_EQ(restoredCalls, 1);

    // An editor that closes before the loop runs has cleared the callback.
    p().notifyTransferFunctionRestored();
    // The notification is already queued at this point, so the callback has to be looked up when
    // the message runs, not when it is posted.
    p().setOnTransferFunctionRestored(nullptr);
    grs_test::pumpMessages(10);
    EXPECT_EQ(restoredCalls, 1);

    // Nothing set: nothing posted.
    p().notifyTransferFunctionRestored();
    grs_test::pumpMessages(10);
    EXPECT_EQ(restoredCalls, 1);
}

TEST_F(PresetLoadingTest, PostedWorkOfAProcessorThatIsGoneIsSkipped)
{
    const auto bytes = curveBytes(rampTable());
    p().restoreTransferFunctionWithUndo(bytes.getData(), static_cast<int>(bytes.getSize()),
                                        juce::File("/x/Gone.tfunc"));
    p().notifyTransferFunctionRestored();
    // Deletes the processor while both messages are still waiting in the queue. When they run they
    // must notice that it is gone and not touch it.
    processor.reset();
    grs_test::pumpMessages(20);
    // The counter belongs to the fixture, not to the processor, so it can still be read here.
    EXPECT_EQ(restoredCalls, 0);
}
