#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ui_core
{
struct IconButtonStyle
{
    juce::Colour iconColour = juce::Colours::lightgrey;
    juce::Colour iconHoverColour = juce::Colours::white;
    juce::Colour iconDownColour = juce::Colours::grey;
    juce::Colour iconDisabledColour = juce::Colours::grey;
    juce::Colour backgroundColour {}; // drawn with its own alpha
    juce::Colour backgroundHoverColour {};
    juce::Colour backgroundDownColour {};
    juce::Colour focusRingColour {};
    juce::Colour iconToggledColour {};
    juce::Colour backgroundToggledColour {}; // carried by the presets, not drawn
    juce::Colour toggledBorderColour {};
    float hoverAlpha = 0.0f;
    float downAlpha = 0.0f;
    float toggledAlpha = 0.0f; // the toggled alphas are carried, not read
    float toggledHoverAlpha = 0.0f;
    float toggledDownAlpha = 0.0f;
    float cornerRadius = 6.0f;
    int padding = 6;
    int iconSize = 24;
    bool showFocusRing = false;

    bool operator==(const IconButtonStyle&) const = default;
};

// A tinted SVG icon in a rounded box. The icon is drawn in one colour: every use of opaque
// black in the artwork takes the tint of the state; other colours stay as drawn. Tinting
// happens once per icon or style change into cached copies, never while painting.
class IconButton : public juce::Button
{
public:
    explicit IconButton(juce::String name);
    ~IconButton() override;

    // Text that does not parse as SVG leaves the button without an icon.
    void setSVG(const char* svgText);
    static std::unique_ptr<juce::Drawable> createDrawableFromSVG(const char* svgText);
    // A copy of the drawable with opaque black replaced by `colour`; none for none.
    static std::unique_ptr<juce::Drawable> tintedCopy(const juce::Drawable* drawable, juce::Colour colour);

    void setStyle(const IconButtonStyle& newStyle);
    const IconButtonStyle& getStyle() const noexcept { return style; }
    bool hasIcon() const noexcept { return icon != nullptr; }

    void rebuildIconCaches();
    void layoutIcon();

    void resized() override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

protected:
    void paintButton(juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    enum Tint
    {
        normal,
        hover,
        down,
        disabled,
        toggled,
        tintCount
    };

    IconButtonStyle style;
    std::unique_ptr<juce::Drawable> icon;
    std::array<std::unique_ptr<juce::Drawable>, tintCount> tintedIcons;
    bool showFocusRing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};
} // namespace ui_core
