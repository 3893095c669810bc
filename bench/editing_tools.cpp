// The editing tools' own cost per input event on the message thread: one applied drag step of
// the Spline tool on a 64-anchor lane (tangents, the lane's 16384-point table and the
// SplineChanged event included; drag steps come at most every 8.3 ms) and one drag point of a
// Paint stroke through the Paint tool with the Standard brush.
#include "MessageThreadBenchMain.h"
#include "SummaryReporter.h"

#include "curve_editor/PaintTool.h"
#include "curve_editor/SplineTool.h"
#include "curve_editor/ToolCoordinator.h"
#include "editor_model/controllers/CurveEditorController.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using transfer_function_editor::EditingTool;
using transfer_function_editor::ToolCoordinator;
using transfer_function_editor::Controllers::CurveEditorController;

juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    return { juce::Desktop::getInstance().getMainMouseSource(),
             p,
             juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             juce::Time::getCurrentTime(),
             down,
             juce::Time::getCurrentTime(),
             1,
             true };
}

void benchSplineDragStep(benchmark::State& state)
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller(mixer, &undo);
    std::vector<dsp_core::SplineAnchor> anchors(64);
    for (int i = 0; i < 64; ++i)
    {
        anchors[(size_t) i].x = -1.0 + 2.0 * i / 63.0;
        anchors[(size_t) i].y = std::tanh(2.0 * anchors[(size_t) i].x);
    }
    mixer.setLaneSplineAnchors(1, anchors);
    mixer.setLaneContentType(1, dsp_core::LaneContentType::Spline);

    ToolCoordinator coordinator(controller, nullptr);
    controller.setToolCoordinator(&coordinator);
    coordinator.transitionToMode(EditingTool::Spline);
    auto& tool = *coordinator.getSplineTool();
    tool.setBounds(0, 0, 600, 400);
    tool.plotArea = { 0.0f, 0.0f, 600.0f, 400.0f };
    double now = 0.0;
    tool.setClock([&now] { return now; });

    const auto grab = tool.anchorToPixel({ tool.anchors[31].x, tool.anchors[31].y });
    tool.mouseDown(mouseAt(tool, grab, grab));
    float offset = 0.0f;
    for (auto _ : state)
    {
        now += 10.0; // every step past the throttle
        offset = offset > 0.0f ? -1.5f : 1.5f;
        tool.mouseDrag(mouseAt(tool, grab + juce::Point<float>(offset, 2.0f * offset), grab));
    }
    tool.mouseUp(mouseAt(tool, grab, grab));
    controller.setToolCoordinator(nullptr);
}
BENCHMARK(benchSplineDragStep)->Unit(benchmark::kMicrosecond);

void benchPaintStep(benchmark::State& state)
{
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller(mixer, &undo);
    ToolCoordinator coordinator(controller, nullptr);
    controller.setToolCoordinator(&coordinator);
    auto& tool = *coordinator.getPaintTool();
    tool.handlePaint(0.5, 0.5, false);
    double x = 0.5;
    for (auto _ : state)
    {
        // A drag point a few pixels on from the last, as a moving pointer gives them.
        x = x > 0.6 ? 0.4 : x + 0.002;
        tool.handlePaint(x, 0.5 + 0.3 * std::sin(40.0 * x), true);
    }
    controller.commitGesture("Paint Stroke");
    controller.setToolCoordinator(nullptr);
}
BENCHMARK(benchPaintStep)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOnMessageThread(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        std::fprintf(out, "\nEditing tools (ms per step)\n");
        if (const auto found = reporter.times.find("benchSplineDragStep"); found != reporter.times.end())
            std::fprintf(out, "  Spline drag step, 64 anchors  %8.4f  (target at most 2; throttle 8.3)\n",
                         found->second * 0.001);
        if (const auto found = reporter.times.find("benchPaintStep"); found != reporter.times.end())
            std::fprintf(out, "  Paint step through the tool   %8.4f  (target at most 0.2)\n", found->second * 0.001);
    });
}
