#pragma once

#include "ui_core/WaveformVisualizer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ui_core
{
// One spline control point on the plot: a square component centred on its point of which
// only the round part takes the mouse.
class SplineAnchor : public juce::Component
{
public:
    SplineAnchor();

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void paint(juce::Graphics& g) override;

    // Side of the square for a hit radius.
    static int sizeFor(float hitRadius) { return (int) (2.0f * hitRadius) + 2; }

    std::function<void(SplineAnchor*, juce::Point<double>)> onPressed, onDragged, onReleased;
    std::function<void(SplineAnchor*)> onNotify;

    AnchorStyle style = AnchorStyle::from();
    juce::Point<double> position;
    // Screen position of the pointer in the current drag, as the event gave it (the system
    // pointer may be elsewhere when events are replayed or synthesised).
    juce::Point<float> dragPointer;
    bool interactive = false, hovered = false, pressed = false, selected = false, markA = false, markB = false;
};

// The transparent layer over the plot that holds and places the anchor dots.
class SplineAnchorCollection : public juce::Component
{
public:
    using DisplayScale = WaveformVisualizerStyle::DisplayScale;

    SplineAnchorCollection();
    ~SplineAnchorCollection() override;

    void resized() override;

    void updateAnchorPosition(SplineAnchor* dot) const;
    void setupAnchorCallbacks(SplineAnchor* dot);

    std::function<void(SplineAnchor*, juce::Point<double>)> onPressed, onDragged, onReleased;
    std::function<void(SplineAnchor*)> onNotify;

    std::vector<std::unique_ptr<SplineAnchor>> dots;
    std::set<int> selectedIds;
    AnchorStyle style = AnchorStyle::from();
    juce::Rectangle<float> plotArea;
    DisplayScale xScale = DisplayScale::Linear, yScale = DisplayScale::Linear;
    std::map<int, SplineAnchor*> anchorByIndex;
    std::map<SplineAnchor*, int> indexByAnchor;
};
} // namespace ui_core
