#pragma once

// The pop-up cards over the settings strip: the In/Out/Mix knobs, the hysteresis loop
// width and the surge time. They own their knobs and captions and paint the card behind
// them; they know no parameters and never show or hide themselves. Message thread only.

#include "ui_core/Rotary3DKnob.h"
#include "ui_core/StyleRecords.h"
#include "ui_core/TextLabel.h"

#include <memory>

namespace ui_panels
{
// The look a card has before its owner applies a role preset. The record's spare int is
// the gap between knob columns when sizing the dial.
ui_core::MixerControlsPanelStyle defaultCardStyle();
// The card: top corners rounded, drop shadow when its alpha is above 0, fill and outline.
void paintSettingsCard(juce::Graphics& g, juce::Rectangle<int> bounds, const ui_core::MixerControlsPanelStyle& style);

class MixerControlsPanel : public juce::Component
{
public:
    MixerControlsPanel();

    void setStyle(const ui_core::MixerControlsPanelStyle& newStyle);
    const ui_core::MixerControlsPanelStyle& getStyle() const noexcept { return style; }
    int calculateOptimalDialSize() const;
    void setLinkComponent(juce::Component* component);
    void setUpperComponent(juce::Component* component);
    void setLinked(bool shouldBeLinked);
    bool isLinked() const noexcept { return linked; }

    ui_core::Rotary3DKnob& getInputKnob() noexcept { return *inputKnob; }
    ui_core::Rotary3DKnob& getOutputKnob() noexcept { return *outputKnob; }
    ui_core::Rotary3DKnob& getMixKnob() noexcept { return *mixKnob; }
    ui_core::TextLabel& getInputCaption() noexcept { return *inputCaption; }

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void replaceComponent(juce::Component*& slot, juce::Component* component);
    int captionHeight() const;

    ui_core::MixerControlsPanelStyle style;
    std::unique_ptr<ui_core::Rotary3DKnob> inputKnob, outputKnob, mixKnob;
    std::unique_ptr<ui_core::TextLabel> inputCaption, outputCaption, mixCaption;
    juce::Component* linkComponent = nullptr;
    juce::Component* upperComponent = nullptr;
    bool linked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerControlsPanel)
};

class HysteresisControlsPanel : public juce::Component
{
public:
    HysteresisControlsPanel();

    void setHysteresisActive(bool active);
    bool isHysteresisActive() const noexcept { return hysteresisActive; }
    void setStyle(const ui_core::MixerControlsPanelStyle& newStyle);
    const ui_core::MixerControlsPanelStyle& getStyle() const noexcept { return style; }
    void setDialSize(int size);
    int getDialSize() const noexcept { return dialSize; }
    void updateWidthTooltip();

    ui_core::Rotary3DKnob& getWidthKnob() noexcept { return *widthKnob; }
    ui_core::TextLabel& getCaption() noexcept { return *widthCaption; }

    // Accent with its accent colours taken from the secondary text colour.
    static ui_core::Rotary3DStyle dimmedKnobStyle();

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    ui_core::MixerControlsPanelStyle style;
    bool hysteresisActive = true;
    int dialSize = 56;
    std::unique_ptr<ui_core::Rotary3DKnob> widthKnob;
    std::unique_ptr<ui_core::TextLabel> widthCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HysteresisControlsPanel)
};

class SurgeControlsPanel : public juce::Component
{
public:
    SurgeControlsPanel();

    void setStyle(const ui_core::MixerControlsPanelStyle& newStyle);
    const ui_core::MixerControlsPanelStyle& getStyle() const noexcept { return style; }
    void setDialSize(int size);
    int getDialSize() const noexcept { return dialSize; }
    void updateDurationTooltip();

    ui_core::Rotary3DKnob& getDurationKnob() noexcept { return *durationKnob; }
    ui_core::TextLabel& getCaption() noexcept { return *durationCaption; }

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    ui_core::MixerControlsPanelStyle style;
    int dialSize = 56;
    std::unique_ptr<ui_core::Rotary3DKnob> durationKnob;
    std::unique_ptr<ui_core::TextLabel> durationCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SurgeControlsPanel)
};
} // namespace ui_panels
