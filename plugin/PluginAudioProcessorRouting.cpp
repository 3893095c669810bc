// Parameter routing: parameter values into stage settings and lane-mixer values, once per
// block on the audio thread, plus the immediate reactions to morph and gain-link changes.
#include "plugin/PluginAudioProcessor.h"

#include "dsp/audio_pipeline/AutoRestoreStage.h"
#include "dsp/audio_pipeline/AutoSquashStage.h"
#include "dsp/audio_pipeline/DCBlockingFilter.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/GainStage.h"
#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/ModulatorSlotStage.h"
#include "dsp/audio_pipeline/SurgeStage.h"
#include "plugin/ParameterIds.h"

#include <cmath>

namespace
{
namespace ids = plugin_core::param_ids;

// Limits both gains in dB after modulation. It also scales the depths: the span is 72 dB, so a
// depth of 0.5 at full modulator output adds 36 dB.
constexpr double kGainRangeDb = 36.0;
constexpr double kMaxReversibility = 0.98; // hysteresis width 0
constexpr double kMinReversibility = 0.05; // hysteresis width 1
constexpr double kAutoLevelHeadroomDb = 0.1;
constexpr double kMorphPublishThreshold = 0.0001; // smaller morph moves are not redisplayed

// 0.05 is 1/20, so -20 dB gives 0.1. At -100 dB and below the result is exact silence, and a NaN
// fails the comparison and gives 0 as well.
double decibelsToGain(double dB) noexcept
{
    return dB > -100.0 ? std::pow(10.0, dB * 0.05) : 0.0;
}

// A null pointer reads as 0, so a depth without a parameter adds no modulation. Relaxed order is
// enough because each value is used on its own.
double load(const std::atomic<float>* value) noexcept
{
    return value != nullptr ? (double) value->load(std::memory_order_relaxed) : 0.0;
}

int loadChoice(const std::atomic<float>* value) noexcept
{
    return (int) load(value);
}
} // namespace

// Looks the parameters up by id once, so that the audio thread only reads atomics. It must run
// before the first block: load tolerates a null entry, but routeSidechain dereferences envInput
// directly. The atomics belong to apvts.
void PluginAudioProcessor::cacheRawParameters()
{
    auto get = [this](const char* id) { return apvts.getRawParameterValue(id); };

    raw.inputGain = get(ids::kInputGain);
    raw.outputGain = get(ids::kOutputGain);
    raw.dryWetMix = get(ids::kDryWetMix);
    raw.morph = get(ids::kMorph);
    raw.hysteresisWidth = get(ids::kHysteresisWidth);
    raw.surgeDuration = get(ids::kSurgeDuration);

    // Entry 0 belongs to modulator output 0 and entry 1 to output 1. Both tables must keep that
    // order, or a depth would scale the wrong modulator.
    const ids::ModulationDepthIds* depthIds[] { &ids::kDepthSlot1, &ids::kDepthSlot2 };
    const ids::ModulatorSlotIds* slotIds[] { &ids::kSlot1, &ids::kSlot2 };
    for (size_t s = 0; s < 2; ++s)
    {
        auto& d = raw.depth[s];
        d.morph = get(depthIds[s]->morph);
        d.surgeDuration = get(depthIds[s]->surgeDuration);
        d.coercivity = get(depthIds[s]->coercivity);
        d.inputGain = get(depthIds[s]->inputGain);
        d.outputGain = get(depthIds[s]->outputGain);
        d.dryWetMix = get(depthIds[s]->dryWetMix);

        auto& slot = raw.slot[s];
        slot.type = get(slotIds[s]->type);
        slot.envGain = get(slotIds[s]->envGain);
        slot.envAttack = get(slotIds[s]->envAttack);
        slot.envRelease = get(slotIds[s]->envRelease);
        slot.envInput = get(slotIds[s]->envInput);
        slot.envHpfHz = get(slotIds[s]->envHpfHz);
        slot.lfoShape = get(slotIds[s]->lfoShape);
        slot.lfoRate = get(slotIds[s]->lfoRate);
        slot.lfoUnits = get(slotIds[s]->lfoUnits);
        slot.lfoDiv = get(slotIds[s]->lfoDiv);
        slot.lfoFlavor = get(slotIds[s]->lfoFlavor);
        slot.lfoPhase = get(slotIds[s]->lfoPhase);
    }
}

// Adds both modulators' contributions, scaled by the full parameter range, to the base value. With
// a base of 0 dB, a depth of 0.25 and an output of 0.5 over -36 to 36, the offset is 0.125 * 72 =
// 9 dB.
double PluginAudioProcessor::modulated(const std::atomic<float>* base, const std::atomic<float>* depth1,
                                       const std::atomic<float>* depth2, double minimum, double maximum) const noexcept
{
    const double offset = (load(depth1) * getModulatorOutput(0) + load(depth2) * getModulatorOutput(1))
                          * (maximum - minimum);
    return withModulation(load(base), offset, minimum, maximum);
}

// Returns a value within the range whatever the inputs: an infinite offset ends at one of the
// limits, and a NaN sum falls back to the unmodulated value.
double PluginAudioProcessor::withModulation(double unmodulated, double offset, double minimum, double maximum) noexcept
{
    double value = unmodulated + offset;
    // A modulator fault (a NaN output, or infinities that cancel) must not reach a stage.
    if (std::isnan(value))
        value = unmodulated;
    // The negated comparison also catches a NaN in the unmodulated value itself, which a plain
    // less-than would let through.
    if (! (value >= minimum))
        return minimum;
    return std::min(value, maximum);
}

// Uses the offset the audio thread stored last, so callers on other threads get the modulated
// position without reading the modulators. The morph range is 1 wide, so the offset needs no
// scaling.
double PluginAudioProcessor::modulatedMorph() const noexcept
{
    return withModulation(load(raw.morph), morphModulation.load(std::memory_order_relaxed), 0.0, 1.0);
}

// Same arithmetic as the audio path, but with a lookup by id on each call. The first depth id must
// belong to slot 0 and the second to slot 1.
double PluginAudioProcessor::computeModulatedValue(const char* baseId, const char* depth1Id, const char* depth2Id,
                                                   double minimum, double maximum) const
{
    return modulated(apvts.getRawParameterValue(baseId), apvts.getRawParameterValue(depth1Id),
                     apvts.getRawParameterValue(depth2Id), minimum, maximum);
}

// Called by applyWaveshaping just before the chain runs, once for each processed piece. It relies
// on the pointers from setupPipeline and cacheRawParameters.
void PluginAudioProcessor::updatePipelineParameters()
{
    const auto& d1 = raw.depth[0];
    const auto& d2 = raw.depth[1];

    // Kept apart from the modulated gain because the auto-level target follows the knob alone; a
    // modulator on the input gain must not move the target.
    const double rawInputDb = load(raw.inputGain);
    const double inputDb = modulated(raw.inputGain, d1.inputGain, d2.inputGain, -kGainRangeDb, kGainRangeDb);
    const double outputDb = modulated(raw.outputGain, d1.outputGain, d2.outputGain, -kGainRangeDb, kGainRangeDb);
    const double mix = modulated(raw.dryWetMix, d1.dryWetMix, d2.dryWetMix, 0.0, 100.0) / 100.0;

    inputGainStage->setGainLinear(decibelsToGain(inputDb));
    outputGainStage->setGainLinear(decibelsToGain(outputDb));
    dryWetStage->setMix(juce::jlimit(0.0, 1.0, mix));

    const bool hysteresisOn = settings.hysteresis.load(std::memory_order_relaxed);
    dcBlockStage->setEnabled(settings.dcBlocking.load(std::memory_order_relaxed));
    hysteresisStage->hysteresisEnabled = hysteresisOn;

    // The depths named coercivity modulate the hysteresis width.
    const double width = modulated(raw.hysteresisWidth, d1.coercivity, d2.coercivity, 0.0, 1.0);
    // A larger width gives a lower target: 0 gives 0.98, 0.5 gives 0.515 and 1 gives 0.05.
    hysteresisStage->setDriveTarget(kMaxReversibility
                                    - (kMaxReversibility - kMinReversibility) * juce::jlimit(0.0, 1.0, width));
    hysteresisStage->setMakeupTarget(
        dsp_core::audio_pipeline::HysteresisStage::computeMakeupForWidth(width, hysteresisOn));

    // The parameter is in milliseconds, limited to 0 to 2; the stage takes seconds.
    const double surgeMs = modulated(raw.surgeDuration, d1.surgeDuration, d2.surgeDuration, 0.0, 2.0);
    surgeStage->setDurationSeconds(surgeMs * 0.001);
    surgeStage->enabled = settings.overflowMode.load(std::memory_order_relaxed) == OverflowMode::Surge;

    autoLevelState.enabled.store(settings.autoNormalize.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // With the input gain at 0 dB the target is -0.1 dB, a linear level of about 0.989.
    autoLevelState.targetLevel = decibelsToGain(rawInputDb - kAutoLevelHeadroomDb);

    updateModulatorSlot(0);
    updateModulatorSlot(1);

    if (morphRawValue != nullptr)
    {
        // Stored before modulatedMorph is called, since that reads it back. parameterChanged reads
        // the same offset, which keeps both routes at one position.
        morphModulation.store(load(d1.morph) * getModulatorOutput(0) + load(d2.morph) * getModulatorOutput(1),
                              std::memory_order_relaxed);
        const double morph = modulatedMorph();
        routeMorph(morph);
        // Compared with the last published value, not the last block's, so slow drift adds up:
        // steps of 0.00004 are published on the third block.
        if (std::abs(morph - lastPublishedMorph) > kMorphPublishThreshold)
        {
            publishMorphToController(morph);
            lastPublishedMorph = morph;
        }
    }

    publishModulationValue(0, getModulatorOutput(0));
    publishModulationValue(1, getModulatorOutput(1));
}

// Copies one slot's parameters into its stage. Both the envelope and the LFO are always set up,
// but at most one is active, as the type decides.
void PluginAudioProcessor::updateModulatorSlot(int slotIndex)
{
    auto* stage = slotIndex == 0 ? modulatorStage1 : modulatorStage2;
    const auto& p = raw.slot[(size_t) slotIndex];

    const int type = loadChoice(p.type);
    stage->setSlotType(type);

    const int input = loadChoice(p.envInput);
    envelopeInputSelection[(size_t) slotIndex] = input;

    auto& envelope = stage->envelope;
    // An envelope slot whose input is switched off stays inactive even though its type is
    // selected.
    envelope.active = type == dsp_core::audio_pipeline::ModulatorSlotStage::kTypeEnvelope && input != kEnvelopeInputOff;
    envelope.gain = decibelsToGain(load(p.envGain));
    envelope.setTimes(load(p.envAttack) * 0.001, load(p.envRelease) * 0.001);
    const double hpf = load(p.envHpfHz);
    // Below 20 Hz the filter is off, yet the cutoff passed on stays within 20 to 500: a setting of
    // 0 gives off with 20 Hz, and 800 gives on with 500 Hz.
    envelope.setHighPass(hpf >= 20.0, juce::jlimit(20.0, 500.0, hpf));

    auto& lfo = stage->lfo;
    lfo.active = type == dsp_core::audio_pipeline::ModulatorSlotStage::kTypeLfo;
    lfo.shape = loadChoice(p.lfoShape);
    lfo.units = loadChoice(p.lfoUnits);
    lfo.division = loadChoice(p.lfoDiv);
    lfo.flavor = loadChoice(p.lfoFlavor);
    lfo.rateHz = load(p.lfoRate);
    // Degrees become a fraction of a cycle, so 90 gives 0.25.
    lfo.phaseOffset = load(p.lfoPhase) / 360.0;
    lfo.bpm = hostBpm;
    lfo.ppqPosition = hostPpqPosition;
    lfo.hostPlaying = hostIsPlaying;
}

// Hands the modulator output, limited to 0 to 1, to the lane mixer.
void PluginAudioProcessor::publishModulationValue(int slotIndex, double output)
{
    // A faulty modulator output counts as no modulation.
    const double value = std::isnan(output) ? 0.0 : juce::jlimit(0.0, 1.0, output);
    auto& mixer = getLaneMixer();
    // An unchanged value ends here, so a resting modulator causes no work in the mixer.
    if (value == mixer.getModulationValue(slotIndex))
        return;
    mixer.setModulationValue(slotIndex, value);
    // The weights need publishing only if some modulation depth actually uses this slot.
    if (mixer.hasModulationDepthInUse(slotIndex))
        mixer.publishWeightChange();
}

// Morph is handled at once and apart from the gain link. For the gains, a move of the input drives
// the output, while a move of the output alone records a new sum.
void PluginAudioProcessor::parameterChanged(const juce::String& parameterId, float newValue)
{
    if (parameterId == ids::kMorph)
    {
        // The same value the next block routes: with a modulator on Morph, automation moves
        // the mix from one modulated position to the next, never through the bare knob value.
        juce::ignoreUnused(newValue);
        const double morph = modulatedMorph();
        routeMorph(morph);
        publishMorphToController(morph);
        return;
    }

    // A notification caused by this thread's own linked write (or a load restoring both
    // gains) is no change of its own.
    if (! settings.gainLink.load() || gainLinkHolders.isHeldByCallingThread())
        return;

    // Setting the output below notifies this listener again on the same thread; the hold makes
    // that nested call return above instead of handling its own write.
    const GainLinkHolders::ScopedHold hold(gainLinkHolders);
    auto* input = apvts.getParameter(ids::kInputGain);
    auto* output = apvts.getParameter(ids::kOutputGain);
    // With both gains at 0 dB the normalised sum is 0.5 + 0.5 = 1, so an input of 0.75 puts the
    // output at 0.25. At the end of the range the output is clamped but the stored sum is kept, so
    // the old relation returns when the input moves back.
    if (parameterId == ids::kInputGain)
    {
        gainLinkEchoPending.store(true);
        // Both gains share one symmetric linear range, so a constant sum of the normalised
        // values keeps the sum of the two gains in dB.
        const float linked = juce::jlimit(0.0f, 1.0f, gainLinkSum.load() - input->getValue());
        output->beginChangeGesture();
        output->setValueNotifyingHost(linked);
        output->endChangeGesture();
    }
    else if (parameterId == ids::kOutputGain)
    {
        // The exchange reads and clears the flag in one step, so one pending echo skips recording
        // and the notification after it records again.
        if (! gainLinkEchoPending.exchange(false))
            gainLinkSum.store(input->getValue() + output->getValue());
    }
}

void PluginAudioProcessor::routeMorph(double morph)
{
    // Morph moves the scan position in Scan mode and the blend amount otherwise.
    auto& mixer = getLaneMixer();
    if (mixer.getMixerMode() == MixerMode::Scan)
    {
        // The control that is not in use is set to 0, so no value from the other mode lingers.
        mixer.setBlendAmount(0.0);
        mixer.setScanPosition(morph);
    }
    else
    {
        mixer.setScanPosition(0.0);
        mixer.setBlendAmount(morph);
    }
}

void PluginAudioProcessor::applyMorphValueForCurrentMode()
{
    // Without a morph parameter the mixer keeps its own scan and blend values.
    if (morphRawValue != nullptr)
        routeMorph(modulatedMorph());
}

void PluginAudioProcessor::setMixerMode(MixerMode mode)
{
    auto& mixer = getLaneMixer();
    // The mixer must have the new mode first, because routeMorph asks the mixer which control to
    // move.
    mixer.setMixerMode(mode);
    switch (mode)
    {
        case MixerMode::Blend:
            // The next audio block sets the blend amount from the morph again.
            mixer.setBlendAmount(0.0);
            break;
        case MixerMode::Series:
            mixer.setScanPosition(0.0);
            applyMorphValueForCurrentMode();
            break;
        case MixerMode::Scan: applyMorphValueForCurrentMode(); break;
    }
    // Listeners are told last, when the mixer already holds the new mode and its values.
    if (onMixerModeChanged)
        onMixerModeChanged(mode);
}

// Blend needs more than one lane here, so going from two lanes to one switches to Scan. Other
// modes are left as they are.
void PluginAudioProcessor::handleLaneCountAfterRemoval(int newLaneCount)
{
    if (newLaneCount == 1 && getLaneMixer().getMixerMode() == MixerMode::Blend)
        setMixerMode(MixerMode::Scan);
}

void PluginAudioProcessor::handleScanPositionAfterDuplicate(double scanPosition)
{
    if (getLaneMixer().getMixerMode() != MixerMode::Scan)
        return;
    // Goes through the parameter instead of the mixer, so the host sees the change too. The
    // position is in the parameter's own units and must be normalised first.
    if (auto* morph = apvts.getParameter(ids::kMorph))
        morph->setValueNotifyingHost(morph->convertTo0to1((float) scanPosition));
}

void PluginAudioProcessor::publishMorphToController(double morph) noexcept
{
    if (controller != nullptr)
        controller->requestMorphUpdate(morph);
}

// The controller must exist before this is called. The callbacks capture this, so they must not
// run after the processor is gone.
void PluginAudioProcessor::wireMixerModeAndScanCallbacks()
{
    controller->mixerModeGetter = [this] { return getLaneMixer().getMixerMode(); };
    controller->mixerModeSetter = [this](MixerMode mode) { setMixerMode(mode); };
    controller->laneCountCallback = [this](int count) { handleLaneCountAfterRemoval(count); };
    controller->onScanPositionChanged = [this](double position) { handleScanPositionAfterDuplicate(position); };
    // A modulator on Morph moves it from the audio thread alone: the controller's poll keeps
    // looking for its requests while either depth is set.
    controller->morphCanMove = [this] {
        // Any non-zero depth counts, negative ones included, whatever the modulator is doing at
        // the moment.
        for (const auto& d : raw.depth)
            if (d.morph != nullptr && load(d.morph) != 0.0)
                return true;
        return false;
    };
}
