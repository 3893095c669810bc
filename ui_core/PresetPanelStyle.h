#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{
// The look and grid of the preset bar: its card (fill, outline, shadow), the width of the
// save column and the gap between the columns.
struct PresetPanelStyle
{
    juce::Colour backgroundColour = juce::Colours::black;
    float backgroundAlpha = 1.0f;
    juce::Colour borderColour = juce::Colours::white;
    float borderAlpha = 0.0f; // outline drawn only above 0
    float borderWidth = 1.0f;
    float cornerRadius = 6.0f; // above 0 rounds the card
    float shadowAlpha = 0.06f; // shadow drawn only above 0
    int shadowOffsetY = 1;
    int shadowRadius = 3;
    int saveColumnWidth = 40;
    int gap = 6;

    // Colours by value, floats with == (a NaN always differs).
    bool operator==(const PresetPanelStyle&) const = default;
};
} // namespace ui_core
