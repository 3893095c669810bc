#pragma once

#include "ui_core/SliderTextEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace ui_core
{
// Angles in radians, clockwise from 3 o'clock. The spare fields are carried and compared
// so presets can fill them; nothing draws them.
struct Rotary3DStyle
{
    juce::Colour spareColour1 {}, spareColour2 {}, spareColour3 {}, spareColour4 {};
    float spareFactor1 = 0.1f;
    juce::Colour spareColour5 {};
    float spareFactor2 = 0.2f;
    float spareFactor3 = 0.9f;
    juce::Colour trackColour {};    // transparent: the framework grey darkened
    juce::Colour valueArcColour {}; // transparent: pointerColour
    float trackThickness = 3.0f;
    float startAngle = 2.3561945f;
    float endAngle = 7.0685835f;
    juce::Colour spareColour6 {};
    float spareFactor4 = 8.0f;
    float pointerWidth = 2.0f;
    juce::Colour spareColour7 {};
    float spareFactor5 = 1.0f;
    bool showFocusRing = false;
    juce::Colour spareColour8 {}, spareColour9 {};
    juce::Colour bodyColour {};
    juce::Colour pointerColour {};
    juce::Colour spareColour10 {};
    int spareInset = 4;
    float spareRadius = 16.0f;
    float spareFactor6 = 1.08f;
    juce::Colour spareColour11 = juce::Colour(0xff000000).withAlpha(0.5f);

    bool operator==(const Rotary3DStyle&) const = default;
};

struct ModDepthRingStyle
{
    juce::Colour trackColour = juce::Colours::white;
    float trackAlpha = 0.18f;
    float trackThickness = 2.0f;
    juce::Colour depthColour = juce::Colours::white;
    float depthAlpha = 0.85f;
    float depthThickness = 2.5f;
    juce::Colour thumbColour = juce::Colours::white;
    float thumbAlpha = 1.0f;
    float thumbRadius = 4.5f;
    float minRadius = 22.0f;
    float hitTolerance = 8.0f;
    float halfSweep = 2.3561945f;

    bool operator==(const ModDepthRingStyle&) const = default;
};

// A ring over a knob that edits a bipolar modulation depth around the knob's position.
class ModDepthRing : public juce::Slider
{
public:
    ModDepthRing();

    bool hitTest(int x, int y) override;
    double valueFromMouse(juce::Point<float> p) const;
    // The radius drawn and hit-tested.
    float effectiveRadius() const;
    // Clockwise from 12 o'clock, in (-pi, pi].
    float angleOf(juce::Point<float> p) const;
    // The thumb's angle for the current depth, stopped at the arc's ends.
    float thumbAngle() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    ModDepthRingStyle style;
    float radius = -1.0f;
    float knobProportion = 0.5f;

private:
    // A press to its release is one drag for the slider's listeners (attachments gesture
    // on it, undo records it).
    std::optional<juce::Slider::ScopedDragNotification> drag;
};

// The rotary control: a cached shaded chrome with the value arc, pointer, highlights and
// focus ring on top; a double-click types the value.
class Rotary3DKnob : public juce::Slider
{
public:
    Rotary3DKnob();
    ~Rotary3DKnob() override;

    void setStyle(const Rotary3DStyle& newStyle);
    const Rotary3DStyle& getStyle() const noexcept { return style; }
    void setShowDepthRing(bool show);
    void setDepthRingStyle(const ModDepthRingStyle& ringStyle);
    void ensureDepthRing();
    ModDepthRing& getDepthRing();
    bool hasDepthRing() const noexcept { return depthRing != nullptr; }
    juce::String getActiveDragTooltip();
    SliderTextEntry& getTextEntry() noexcept { return textEntry; }

    // The value proportion, linear in the raw value, 0 for an empty range.
    double proportionOf(double value) const;
    // The pointer's base width after the size rules, for a knob area of side d.
    static float pointerWidthFor(float basePointerWidth, float d);
    // The chrome images in use (null before the first paint) and their pixel scale.
    const juce::Image& getChromeImage(bool active) const noexcept { return active ? chromeActiveImage : chromeImage; }
    float getChromeScale() const noexcept { return chromeScale; }

    bool externalHighlight = false;
    double modulatedValue = 0.0;
    bool showModulatedValue = false;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void valueChanged() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    struct Geometry
    {
        float cx, cy, d, r, arcRadius, a0, a1;
    };
    Geometry geometry() const;
    void renderChromeWithRim(juce::Graphics& g, float rimAlpha) const;
    void pushProportionToRing();
    void placeRing();
    void updateRingTooltip();

    Rotary3DStyle style;
    SliderTextEntry textEntry { *this };
    bool isHovered = false, isPressed = false;
    std::unique_ptr<ModDepthRing> depthRing;
    bool depthRingShown = false;
    juce::Image chromeImage, chromeActiveImage;
    float chromeScale = 0.0f;
    bool chromeValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Rotary3DKnob)
};
} // namespace ui_core
