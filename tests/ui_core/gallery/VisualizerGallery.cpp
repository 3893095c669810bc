// Gallery page of the curve plot: the identity table with its snap grid and anchor dots on
// linear and logarithmic axes, a bent curve under glow with the selected lane's curve, and the
// hover aids, in the curve editor's style at 800 x 450.
#include "Gallery.h"

#include "support/VisualizerFixture.h"
#include "support/VisualizerStyle.h"

#include <cmath>

namespace
{
using grs_gallery::Page;
using Scale = ui_core::WaveformVisualizerStyle::DisplayScale;

void addDots(ui_core::WaveformVisualizer& plot)
{
    const juce::Point<double> points[] = { { 0.0, 0.0 }, { 0.25, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.75 }, { 1.0, 1.0 } };
    for (int i = 0; i < 5; ++i)
        grs_test::addAnchorDot(plot, i, points[i]);
}
} // namespace

GRS_GALLERY_PAGES(visualizer)
{
    pages.emplace_back("visualizer", 2);
    auto& page = pages.back();

    {
        ui_core::WaveformVisualizer plot;
        plot.setStyle(grs_test::token_styles::curveEditorVisualizer());
        plot.setSize(800, 450);
        grs_test::LiveTable table;
        table.connect(plot);
        plot.anchorOverlayMode = 1;
        addDots(plot);
        page.add("identity, snap 0.1, dots at 0/0.25/0.5/0.75/1", plot);

        auto style = plot.style;
        style.xScale = style.yScale = Scale::Log;
        plot.setStyle(style);
        page.add("both axes Log: the dots move at once", plot);

        plot.anchorOverlay->anchorByIndex[1]->selected = true;
        plot.anchorOverlay->anchorByIndex[3]->hovered = true;
        plot.snapGridSpacing = 0.25;
        plot.snapGridStrength = 6.0f;
        plot.backgroundCache.valid = false;
        style.xScale = style.yScale = Scale::Linear;
        plot.setStyle(style);
        page.add("snap 0.25 at strength 6, dot 1 selected, dot 3 hovered", plot);
    }

    {
        ui_core::WaveformVisualizer plot;
        plot.setStyle(grs_test::token_styles::curveEditorVisualizer(true, 0.716f));
        plot.setSize(800, 450);
        grs_test::LiveTable table;
        for (size_t i = 0; i < table.values.size(); ++i)
            table.values[i] = std::tanh(3.0 * (2.0 * (double) i / 16383.0 - 1.0));
        table.connect(plot);
        plot.laneCurve.resize(1024);
        for (size_t j = 0; j < plot.laneCurve.size(); ++j)
            plot.laneCurve[j] = (float) ((std::sin(juce::MathConstants<double>::twoPi * (double) j / 1023.0) * 0.6
                                          + 1.0)
                                         / 2.0);
        plot.hasLaneCurve = true;
        // A few frames so the glow has built up as it has on screen.
        for (int i = 0; i < 12; ++i)
            grs_test::snapshot(plot);
        plot.levelHighlightVisible = true;
        plot.levelHighlightWidth = 0.5;
        page.add("glow 0.716 with lane curve, level highlight 0.5", plot);

        auto style = plot.style;
        style.crosshairVisible = true;
        plot.setStyle(style);
        plot.hoverActive = true;
        plot.hoverPoint = { 0.3, 0.6 };
        plot.brushCursorVisible = true;
        plot.brushCursorRadius = 20;
        plot.selectionVisible = true;
        plot.selectionRect = { 480.0f, 80.0f, 200.0f, 120.0f };
        page.add("crosshair, brush cursor and selection", plot);
    }
}
