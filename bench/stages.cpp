// Cost of the audio stages per 512-sample stereo host block at 48 kHz. At oversampling
// factor N the stage runs on 512 × N samples per channel at 48 kHz × N, as it does
// inside the oversampler. Each iteration copies a fresh block in first; "copy only"
// measures that part alone.

#include "dsp/SeamlessTransferFunction.h"
#include "dsp/audio_pipeline/AutoRestoreStage.h"
#include "dsp/audio_pipeline/AutoSquashStage.h"
#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/ModulatorSlotStage.h"
#include "dsp/audio_pipeline/SurgeStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace dsp_core;
using namespace dsp_core::audio_pipeline;

namespace
{
constexpr double kHostRate = 48000.0;
constexpr int kHostBlock = 512;

struct Signal
{
    explicit Signal (int factor) : source (2, kHostBlock * factor), work (2, kHostBlock * factor)
    {
        const double rate = kHostRate * factor;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample (c, i, 0.9 * std::sin (6.283185307179586 * 220.0 * i / rate + c)
                                            + 0.3 * std::sin (6.283185307179586 * 3100.0 * i / rate));
    }

    juce::AudioBuffer<double>& fresh()
    {
        for (int c = 0; c < 2; ++c)
            work.copyFrom (c, 0, source, c, 0, source.getNumSamples());
        return work;
    }

    juce::AudioBuffer<double> source, work;
};

void publishTanh (AudioEngine& engine)
{
    if (auto* slot = engine.claimWriteSlot (true))
    {
        for (int i = 0; i < LUTBuffer::kTableSize; ++i)
            slot->table[(size_t) i] = std::tanh (2.5 * (2.0 * i / (double) LUTBuffer::kLastIndex - 1.0));
        slot->finishRender (1, LUTBuffer::kExtrapolationClamp, false);
        engine.publishWriteSlot();
    }
}

void label (benchmark::State& state, int factor)
{
    state.SetLabel (std::to_string (factor) + "x, " + std::to_string (kHostBlock * factor) + " samples/channel");
}

void BM_CopyOnly (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    Signal signal (factor);
    for (auto _ : state)
        benchmark::DoNotOptimize (signal.fresh().getReadPointer (0));
    label (state, factor);
}

void BM_Waveshaper (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    const bool hysteresis = state.range (1) != 0;
    auto transferFunction = std::make_unique<SeamlessTransferFunction>();
    publishTanh (transferFunction->getAudioEngine());

    HysteresisStage stage (transferFunction.get());
    stage.hysteresisEnabled = hysteresis;
    stage.setDriveTarget (0.98 - 0.9299999999999999 * 0.5);
    stage.setMakeupTarget (HysteresisStage::computeMakeupForWidth (0.5, hysteresis));
    stage.prepareToPlay (kHostRate * factor, kHostBlock * factor, 2);

    Signal signal (factor);
    for (int i = 0; i < 8; ++i) // adopt the table, finish its crossfade
        stage.process (signal.fresh());

    for (auto _ : state)
    {
        auto& block = signal.fresh();
        stage.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    label (state, factor);
}

void BM_EnvelopeFollower (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    const bool sidechain = state.range (1) != 0;
    double output = 0.0;
    ModulatorSlotStage slot (&output);
    slot.prepareToPlay (kHostRate * factor, kHostBlock * factor, 2);
    slot.envelope.active = true;
    slot.envelope.setHighPass (true, 120.0);

    Signal signal (factor);
    Signal host (1);
    if (sidechain)
        slot.envelope.detectorInput = &host.source;

    for (auto _ : state)
    {
        auto& block = signal.fresh();
        slot.process (block);
        benchmark::DoNotOptimize (output);
    }
    label (state, factor);
}

void BM_Lfo (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    double output = 0.0;
    ModulatorSlotStage slot (&output);
    slot.prepareToPlay (kHostRate * factor, kHostBlock * factor, 2);
    slot.setSlotType (ModulatorSlotStage::kTypeLfo);
    slot.lfo.active = true;
    slot.lfo.shape = (int) state.range (1);
    slot.lfo.rateHz = 2.5;

    Signal signal (factor);
    for (auto _ : state)
    {
        auto& block = signal.fresh();
        slot.process (block);
        benchmark::DoNotOptimize (output);
    }
    label (state, factor);
}

void BM_SquashRestore (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    AutoLevelState level;
    level.enabled = true;
    AutoSquashStage squash (&level);
    AutoRestoreStage restore (&level);
    squash.prepareToPlay (kHostRate * factor, kHostBlock * factor, 2);
    restore.prepareToPlay (kHostRate * factor, kHostBlock * factor, 2);

    Signal signal (factor);
    for (auto _ : state)
    {
        auto& block = signal.fresh();
        squash.process (block);
        restore.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    label (state, factor);
}

void BM_Surge (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    SurgeStage surge;
    surge.prepareToPlay (kHostRate * factor, kHostBlock * factor, 2);
    surge.enabled = true;

    Signal signal (factor);
    for (auto _ : state)
    {
        auto& block = signal.fresh();
        block.applyGain (1.5); // overshoots, so the stage works on every other stretch
        surge.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    label (state, factor);
}
} // namespace

BENCHMARK (BM_CopyOnly)->ArgNames ({ "factor" })->Args ({ 1 })->Args ({ 16 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Waveshaper)
    ->ArgNames ({ "factor", "hysteresis" })
    ->Args ({ 1, 0 })
    ->Args ({ 16, 0 })
    ->Args ({ 1, 1 })
    ->Args ({ 16, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_EnvelopeFollower)
    ->ArgNames ({ "factor", "sidechain" })
    ->Args ({ 1, 0 })
    ->Args ({ 16, 0 })
    ->Args ({ 1, 1 })
    ->Args ({ 16, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Lfo)
    ->ArgNames ({ "factor", "shape" })
    ->Args ({ 1, 1 })
    ->Args ({ 16, 1 })
    ->Args ({ 16, 5 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SquashRestore)->ArgNames ({ "factor" })->Args ({ 1 })->Args ({ 16 })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Surge)->ArgNames ({ "factor" })->Args ({ 1 })->Args ({ 16 })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
