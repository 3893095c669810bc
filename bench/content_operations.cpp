// Speed of the curve content operations: the deferred morph pass over equation lanes and the
// spline fit of a lane. Goals: the pass over 10 equation lanes within 40 ms, the fit of a
// tanh lane within 300 ms.

#include "dsp/LaneMixer.h"
#include "dsp/SplineFitConfig.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "MessageThreadBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

using transfer_function_editor::Controllers::CurveEditorController;

namespace
{
void BM_DeferredMorphPass_10EquationLanes(benchmark::State& state)
{
    dsp_core::LaneMixer mixer; // ten default lanes
    CurveEditorController controller(mixer, nullptr);
    const char* texts[] = { "sin(3 * x + m)",          "x * x * x * (1 - m) + m * x",
                            "tanh(4 * x * (1 + m))",   "x - m * x * x * x / 3",
                            "sin(n * 0.5 + m) / n",    "cos(x * m * 2) * x",
                            "atan(5 * x) * (0.5 + m)", "x / (1 + abs(x) * m)",
                            "1 / (n * n) * (1 - m)",   "x" };
    for (int i = 0; i < mixer.getNumLanes(); ++i)
    {
        controller.selectLane(i);
        if (! controller.applyUnifiedExpression(texts[i], true).success)
            state.SkipWithError("an equation did not apply");
    }
    double m = 0.0;
    for (auto _ : state)
    {
        m = m > 0.9 ? 0.0 : m + 0.05;
        controller.requestMorphUpdate(m);
        controller.dispatchPendingMorphUpdate();
    }
    state.counters["passes"] = static_cast<double>(controller.getMorphPassCount());
}
BENCHMARK(BM_DeferredMorphPass_10EquationLanes)->Unit(benchmark::kMillisecond);

void BM_ApplySplineFit_TanhLane(benchmark::State& state)
{
    dsp_core::LaneMixer mixer;
    CurveEditorController controller(mixer, nullptr);
    const int lane = controller.getSelectedLane();
    const bool oddSymmetric = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        mixer.fillLaneWithTanh2x(lane);
        mixer.setLaneOddSymmetryEnabled(lane, oddSymmetric);
        state.ResumeTiming();
        controller.applySplineFit(dsp_core::SplineFitConfig {});
    }
    state.counters["anchors"] = static_cast<double>(mixer.getLane(lane)->splineAnchors.size());
}
BENCHMARK(BM_ApplySplineFit_TanhLane)->Arg(0)->Arg(1)->ArgName("odd")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOnMessageThread(argc, argv);
}
