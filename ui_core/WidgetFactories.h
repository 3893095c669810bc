#pragma once

// Controls that appear in several places with one configuration, built in one call: the
// widget, its role preset or token-built style, and the framework properties every
// instance shares (range, options, size, tooltip). The caller adds it to a parent,
// positions it and attaches callbacks or parameters. Message thread only.

#include "ui_core/InlineComboBox.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TextButton.h"
#include "ui_core/VerticalSlider.h"

#include <memory>

class TextButtonFactory
{
public:
    // `name` is the component name; a non-empty `text` is both caption and tooltip.
    static std::unique_ptr<ui_core::TextButton> makeNeutralDarkButton(const juce::String& name,
                                                                      const juce::String& text);
};

class Rotary3DKnobFactory
{
public:
    // -24 to +24 dB in steps of 0.01.
    static std::unique_ptr<ui_core::Rotary3DKnob> makeGainDb();
    // The typed-value entry look of the factory's knobs, for knobs built with another range.
    static void styleTypedValueEntry(ui_core::Rotary3DKnob& knob);
};

class VerticalSliderFactory
{
public:
    // A continuous 0..1 lane fader; the owner writes the caption into its style.
    static std::unique_ptr<ui_core::VerticalSlider> makeAccentSlider();
};

class InlineComboBoxFactory
{
public:
    // "OS": ids 1 to 5 for 1x to 16x.
    static std::unique_ptr<ui_core::InlineComboBox> makeOversamplingCombo();
    // "Clip": ids 1 to 5 for the overflow modes Hard, Soft, Linear, Mirror, Surge (mode + 1).
    static std::unique_ptr<ui_core::InlineComboBox> makeClipCombo();
};

class ModSourceChipFactory
{
public:
    static std::unique_ptr<ui_core::ModSourceChip> makeModulatorChip(const juce::String& name,
                                                                     const juce::String& tooltip);
    // The chip's plain and highlighted styles from the current design tokens.
    static void applyModulatorChipStyles(ui_core::ModSourceChip& chip);
};
