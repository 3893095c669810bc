#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
struct TextLabelStyle
{
    juce::Font font { 14.0f };
    int justification = juce::Justification::centred;
    bool upperCase = false;
    juce::Colour textColour = juce::Colours::white;
    juce::Colour textDisabledColour = juce::Colours::grey;
    juce::Colour backgroundColour {}; // not drawn while its alpha is 0
    int paddingX = 0;
    int paddingY = 0;
    bool showFocusRing = false;
    juce::Colour focusRingColour {};
    float focusRingThickness = 1.0f;
    int minHeight = 0;

    bool operator==(const TextLabelStyle&) const = default;
};

// A styled one-line caption. It takes no mouse clicks, nor do its children.
class TextLabel : public juce::Component
{
public:
    explicit TextLabel(juce::String text);

    void setStyle(const TextLabelStyle& newStyle);
    const TextLabelStyle& getStyle() const noexcept { return style; }
    const juce::String& getText() const noexcept { return text; }

    // The smallest whole height that holds the font and the vertical padding.
    int getPreferredHeight() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void focusGained(FocusChangeType) override;
    void focusLost(FocusChangeType) override;

private:
    TextLabelStyle style;
    juce::String text;
    juce::Rectangle<float> textArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextLabel)
};

// A minimal one-line label whose owner writes the fields and repaints.
class DynamicLabel : public juce::Component
{
public:
    juce::Colour textColour = juce::Colours::lightgrey;
    juce::Colour highlightColour = juce::Colours::white;
    juce::Font font { 14.0f };
    int justification = juce::Justification::centred;
    juce::String text;
    bool highlighted = false;

    void paint(juce::Graphics& g) override;
};
} // namespace ui_core
