// Snapshot capture and restore of a full set of drawn lanes, and single paint steps of
// every brush at its largest size.
#include "dsp/LaneMixer.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "MessageThreadBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>

using transfer_function_editor::Controllers::CurveEditorController;
using transfer_function_editor::Services::BrushSize;
using transfer_function_editor::Services::BrushType;

namespace
{
constexpr int kLanes = 100;

// 100 lanes, each with its own drawn table.
void drawAllLanes(dsp_core::LaneMixer& mixer)
{
    while (mixer.getNumLanes() < kLanes)
        mixer.addLane();
    std::vector<double> table(dsp_core::LaneMixer::kCurveSize);
    for (int lane = 0; lane < kLanes; ++lane)
    {
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = 0.9 * std::sin((lane + 1) * 0.37 * dsp_core::LaneMixer::tablePosition(static_cast<int>(i)));
        mixer.setLaneCurveData(lane, table);
        mixer.setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
    }
}

// The restore posts one message per call; drain them outside the timed region.
void drainMessages(benchmark::State& state)
{
    state.PauseTiming();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    state.ResumeTiming();
}

void BM_CaptureSnapshot100DrawnLanes(benchmark::State& state)
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller(mixer, &undo);
    drawAllLanes(mixer);
    for (auto _ : state)
    {
        auto snapshot = controller.captureSnapshot();
        benchmark::DoNotOptimize(snapshot.lanes.data());
    }
}
BENCHMARK(BM_CaptureSnapshot100DrawnLanes)->Unit(benchmark::kMillisecond);

void BM_RestoreSnapshot100DrawnLanes(benchmark::State& state)
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller(mixer, &undo);
    drawAllLanes(mixer);
    const auto saved = controller.captureSnapshot();
    for (int lane = 0; lane < kLanes; ++lane)
        mixer.setLaneCurveData(lane, std::vector<double>(dsp_core::LaneMixer::kCurveSize, 0.0));
    for (auto _ : state)
    {
        controller.restoreSnapshot(saved, plugin_core::ApplyReason::UndoRedo);
        drainMessages(state);
    }
}
BENCHMARK(BM_RestoreSnapshot100DrawnLanes)->Unit(benchmark::kMillisecond);

// One drag point of a stroke already under way (caches filled by the first point).
// A controller over 100 drawn lanes with lane 3 selected and one brush at its largest size,
// seeded so every run paints the same.
struct PaintBench
{
    explicit PaintBench(BrushType type)
    {
        drawAllLanes(mixer);
        controller.selectLane(3);
        brushes.engineSeedSource = [] { return 12345u; };
        brushes.setBrushType(type);
        brushes.setBrushSize(BrushSize::Large);
    }

    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    transfer_function_editor::Services::BrushService& brushes = controller.getBrushService();
    transfer_function_editor::Handlers::PaintOperationHandler& paint = controller.getPaintHandler();
};

void BM_PaintStepLargestSize(benchmark::State& state)
{
    const auto type = static_cast<BrushType>(state.range(0));
    PaintBench bench(type);
    auto& brushes = bench.brushes;
    auto& paint = bench.paint;
    state.SetLabel("radius " + std::to_string(brushes.getConfig().radius));

    brushes.getStrategy()->onBeginStroke();
    paint.resetLastIndex();
    paint.paintAt(0.3, 0.6, false);
    const bool drag = type != BrushType::Standard; // Standard drags draw lines; its footprint is the press
    int step = 0;
    for (auto _ : state)
    {
        const double x = (step++ & 1) ? 0.3 : 0.31;
        paint.paintAt(x, 0.6, drag);
    }
}
BENCHMARK(BM_PaintStepLargestSize)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The first point of a stroke, where the noise brushes draw their table and the Roller
// smooths the whole curve.
void BM_FirstPaintStepOfStroke(benchmark::State& state)
{
    PaintBench bench(static_cast<BrushType>(state.range(0)));
    auto& brushes = bench.brushes;
    auto& paint = bench.paint;
    for (auto _ : state)
    {
        brushes.getStrategy()->onBeginStroke();
        paint.resetLastIndex();
        paint.paintAt(0.3, 0.6, false);
    }
}
BENCHMARK(BM_FirstPaintStepOfStroke)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOnMessageThread(argc, argv);
}
