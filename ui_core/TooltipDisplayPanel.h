#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
// Whether the pointer is over the component or one of its children. At rest the framework's
// record of the component under the mouse answers, which follows every move over our windows;
// only during a drag, where that record stays on the dragged component, is the window system
// asked where the pointer really is.
bool isPointerOver(const juce::Component& component);
// Whether the component and all its parents are visible in a window: isShowing without asking
// the window system whether that window is minimised, a round trip too dear for a check on
// every tick (nothing shown in a minimised window is seen either way).
bool isShownInWindow(const juce::Component& component);

// The status line that shows tooltips in place of pop-up windows. On every tick it takes
// its text from the provider or, failing that, from the tooltip client under the mouse;
// a text too long for the line waits 60 ticks, scrolls 1 px per tick (33 ms) to its end,
// waits 60 ticks and starts again.
class TooltipDisplayPanel : public juce::Component, public juce::Timer
{
public:
    static constexpr int kIdleInterval = 100;
    static constexpr int kScrollInterval = 33;
    static constexpr int kPauseTicks = 60;

    TooltipDisplayPanel();
    ~TooltipDisplayPanel() override;

    std::function<juce::String()> textProvider;
    juce::Colour backgroundColour { 0xff1a1a1a };
    juce::Colour textColour { 0xff888888 };
    juce::Font font { 14.0f };
    int padding = 16;
    float cornerRadius = 0.0f; // above 0: rounded background with the optional border
    juce::Colour borderColour {};
    float borderWidth = 0.0f;
    float backgroundAlpha = 1.0f; // multiplied into the background's alpha
    juce::Component* root = nullptr;
    juce::String text;
    float scrollOffset = 0.0f;
    int pauseTicks = 0;
    bool scrolling = false;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // Message thread: stops the panel's own clock, for an owner whose tick calls advance; one
    // clock fewer waking the message loop.
    void leavePollingToOwner();
    // The owner's tick, with the milliseconds since its last call: the panel polls once the
    // interval it is in (idle or scrolling) has passed, to the nearest call.
    void advance(int elapsedMs);

    // Where the pointer is on the screen: while a button is held, where the mouse source has
    // it (the pointer may be grabbed by another window), else where the desktop has it, as the
    // last mouse event over the process's windows gave it (the window system is asked only
    // while no event has come since the first panel was made). Asked once per poll: during the
    // panel's tick every call gets the tick's first answer.
    static juce::Point<int> pointerOnScreen();

private:
    juce::String textUnderMouse() const;
    // The interval the next poll waits, on the panel's own clock or the owner's.
    void pollEvery(int milliseconds);
    // How far the text is wider than the line (negative when it fits).
    float textOverflow();

    juce::String measuredText;
    juce::Font measuredFont;
    float measuredAvailable = 0.0f;
    float measuredOverflow = 0.0f;

    bool ownerPolls = false;
    int interval = kIdleInterval;
    int sinceLastPoll = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TooltipDisplayPanel)
};
} // namespace ui_core
