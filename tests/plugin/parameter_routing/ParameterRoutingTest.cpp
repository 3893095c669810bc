/*
 * Checks where each parameter, setting and modulator output of a prepared processor ends up. The
 * tests write parameters by their plain value, plant modulator outputs and host transport through
 * the probe, then call updatePipelineParameters by hand in place of an audio block and read the
 * stages and the lane mixer back. Planted values reach the stages with that call, whereas changes
 * to the morph, the mixer mode and linked gains also act at once. Each test gets a new processor,
 * but the cases inside one test share it, so their order can matter.
 */
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"

#include "dsp/audio_pipeline/DCBlockingFilter.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/GainStage.h"
#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/ModulatorSlotStage.h"
#include "dsp/audio_pipeline/SurgeStage.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <vector>

using grs_test::ProcessorProbe;

namespace
{
namespace ids = plugin_core::param_ids;
using MixerMode = PluginAudioProcessor::MixerMode;

// Decibels to linear amplitude: 0 dB is 1, 6 dB about 1.995 and -36 dB about 0.016.
double gainOf(double dB)
{
    return std::pow(10.0, dB / 20.0);
}

// Preparing first fixes the 48 kHz rate on which the expected steps and coefficients below are
// based.
struct Routing : ::testing::Test
{
    Routing() { p.prepareToPlay(48000.0, 512); }

    // Takes the value in the parameter's own unit and converts it to the 0 to 1 form the host
    // interface expects. A failed assertion returns from this helper only, so the calling test
    // goes on.
    void set(const char* id, float plainValue)
    {
        auto* param = p.getValueTreeState().getParameter(id);
        ASSERT_NE(param, nullptr) << id;
        param->setValueNotifyingHost(param->convertTo0to1(plainValue));
    }

    // Returns the unmodulated parameter in its own unit, not as 0 to 1.
    float get(const char* id) { return p.getValueTreeState().getRawParameterValue(id)->load(); }

    PluginAudioProcessor p;
    // Must stay declared after the processor, because members are initialised in the order of
    // their declaration.
    dsp_core::LaneMixer& mixer = p.getLaneMixer();
};
} // namespace

TEST_F(Routing, WithoutModulationEveryRoutedValueIsItsParameter)
{
    set(ids::kInputGain, 6.0f);
    set(ids::kOutputGain, -3.0f);
    set(ids::kDryWetMix, 50.0f);
    set(ids::kSurgeDuration, 1.5f);
    p.updatePipelineParameters();

    EXPECT_NEAR(ProcessorProbe::inputGainStage(p)->getGainLinear(), gainOf(6.0), 1e-6);
    EXPECT_NEAR(ProcessorProbe::outputGainStage(p)->getGainLinear(), gainOf(-3.0), 1e-6);
    EXPECT_DOUBLE_EQ(ProcessorProbe::dryWetStage(p)->getMixTarget(), 0.5);
    // The parameter is in milliseconds and the stage in seconds, so 1.5 becomes 0.0015.
    EXPECT_NEAR(ProcessorProbe::surgeStage(p)->durationSeconds, 0.0015, 1e-9);
    // The auto-level target lies 0.1 dB below the input gain, here at 5.9 dB.
    EXPECT_NEAR(ProcessorProbe::autoLevelState(p).targetLevel, gainOf(6.0 - 0.1), 1e-6);
    EXPECT_DOUBLE_EQ(
        p.computeModulatedValue(ids::kInputGain, ids::kDepthSlot1.inputGain, ids::kDepthSlot2.inputGain, -36, 36),
        get(ids::kInputGain));
}

TEST_F(Routing, AFullDepthMovesTheTargetByItsWholeRangeAndIsClamped)
{
    set(ids::kDepthSlot1.inputGain, 1.0f);
    // The offset is output times depth times the width of the range: 0.5 * 1 * 72 = 36 dB. That
    // lifts -30 to 6, while 10 would reach 46 and is held at 36.
    ProcessorProbe::modulatorOutput1(p) = 0.5;

    struct Case
    {
        float rawDb;
        double expectedDb;
    };
    for (const auto c : { Case { 0.0f, 36.0 }, Case { -30.0f, 6.0 }, Case { 10.0f, 36.0 } })
    {
        set(ids::kInputGain, c.rawDb);
        EXPECT_DOUBLE_EQ(
            p.computeModulatedValue(ids::kInputGain, ids::kDepthSlot1.inputGain, ids::kDepthSlot2.inputGain, -36, 36),
            c.expectedDb);
        p.updatePipelineParameters();
        // The tolerance grows with the gain, since 36 dB is a factor of about 63.
        EXPECT_NEAR(ProcessorProbe::inputGainStage(p)->getGainLinear(), gainOf(c.expectedDb),
                    1e-6 * gainOf(c.expectedDb));
        // The auto-level target follows the unmodulated gain.
        EXPECT_NEAR(ProcessorProbe::autoLevelState(p).targetLevel, gainOf(c.rawDb - 0.1), 1e-6);
    }

    set(ids::kDepthSlot2.inputGain, -1.0f);
    // Slot 2 now adds 1 * -1 * 72 = -72 dB to the +36 dB of slot 1, so an input of 0 dB ends at
    // -36.
    ProcessorProbe::modulatorOutput2(p) = 1.0;
    set(ids::kInputGain, 0.0f);
    EXPECT_DOUBLE_EQ(
        p.computeModulatedValue(ids::kInputGain, ids::kDepthSlot1.inputGain, ids::kDepthSlot2.inputGain, -36, 36),
        -36.0);
}

TEST_F(Routing, AModulationSumThatIsNotANumberFallsBackToTheParameter)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    set(ids::kInputGain, 3.0f);
    set(ids::kDryWetMix, 40.0f);
    set(ids::kHysteresisWidth, 0.2f);
    set(ids::kDepthSlot1.inputGain, 1.0f);
    set(ids::kDepthSlot1.dryWetMix, 1.0f);
    set(ids::kDepthSlot1.coercivity, 1.0f);
    set(ids::kDepthSlot2.coercivity, -1.0f);

    struct Case
    {
        const char* what;
        double out1, out2;
    };
    // With both outputs infinite and the coercivity depths at 1 and -1, the sum is infinity minus
    // infinity, which is NaN although neither output is.
    for (const auto& c : { Case { "NaN output", nan, 0.0 }, Case { "opposite infinities", inf, inf } })
    {
        SCOPED_TRACE(c.what);
        ProcessorProbe::modulatorOutput1(p) = c.out1;
        ProcessorProbe::modulatorOutput2(p) = c.out2;
        // An ordinary clamp would not do here, because comparisons with NaN are false; the value
        // must come back as the plain parameter.
        EXPECT_DOUBLE_EQ(p.computeModulatedValue(ids::kHysteresisWidth, ids::kDepthSlot1.coercivity,
                                                 ids::kDepthSlot2.coercivity, 0, 1),
                         get(ids::kHysteresisWidth));
        p.updatePipelineParameters();
        EXPECT_TRUE(std::isfinite(ProcessorProbe::inputGainStage(p)->getGainLinear()));
        EXPECT_TRUE(std::isfinite(ProcessorProbe::dryWetStage(p)->getMixTarget()));
        EXPECT_TRUE(std::isfinite(ProcessorProbe::hysteresisStage(p)->getProcessor(0).getReversibilityTarget()));
        // The slot values and the blend amount go to the mixer by separate calls, so each is
        // checked for itself.
        EXPECT_TRUE(std::isfinite(mixer.getModulationValue(0)));
        EXPECT_TRUE(std::isfinite(mixer.getBlendAmount()));
    }
    ProcessorProbe::modulatorOutput1(p) = nan;
    ProcessorProbe::modulatorOutput2(p) = 0.0;
    p.updatePipelineParameters();
    // With a NaN output the stages sit exactly where the parameters put them: 3 dB and 40 percent.
    EXPECT_NEAR(ProcessorProbe::inputGainStage(p)->getGainLinear(), gainOf(3.0), 1e-6);
    EXPECT_NEAR(ProcessorProbe::dryWetStage(p)->getMixTarget(), 0.4, 1e-6);
    // A modulator output has no parameter to fall back to, so the mixer gets 0 instead.
    EXPECT_EQ(mixer.getModulationValue(0), 0.0);
}

TEST_F(Routing, DryWetPercentBecomesAMixTarget)
{
    for (const auto& [percent, mix] : { std::pair { 100.0f, 1.0 }, { 0.0f, 0.0 }, { 25.0f, 0.25 } })
    {
        set(ids::kDryWetMix, percent);
        p.updatePipelineParameters();
        EXPECT_DOUBLE_EQ(ProcessorProbe::dryWetStage(p)->getMixTarget(), mix) << percent;
    }
}

TEST_F(Routing, HysteresisWidthSetsTheDriveAndTheMakeupOnlyWithHysteresisOn)
{
    set(ids::kHysteresisWidth, 0.5f);
    p.getSettings().hysteresis = true;
    p.updatePipelineParameters();
    EXPECT_TRUE(ProcessorProbe::hysteresisStage(p)->hysteresisEnabled);
    // Width runs the drive target down from 0.98 to 0.05, so 0.5 gives 0.98 - 0.5 * 0.93 = 0.515
    // on both channels.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR(ProcessorProbe::hysteresisStage(p)->getProcessor(ch).getReversibilityTarget(), 0.515, 1e-12);
    EXPECT_NEAR(ProcessorProbe::hysteresisStage(p)->getMakeupTarget(), 1.229, 1e-12);

    p.getSettings().hysteresis = false;
    p.updatePipelineParameters();
    EXPECT_FALSE(ProcessorProbe::hysteresisStage(p)->hysteresisEnabled);
    // With hysteresis off the makeup returns to unity, so the width no longer changes the level.
    EXPECT_DOUBLE_EQ(ProcessorProbe::hysteresisStage(p)->getMakeupTarget(), 1.0);

    // Hysteresis is still off here: the drive follows the width regardless of the switch.
    for (const auto& [width, drive] : { std::pair { 0.0f, 0.98 }, { 1.0f, 0.05 } })
    {
        set(ids::kHysteresisWidth, width);
        p.updatePipelineParameters();
        EXPECT_NEAR(ProcessorProbe::hysteresisStage(p)->getProcessor(0).getReversibilityTarget(), drive, 1e-12);
    }
}

TEST_F(Routing, SurgeDurationSetsTheStepAndOnlyTheSurgeModeEnablesTheStage)
{
    set(ids::kSurgeDuration, 1.0f);
    p.updatePipelineParameters();
    EXPECT_DOUBLE_EQ(ProcessorProbe::surgeStage(p)->durationSeconds, 0.001);
    // One millisecond is 48 samples at 48 kHz, so each sample advances by 1/48.
    EXPECT_NEAR(ProcessorProbe::surgeStage(p)->step, 1.0 / 48.0, 1e-12);

    set(ids::kSurgeDuration, 0.0f);
    p.updatePipelineParameters();
    // A duration of 0 gives a step of 1 rather than a division by zero samples.
    EXPECT_DOUBLE_EQ(ProcessorProbe::surgeStage(p)->step, 1.0);

    for (const auto mode :
         { OverflowMode::Hard, OverflowMode::Soft, OverflowMode::Linear, OverflowMode::Mirror, OverflowMode::Surge })
    {
        p.getSettings().overflowMode = mode;
        p.updatePipelineParameters();
        EXPECT_EQ(ProcessorProbe::surgeStage(p)->enabled, mode == OverflowMode::Surge) << (int) mode;
    }
}

TEST_F(Routing, DcBlockingAndAutoNormaliseFollowTheirSettings)
{
    for (const bool on : { false, true })
    {
        p.getSettings().dcBlocking = on;
        p.getSettings().autoNormalize = on;
        p.updatePipelineParameters();
        EXPECT_EQ(ProcessorProbe::dcBlockStage(p)->isEnabled(), on);
        EXPECT_EQ(ProcessorProbe::autoLevelState(p).enabled, on);
    }
}

TEST_F(Routing, TheEnvelopeHighPassSwitchesOnAtTwentyHertz)
{
    // The reference stays on the live stage, so each update shows through it.
    auto& envelope = ProcessorProbe::modulatorStage1(p)->envelope;
    struct Case
    {
        float hz;
        bool on;
        double cutoff;
    };
    // The order of the cases matters: 100 is the cutoff before one has been routed, and the last
    // case expects 500 because the case before it set that.
    for (const auto c : { Case { 19.0f, false, 100.0 }, Case { 20.0f, true, 20.0 }, Case { 500.0f, true, 500.0 },
                          Case { 0.0f, false, 500.0 } })
    {
        set(ids::kSlot1.envHpfHz, c.hz);
        p.updatePipelineParameters();
        EXPECT_EQ(envelope.highPassEnabled, c.on) << c.hz;
        EXPECT_DOUBLE_EQ(envelope.highPassHz, c.cutoff) << c.hz; // off keeps the last cutoff
    }
}

TEST_F(Routing, TheEnvelopeSettingsAndInputSelectionAreRoutedPerSlot)
{
    set(ids::kSlot1.envInput, 2.0f);
    set(ids::kSlot1.envGain, 6.0f);
    set(ids::kSlot1.envAttack, 10.0f);
    set(ids::kSlot1.envRelease, 200.0f);
    set(ids::kSlot2.envInput, 1.0f); // slot 2 is an LFO by default
    p.updatePipelineParameters();

    EXPECT_EQ(ProcessorProbe::envelopeInputSelection(p)[0], PluginAudioProcessor::kEnvelopeInputSidechain);
    // The selection of slot 2 is stored although that slot runs its LFO and its envelope stays
    // inactive.
    EXPECT_EQ(ProcessorProbe::envelopeInputSelection(p)[1], PluginAudioProcessor::kEnvelopeInputMain);
    const auto& e1 = ProcessorProbe::modulatorStage1(p)->envelope;
    EXPECT_TRUE(e1.active);
    EXPECT_NEAR(e1.gain, gainOf(6.0), 1e-6);
    EXPECT_DOUBLE_EQ(e1.attackSeconds, 0.01);
    EXPECT_DOUBLE_EQ(e1.releaseSeconds, 0.2);
    // A one-pole smoothing coefficient: 10 ms are 480 samples, which gives about 0.0021 per
    // sample.
    EXPECT_NEAR(e1.attackCoeff, 1.0 - std::exp(-1.0 / (0.01 * 48000.0)), 1e-12);
    // The RMS window has no parameter here; its time constant is 15 ms, or 720 samples.
    EXPECT_NEAR(e1.rmsCoeff, 1.0 - std::exp(-1.0 / (48000.0 * 0.015)), 1e-12);
    EXPECT_FALSE(ProcessorProbe::modulatorStage2(p)->envelope.active);
    EXPECT_TRUE(ProcessorProbe::modulatorStage2(p)->lfo.active);

    set(ids::kSlot1.envInput, 0.0f);
    p.updatePipelineParameters();
    // Input 0 switches the envelope off even though the slot type is still Envelope.
    EXPECT_FALSE(e1.active);
}

TEST_F(Routing, TheLfoSettingsAndTransportAreRouted)
{
    set(ids::kSlot2.lfoShape, 3.0f);
    set(ids::kSlot2.lfoUnits, 1.0f);
    set(ids::kSlot2.lfoDiv, 4.0f);
    set(ids::kSlot2.lfoFlavor, 2.0f);
    set(ids::kSlot2.lfoRate, 2.5f);
    set(ids::kSlot2.lfoPhase, 90.0f);
    // The transport fields are planted directly, since no host supplies a play position in this
    // test.
    ProcessorProbe::hostBpm(p) = 140.0;
    ProcessorProbe::hostPpqPosition(p) = 12.5;
    ProcessorProbe::hostIsPlaying(p) = true;
    p.updatePipelineParameters();

    const auto& lfo = ProcessorProbe::modulatorStage2(p)->lfo;
    EXPECT_TRUE(lfo.active);
    EXPECT_EQ(lfo.shape, 3);
    EXPECT_EQ(lfo.units, 1);
    EXPECT_EQ(lfo.division, 4);
    EXPECT_EQ(lfo.flavor, 2);
    EXPECT_NEAR(lfo.rateHz, 2.5, 1e-4);
    // Degrees become a fraction of a cycle: 90 / 360 = 0.25.
    EXPECT_NEAR(lfo.phaseOffset, 0.25, 1e-9);
    EXPECT_EQ(lfo.bpm, 140.0);
    EXPECT_EQ(lfo.ppqPosition, 12.5);
    EXPECT_TRUE(lfo.hostPlaying);
}

TEST_F(Routing, ChangingTheSlotTypeZeroesItsOutputOnce)
{
    // A first update with the starting type, so that the switch below arrives as a change between
    // two blocks.
    p.updatePipelineParameters();
    ProcessorProbe::modulatorOutput1(p) = 0.7;
    set(ids::kSlot1.type, 1.0f); // Envelope -> LFO
    p.updatePipelineParameters();
    EXPECT_EQ(p.getModulatorOutput(0), 0.0);
    EXPECT_FALSE(ProcessorProbe::modulatorStage1(p)->envelope.active);

    // The type is the same as in the last update, so this planted output must survive; zeroing on
    // every block would silence the modulator.
    ProcessorProbe::modulatorOutput1(p) = 0.4;
    p.updatePipelineParameters();
    EXPECT_EQ(p.getModulatorOutput(0), 0.4);
}

TEST_F(Routing, ModulationValuesReachTheMixerAndPublishOnlyWhenALaneUsesThem)
{
    ProcessorProbe::modulatorOutput1(p) = 0.25;
    auto version = mixer.getVersion();
    p.updatePipelineParameters();
    EXPECT_EQ(mixer.getModulationValue(0), 0.25);
    EXPECT_EQ(mixer.getVersion(), version); // no lane has a depth for slot 1

    // The arguments are lane, slot and depth: lane 1 now listens to slot 1.
    mixer.setLaneModulationDepth(1, 0, 0.5);
    // Both counters are read after the depth was set, so only what the update itself publishes is
    // counted.
    version = mixer.getVersion();
    const auto weights = mixer.getMixParamVersion();
    ProcessorProbe::modulatorOutput1(p) = 1.7; // clamped to 1
    p.updatePipelineParameters();
    EXPECT_EQ(mixer.getModulationValue(0), 1.0);
    EXPECT_EQ(mixer.getVersion(), version + 1);
    // New modulation changes the mix weights, so their own counter moves along with the general
    // version.
    EXPECT_EQ(mixer.getMixParamVersion(), weights + 1);

    p.updatePipelineParameters(); // unchanged: nothing published
    EXPECT_EQ(mixer.getVersion(), version + 1);
}

TEST_F(Routing, MorphGoesToTheBlendAmountOrInScanModeToTheScanPosition)
{
    set(ids::kMorph, 0.4f);
    // The parameter change has already moved the mixer; the update that follows must find nothing
    // different to do.
    EXPECT_NEAR(mixer.getBlendAmount(), 0.4, 1e-6);
    p.updatePipelineParameters();
    EXPECT_NEAR(mixer.getBlendAmount(), 0.4, 1e-6);
    EXPECT_EQ(mixer.getScanPosition(), 0.0);

    p.setMixerMode(MixerMode::Scan);
    // Switching to Scan hands the morph over at once: the scan position takes 0.4 and the blend
    // amount drops to 0.
    EXPECT_NEAR(mixer.getScanPosition(), 0.4, 1e-6);
    EXPECT_EQ(mixer.getBlendAmount(), 0.0);

    // A parameter change routes as the next block does: the blend amount goes to 0 at once.
    mixer.setBlendAmount(0.3);
    set(ids::kMorph, 0.6f);
    EXPECT_NEAR(mixer.getScanPosition(), 0.6, 1e-6);
    EXPECT_EQ(mixer.getBlendAmount(), 0.0);
    p.updatePipelineParameters();
    EXPECT_EQ(mixer.getBlendAmount(), 0.0);

    // A modulated morph moves the mix, not the parameter.
    set(ids::kDepthSlot2.morph, 0.5f);
    ProcessorProbe::modulatorOutput2(p) = 0.6;
    p.updatePipelineParameters();
    // 0.6 + 0.6 * 0.5 = 0.9, as the morph range is 1 wide.
    EXPECT_NEAR(mixer.getScanPosition(), 0.9, 1e-6);
    EXPECT_NEAR(get(ids::kMorph), 0.6f, 1e-6);
}

TEST_F(Routing, AutomatingAModulatedMorphMovesTheMixOnlyBetweenModulatedValues)
{
    // Modulator 1 adds 0.25 to the morph; every mixer position written from then on is a
    // modulated one, whichever thread changes the parameter.
    set(ids::kDepthSlot1.morph, 0.5f);
    ProcessorProbe::modulatorOutput1(p) = 0.5;
    struct Case
    {
        MixerMode mode;
        float morph;
        double routed;
    };
    // Each routed value is the morph plus 0.25, held at 1: 0.9 would reach 1.15. Series uses the
    // blend amount, as Blend does.
    for (const auto c : { Case { MixerMode::Blend, 0.2f, 0.45 }, Case { MixerMode::Blend, 0.9f, 1.0 },
                          Case { MixerMode::Scan, 0.3f, 0.55 }, Case { MixerMode::Series, 0.1f, 0.35 } })
    {
        SCOPED_TRACE(c.morph);
        p.setMixerMode(c.mode);
        // Settles the mixer in the new mode before recording starts, so that only the morph change
        // below is seen.
        p.updatePipelineParameters();
        const auto position = [&] {
            return c.mode == MixerMode::Scan ? mixer.getScanPosition() : mixer.getBlendAmount();
        };

        std::vector<double> seen;
        // Records the position at each publication. The vector needs no lock, because the host
        // thread is joined before this thread touches it again.
        mixer.setOnChange([&] { seen.push_back(position()); });
        std::thread host([&] { set(ids::kMorph, c.morph); });
        host.join();
        EXPECT_NEAR(position(), c.routed, 1e-6);
        const auto version = mixer.getVersion();
        p.updatePipelineParameters();
        // The callback holds references to locals of this loop pass, so it has to go before they
        // do.
        mixer.setOnChange(nullptr);

        EXPECT_EQ(mixer.getVersion(), version); // the block finds the mix where it belongs
        // Without this check the loop below would pass on an empty list. An entry of the bare
        // morph, such as 0.2 for a routed 0.45, means the unmodulated value was audible for a
        // moment.
        ASSERT_FALSE(seen.empty());
        for (const double v : seen)
            EXPECT_NEAR(v, c.routed, 1e-6);
    }
}

TEST_F(Routing, MixerModeChangesRouteTheMorph)
{
    MixerMode reported = MixerMode::Series;
    int reports = 0;
    p.setOnMixerModeChanged([&](MixerMode m) {
        reported = m;
        ++reports;
    });

    set(ids::kMorph, 0.3f);
    p.setMixerMode(MixerMode::Scan);
    EXPECT_NEAR(mixer.getScanPosition(), 0.3, 1e-6);
    EXPECT_EQ(mixer.getBlendAmount(), 0.0);
    EXPECT_EQ(reported, MixerMode::Scan);

    p.setMixerMode(MixerMode::Series);
    // Entering Series moves the morph over at once, whereas entering Blend leaves the amount at 0
    // until the next update.
    EXPECT_EQ(mixer.getScanPosition(), 0.0);
    EXPECT_NEAR(mixer.getBlendAmount(), 0.3, 1e-6);

    p.setMixerMode(MixerMode::Blend);
    EXPECT_EQ(mixer.getBlendAmount(), 0.0); // until the next block
    p.updatePipelineParameters();
    EXPECT_NEAR(mixer.getBlendAmount(), 0.3, 1e-6);
    EXPECT_EQ(mixer.getMixerMode(), MixerMode::Blend);
    // One report for each of the three mode changes; the updates in between add none.
    EXPECT_EQ(reports, 3);
}

TEST_F(Routing, RemovingLanesDownToOneLeavesBlendForScan)
{
    struct Case
    {
        MixerMode before;
        int count;
        MixerMode after;
    };
    for (const auto c :
         { Case { MixerMode::Blend, 1, MixerMode::Scan }, Case { MixerMode::Series, 1, MixerMode::Series },
           Case { MixerMode::Blend, 2, MixerMode::Blend } })
    {
        // Set for each case, because the first one leaves the mixer in Scan.
        p.setMixerMode(c.before);
        // The argument is the number of lanes left. Only a single lane in Blend forces a switch:
        // Series keeps its mode with one lane, and Blend stays with two.
        p.handleLaneCountAfterRemoval(c.count);
        EXPECT_EQ(mixer.getMixerMode(), c.after);
    }
}

TEST_F(Routing, ADuplicatedLaneMovesTheMorphOnlyInScanMode)
{
    p.handleScanPositionAfterDuplicate(0.7);
    // Outside Scan the position is ignored and the morph keeps its 0.
    EXPECT_EQ(get(ids::kMorph), 0.0f);
    p.setMixerMode(MixerMode::Scan);
    p.handleScanPositionAfterDuplicate(0.7);
    EXPECT_NEAR(get(ids::kMorph), 0.7f, 1e-6);
}

TEST_F(Routing, GainLinkKeepsTheSumOfBothGains)
{
    auto* input = p.getValueTreeState().getParameter(ids::kInputGain);
    auto* output = p.getValueTreeState().getParameter(ids::kOutputGain);
    p.getSettings().gainLink = true;
    // The sum is taken over the 0 to 1 values, not decibels. It is planted here because the link
    // was switched on directly in the settings.
    ProcessorProbe::gainLinkSum(p) = input->getValue() + output->getValue(); // recorded at 0 dB / 0 dB

    for (const auto& [in, out] : { std::pair { 12.0f, -12.0f }, { -36.0f, 36.0f }, { 30.0f, -30.0f } })
    {
        set(ids::kInputGain, in);
        // The comparison is in decibels, after a round trip through 0 to 1 floats, hence the wide
        // tolerance.
        EXPECT_NEAR(get(ids::kOutputGain), out, 0.01f) << in;
    }

    // Moving the output records a new sum, after which the input follows it.
    set(ids::kOutputGain, -20.0f); // only clears the echo of the last linked change
    set(ids::kOutputGain, -10.0f); // records input 30 + output -10
    set(ids::kInputGain, 20.0f);
    // The recorded sum corresponds to 30 - 10 = 20 dB, so an input of 20 leaves 0 for the output.
    EXPECT_NEAR(get(ids::kOutputGain), 0.0f, 0.01f);

    p.getSettings().gainLink = false;
    set(ids::kInputGain, 0.0f);
    // A link still active would have pushed the output to 20 dB here.
    EXPECT_NEAR(get(ids::kOutputGain), 0.0f, 0.01f);
}

TEST_F(Routing, GainLinkOnOneThreadDoesNotSwallowAMoveOnAnother)
{
    auto* input = p.getValueTreeState().getParameter(ids::kInputGain);
    auto* output = p.getValueTreeState().getParameter(ids::kOutputGain);
    p.getSettings().gainLink = true;
    ProcessorProbe::gainLinkSum(p) = input->getValue() + output->getValue();

    // Another thread is in the middle of a linked write (host automation) ...
    std::promise<void> holding, release;
    // Keeps a hold on its own thread until told to stop, which stands for a linked write that
    // takes its time.
    std::thread host([&] {
        const GainLinkHolders::ScopedHold hold(ProcessorProbe::gainLinkHolders(p));
        holding.set_value();
        release.get_future().wait();
    });
    // The input may move only once the hold is in place, or the two would not overlap.
    holding.get_future().wait();

    // ... while the editor moves the input: that move is linked all the same.
    set(ids::kInputGain, 12.0f);
    // Must come before the join, since the host thread waits for this signal and would otherwise
    // never end.
    release.set_value();
    host.join();
    // The hold counts only for the thread that took it. If it counted for all threads, the move
    // would pass for an echo and the output would stay at 0 dB.
    EXPECT_NEAR(get(ids::kOutputGain), -12.0f, 0.01f);
}
