#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace ui_core
{
struct MixerDisplayStyle
{
    juce::Font valueFont { 14.0f };
    juce::Font labelFont { 14.0f };
    juce::Font unitFont { 14.0f };
    int justification = juce::Justification::centred; // carried; the labels are always centred
    juce::Colour labelColour = juce::Colour(0xff808080);
    juce::Colour valueColour = juce::Colour(0xffffffff);
    juce::Colour unitColour = juce::Colour(0xff808080);
    juce::Colour backgroundColour = juce::Colour(0xff555555);
    juce::Colour hoverBackgroundColour = juce::Colour(0xff555555);
    juce::Colour pressedBackgroundColour = juce::Colour(0xff555555);
    float backgroundAlpha = 1.0f;
    float hoverBackgroundAlpha = 1.0f;
    float pressedBackgroundAlpha = 1.0f;
    juce::Colour outlineColour = juce::Colour(0xffd3d3d3); // idle: not drawn
    juce::Colour hoverOutlineColour = juce::Colour(0xffd3d3d3);
    float outlineAlpha = 0.3f;
    float outlineThickness = 1.0f;
    float cornerRadius = 4.0f;
    int paddingX = 5;
    int paddingY = 5;

    bool operator==(const MixerDisplayStyle&) const = default;
};

// The IN / OUT / MIX readout of the settings strip. Its owner feeds it the three gain
// values (from any thread, as the parameters move) and, while hovered, it asks its owner
// to show the mixer controls.
class MixerDisplay : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    struct NumberUnit
    {
        juce::String value, unit, widthReference;
    };

    // 0 dB in, 0 dB out and 100 % mix until the owner sets them.
    MixerDisplay();
    ~MixerDisplay() override;

    // Any thread, the audio thread under host automation: stores and flags, nothing more;
    // the readout repaints on the message thread (pickUpParameterChanges).
    void setInputGainDb(float decibels);
    void setOutputGainDb(float decibels);
    void setMixPercent(float percent);

    void setStyle(const MixerDisplayStyle& newStyle);
    const MixerDisplayStyle& getStyle() const noexcept { return style; }
    void updateControlsVisibility();
    void setControlsVisible(bool shouldBeVisible);
    bool areControlsVisible() const noexcept { return controlsVisible; }

    // The three texts as painted: IN and OUT in dB with one decimal, MIX in whole percent.
    static juce::String gainText(float decibels);
    static juce::String mixText(float percent);
    juce::String getInputText() const { return gainText(inputGainDb.load()); }
    juce::String getOutputText() const { return gainText(outputGainDb.load()); }
    juce::String getMixText() const { return mixText(mixPercent.load()); }

    // Message thread: repaints when a parameter moved since the last call; true if so.
    // The readout's own poll calls it; an owner's tick may call it too.
    bool pickUpParameterChanges();
    // Message thread: stops the readout's own poll, for an owner whose tick (at least as
    // often) calls pickUpParameterChanges instead; one clock fewer waking the message loop.
    void leavePollingToOwner();

    void drawValueWithUnit(juce::Graphics& g, juce::Rectangle<float> area, const NumberUnit& item,
                           bool anchorNumberAtCentre) const;

    std::function<void()> onShowControls, onHideControls;
    std::function<bool()> isControlsHovered, isControlsInUse, isIndicatorHovered;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

private:
    void store(std::atomic<float>& value, float newValue);

    struct ChangePoll : juce::Timer
    {
        explicit ChangePoll(MixerDisplay& d) : display(d) {}
        void timerCallback() override { display.pickUpParameterChanges(); }
        MixerDisplay& display;
    };

    MixerDisplayStyle style;
    std::atomic<float> inputGainDb { 0.0f }, outputGainDb { 0.0f }, mixPercent { 100.0f };
    std::atomic<bool> changed { false };
    bool controlsVisible = false, hovered = false, pressed = false;
    ChangePoll poll { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerDisplay)
};

struct MixerIndicatorPillboxStyle
{
    juce::Font font { 14.0f };
    juce::Colour textColour = juce::Colour(0xff808080);
    juce::Colour activeTextColour = juce::Colour(0xff000000);
    juce::Colour outlineColour = juce::Colour(0xff808080);
    juce::Colour activeOutlineColour = juce::Colour(0xffffffff);
    juce::Colour activeFillColour = juce::Colour(0xffffffff);
    juce::Colour dividerColour = juce::Colour(0xff808080);
    float lineThickness = 1.0f;
    float cornerRadius = 4.0f;
    int paddingX = 4;
    int paddingY = 1;

    bool operator==(const MixerIndicatorPillboxStyle&) const = default;
};

// A pill of two halves, N (auto-normalize) and L (gain link). It mirrors the processor's
// two settings and asks its owner to toggle one on a click; it never changes them itself.
class MixerIndicatorPillbox : public juce::Component, public juce::SettableTooltipClient
{
public:
    MixerIndicatorPillbox();

    int getIntrinsicWidth() const;
    void setStyle(const MixerIndicatorPillboxStyle& newStyle);
    const MixerIndicatorPillboxStyle& getStyle() const noexcept { return style; }
    void setNormalizeActive(bool active);
    void setLinkActive(bool active);
    bool isNormalizeActive() const noexcept { return normalizeActive; }
    bool isLinkActive() const noexcept { return linkActive; }

    std::function<void(bool)> onNormalizeClicked, onLinkClicked;
    std::function<void(const juce::MouseEvent&)> onMouseEnter, onMouseExit;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    MixerIndicatorPillboxStyle style;
    bool normalizeActive = false, linkActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixerIndicatorPillbox)
};
} // namespace ui_core

namespace ui_components
{
// Lays its one child over its whole bounds.
class HarmonicBalanceDisplay : public juce::Component
{
public:
    void setChild(std::unique_ptr<juce::Component> newChild);
    juce::Component* getChild() const noexcept { return child.get(); }
    void resized() override;

private:
    std::unique_ptr<juce::Component> child;
};
} // namespace ui_components
