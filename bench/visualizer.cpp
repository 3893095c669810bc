// The curve plot: one paint with glow at the Full tier at the default editor size (530 x 615;
// target at most 6 ms, so the tier stays Full) and at the largest (1600 x 2000); one paint
// without glow from the caches (target at most 1 ms); and the glow submit of a 1024-point
// path over a 1200 x 600 plot.
#include "MessageThreadBenchMain.h"
#include "SummaryReporter.h"

#include "tests/support/VisualizerFixture.h"
#include "tests/support/VisualizerStyle.h"

#include <cmath>
#include <cstdio>

namespace
{
// The divisor 16383 is the last index of a table of 16384 values; with that size the input runs
// from -1 to 1 and the curve from -0.995 to 0.995. Another table size would need another divisor.
void fillTable(grs_test::LiveTable& table)
{
    for (size_t i = 0; i < table.values.size(); ++i)
        table.values[i] = std::tanh(3.0 * (2.0 * (double) i / 16383.0 - 1.0));
}

void paintPlot(benchmark::State& state, bool glow)
{
    ui_core::WaveformVisualizer plot;
    plot.setStyle(grs_test::token_styles::curveEditorVisualizer(glow, 0.716f));
    plot.setSize((int) state.range(0), (int) state.range(1));
    grs_test::LiveTable table;
    fillTable(table);
    table.connect(plot);
    plot.laneCurve.assign(1024, 0.5f);
    // The lane curve is shown only in the glow runs; the runs from the caches leave it out, so the
    // two differ by more than the glow.
    plot.hasLaneCurve = glow;
    juce::Image image(juce::Image::ARGB, plot.getWidth(), plot.getHeight(), true);
    for (auto _ : state)
    {
        // Put back to Full before each paint, so that a slow paint can't leave the following ones
        // to run at a cheaper tier and lower the mean.
        plot.tier.quality = ui_core::GlowQuality::Full;
        juce::Graphics g(image);
        plot.paint(g);
    }
}

void benchPaintWithGlow(benchmark::State& state)
{
    paintPlot(state, true);
}
BENCHMARK(benchPaintWithGlow)->Args({ 530, 615 })->Args({ 1600, 2000 })->Unit(benchmark::kMillisecond);

void benchPaintFromCaches(benchmark::State& state)
{
    paintPlot(state, false);
}
BENCHMARK(benchPaintFromCaches)->Args({ 530, 615 })->Args({ 1600, 2000 })->Unit(benchmark::kMillisecond);

void benchGlowSubmit1024(benchmark::State& state)
{
    // The plot starts 8 pixels in, and the image is 8 + 1200 + 8 = 1216 wide, so there is room on
    // both sides.
    const juce::Rectangle<float> area(8.0f, 0.0f, 1200.0f, 600.0f);
    juce::Path path;
    for (int j = 0; j < 1024; ++j)
    {
        const double x = j / 1023.0;
        // The curve is brought from -1..1 to 0..1, then flipped, as y grows downwards on screen:
        // the first point has y = 0.0025 and lands at about 598.5 of 600. The path is built once,
        // outside the timing.
        const double y = (std::tanh(3.0 * (2.0 * x - 1.0)) + 1.0) / 2.0;
        const juce::Point<float> p(area.getX() + (float) x * area.getWidth(),
                                   area.getY() + (1.0f - (float) y) * area.getHeight());
        if (j == 0)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
    }
    ui_core::CpuPhosphorRenderer renderer;
    renderer.colour = juce::Colour(0xFFE0603A);
    renderer.width = 2.0f;
    renderer.intensity = 0.716f;
    renderer.radius = 24.0f;
    juce::Image image(juce::Image::ARGB, 1216, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    }
}
BENCHMARK(benchGlowSubmit1024)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The glow's phase breakdown of each window of 120 frames, which the renderer only hands out.
    ui_core::CpuPhosphorRenderer::setProfileSink([](const ui_core::GlowPhaseProfile& profile) {
        // Flushed at once, so the breakdowns appear while the run goes on, even when the output is
        // piped.
        std::fputs(profile.format().toRawUTF8(), stdout);
        std::fflush(stdout);
    });
    return runBenchmarksOnMessageThread(argc, argv, [](const SummaryReporter& reporter, std::FILE* out) {
        // The names are the registered ones with the bare arguments, such as
        // benchPaintWithGlow/530/615, since no ArgNames are given. Times are in milliseconds, the
        // registered unit. A target of 0 prints the time with no verdict, and a time equal to its
        // target counts as within.
        auto show = [&reporter, out](const char* label, const std::string& name, double target) {
            if (const auto found = reporter.times.find(name); found != reporter.times.end())
                std::fprintf(out, "  %-44s %8.3f ms%s\n", label, found->second,
                             target > 0.0 ? (found->second <= target ? "  (within target)" : "  (OVER target)") : "");
        };
        std::fprintf(out, "\nCurve plot, mean per paint\n");
        show("paint with glow, Full tier, 530 x 615", "benchPaintWithGlow/530/615", 6.0);
        show("paint with glow, Full tier, 1600 x 2000", "benchPaintWithGlow/1600/2000", 0.0);
        show("paint without glow from caches, 530 x 615", "benchPaintFromCaches/530/615", 1.0);
        show("paint without glow from caches, 1600 x 2000", "benchPaintFromCaches/1600/2000", 1.0);
        show("glow submit, 1024 points over 1200 x 600", "benchGlowSubmit1024", 0.0);
    });
}
