#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
// Thin themed scroll bars: a flat track drawn only when coloured and a rounded thumb whose
// colour follows hover and press. Everything else is the framework's. The owner writes
// the members and restyles the same way on a theme change.
class CustomScrollBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Colour thumbColour = juce::Colours::grey.withAlpha(0.3f);
    juce::Colour thumbHoverColour = juce::Colours::grey.withAlpha(0.5f);
    juce::Colour thumbDownColour = juce::Colours::lightgrey.withAlpha(0.7f);
    juce::Colour trackColour {};
    juce::Colour trackHoverColour = juce::Colours::darkgrey.withAlpha(0.1f);
    float scrollbarWidth = 8.0f;
    float thumbCornerRadius = 2.0f;

    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
};
} // namespace ui_core
