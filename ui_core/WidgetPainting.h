#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing rules shared by the widgets.
namespace ui_core::painting
{
// The area inset by the paddings, never of negative size.
inline juce::Rectangle<float> insetArea(juce::Rectangle<int> bounds, int paddingX, int paddingY)
{
    return { (float) paddingX, (float) paddingY, (float) juce::jmax(0, bounds.getWidth() - 2 * paddingX),
             (float) juce::jmax(0, bounds.getHeight() - 2 * paddingY) };
}

// A 1 px outline that lies inside the bounds: moved in by half a pixel at the left and top.
inline void strokeOutline(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour colour, float cornerRadius)
{
    if (colour.isTransparent())
        return;
    g.setColour(colour);
    g.drawRoundedRectangle(
        { 0.5f, 0.5f, (float) juce::jmax(0, bounds.getWidth() - 1), (float) juce::jmax(0, bounds.getHeight() - 1) },
        cornerRadius, 1.0f);
}
} // namespace ui_core::painting
