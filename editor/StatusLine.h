#pragma once

#include "ui_core/WaveformVisualizer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace ui_core
{
class Rotary3DKnob;
}

// What the status line under the plot says: the first of its sources, in a fixed order of
// importance, that answers. The editor fills a slot when the panel behind it is built; a
// slot left empty is skipped. Message thread only.
namespace status_line
{
// A source either answers with the text to show, which may be empty (the line then shows
// the tooltip of the control under the mouse), or passes to the next source.
using Answer = std::optional<juce::String>;
using Source = std::function<Answer()>;

// The slots, most important first.
enum class Slot
{
    HysteresisCard,
    SurgeCard,
    MixerCard,
    ModulatorSlot1,
    ModulatorSlot2,
    TopBrowser,
    LaneBrowser,
    LaneMixer,
    EditingTool,
    CurvePlot,
};
inline constexpr int kSlotCount = (int) Slot::CurvePlot + 1;

class Sources
{
public:
    // Replaces what the slot held; an empty function empties it.
    void set(Slot slot, Source source);
    // The first answer in slot order; empty when no source answers.
    juce::String text() const;

private:
    std::array<Source, kSlotCount> sources;
};

// Whether the pointer is over the component (shown or not), from where the desktop has it.
bool pointerInside(const juce::Component& component);

// What a knob reports while a mouse button is held on it or on its depth ring.
std::function<juce::String()> dragTextOf(ui_core::Rotary3DKnob& knob);
// The control's tooltip while a mouse button is held on it, else empty.
std::function<juce::String()> heldTooltipOf(juce::Component& control);

// A pop-up card: while it is visible, the first non-empty text of its held controls; failing
// that, an empty text while the pointer is over the card; otherwise it passes.
Source cardSource(juce::Component& card, std::vector<std::function<juce::String()>> heldTexts);
// A panel that answers whenever it is showing, even with an empty text (the whole-preset browser).
Source whileShowing(juce::Component& panel, std::function<juce::String()> text);
// A panel that answers while it is showing and the pointer is over it (the curve browser).
Source whilePointerInside(juce::Component& panel, std::function<juce::String()> text);
// The same two for a panel that comes and goes: looked up at every poll, passing while there is
// none; `text` is asked only while the panel answers.
using PanelLookup = std::function<juce::Component*()>;
Source whileShowing(PanelLookup panel, std::function<juce::String()> text);
Source whilePointerInside(PanelLookup panel, std::function<juce::String()> text);
// A text that answers only when it is not empty (the drag information of the lane mixer and
// of the editing tools).
Source whenNotEmpty(std::function<juce::String()> text);

// "X: %.2f  Y: %.2f" for a point over a plot rectangle: x from -1 at the left edge to 1 at
// the right, y from 1 at the top to -1 at the bottom, each through the inverse of its axis'
// display scale; a plot without width (height) gives x (y) 0. A value that rounds to zero
// reads 0.00, never -0.00.
juce::String plotCoordinates(juce::Point<float> mouse, juce::Rectangle<float> plot,
                             ui_core::WaveformVisualizer::DisplayScale xScale,
                             ui_core::WaveformVisualizer::DisplayScale yScale);
// The curve plot: the coordinates under the pointer while it is over the plot component.
Source plotSource(ui_core::WaveformVisualizer& plot);
} // namespace status_line
