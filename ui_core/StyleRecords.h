#pragma once

#include "ui_core/InlineComboBox.h"

#include <juce_graphics/juce_graphics.h>

namespace ui_core
{
// The look of a combo box. Every user of it hands only `popup` to a popup-menu look; the
// body fields are filled by the preset for owners that draw a box of their own.
struct ComboBoxStyle
{
    juce::Font font { 14.0f };
    int justification = juce::Justification::centredLeft;
    bool upperCase = false;
    juce::Colour textColour = juce::Colours::white;
    juce::Colour textHoverColour = juce::Colours::white;
    juce::Colour textDownColour = juce::Colours::white;
    juce::Colour textToggledColour = juce::Colours::white;
    juce::Colour textDisabledColour = juce::Colours::grey;
    juce::Colour dimTextColour = juce::Colours::grey;
    juce::Colour backgroundColour {};
    juce::Colour backgroundHoverColour {};
    juce::Colour backgroundDownColour {};
    juce::Colour backgroundToggledColour {};
    juce::Colour borderColour = juce::Colours::grey;
    juce::Colour borderHoverColour = juce::Colours::grey;
    juce::Colour borderDownColour = juce::Colours::grey;
    juce::Colour borderToggledColour = juce::Colours::grey;
    juce::Colour placeholderColour = juce::Colours::grey;
    juce::Colour arrowColour = juce::Colours::white;
    juce::Colour arrowHoverColour = juce::Colours::white;
    juce::Colour arrowDownColour = juce::Colours::white;
    juce::Colour arrowDisabledColour = juce::Colours::grey;
    float backgroundAlpha = 0.0f;
    float hoverAlpha = 0.0f;
    float downAlpha = 0.0f;
    float disabledAlpha = 0.0f;
    int borderWidth = 1;
    float cornerRadius = 6.0f;
    int paddingX = 10;
    int paddingY = 6;
    int minWidth = 48;
    int arrowSize = 10;
    int height = 28;
    bool showArrow = true;
    ComboBoxPopupStyle popup;

    bool operator==(const ComboBoxStyle&) const = default;
};

// The card of a settings-strip control panel: fill, outline, drop shadow, and the
// connector line from a control to its caption.
struct MixerControlsPanelStyle
{
    juce::Colour backgroundColour = juce::Colour(0xff2a2a2a);
    float backgroundAlpha = 0.7f;
    juce::Colour borderColour = juce::Colour(0xff444444);
    float borderAlpha = 0.8f;
    float borderThickness = 1.0f;
    float cornerRadius = 6.0f;
    float shadowAlpha = 0.14f; // the shadow is black at this alpha; none when 0 or less
    int shadowOffsetY = 4;
    int shadowRadius = 9;
    int spare = 4;
    int labelGap = 4;
    int padding = 2;
    float linkThickness = 1.5f;
    float linkCornerRadius = 6.0f;
    float linkInset = 3.0f;
    juce::Colour linkActiveColour = juce::Colours::white;
    float linkActiveAlpha = 1.0f;
    juce::Colour linkIdleColour = juce::Colours::white;
    float linkIdleAlpha = 0.25f;

    bool operator==(const MixerControlsPanelStyle&) const = default;
};

// The curve-editor panel's card and layout numbers: the background, corner, shadow, margin,
// plot gap and the two mixer heights.
struct TransferFunctionPanelStyle
{
    juce::Colour backgroundColour = juce::Colour(0xFF555555);
    float backgroundAlpha = 1.0f;
    float cornerRadius = 6.0f;
    float shadowAlpha = 0.06f; // black at this alpha; none when 0 or less
    int shadowOffsetY = 1;
    int shadowRadius = 3;
    int margin = 3;
    int plotTopGap = 32;         // between the resize handle and the plot
    int mixerHeight = 120;       // the lane mixer with its sliders
    int mixerCompactHeight = 66; // the lane mixer in Scan mode; also its minimum

    bool operator==(const TransferFunctionPanelStyle&) const = default;
};
} // namespace ui_core
