#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
struct TextButtonStyle
{
    juce::Font font { 14.0f };
    int justification = juce::Justification::centred;
    bool upperCase = false;
    juce::Colour textColour = juce::Colours::white;
    juce::Colour textHoverColour = juce::Colours::white;
    juce::Colour textDownColour = juce::Colours::lightgrey;
    juce::Colour textDisabledColour = juce::Colours::grey;
    juce::Colour textToggledColour {}; // ignored while its alpha is 0
    juce::Colour backgroundColour {};
    juce::Colour backgroundHoverColour {};
    juce::Colour backgroundDownColour {};
    juce::Colour backgroundToggledColour {};
    juce::Colour borderColour {};
    juce::Colour borderHoverColour {};
    juce::Colour borderDownColour {};
    juce::Colour borderToggledColour {};
    juce::Colour focusRingColour {};
    float backgroundAlpha = 0.0f;
    float hoverAlpha = 0.0f;
    float downAlpha = 0.0f;
    float toggledAlpha = 0.0f;
    float toggledHoverAlpha = 0.0f;
    float toggledDownAlpha = 0.0f;
    float cornerRadius = 6.0f;
    int paddingX = 10;
    int paddingY = 6;
    int minWidth = 48; // size hints for owners
    int height = 28;
    bool showFocusRing = false;

    // Field by field: colours by value, floats with == (a NaN always differs), fonts by options.
    bool operator==(const TextButtonStyle&) const = default;
};

// A caption in a rounded box, painted wholly from its style. Clicks, tooltip and toggle
// state are the framework button's.
class TextButton : public juce::Button
{
public:
    // `name` is the component name, not the caption.
    explicit TextButton(juce::String name);

    void setText(const juce::String& text);
    const juce::String& getText() const noexcept { return caption; }

    // Does nothing, not even a repaint, when the style equals the held one.
    void setStyle(const TextButtonStyle& newStyle);
    const TextButtonStyle& getStyle() const noexcept { return style; }

    void resized() override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

protected:
    void paintButton(juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    void updateTextArea();

    TextButtonStyle style;
    juce::String caption;
    juce::Rectangle<float> textArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextButton)
};
} // namespace ui_core
