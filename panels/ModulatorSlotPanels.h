#pragma once

// The pop-up card of a modulator slot: one row of envelope-follower controls or one row
// of LFO controls, each with a plain and a secondary-colour style prepared for the owner,
// which binds them to the slot's parameters and shows the panel of the slot's type.
// Message thread only.

#include "ui_core/ChoiceCombos.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/NumberBox.h"
#include "ui_core/StyleRecords.h"

#include <memory>

namespace ui_panels
{
juce::String formatMsOrSeconds(double v);
juce::String formatHpfHz(double v);
juce::String formatLfoRateHz(double v);
juce::String formatLfoPhaseDeg(double v);
const juce::String& degreeSymbol();
juce::String widestPhaseValue();

int measureChoiceComboWidth(const ui_core::InlineComboBoxStyle& style, const juce::String& caption,
                            const juce::String& sample);
int measureGainBoxWidth(const ui_core::NumberBoxStyle& style);
int measureTimeBoxWidth(const ui_core::NumberBoxStyle& style, const juce::String& caption);
int measureHpfHzBoxWidth(const ui_core::NumberBoxStyle& style);
int measureLfoNumberBoxWidth(const ui_core::NumberBoxStyle& style, const juce::String& caption,
                             const juce::String& sample);

class ModSourcePanel : public juce::Component
{
public:
    ModSourcePanel();

    void setStyle(const ui_core::MixerControlsPanelStyle& newStyle);
    int getPreferredWidth() const;
    // Dresses the controls in the secondary styles (on) or the plain ones; nothing when
    // they already wear them.
    void setHighlighted(bool on);

    // Kept for the owner: the last envelope input applied, and whether the controls wear
    // their secondary styles.
    int lastInput = -1;
    bool highlighted = false;

    ui_core::NumberBox& getGainBox() noexcept { return *gainBox; }
    ui_core::NumberBox& getRiseBox() noexcept { return *riseBox; }
    ui_core::NumberBox& getFallBox() noexcept { return *fallBox; }
    ui_core::InlineComboBox& getInputCombo() noexcept { return *inputCombo; }
    ui_core::NumberBox& getHpfBox() noexcept { return *hpfBox; }

    ui_core::InlineComboBoxStyle comboStyle, comboSecondaryStyle;
    ui_core::NumberBoxStyle gainStyle, gainSecondaryStyle, timeStyle, timeSecondaryStyle, hpfStyle, hpfSecondaryStyle;

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void buildChildStyles();
    // Dresses the controls in the secondary styles or the plain ones, as `highlighted` says.
    void applyChildStyles();

    ui_core::MixerControlsPanelStyle style;
    std::unique_ptr<ui_core::NumberBox> gainBox, riseBox, fallBox;
    std::unique_ptr<ui_core::InlineComboBox> inputCombo;
    std::unique_ptr<ui_core::NumberBox> hpfBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModSourcePanel)
};

class LfoSourcePanel : public juce::Component
{
public:
    LfoSourcePanel();

    void setStyle(const ui_core::MixerControlsPanelStyle& newStyle);
    int getPreferredWidth() const;
    void setHighlighted(bool on);

    // Kept for the owner: the last LFO units and shape applied, and the secondary look.
    int lastUnits = -1;
    int lastShape = -1;
    bool highlighted = false;

    ui_core::InlineComboBox& getShapeCombo() noexcept { return *shapeCombo; }
    ui_core::NumberBox& getRateBox() noexcept { return *rateBox; }
    ui_core::InlineComboBox& getUnitsCombo() noexcept { return *unitsCombo; }
    ui_components::LfoDivFlavorCombo& getDivCombo() noexcept { return *divCombo; }
    ui_core::NumberBox& getPhaseBox() noexcept { return *phaseBox; }

    ui_core::InlineComboBoxStyle comboStyle, comboSecondaryStyle;
    ui_core::NumberBoxStyle numberStyle, numberSecondaryStyle;

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void buildLfoChildStyles();
    void applyChildStyles();

    ui_core::MixerControlsPanelStyle style;
    std::unique_ptr<ui_core::InlineComboBox> shapeCombo;
    std::unique_ptr<ui_core::NumberBox> rateBox;
    std::unique_ptr<ui_core::InlineComboBox> unitsCombo;
    std::unique_ptr<ui_components::LfoDivFlavorCombo> divCombo;
    std::unique_ptr<ui_core::NumberBox> phaseBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LfoSourcePanel)
};

class ModulatorSlotPanel : public juce::Component
{
public:
    ModulatorSlotPanel();

    void setStyle(const ui_core::MixerControlsPanelStyle& newStyle);

    ModSourcePanel& getEnvelopePanel() noexcept { return *envelopePanel; }
    LfoSourcePanel& getLfoPanel() noexcept { return *lfoPanel; }

    // Which panel the owner last chose to show, and where its layout puts the card: the x
    // of its right edge, its top and the smallest x its left edge may take.
    bool showsLfo = false;
    int anchorRight = 0, anchorTop = 0, anchorLeftLimit = 0;
    bool hasAnchor = false;

    void resized() override;

private:
    std::unique_ptr<ModSourcePanel> envelopePanel;
    std::unique_ptr<LfoSourcePanel> lfoPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModulatorSlotPanel)
};
} // namespace ui_panels

namespace ui_panels::slot_rules
{
// Which envelope controls take input: all of Gain, Rise, Fall and HPF unless the input is
// Off (0); the Input combo itself always does.
inline bool envelopeControlsEnabled(int input)
{
    return input != 0;
}

// Which LFO controls take input for shape h (0 Off) and units u (0 Hz, 1 BPM); the Shape
// combo itself always does.
struct LfoEnabling
{
    bool rate, units, division, phase;
    bool operator==(const LfoEnabling&) const = default;
};

inline LfoEnabling lfoEnabling(int shape, int units)
{
    const auto on = shape != 0;
    return { on && units != 1, on, on && units == 1, on && units == 1 };
}

// The modulation of a knob: c = depth1 x m1 + depth2 x m2 moves the base value by c times
// the knob's whole range, clamped into it.
inline double modulationAmount(double depth1, double m1, double depth2, double m2)
{
    return depth1 * m1 + depth2 * m2;
}

inline double modulatedValue(double base, double minimum, double maximum, double amount)
{
    return juce::jlimit(minimum, maximum, base + (maximum - minimum) * amount);
}

// Below this the knob shows no modulation indicator.
inline constexpr double kIndicatorThreshold = 0.000001;
} // namespace ui_panels::slot_rules
