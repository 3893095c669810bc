/*
 * Declares two JUCE buttons and the style struct each one paints from. An owner passes styles
 * through the setters, which skip equal ones, but writes the value fields directly and must then
 * call repaint itself. Clicks and toggling stay with the JUCE base classes, except that the second
 * button hands right presses to a callback.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
// Colours defaulted with {} are transparent black, so the backgrounds and the bar track stay
// invisible until a style sets them.
struct InlineToggleButtonStyle
{
    juce::Colour labelColour = juce::Colour(0xff808080);
    juce::Colour switchOffColour = juce::Colour(0xff555555);
    juce::Colour switchOnColour = juce::Colour(0xff90ee90);
    juce::Colour ringOffColour {}; // alpha 0: switchOffColour
    juce::Colour ringOnColour {};  // alpha 0: switchOnColour
    bool showSwitch = true;
    // Outer diameter in pixels, ring included; ringThickness and dotInset are both taken off
    // inside it.
    float switchSize = 8.0f;
    float ringThickness = 0.0f;
    float dotInset = 0.0f;
    int rowGap = 2;
    bool showBar = false;
    float barHeight = 10.0f;
    float barBorderWidth = 1.0f;
    // Space between border and track on each side: with these defaults the track is 10 - 2 * (1 +
    // 2) = 4 high.
    float barPadding = 2.0f;
    float barCornerRadius = 4.0f;
    // Used only when the switch and the bar are both shown.
    int switchBarGap = 4;
    juce::Colour barFillOffColour = juce::Colour(0xff555555);
    juce::Colour barFillOnColour = juce::Colour(0xff90ee90);
    juce::Colour barBorderOffColour {}; // alpha 0: the fill colour
    juce::Colour barBorderOnColour {};
    juce::Colour barTrackColour {};
    juce::Colour backgroundOffColour {};
    juce::Colour backgroundOnColour {};
    juce::Colour hoverFillColour = juce::Colours::white;
    // Replaces the alpha of hoverFillColour rather than scaling it.
    float hoverFillAlpha = 0.1f;
    juce::Colour hoverOutlineColour = juce::Colours::white;
    float hoverOutlineAlpha = 0.3f;
    float hoverOutlineThickness = 1.0f;
    juce::Font font { 12.0f }; // carried for the presets; painting uses labelFont
    juce::Font labelFont { 12.0f };
    int paddingX = 6;
    int paddingY = 4;
    float cornerRadius = 4.0f;

    // Compares each field, so a new field takes part in setStyle's early return without further
    // code, provided its type has an operator==.
    bool operator==(const InlineToggleButtonStyle&) const = default;
};

// An on/off option: its label above a switch dot and/or a value bar.
class InlineToggleButton : public juce::ToggleButton
{
public:
    explicit InlineToggleButton(const juce::String& name);

    void setStyle(const InlineToggleButtonStyle& newStyle);
    const InlineToggleButtonStyle& getStyle() const noexcept { return style; }

    // A fraction of the track width; painting limits it to 0 to 1.
    float barValue = 0.0f; // written by the owner, then a repaint

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

private:
    InlineToggleButtonStyle style;
    bool hovering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InlineToggleButton)
};

struct ModSourceChipStyle
{
    juce::Colour labelColour = juce::Colour(0xff808080);
    juce::Colour secondaryTextColour = juce::Colour(0xff808080);
    juce::Colour secondaryActiveTextColour = juce::Colours::white;
    int rowGap = 2;
    juce::Colour backgroundColour {};
    juce::Colour hoverFillColour = juce::Colours::white;
    float hoverFillAlpha = 0.1f;
    juce::Colour hoverOutlineColour = juce::Colours::white;
    float hoverOutlineAlpha = 0.3f;
    float hoverOutlineThickness = 1.0f;
    float cornerRadius = 4.0f;
    juce::Font typeFont { 12.0f };
    juce::Font labelFont { 12.0f };
    int paddingX = 6;
    int paddingY = 4;
    // Swaps the content of the lower row: false draws text in typeFont, true draws the bar and
    // leaves text unpainted.
    bool showBar = false;
    float barHeight = 10.0f;
    float barBorderWidth = 1.0f;
    float barPadding = 2.0f;
    float barCornerRadius = 4.0f;
    juce::Colour barFillColour = juce::Colour(0xff808080);
    juce::Colour barFillActiveColour = juce::Colours::white;
    juce::Colour barBorderColour = juce::Colour(0xff808080);
    juce::Colour barBorderActiveColour = juce::Colours::white;
    juce::Colour barTrackColour {};

    bool operator==(const ModSourceChipStyle&) const = default;
};

// One modulator slot: its label over the modulator type or a value bar; a second style
// while its slot is the one shown; right-clicks go to the owner.
class ModSourceChip : public juce::Button
{
public:
    explicit ModSourceChip(const juce::String& name);

    void setStyle(const ModSourceChipStyle& newStyle);
    void setHighlightedStyle(const ModSourceChipStyle& newStyle);
    // Gives the normal style even while the highlighted one is being painted.
    const ModSourceChipStyle& getStyle() const noexcept { return normalStyle; }
    const ModSourceChipStyle& getHighlightedStyle() const noexcept { return highlightedStyle; }

    // Called on the press, not the release. If left empty, a right press does nothing.
    std::function<void(const juce::MouseEvent&)> onRightClick;
    // Written by the owner, each followed by a repaint.
    juce::String text;
    // active picks the active text or bar colours, panelOpen keeps the hover layer on without the
    // pointer, and highlighted switches to the whole second style.
    bool active = false, panelOpen = false, highlighted = false;
    float barValue = 0.0f;

    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    ModSourceChipStyle normalStyle, highlightedStyle;
    bool hovering = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModSourceChip)
};
} // namespace ui_core
