// Costs of the waveshaper lookup and of the audio pipeline frame.
//
//   BM_Lookup/<mode>      one table lookup (edge mode 0 clamp, 1 linear, 2 mirror; soft clip
//                         on for mode 3), inputs spread over [-1.3, 1.3]
//   BM_LookupCrossfade    one lookup while a table crossfade runs
//   BM_Frame/<k>          one 512-sample stereo block at 48 kHz through the frame:
//                         OversamplingWrapper(DryWetMixStage(AudioPipeline[lookup stage]))
//                         at oversampling factor 2^k
//   BM_Bare/<k>           the same block through the bare framework oversampler with a plain
//                         Catmull-Rom table lookup inside
// After the run, the frame-to-bare ratio of CPU time per factor is printed (target: at most
// 1.3). Run in Release, e.g. --benchmark_repetitions=5 for medians.

#include "dsp/AudioEngine.h"
#include "dsp/audio_pipeline/AudioPipeline.h"
#include "dsp/audio_pipeline/DryWetMixStage.h"
#include "dsp/audio_pipeline/OversamplingWrapper.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using dsp_core::AudioEngine;
using dsp_core::LUTBuffer;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChannels = 2;

// Maps index 0 to x = -1 and kLastIndex to x = 1. The even term 0.05 * x * x makes the curve
// asymmetric: the ends come out near -0.937 and 1.037.
double curveAt(int i)
{
    const double x = 2.0 * i / (double) LUTBuffer::kLastIndex - 1.0;
    return std::tanh(2.5 * x) + 0.05 * x * x;
}

// Fills a claimed slot, publishes it and has the engine adopt it. The closing loop then runs out
// any crossfade, so that code timed afterwards starts from the settled table.
void installCurve(AudioEngine& engine, int mode, bool softClip)
{
    LUTBuffer* slot = engine.claimWriteSlot(true);
    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        slot->table[(size_t) i] = curveAt(i);
    slot->finishRender(1, mode, softClip);
    engine.publishWriteSlot();
    engine.checkForNewLUT();
    while (engine.isCrossfadeActive())
        engine.advanceCrossfade();
}

// The phase moves by at most 0.014 per step, so neighbouring inputs lie close together as in
// audio. With range 1.3, roughly 44% of a sine's values fall outside [-1, 1], which gives the edge
// modes real work.
std::vector<double> inputs(int count, double range)
{
    std::vector<double> x((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = range * std::sin(0.0137 * i + 0.3 * std::sin(0.001 * i));
    return x;
}

void BM_Lookup(benchmark::State& state)
{
    // Arguments 0 to 2 are passed on as the edge mode itself; 3 is no edge mode here but stands
    // for clamp with soft clip.
    const int variant = (int) state.range(0);
    AudioEngine engine;
    installCurve(engine, variant == 3 ? LUTBuffer::kExtrapolationClamp : variant, variant == 3);
    const auto x = inputs(4096, 1.3);
    std::vector<double> y(x.size());
    // Fetched once, after installCurve has settled the engine. Nothing is published during the
    // loop, so one pointer serves all iterations.
    const auto* table = engine.getReadTable();
    for (auto _ : state)
    {
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = engine.evaluateLUT(table, x[i]);
        // The pointer escapes and memory counts as read, so the compiler must really store y.
        // Without this pair it could drop the lookups.
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t) state.iterations() * (int64_t) x.size());
    // A rate, inverted, is time per sample in seconds: 1000 iterations of 4096 samples in 0.02048
    // s give 5e-9, which is 5 ns.
    state.counters["ns_per_sample"] = benchmark::Counter((double) state.iterations() * (double) x.size(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Lookup)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_LookupCrossfade(benchmark::State& state)
{
    AudioEngine engine;
    engine.prepareToPlay(1.0e9); // a crossfade that never ends during the run
    installCurve(engine, LUTBuffer::kExtrapolationClamp, false);
    // The second table is the first one negated, so the two sides of the fade differ wherever the
    // curve is not zero.
    LUTBuffer* slot = engine.claimWriteSlot(false);
    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        slot->table[(size_t) i] = -curveAt(i);
    slot->finishRender(2, LUTBuffer::kExtrapolationClamp, false);
    engine.publishWriteSlot();
    // Unlike installCurve, no loop advances the crossfade afterwards, so it is still running when
    // timing starts.
    engine.checkForNewLUT();
    const auto x = inputs(4096, 1.3);
    std::vector<double> y(x.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = engine.applyTransferFunction(x[i]);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter((double) state.iterations() * (double) x.size(),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LookupCrossfade);

// The waveshaper as the frame sees it: adopt once per block, then shape every sample.
class LookupStage : public dsp_core::audio_pipeline::AudioProcessingStage
{
public:
    explicit LookupStage(AudioEngine& e) : engine(e) {}
    // The engine gets whatever rate the enclosing stages pass down; block size and channel count
    // are not needed.
    void prepareToPlay(double sampleRate, int, int) override { engine.prepareToPlay(sampleRate); }
    void process(juce::AudioBuffer<double>& buffer) override
    {
        engine.checkForNewLUT();
        engine.processBlock(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples());
    }
    void reset() override {}
    juce::String getName() const override { return "Lookup"; }

private:
    // Not owned. The engine must outlive the stage, which BM_Frame ensures by declaring it before
    // the pipeline and the frame.
    AudioEngine& engine;
};

// A 440 Hz sine of amplitude 0.8, so the source stays inside the table's range. Adding ch shifts
// the second channel by one radian, so the channels carry different data.
juce::AudioBuffer<double> makeBlock()
{
    juce::AudioBuffer<double> block(kChannels, kBlock);
    for (int ch = 0; ch < kChannels; ++ch)
        for (int i = 0; i < kBlock; ++i)
            block.setSample(ch, i, 0.8 * std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 * i / kRate + ch));
    return block;
}

void BM_Frame(benchmark::State& state)
{
    const int k = (int) state.range(0);
    AudioEngine engine;
    // Clamp without soft clip matches what plainLookup does, which keeps the comparison with
    // BM_Bare fair.
    installCurve(engine, LUTBuffer::kExtrapolationClamp, false);

    auto pipeline = std::make_unique<dsp_core::audio_pipeline::AudioPipeline>();
    pipeline->addStage(std::make_unique<LookupStage>(engine), dsp_core::audio_pipeline::StageTag::Waveshaper);
    // Ownership moves inwards to outwards: the pipeline goes into the mix stage and that into the
    // frame, leaving both local pointers empty.
    auto dryWet = std::make_unique<dsp_core::audio_pipeline::DryWetMixStage>(std::move(pipeline));
    dsp_core::audio_pipeline::OversamplingWrapper frame(std::move(dryWet), k);
    frame.prepareToPlay(kRate, kBlock, kChannels);

    const auto source = makeBlock();
    juce::AudioBuffer<double> buffer(kChannels, kBlock);
    for (auto _ : state)
    {
        // The frame works in place, so each iteration needs a fresh copy or it would shape its own
        // output. The copy is timed, but BM_Bare pays for the same one.
        for (int ch = 0; ch < kChannels; ++ch)
            buffer.copyFrom(ch, 0, source, ch, 0, kBlock);
        frame.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}
// The arguments 0 to 4 become part of the names, such as BM_Frame/3, which main looks up; its loop
// must cover the same range.
BENCHMARK(BM_Frame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Plain clamped Catmull-Rom lookup, nothing else.
inline double plainLookup(const double* t, double x) noexcept
{
    // Maps -1 to 0, 0 to the middle of the table and 1 to kLastIndex; the next line clamps
    // whatever lies beyond.
    double p = (x + 1.0) * 0.5 * LUTBuffer::kLastIndex;
    p = p < 0.0 ? 0.0 : (p > (double) LUTBuffer::kLastIndex ? (double) LUTBuffer::kLastIndex : p);
    // After the clamp p is not negative, so the cast rounds down. At the upper end i is kLastIndex
    // and f is 0.
    const int i = (int) p;
    const double f = p - i;
    // Neighbours past either end repeat the end value: for i = 0, p0 is t[0]. Only p1 can skip
    // this, because i is already in range.
    auto at = [t](int k) { return t[k < 0 ? 0 : (k > LUTBuffer::kLastIndex ? LUTBuffer::kLastIndex : k)]; };
    const double p0 = at(i - 1), p1 = t[i], p2 = at(i + 1), p3 = at(i + 2);
    // The cubic in Horner form. It gives p1 at f = 0 and p2 at f = 1; for points 0, 0, 1, 1 and f
    // = 0.5 it gives 0.5.
    return 0.5
           * (2.0 * p1
              + f * ((p2 - p0) + f * ((2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) + f * (3.0 * p1 - p0 - 3.0 * p2 + p3))));
}

void BM_Bare(benchmark::State& state)
{
    const int k = (int) state.range(0);
    std::vector<double> table((size_t) LUTBuffer::kTableSize);
    for (int i = 0; i < LUTBuffer::kTableSize; ++i)
        table[(size_t) i] = curveAt(i);

    // The second argument is the exponent of the factor, so k = 3 means 8x.
    juce::dsp::Oversampling<double> oversampler(
        (size_t) kChannels, (size_t) k, juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR, true, false);
    // Allocates the oversampler's buffers for the largest block, which must happen before the
    // first processSamplesUp.
    oversampler.initProcessing((size_t) kBlock);

    const auto source = makeBlock();
    juce::AudioBuffer<double> buffer(kChannels, kBlock);
    for (auto _ : state)
    {
        for (int ch = 0; ch < kChannels; ++ch)
            buffer.copyFrom(ch, 0, source, ch, 0, kBlock);
        // Only a view of buffer, so processSamplesDown below writes its result straight back into
        // buffer.
        juce::dsp::AudioBlock<double> block(buffer);
        // A view of the oversampler's own storage with 2^k times the samples, 8192 per channel at
        // k = 4. Shaping it in place is what hands the result to processSamplesDown.
        auto up = oversampler.processSamplesUp(block);
        for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
        {
            double* data = up.getChannelPointer(ch);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                data[i] = plainLookup(table.data(), data[i]);
        }
        oversampler.processSamplesDown(block);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Bare)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // CPU time, because the machine may be shared and wall time then includes waits for a core.
    return runBenchmarksWithSummary(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        std::fprintf(out, "\nPipeline frame vs bare oversampler + plain lookup, 512-sample stereo block at 48 kHz\n");
        std::fprintf(out, "%-8s %12s %12s %8s\n", "factor", "frame us", "bare us", "ratio");
        for (int k = 0; k <= 4; ++k)
        {
            const auto frame = reporter.cpuTimes.find("BM_Frame/" + std::to_string(k));
            const auto bare = reporter.cpuTimes.find("BM_Bare/" + std::to_string(k));
            // A benchmark filter can leave out either side; a ratio needs both, so such a factor
            // gets no row.
            if (frame == reporter.cpuTimes.end() || bare == reporter.cpuTimes.end())
                continue;
            // The shift turns the exponent into the factor, 3 into "8x". A frame of 26 us against
            // a bare 20 us prints 1.300, just at the target.
            std::fprintf(out, "%-8s %12.2f %12.2f %8.3f\n", (std::to_string(1 << k) + "x").c_str(), frame->second,
                         bare->second, frame->second / bare->second);
        }
    });
}
