// Speed of the curve services: spline evaluation, equation compile and render, spline
// fitting and the lane state tree.

#include "dsp/HarmonicLayer.h"
#include "dsp/LaneMixer.h"
#include "dsp/SplineFitConfig.h"
#include "dsp/services/CompiledLaneEquation.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"
#include "SummaryReporter.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The points run from -1 to 1 inclusive, so there is one step fewer than points. The loops in this
// file write that divisor out as 16383, and it must change together with this size.
constexpr int kTableSize = 16384;

// Index 0 gives -1 and index 16383 gives 2 - 1 = 1, both ends exact. The leading 2.0 makes the
// division a floating-point one.
std::vector<double> tablePositions()
{
    std::vector<double> xs(kTableSize);
    for (int i = 0; i < kTableSize; ++i)
        xs[static_cast<std::size_t>(i)] = 2.0 * i / 16383.0 - 1.0;
    return xs;
}

void BM_EvaluateBatch_16384Points_128Anchors(benchmark::State& state)
{
    // A fixed seed gives the same anchor heights on every run of a build, so timings can be
    // compared.
    std::mt19937 rng(7u);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<dsp_core::SplineAnchor> anchors(128);
    for (int i = 0; i < 128; ++i)
    {
        // 128 anchors leave 127 gaps: i = 0 lands on -1, i = 127 on 1, and x rises strictly in
        // between.
        anchors[static_cast<std::size_t>(i)].x = -1.0 + 2.0 * i / 127.0;
        anchors[static_cast<std::size_t>(i)].y = unit(rng);
    }
    // Done once before the loop, so the timing covers evaluation alone.
    dsp_core::Services::SplineFitter::computeTangents(anchors, dsp_core::SplineFitConfig {});
    const auto xs = tablePositions();
    std::vector<double> out(kTableSize);
    for (auto _ : state)
    {
        dsp_core::Services::SplineEvaluator::evaluateBatch(anchors, xs.data(), out.data(), kTableSize);
        // Handing out the pointer and then clobbering memory makes the compiler treat the buffer
        // as read; otherwise it could drop the writes being timed.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel("target <= 0.3 ms");
}

void BM_CompileEquation_tanh2x(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new object each pass, so no pass starts from an earlier result; its construction and
        // destruction are timed too.
        dsp_core::Services::CompiledLaneEquation equation;
        const bool ok = dsp_core::Services::compileLaneEquation("tanh(2*x)", true, equation);
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel("target <= 2 ms");
}

// The basis functions and the compiled equation are prepared before the loop, which leaves only
// the synthesis of the table in the timing.
void BM_RenderShapingEquation_16384Points(benchmark::State& state)
{
    dsp_core::HarmonicLayer layer(40);
    layer.precomputeBasisFunctions();
    dsp_core::Services::CompiledLaneEquation equation;
    if (! dsp_core::Services::compileLaneEquation("tanh(2*x)", true, equation))
    {
        // Reports an error in place of a time; the return keeps the loop from running on an
        // equation that did not compile.
        state.SkipWithError("compile failed");
        return;
    }
    std::vector<double> table;
    for (auto _ : state)
    {
        const bool ok = dsp_core::Services::synthesizeLaneLUT(equation, 0.0, layer, kTableSize, table);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(table.data());
    }
    state.SetLabel("target <= 3 ms");
}

void BM_FitCurve_tanh2x_16384Samples(benchmark::State& state)
{
    std::vector<double> samples(kTableSize);
    for (int i = 0; i < kTableSize; ++i)
        samples[static_cast<std::size_t>(i)] = std::tanh(2.0 * (2.0 * i / 16383.0 - 1.0));
    const dsp_core::SplineFitConfig config;
    // Lives outside the loop because the label, built after the last pass, shows the count from
    // the final fit.
    int anchors = 0;
    for (auto _ : state)
    {
        const auto result = dsp_core::Services::SplineFitter::fitCurve(samples.data(), kTableSize, -1.0, 1.0, config);
        anchors = result.anchorCount;
        benchmark::DoNotOptimize(result.maxError);
    }
    state.SetLabel("target <= 250 ms; " + std::to_string(anchors) + " anchors");
}

// A mixer of 100 painted lanes: smooth shapes with the small unevenness of a hand-drawn stroke.
const dsp_core::LaneMixer& drawnLanes()
{
    // Built on the first call and shared by the state tree benchmarks, which call this ahead of
    // their loops so that the build is not timed.
    static const auto mixer = [] {
        auto m = std::make_unique<dsp_core::LaneMixer>();
        // Tops up whatever lanes a new mixer starts with, so the count ends at 100 without
        // assuming a default.
        while (m->getNumLanes() < 100)
            m->addLane();
        std::mt19937 rng(11u);
        std::normal_distribution<double> jitter(0.0, 0.002);
        std::vector<double> curve(kTableSize);
        for (int lane = 0; lane < 100; ++lane)
        {
            for (int i = 0; i < kTableSize; ++i)
            {
                const double x = 2.0 * i / 16383.0 - 1.0;
                // The frequency factor grows with the lane, from 2.5 at lane 0 to 5.95 * 2.5 =
                // 14.875 at lane 99, so no two lanes share a shape.
                curve[static_cast<std::size_t>(i)] = 0.8 * std::sin((1.0 + lane * 0.05) * 2.5 * x) + jitter(rng);
            }
            m->setLaneCurveData(lane, curve);
            m->setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
        }
        return m;
    }();
    return *mixer;
}

void BM_StateTree_WriteAndRead_100DrawnLanes(benchmark::State& state)
{
    const auto& source = drawnLanes();
    // One target serves all passes, so from the second pass on it loads over an earlier load, not
    // into a new mixer.
    dsp_core::LaneMixer target;
    for (auto _ : state)
    {
        const auto tree = source.toValueTree();
        target.fromValueTree(tree);
        benchmark::DoNotOptimize(target.getVersion());
    }
    state.SetLabel("target <= 150 ms");
}

// The two halves of the above, for where the time goes.
void BM_StateTree_Write_100DrawnLanes(benchmark::State& state)
{
    const auto& source = drawnLanes();
    for (auto _ : state)
    {
        // The tree dies at the end of each pass, so freeing it counts towards the write time.
        auto tree = source.toValueTree();
        benchmark::DoNotOptimize(tree);
    }
}

void BM_StateTree_Read_100DrawnLanes(benchmark::State& state)
{
    const auto tree = drawnLanes().toValueTree();
    dsp_core::LaneMixer target;
    for (auto _ : state)
    {
        target.fromValueTree(tree);
        benchmark::DoNotOptimize(target.getVersion());
    }
}
} // namespace

BENCHMARK(BM_EvaluateBatch_16384Points_128Anchors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileEquation_tanh2x)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderShapingEquation_16384Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitCurve_tanh2x_16384Samples)->Unit(benchmark::kMillisecond);
// Wall time sets the pass count and the reported figure here, so work on other threads would show
// as well. The read benchmark below is registered without it and goes by CPU time.
BENCHMARK(BM_StateTree_WriteAndRead_100DrawnLanes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StateTree_Write_100DrawnLanes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StateTree_Read_100DrawnLanes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must outlive the run: the benchmarks create their mixers, the shared one included, only once
    // this exists.
    juce::ScopedJuceInitialiser_GUI framework;
    return runBenchmarksWithSummary(argc, argv);
}
