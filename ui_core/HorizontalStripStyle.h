#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace ui_core
{
// Where a group of a horizontal strip is anchored. Any other value counts as Center.
enum class GroupAlignment : std::uint8_t
{
    Left = 0,
    Center = 1,
    Right = 2
};

// The look and spacing of a one-row strip: its card (fill, outline, shadow), the gaps
// between items and groups, its inner padding and the dividers between groups.
struct HorizontalStripStyle
{
    juce::Colour background = juce::Colours::black;
    float backgroundAlpha = 1.0f;
    juce::Colour border = juce::Colours::white;
    float borderAlpha = 0.0f; // outline drawn only above 0
    float borderThickness = 1.0f;
    float cornerRadius = 8.0f; // above 0 rounds the card
    float shadowAlpha = 0.08f; // shadow drawn only above 0
    int shadowOffsetY = 1;
    int shadowRadius = 2;
    int gap = 16;
    int paddingX = 12;
    int paddingY = 0;
    juce::Colour divider = juce::Colours::white;
    float dividerAlpha = 0.0f; // dividers drawn only above 0
    float dividerThickness = 1.0f;
    float dividerInset = 0.25f; // share of the height left free above and below, clamped to [0, 0.5]

    // Floats compare with ==, so a NaN always counts as a change.
    bool operator==(const HorizontalStripStyle&) const = default;
};
} // namespace ui_core
