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

// A bar's card over `card`: a rounded rectangle (a plain one for a radius of 0 or less), a
// black drop shadow when `shadowAlpha` is above 0, the fill, and the outline when its
// colour is not transparent.
inline void paintShadowedCard(juce::Graphics& g, juce::Rectangle<float> card, float cornerRadius, float shadowAlpha,
                              int shadowRadius, int shadowOffsetY, juce::Colour fill, juce::Colour outline,
                              float outlineWidth)
{
    juce::Path path;
    if (cornerRadius > 0.0f)
        path.addRoundedRectangle(card, cornerRadius);
    else
        path.addRectangle(card);

    if (shadowAlpha > 0.0f)
        juce::DropShadow(juce::Colours::black.withAlpha(shadowAlpha), shadowRadius, { 0, shadowOffsetY })
            .drawForPath(g, path);

    g.setColour(fill);
    g.fillPath(path);

    if (! outline.isTransparent())
    {
        g.setColour(outline);
        g.strokePath(path,
                     juce::PathStrokeType(outlineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
} // namespace ui_core::painting
