// The lane mixer panel at 100 lanes on the message thread: rebuilding every column (a lane
// count change), one full paint of the panel with its columns, and one fader-drag step
// through the controller (model write, event, thumb and ghost value, tooltips).
#include "MessageThreadBenchMain.h"
#include "SummaryReporter.h"

#include "editor_model/controllers/CurveEditorController.h"
#include "panels/LaneMixerPanel.h"

#include <cmath>
#include <cstdio>

namespace
{
using transfer_function_editor::Controllers::CurveEditorController;

constexpr int kLanes = 100;

struct Fixture
{
    // Declaration order matters: the controller is built from the mixer and the undo manager, the
    // panel from the controller. Destruction runs in reverse, so the panel goes first.
    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    std::unique_ptr<LaneMixerPanel> panel;

    Fixture()
    {
        mixer.setNumLanes(kLanes);
        for (int i = 0; i < kLanes; ++i)
        {
            // Amplitudes spread over 0.1 to 0.9 and blend depths over -0.2 to 0.2, so the columns
            // do not all show the same values.
            mixer.setLaneAmplitude(i, 0.5 + 0.4 * std::sin(0.3 * i));
            mixer.setLaneBlendDepth(i, 0.2 * std::cos(0.7 * i));
        }
        panel = std::make_unique<LaneMixerPanel>(controller);
        panel->setBounds(0, 0, 900, 140);
        panel->activate(controller.captureSnapshot());
        panel->stopTimer(); // the poll is not part of what is measured
    }
};

void benchRebuildColumns(benchmark::State& state)
{
    // Building the fixture stays outside the timed loop.
    Fixture f;
    for (auto _ : state)
        f.panel->rebuildSliders();
}
BENCHMARK(benchRebuildColumns)->Unit(benchmark::kMillisecond);

void benchFullPaint(benchmark::State& state)
{
    Fixture f;
    // Made once at the panel's size, so the loop times painting and not the allocation of the
    // image.
    juce::Image image(juce::Image::ARGB, f.panel->getWidth(), f.panel->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        f.panel->paintEntireComponent(g, false);
    }
}
BENCHMARK(benchFullPaint)->Unit(benchmark::kMillisecond);

void benchFaderDragStep(benchmark::State& state)
{
    Fixture f;
    auto& slider = *f.panel->getSlider(50);
    // The listener methods are called directly, since no mouse is involved; the steps below run
    // between this start and the matching end.
    f.panel->sliderDragStarted(&slider);
    double v = 0.3;
    for (auto _ : state)
    {
        // Climbs from 0.3 in steps of 0.01 until it passes 0.7, then starts again. The value
        // changes on every step, because a slider does not notify for an unchanged one.
        v = v > 0.7 ? 0.3 : v + 0.01;
        // Synchronous notification runs the listeners inside this call, so their work is timed.
        slider.setValue(v, juce::sendNotificationSync);
    }
    f.panel->sliderDragEnded(&slider);
}
BENCHMARK(benchFaderDragStep)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOnMessageThread(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        std::fprintf(out, "\nLane mixer panel at %d lanes (ms)\n", kLanes);
        const struct
        {
            const char* name;
            const char* text;
            // Times arrive in the unit each benchmark was registered with. The drag step is in
            // microseconds, hence 0.001: 120 becomes 0.12 ms.
            double toMs;
        } rows[] = {
            { "benchRebuildColumns", "Rebuild of all columns   %8.3f  (target at most 20)\n", 1.0 },
            { "benchFullPaint", "One full paint           %8.3f  (target at most 4)\n", 1.0 },
            { "benchFaderDragStep", "One fader-drag step      %8.4f  (target at most 0.5)\n", 0.001 },
        };
        for (const auto& row : rows)
            if (const auto found = reporter.times.find(row.name); found != reporter.times.end())
                std::fprintf(out, row.text, found->second * row.toMs);
    });
}
