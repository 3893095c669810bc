/*
 * Builds the small functions that the status line polls and picks the first one that answers. Each
 * closure reads the pointer, the visibility and the text when it is called, so no result is kept
 * between polls. An empty optional passes the question on, while an empty string is an answer and
 * ends the search. Closures made from a component reference do not own it, so the component must
 * outlive them or its slot must be emptied first.
 */
#include "editor/StatusLine.h"

#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TooltipDisplayPanel.h"

#include <cmath>

namespace status_line
{
namespace
{
juce::Point<float> pointerIn(const juce::Component& component)
{
    // With a null source component, getLocalPoint takes the point as screen coordinates.
    return component.getLocalPoint(nullptr, ui_core::TooltipDisplayPanel::pointerOnScreen()).toFloat();
}

juce::String twoDecimals(double value)
{
    // Rounded first, so that a value just below zero does not read "-0.00".
    const auto rounded = std::round(value * 100.0) / 100.0;
    // Negative zero equals 0.0, so the test catches it: -0.004 rounds to -0.0 and the literal 0.0
    // is printed in its place.
    return juce::String::formatted("%.2f", rounded == 0.0 ? 0.0 : rounded);
}
} // namespace

void Sources::set(Slot slot, Source source)
{
    sources[(size_t) slot] = std::move(source);
}

juce::String Sources::text() const
{
    // An unset std::function is skipped because calling it would throw. The inner test asks
    // whether there is an answer, not whether its text is non-empty.
    for (const auto& source : sources)
        if (source)
            if (auto answer = source())
                return *answer;
    return {};
}

bool pointerInside(const juce::Component& component)
{
    return component.getLocalBounds().toFloat().contains(pointerIn(component));
}

std::function<juce::String()> dragTextOf(ui_core::Rotary3DKnob& knob)
{
    return [&knob] { return knob.getActiveDragTooltip(); };
}

std::function<juce::String()> heldTooltipOf(juce::Component& control)
{
    return [&control]() -> juce::String {
        // The argument true makes a press on a child component count as well.
        if (! control.isMouseButtonDown(true))
            return {};
        // A control that is not a TooltipClient is accepted and gives an empty text.
        if (auto* client = dynamic_cast<juce::TooltipClient*>(&control))
            return client->getTooltip();
        return {};
    };
}

Source cardSource(juce::Component& card, std::vector<std::function<juce::String()>> heldTexts)
{
    return [&card, heldTexts = std::move(heldTexts)]() -> Answer {
        if (! card.isVisible())
            return std::nullopt;
        // Held controls are asked before the pointer position, so a drag that has left the card
        // still shows its text.
        for (const auto& held : heldTexts)
            if (auto text = held(); text.isNotEmpty())
                return text;
        // The empty string is deliberate: it stops the search, so later sources such as the plot
        // stay silent under the card.
        if (pointerInside(card))
            return juce::String();
        return std::nullopt;
    };
}

Source whileShowing(juce::Component& panel, std::function<juce::String()> text)
{
    return whileShowing([&panel] { return &panel; }, std::move(text));
}

Source whilePointerInside(juce::Component& panel, std::function<juce::String()> text)
{
    return whilePointerInside([&panel] { return &panel; }, std::move(text));
}

Source whileShowing(PanelLookup panel, std::function<juce::String()> text)
{
    return [panel = std::move(panel), text = std::move(text)]() -> Answer {
        const auto* shown = panel();
        // The null test must come first, since the lookup may find no panel.
        if (shown == nullptr || ! ui_core::isShownInWindow(*shown))
            return std::nullopt;
        return text();
    };
}

Source whilePointerInside(PanelLookup panel, std::function<juce::String()> text)
{
    return [panel = std::move(panel), text = std::move(text)]() -> Answer {
        const auto* shown = panel();
        if (shown == nullptr || ! pointerInside(*shown) || ! ui_core::isShownInWindow(*shown))
            return std::nullopt;
        return text();
    };
}

Source whenNotEmpty(std::function<juce::String()> text)
{
    return [text = std::move(text)]() -> Answer {
        if (auto t = text(); t.isNotEmpty())
            return t;
        return std::nullopt;
    };
}

juce::String plotCoordinates(juce::Point<float> mouse, juce::Rectangle<float> plot,
                             ui_core::WaveformVisualizer::DisplayScale xScale,
                             ui_core::WaveformVisualizer::DisplayScale yScale)
{
    using Visualizer = ui_core::WaveformVisualizer;
    double x = 0.0, y = 0.0;
    if (plot.getWidth() != 0.0f)
    {
        // For a plot starting at 10 with width 200, a pointer at 60 gives u = 0.25; if the inverse
        // scale leaves that unchanged, x is -0.5. Nothing is limited here, so a point outside the
        // plot gives u below 0 or above 1.
        const double u = (mouse.x - plot.getX()) / (double) plot.getWidth();
        x = 2.0 * Visualizer::inverseDisplayScale(u, xScale) - 1.0;
    }
    if (plot.getHeight() != 0.0f)
    {
        // Screen y grows downwards, so the fraction is flipped to give 1 at the top edge.
        const double t = 1.0 - (mouse.y - plot.getY()) / (double) plot.getHeight();
        y = 2.0 * Visualizer::inverseDisplayScale(t, yScale) - 1.0;
    }
    return "X: " + twoDecimals(x) + "  Y: " + twoDecimals(y);
}

Source plotSource(ui_core::WaveformVisualizer& plot)
{
    return [&plot]() -> Answer {
        // Read once, so the bounds test and the coordinates use the same point.
        const auto mouse = pointerIn(plot);
        if (! plot.getLocalBounds().toFloat().contains(mouse) || ! ui_core::isShownInWindow(plot))
            return std::nullopt;
        return plotCoordinates(mouse, plot.plotArea, plot.style.xScale, plot.style.yScale);
    };
}
} // namespace status_line
