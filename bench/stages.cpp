// Cost of the audio stages per 512-sample stereo host block at 48 kHz. At oversampling
// factor N the stage runs on 512 × N samples per channel at 48 kHz × N, as it does
// inside the oversampler. Each iteration copies a fresh block in first; "copy only"
// measures that part alone. After the runs a table sets each stage's time beside the
// time the same benchmark took before the chain's speed work (kBefore, below).

#include "dsp/SeamlessTransferFunction.h"
#include "dsp/audio_pipeline/AutoRestoreStage.h"
#include "dsp/audio_pipeline/AutoSquashStage.h"
#include "dsp/audio_pipeline/DCBlockingFilter.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/GainStage.h"
#include "dsp/audio_pipeline/HysteresisStage.h"
#include "dsp/audio_pipeline/ModulatorSlotStage.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"
#include "dsp/audio_pipeline/SurgeStage.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace dsp_core;
using namespace dsp_core::audio_pipeline;

namespace
{
// One host block lasts 512 / 48000 s = 10.67 ms, so that is the real-time budget a measured time
// can be held against, at every oversampling factor.
constexpr double kHostRate = 48000.0;
constexpr int kHostBlock = 512;

// The input the benchmarks feed to the stages. Only the constructor writes source; stages work in
// place on work, so each iteration can start from the same samples.
struct Signal
{
    explicit Signal(int factor) : source(2, kHostBlock * factor), work(2, kHostBlock * factor)
    {
        // The sines are laid out against the oversampled rate, so a block holds the same 10.67 ms
        // of audio at any factor: 512 samples at 48 kHz, or 8192 at 768 kHz. The channel number
        // shifts the phase of the 220 Hz part by one radian, so left and right differ. The two
        // amplitudes add up to at most 1.2.
        const double rate = kHostRate * factor;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
                source.setSample(c, i,
                                 0.9 * std::sin(6.283185307179586 * 220.0 * i / rate + c)
                                     + 0.3 * std::sin(6.283185307179586 * 3100.0 * i / rate));
    }

    // Returns a reference to work itself, so the next call overwrites the block handed out before.
    // Without the copy a stage would be fed its own output from the iteration before.
    juce::AudioBuffer<double>& fresh()
    {
        for (int c = 0; c < 2; ++c)
            work.copyFrom(c, 0, source, c, 0, source.getNumSamples());
        return work;
    }

    juce::AudioBuffer<double> source, work;
};

// Gives the engine a curve to shape with. If no write slot can be claimed, nothing is published
// and the engine keeps the table it has.
void publishTanh(AudioEngine& engine)
{
    if (auto* slot = engine.claimWriteSlot(true))
    {
        // The index runs over -1 to 1: i = 0 gives tanh(-2.5) = -0.987 and i = kLastIndex gives
        // 0.987. The table is filled and finishRender called before the slot is published.
        for (int i = 0; i < LUTBuffer::kTableSize; ++i)
            slot->table[(size_t) i] = std::tanh(2.5 * (2.0 * i / (double) LUTBuffer::kLastIndex - 1.0));
        slot->finishRender(1, LUTBuffer::kExtrapolationClamp, false);
        engine.publishWriteSlot();
    }
}

void label(benchmark::State& state, int factor)
{
    state.SetLabel(std::to_string(factor) + "x, " + std::to_string(kHostBlock * factor) + " samples/channel");
}

// Times the stage on a fresh copy of the signal each iteration; beforeEach runs first,
// inside the timing (a setting the owner writes before every block).
template <typename BeforeEach = void (*)()>
void timeStage(
    benchmark::State& state, Signal& signal, AudioProcessingStage& stage, int factor, BeforeEach beforeEach = [] {})
{
    for (auto _ : state)
    {
        // Whatever beforeEach does is part of the measured time. The default is an empty lambda;
        // BeforeEach needs its own default type because a default argument takes no part in
        // template deduction.
        beforeEach();
        auto& block = signal.fresh();
        stage.process(block);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    label(state, factor);
}

// The copy is inside the timing of the other benchmarks too, so this figure is the floor under
// theirs: a stage's own share is its time less this one at the same factor.
void BM_CopyOnly(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    Signal signal(factor);
    for (auto _ : state)
        benchmark::DoNotOptimize(signal.fresh().getReadPointer(0));
    label(state, factor);
}

void BM_Waveshaper(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    const bool hysteresis = state.range(1) != 0;
    // The stage is handed a raw pointer while the unique_ptr keeps ownership, so the transfer
    // function is declared first and destroyed last.
    auto transferFunction = std::make_unique<SeamlessTransferFunction>();
    publishTanh(transferFunction->getAudioEngine());

    HysteresisStage stage(transferFunction.get());
    stage.hysteresisEnabled = hysteresis;
    // The drive works out at 0.98 - 0.93 × 0.5 = 0.515. The 0.5 is the same width that the makeup
    // is computed from on the next line, so the two must be changed together.
    stage.setDriveTarget(0.98 - 0.9299999999999999 * 0.5);
    stage.setMakeupTarget(HysteresisStage::computeMakeupForWidth(0.5, hysteresis));
    stage.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);

    Signal signal(factor);
    // Eight blocks are about 85 ms of audio at either factor. They run before the timed loop so
    // that this one-off work stays out of the figure.
    for (int i = 0; i < 8; ++i) // adopt the table, finish its crossfade
        stage.process(signal.fresh());
    timeStage(state, signal, stage, factor);
}

void BM_EnvelopeFollower(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    const bool sidechain = state.range(1) != 0;
    // The slot keeps the address of this atomic, so it is declared before the slot and outlives
    // it. The slot type is left at its default here, while BM_Lfo sets its own.
    std::atomic<double> output { 0.0 };
    ModulatorSlotStage slot(&output);
    slot.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);
    slot.envelope.active = true;
    slot.envelope.setHighPass(true, 120.0);

    Signal signal(factor);
    // Built at factor 1, so with the sidechain on the detector is pointed at 512 host-rate samples
    // even when the main block has 8192. In kBefore the 16x times are 29.91 with the sidechain and
    // 523.25 without. It points at source, which fresh() never changes, so no second copy is
    // timed.
    Signal host(1);
    if (sidechain)
        slot.envelope.detectorInput = &host.source;

    for (auto _ : state)
    {
        auto& block = signal.fresh();
        slot.process(block);
        // The result of interest is the modulator value in output, not the audio, so that is what
        // the optimiser must treat as used.
        benchmark::DoNotOptimize(output);
    }
    label(state, factor);
}

void BM_Lfo(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    std::atomic<double> output { 0.0 };
    ModulatorSlotStage slot(&output);
    slot.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);
    // The type is switched after prepareToPlay and before the LFO's own fields are set; the shape
    // number comes straight from the second benchmark argument.
    slot.setSlotType(ModulatorSlotStage::kTypeLfo);
    slot.lfo.active = true;
    slot.lfo.shape = (int) state.range(1);
    slot.lfo.rateHz = 2.5;

    Signal signal(factor);
    for (auto _ : state)
    {
        auto& block = signal.fresh();
        slot.process(block);
        benchmark::DoNotOptimize(output);
    }
    label(state, factor);
}

void BM_SquashRestore(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    // Both stages point at this one state, so it is declared before them and outlives them. They
    // are timed as a pair, squash first, which is why the loop is written out here: timeStage
    // takes a single stage.
    AutoLevelState level;
    level.enabled = state.range(1) != 0; // off: the normaliser follows the level unheard
    AutoSquashStage squash(&level);
    AutoRestoreStage restore(&level);
    squash.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);
    restore.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);

    Signal signal(factor);
    for (auto _ : state)
    {
        auto& block = signal.fresh();
        squash.process(block);
        restore.process(block);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    label(state, factor);
}

void BM_Surge(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    SurgeStage surge;
    surge.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);
    surge.enabled = true;

    Signal signal(factor);
    for (auto _ : state)
    {
        auto& block = signal.fresh();
        // The gain lifts the possible peak from 1.2 to 1.8. It is applied to the fresh copy, so it
        // doesn't build up over iterations, and its cost is in the measured time.
        block.applyGain(1.5); // overshoots, so the stage works on every other stretch
        surge.process(block);
        benchmark::DoNotOptimize(block.getReadPointer(0));
    }
    label(state, factor);
}
void BM_Gain(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    const int mode = (int) state.range(1); // 0 unity, 1 steady, 2 ramping every block
    GainStage gain;
    gain.setGainLinear(mode == 0 ? 1.0 : 0.7);
    gain.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);

    Signal signal(factor);
    // Mode 2 flips this before each block: the gain starts at 0.7, the first timed block heads for
    // 0.9, the next for 0.7, and so on. The target therefore differs from the one before on every
    // block. Modes 0 and 1 leave the gain alone.
    bool up = false;
    timeStage(state, signal, gain, factor, [&] {
        if (mode == 2)
            gain.setGainLinear((up = ! up) ? 0.9 : 0.7);
    });
}

void BM_DCBlock(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    DCBlockingFilter filter;
    filter.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);

    Signal signal(factor);
    timeStage(state, signal, filter, factor);
}

// The inner stage of the wrappers: leaves the audio as it is.
struct PassStage final : AudioProcessingStage
{
    void prepareToPlay(double, int, int) override {}
    // The read pointer is marked as used so that the call still counts as work; the samples stay
    // as they were.
    void process(juce::AudioBuffer<double>& buffer) override { benchmark::DoNotOptimize(buffer.getReadPointer(0)); }
    void reset() override {}
    juce::String getName() const override { return "Pass"; }
};

void BM_DryWet(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    // The argument is a percentage, because benchmark arguments are integers: 60 becomes a mix of
    // 0.6.
    const double mix = (double) state.range(1) / 100.0;
    DryWetMixStage dryWet(std::make_unique<PassStage>());
    dryWet.prepareToPlay(kHostRate * factor, kHostBlock * factor, 2);
    dryWet.setMix(mix);

    Signal signal(factor);
    // The mix is set after prepareToPlay, so these untimed blocks let it settle: 4 of them at 1x
    // and 64 at 16x.
    for (int i = 0; i < 4 * factor; ++i) // past the mix ramp
        dryWet.process(signal.fresh());
    timeStage(state, signal, dryWet, factor);
}

// Up and down around nothing; the host block runs at the host rate.
void BM_Oversampling(benchmark::State& state)
{
    const int factor = (int) state.range(0);
    // The wrapper takes the factor as a power of two: factor 1 leaves index at 0, and 16 stops at
    // 4, since 1 << 4 is no longer below 16.
    int index = 0;
    while ((1 << index) < factor)
        ++index;
    OversamplingWrapper wrapper(std::make_unique<PassStage>(), index, kHostRate, kHostBlock, 2);
    wrapper.prepareToPlay(kHostRate, kHostBlock, 2);

    // The buffer is a plain 512-sample host block whatever the factor. The factor goes to
    // timeStage only for the label, which then gives the length at the oversampled rate.
    Signal signal(1);
    timeStage(state, signal, wrapper, factor);
}

// Microseconds per iteration of each benchmark before the speed work on the chain: the
// medians of three runs of three repetitions, interleaved with runs of the new chain, on
// the shared 15-core build machine (Release build). A loaded machine moves single figures
// by a third either way; compare in one run.
struct Before
{
    const char* name;
    double microseconds;
};

// Each name must equal the full benchmark name, with the ArgNames and Args in registration order,
// such as BM_Gain/factor:16/mode:2. Renaming a benchmark or an argument leaves its row without a
// "before" figure.
constexpr Before kBefore[] {
    { "BM_CopyOnly/factor:1", 0.18 },
    { "BM_CopyOnly/factor:16", 3.14 },
    { "BM_DCBlock/factor:1", 6.90 },
    { "BM_DCBlock/factor:16", 114.10 },
    { "BM_DryWet/factor:1/mix:100", 0.43 },
    { "BM_DryWet/factor:1/mix:60", 1.67 },
    { "BM_DryWet/factor:16/mix:100", 8.24 },
    { "BM_DryWet/factor:16/mix:60", 23.26 },
    { "BM_EnvelopeFollower/factor:1/sidechain:0", 23.53 },
    { "BM_EnvelopeFollower/factor:1/sidechain:1", 24.54 },
    { "BM_EnvelopeFollower/factor:16/sidechain:0", 523.25 },
    { "BM_EnvelopeFollower/factor:16/sidechain:1", 29.91 },
    { "BM_Gain/factor:1/mode:0", 0.89 },
    { "BM_Gain/factor:1/mode:1", 0.85 },
    { "BM_Gain/factor:1/mode:2", 3.28 },
    { "BM_Gain/factor:16/mode:0", 18.04 },
    { "BM_Gain/factor:16/mode:1", 17.52 },
    { "BM_Gain/factor:16/mode:2", 50.86 },
    { "BM_Lfo/factor:1/shape:1", 0.83 },
    { "BM_Lfo/factor:16/shape:1", 14.62 },
    { "BM_Lfo/factor:16/shape:5", 14.04 },
    { "BM_Oversampling/factor:1", 1.07 },
    { "BM_Oversampling/factor:16", 201.71 },
    { "BM_SquashRestore/factor:1/enabled:0", 6.16 },
    { "BM_SquashRestore/factor:1/enabled:1", 6.27 },
    { "BM_SquashRestore/factor:16/enabled:0", 104.94 },
    { "BM_SquashRestore/factor:16/enabled:1", 96.41 },
    { "BM_Surge/factor:1", 3.90 },
    { "BM_Surge/factor:16", 57.36 },
    { "BM_Waveshaper/factor:1/hysteresis:0", 9.29 },
    { "BM_Waveshaper/factor:1/hysteresis:1", 146.85 },
    { "BM_Waveshaper/factor:16/hysteresis:0", 131.73 },
    { "BM_Waveshaper/factor:16/hysteresis:1", 2760.84 },
};

void printComparison(const SummaryReporter& reporter, std::FILE* out)
{
    std::fprintf(out, "\nper 512-sample stereo host block (microseconds)\n");
    std::fprintf(out, "%-48s %10s %10s %8s\n", "stage", "before", "now", "gain");
    for (const auto& [name, now] : reporter.times)
    {
        // Zero stands for "not in the table". Such a benchmark still gets a row, with a dash and
        // no gain, which also avoids dividing by a missing figure.
        double before = 0.0;
        for (const auto& b : kBefore)
            if (name == b.name)
                before = b.microseconds;
        // The gain is before / now, so above 1 is faster: 6.90 before and 3.45 now prints 2.00x.
        // Both figures must be in microseconds, hence the unit on every registration below.
        if (before > 0.0)
            std::fprintf(out, "%-48s %10.2f %10.2f %7.2fx\n", name.c_str(), before, now, before / now);
        else
            std::fprintf(out, "%-48s %10s %10.2f\n", name.c_str(), "-", now);
    }
}
} // namespace

BENCHMARK(BM_CopyOnly)->ArgNames({ "factor" })->Args({ 1 })->Args({ 16 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Waveshaper)
    ->ArgNames({ "factor", "hysteresis" })
    ->Args({ 1, 0 })
    ->Args({ 16, 0 })
    ->Args({ 1, 1 })
    ->Args({ 16, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnvelopeFollower)
    ->ArgNames({ "factor", "sidechain" })
    ->Args({ 1, 0 })
    ->Args({ 16, 0 })
    ->Args({ 1, 1 })
    ->Args({ 16, 1 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lfo)
    ->ArgNames({ "factor", "shape" })
    ->Args({ 1, 1 })
    ->Args({ 16, 1 })
    ->Args({ 16, 5 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquashRestore)
    ->ArgNames({ "factor", "enabled" })
    ->Args({ 1, 1 })
    ->Args({ 16, 1 })
    ->Args({ 1, 0 })
    ->Args({ 16, 0 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Surge)->ArgNames({ "factor" })->Args({ 1 })->Args({ 16 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gain)
    ->ArgNames({ "factor", "mode" })
    ->Args({ 1, 0 })
    ->Args({ 16, 0 })
    ->Args({ 1, 1 })
    ->Args({ 16, 1 })
    ->Args({ 1, 2 })
    ->Args({ 16, 2 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DCBlock)->ArgNames({ "factor" })->Args({ 1 })->Args({ 16 })->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DryWet)
    ->ArgNames({ "factor", "mix" })
    ->Args({ 1, 100 })
    ->Args({ 16, 100 })
    ->Args({ 1, 60 })
    ->Args({ 16, 60 })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Oversampling)->ArgNames({ "factor" })->Args({ 1 })->Args({ 16 })->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return runBenchmarksWithSummary(argc, argv, printComparison);
}
