#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ui_core
{
// The look of a popup menu: its item font and four colours of the framework menu.
struct ComboBoxPopupStyle
{
    juce::Font font { 14.0f };
    juce::Colour backgroundColour = juce::Colours::darkgrey;
    juce::Colour borderColour = juce::Colours::grey;
    juce::Colour textColour = juce::Colours::white;
    juce::Colour highlightedTextColour = juce::Colours::white;
    juce::Colour pressedTextColour = juce::Colours::white;
    juce::Colour disabledTextColour = juce::Colours::grey;
    juce::Colour faintBorderColour = juce::Colours::black.withAlpha(0.25f);
    juce::Colour highlightedBackgroundColour = juce::Colours::grey.withAlpha(0.3f);
    juce::Colour pressedBackgroundColour = juce::Colours::grey.withAlpha(0.5f);
    juce::Colour softBorderColour = juce::Colours::grey;
    float cornerRadius = 6.0f;
    int itemPaddingX = 12;
    int itemPaddingY = 6;
    int borderSize = 1;

    bool operator==(const ComboBoxPopupStyle&) const = default;
};

// The popup-menu look of every menu of the interface: the framework's own drawing with the
// style's font and colours.
class ComboBoxPopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Sets the menu's colour ids only when the style differs from the held one: a default
    // style leaves the framework's colours in place.
    void setStyle(const ComboBoxPopupStyle& newStyle);
    const ComboBoxPopupStyle& getStyle() const noexcept { return style; }

    juce::Font getPopupMenuFont() override;

private:
    ComboBoxPopupStyle style;
};

struct InlineComboBoxStyle
{
    juce::Font valueFont { 14.0f };
    juce::Font labelFont { 14.0f };
    int justification = juce::Justification::centred;
    juce::Colour labelColour = juce::Colours::grey;
    juce::Colour valueColour = juce::Colours::white;
    int labelValueGap = 2;
    juce::Colour hoverFillColour {};
    float hoverFillAlpha = 0.05f;
    juce::Colour hoverOutlineColour = juce::Colours::lightgrey;
    float hoverOutlineAlpha = 0.8f;
    float hoverOutlineThickness = 1.0f;
    float cornerRadius = 4.0f;
    int paddingX = 6;
    int paddingY = 6;
    ComboBoxPopupStyle popup;

    bool operator==(const InlineComboBoxStyle&) const = default;
};

// A compact choice control: its caption (upper-cased) above the current value, a hover
// box, and a popup menu of its options. Setting the selection from the model never calls
// onChange; every pick in the menu does, also a repeat of the current one.
class InlineComboBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Option
    {
        juce::String text;      // shown in the menu
        juce::String shortText; // shown in the box when not empty
        int id = 0;
    };

    explicit InlineComboBox(juce::String label);

    void addOption(const juce::String& text, int id, const juce::String& shortText = {});
    void setStyle(const InlineComboBoxStyle& newStyle);
    const InlineComboBoxStyle& getStyle() const noexcept { return style; }
    void showPopupMenu();

    void setSelectedId(int id);
    int getSelectedId() const noexcept { return selectedId; }
    const juce::String& getLabel() const noexcept { return label; }
    const std::vector<Option>& getOptions() const noexcept { return options; }
    ComboBoxPopupLookAndFeel& getPopupLookAndFeel() noexcept { return popupLookAndFeel; }

    std::function<void(int)> onChange;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;

protected:
    // The hover box and the texts; without the label row the value takes the padded box.
    void paintContent(juce::Graphics& g, const juce::String& valueText, bool withLabel);
    // The selected option's short text (else its text), empty when none is selected.
    juce::String selectedText() const;

private:
    void choose(int id);

    InlineComboBoxStyle style;
    ComboBoxPopupLookAndFeel popupLookAndFeel;
    juce::String label;
    std::vector<Option> options;
    int selectedId = -1;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InlineComboBox)
};
} // namespace ui_core
