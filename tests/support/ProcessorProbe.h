#pragma once

#include "plugin/PluginAudioProcessor.h"

namespace grs_test
{
/** The parts of a processor that only tests look into: the audio path's stages and state,
    the host transport it last read, and the callbacks the editor sets. Everything the
    editor may use goes through the processor's own accessors. */
struct ProcessorProbe
{
    using P = PluginAudioProcessor;

    static auto& pipeline(P& p) noexcept { return p.pipeline; }
    static auto& dryWetStage(P& p) noexcept { return p.dryWetStage; }
    static auto& oversamplingStage(P& p) noexcept { return p.oversamplingStage; }
    static auto& inputGainStage(P& p) noexcept { return p.inputGainStage; }
    static auto& outputGainStage(P& p) noexcept { return p.outputGainStage; }
    static auto& dcBlockStage(P& p) noexcept { return p.dcBlockStage; }
    static auto& hysteresisStage(P& p) noexcept { return p.hysteresisStage; }
    static auto& surgeStage(P& p) noexcept { return p.surgeStage; }
    static auto& autoSquashStage(P& p) noexcept { return p.autoSquashStage; }
    static auto& autoRestoreStage(P& p) noexcept { return p.autoRestoreStage; }
    static auto& modulatorStage1(P& p) noexcept { return p.modulatorStage1; }
    static auto& modulatorStage2(P& p) noexcept { return p.modulatorStage2; }
    static auto& autoLevelState(P& p) noexcept { return p.autoLevelState; }

    // What the modulator stages write every block; a test sets them to stand in for one.
    static auto& modulatorOutput1(P& p) noexcept { return p.modulatorOutput1; }
    static auto& modulatorOutput2(P& p) noexcept { return p.modulatorOutput2; }
    static auto& envelopeInputSelection(P& p) noexcept { return p.envelopeInputSelection; }

    static auto& gainLinkSum(P& p) noexcept { return p.gainLinkSum; }
    static auto& gainLinkHolders(P& p) noexcept { return p.gainLinkHolders; }
    static auto& morphRawValue(P& p) noexcept { return p.morphRawValue; }
    static auto& lastPublishedMorph(P& p) noexcept { return p.lastPublishedMorph; }

    static auto& hostBpm(P& p) noexcept { return p.hostBpm; }
    static auto& hostPpqPosition(P& p) noexcept { return p.hostPpqPosition; }
    static auto& hostIsPlaying(P& p) noexcept { return p.hostIsPlaying; }

    static auto& crossfadeFromDryPending(P& p) noexcept { return p.crossfadeFromDryPending; }
    static auto& contentStore(P& p) noexcept { return p.contentStore; }

    static auto& onTransferFunctionRestored(P& p) noexcept { return p.onTransferFunctionRestored; }
    static auto& onMixerModeChanged(P& p) noexcept { return p.onMixerModeChanged; }

    // The sign-in token store, which a test replaces before an editor uses it (one on a
    // secret store of its own, say).
    static auto& authStore(P& p) noexcept { return p.authStore; }
};
} // namespace grs_test
