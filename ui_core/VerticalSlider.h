#pragma once

#include "ui_core/SliderTextEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
struct VerticalSliderStyle
{
    juce::Colour outlineColour = juce::Colour(0xff808080);
    juce::Colour outlineHoverColour = juce::Colour(0xffd3d3d3);
    juce::Colour outlineDragColour = juce::Colours::white;
    juce::Colour outlineDisabledColour = juce::Colour(0xff555555);
    juce::Colour fillColour = juce::Colour(0xffd3d3d3);
    juce::Colour fillHoverColour = juce::Colours::white;
    juce::Colour fillDragColour = juce::Colours::white;
    juce::Colour fillDisabledColour = juce::Colour(0xff808080);
    juce::Colour trackColour {};
    juce::Colour focusRingColour {};
    float outlineThickness = 1.0f;
    int inset = 2;
    float cornerRadius = 0.0f;
    float trackPadding = 3.0f;
    float markerHeight = 0.0f;
    float markerBlend = 0.15f;
    float markerAlpha = 1.2f; // times the outline colour's alpha, 0..2
    float fillBrighten = 0.1f;
    bool showFocusRing = false;
    juce::String caption;
    juce::Colour captionColour = juce::Colour(0xffd3d3d3).withAlpha(0.25f);
    juce::Colour captionHoverColour = juce::Colour(0xffd3d3d3).withAlpha(0.7f);
    juce::Colour captionDragColour = juce::Colour(0xffd3d3d3).withAlpha(0.9f);
    int captionOffsetY = 3;

    bool operator==(const VerticalSliderStyle&) const = default;
};

// The lane fader: a filled bar in a rounded track, a marker on the fill top, a caption.
// A drag moves the value relative to the press; it never jumps to the pointer.
class VerticalSlider : public juce::Slider
{
public:
    VerticalSlider();

    void setStyle(const VerticalSliderStyle& newStyle);
    const VerticalSliderStyle& getStyle() const noexcept { return style; }
    SliderTextEntry& getTextEntry() noexcept { return textEntry; }
    juce::Rectangle<float> trackArea() const;
    // The marker's colour in the current state.
    juce::Colour markerColour() const;

    std::function<void()> onDoubleClick;
    double modulatedValue = 0.0;
    bool showModulatedValue = false;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    std::pair<juce::Colour, juce::Colour> stateColours() const;

    VerticalSliderStyle style;
    SliderTextEntry textEntry { *this };
    bool isHovered = false, isDragging = false;
    double dragStartValue = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VerticalSlider)
};

// A modulation depth over a fader: a line along the track's right edge, the segment from
// the fader's value to value plus depth, and a thumb there that drags the depth.
class DepthThumb : public juce::Component
{
public:
    std::function<void(double)> onDepthChange;
    std::function<void()> onDragStarted, onDragEnded;
    std::function<void(bool)> onHoverChange;
    std::function<void(double)> onDoubleClickDepth;
    std::function<void()> onDoubleClick;

    juce::Colour lineColour, depthColour;
    float thumbSize = 9.0f;
    float lineWidth = 2.0f;
    float spareSize = 2.5f;
    double depth = 0.0, baseValue = 0.0, minimum = 0.0, maximum = 1.0;
    bool showThumb = false, showAtZero = false;
    juce::Rectangle<float> trackBounds;

    // The thumb square, flush with the track's right edge.
    juce::Rectangle<float> thumbArea() const;
    bool hitsThumb(juce::Point<float> p) const;

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    float levelOf(double value) const;
    void setHovered(bool hovered, bool alwaysRepaint);

    bool isHovered = false, isDragging = false;
};
} // namespace ui_core
