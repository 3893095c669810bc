#pragma once

#include <juce_graphics/juce_graphics.h>

#include <set>

namespace transfer_function_editor
{
// What the Spline tool reports to the anchor overlay: hovered, pressed and selected anchors
// by their stable ids (-1 none) and the rubber band in the tool's (the plot's) pixels. Only
// the fields whose flag is set carry meaning.
struct SplineStateUpdate
{
    enum Flags : int
    {
        PrimaryChanged = 1,
        SelectionChanged = 2,
        HoverChanged = 4,
        PressedChanged = 8,
        SelectionRectChanged = 16
    };

    int flags = 0;
    std::set<int> selectedIds;
    int primaryId = -1;
    int hoveredId = -1;
    int pressedId = -1;
    juce::Rectangle<float> selectionRect;
};
} // namespace transfer_function_editor
