#pragma once

#include "ui_core/TextButton.h"
#include "ui_core/ThemeOverrides.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
struct ThemeOverlayStyle
{
    juce::Colour backdropColour = juce::Colour(0xff000000); // the backdrop pair is carried, not drawn
    float backdropAlpha = 0.6f;
    juce::Colour panelColour = juce::Colour(0xff1a1a1a);
    juce::Colour outlineColour = juce::Colour(0xff333333);
    float cornerRadius = 12.0f;
    float outlineThickness = 1.0f;
    int padding = 24;
    int panelWidth = 320;
    juce::Colour titleColour = juce::Colour(0xffb3b3b3);
    juce::Font titleFont { 16.0f };
    juce::Colour labelColour = juce::Colour(0xff888888);
    juce::Font labelFont { 12.0f };
    juce::Colour valueColour = juce::Colour(0xffcccccc);
    juce::Font valueFont { 11.0f };
    juce::Colour trackColour = juce::Colour(0xff333333);
    juce::Colour thumbColour = juce::Colour(0xffaaaaaa);
    int rowHeight = 20;
    int rowGap = 16;
    int swatchSize = 20;
    float swatchRadius = 4.0f;
    TextButtonStyle buttonStyle;
    int buttonHeight = 28;
    int buttonGap = 8;

    bool operator==(const ThemeOverlayStyle&) const = default;
};

// The "Customize Colors" card drawn over the whole editor: two hue sliders, two
// saturation-scale sliders, a glow box and a glow-amount slider, with Reset, Cancel and
// OK. It keeps its own copy of the six theme values and reports them; it never writes the
// theme itself. The framework controls draw nothing of their own: the panel paints them.
// It never deletes itself: whoever answers onApply or onCancel takes it off its parent at
// once and deletes it asynchronously (ui_core::retireComponent), since those callbacks run
// inside the panel's own button and mouse handlers.
class ThemeOverlayPanel : public juce::Component
{
public:
    using ValuesCallback = std::function<void(float primaryHue, float secondaryHue, float primarySaturationScale,
                                              float secondarySaturationScale, bool glowEnabled, float glowIntensity)>;

    // The reset values: those of a fresh installation.
    static constexpr float kDefaultPrimaryHue = ThemeValues {}.primaryHue;
    static constexpr float kDefaultSecondaryHue = ThemeValues {}.secondaryHue;
    static constexpr float kDefaultSaturationScale = ThemeValues {}.primarySaturationScale;
    static constexpr bool kDefaultGlowEnabled = ThemeValues {}.glowEnabled;
    static constexpr float kDefaultGlowIntensity = ThemeValues {}.glowIntensity;

    ThemeOverlayPanel();

    ValuesCallback onChange;
    ValuesCallback onApply;
    std::function<void()> onCancel;

    // Copies the whole record and restyles the buttons; the layout follows at the next resize.
    void setStyle(const ThemeOverlayStyle& newStyle);
    const ThemeOverlayStyle& getStyle() const noexcept { return style; }

    // Writes the six values into the panel and its controls without any notification.
    void setValues(float newPrimaryHue, float newSecondaryHue, float newPrimarySaturationScale,
                   float newSecondarySaturationScale, bool newGlowEnabled, float newGlowIntensity);
    // The reset values, set silently, then one onChange.
    void reset();

    float getPrimaryHue() const noexcept { return primaryHue; }
    float getSecondaryHue() const noexcept { return secondaryHue; }
    float getPrimarySaturationScale() const noexcept { return primarySaturationScale; }
    float getSecondarySaturationScale() const noexcept { return secondarySaturationScale; }
    bool isGlowEnabled() const noexcept { return glowEnabled; }
    float getGlowIntensity() const noexcept { return glowIntensity; }
    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }

    // The card height for a style: every row, gap and the button row.
    static int cardHeightFor(const ThemeOverlayStyle& style);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    void setupSlider(juce::Slider& slider, const juce::String& name, double minimum, double maximum, double value,
                     float& target);
    void notifyChange();
    void paintTrack(juce::Graphics& g, const juce::Slider& slider, bool hue) const;

    ThemeOverlayStyle style;
    float primaryHue = kDefaultPrimaryHue;
    float secondaryHue = kDefaultSecondaryHue;
    float primarySaturationScale = kDefaultSaturationScale;
    float secondarySaturationScale = kDefaultSaturationScale;
    bool glowEnabled = kDefaultGlowEnabled;
    float glowIntensity = kDefaultGlowIntensity;

    juce::Slider primaryHueSlider, secondaryHueSlider, primarySaturationSlider, secondarySaturationSlider;
    juce::ToggleButton glowToggle;
    juce::Slider glowAmountSlider;
    TextButton okButton { "okBtn" }, cancelButton { "cancelBtn" }, resetButton { "resetBtn" };
    juce::Rectangle<int> panelBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ThemeOverlayPanel)
};
} // namespace ui_core
