#pragma once

// A visualiser showing a live table as the editor wires it, with anchor dots placed as the
// editor places them, for the visualiser's tests, gallery pages and benchmark.

#include "ui_core/SplineAnchor.h"
#include "ui_core/WaveformVisualizer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace grs_test
{
struct LiveTable
{
    LiveTable()
    {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 2.0 * (double) i / (double) (values.size() - 1) - 1.0;
    }

    void connect(ui_core::WaveformVisualizer& plot)
    {
        plot.tableData = values.data();
        plot.tableVersion = [this] { return version; };
        plot.tableSize = (std::int32_t) values.size();
        plot.tablePointsDrawn = 1024;
        plot.tableMode = true;
        plot.lastDrawnVersion = -1;
        plot.curveGlow.decayFrames = plot.laneGlow.decayFrames = 30;
        plot.requestPaint();
    }

    std::vector<double> values = std::vector<double>(16384);
    std::uint64_t version = 1;
};

// Adds a dot for anchor `id` at a normalised position to the plot's overlay (created when absent).
inline ui_core::SplineAnchor& addAnchorDot(ui_core::WaveformVisualizer& plot, int id, juce::Point<double> position)
{
    plot.updateAnchorOverlay();
    auto& overlay = *plot.anchorOverlay;
    overlay.dots.push_back(std::make_unique<ui_core::SplineAnchor>());
    auto* dot = overlay.dots.back().get();
    dot->style = overlay.style;
    const int side = ui_core::SplineAnchor::sizeFor(dot->style.hitRadius);
    dot->setSize(side, side);
    dot->position = position;
    dot->interactive = plot.anchorOverlayMode == 2;
    dot->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    overlay.setupAnchorCallbacks(dot);
    overlay.addAndMakeVisible(*dot);
    overlay.updateAnchorPosition(dot);
    overlay.anchorByIndex[id] = dot;
    overlay.indexByAnchor[dot] = id;
    plot.anchorIndices[dot] = id;
    return *dot;
}
} // namespace grs_test
