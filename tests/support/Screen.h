#pragma once

// Helpers for tests of screen code: a fixture that needs a display, a real desktop window
// whose peer receives synthesized mouse and key events (so they take the framework's own
// route), and pictures of components to sample.

#include "MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace grs_test
{
// A test that draws or opens windows. Without a display it is skipped, except in CI
// (CI set), where it fails: the test command always provides one there.
class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override;
};

// A top-level window on the desktop, away from the pointer's resting place, holding the
// components under test. Events go through its peer.
class TestWindow
{
public:
    explicit TestWindow(int width = 480, int height = 320);
    ~TestWindow();

    juce::Component& content() { return *window; }
    juce::ComponentPeer& peer();

    // Adds a component as a visible child at the given bounds.
    void add(juce::Component& component, juce::Rectangle<int> bounds);

    // Mouse through the peer, at a point in `component`'s coordinates (its centre when none).
    void moveTo(juce::Component& component);
    void moveTo(juce::Component& component, juce::Point<float> local);
    void press(juce::Component& component, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    void release(juce::Component& component);
    // A press at a point in `component`'s coordinates.
    void pressAt(juce::Component& component, juce::Point<float> local,
                 juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    // A release at a point in `component`'s coordinates (a drag ends where it was moved to).
    void releaseAt(juce::Component& component, juce::Point<float> local);
    void click(juce::Component& component, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    // A press and release at a point in `component`'s coordinates.
    void click(juce::Component& component, juce::Point<float> local,
               juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    // Moves the pointer to the window's bottom-right corner, off every child.
    void moveAway();

    // A key press through the peer: it reaches the component with keyboard focus.
    bool key(const juce::KeyPress& key);
    // Gives the component keyboard focus; true once it has it.
    bool focus(juce::Component& component);

private:
    void mouse(juce::Point<float> positionInWindow, juce::ModifierKeys buttons);

    std::unique_ptr<juce::Component> window;
    juce::ModifierKeys held;
    // The component a test last focused. The X server's FocusIn for a focus the window asked
    // for can arrive after the framework has already moved the focus into the window; the
    // framework then gives the focus to the window itself, as a window manager would not.
    juce::Component::SafePointer<juce::Component> focusedByTest;
};

// The time stamp of the mouse events the tests synthesize: the real clock plus the time tests
// let pass without waiting for it.
juce::int64 mouseEventTime();
// Moves the synthesized mouse events' clock on, as a pause would: the next press is not taken
// for the second of a double click.
void letMouseTimePass(int milliseconds);

// The first descendant of `root` with this component name, depth first; null when none.
juce::Component* findByName(juce::Component& root, const juce::String& name);

template <typename ComponentType>
ComponentType* findByName(juce::Component& root, const juce::String& name)
{
    return dynamic_cast<ComponentType*>(findByName(root, name));
}

// Waits, pumping the message loop, until the component has been deleted (an overlay removed
// at once goes on a later turn of the loop); false when it is still there after the time-out.
template <typename ComponentType>
bool waitUntilDeleted(const juce::Component::SafePointer<ComponentType>& component, int timeoutMs = 5000)
{
    return pumpUntil([&] { return component == nullptr; }, timeoutMs);
}

// A picture of the component as it paints now, at the given display scale.
juce::Image snapshot(juce::Component& component, float scale = 1.0f);

// The pixel at (x, y) of the picture, in the picture's own pixels.
juce::Colour pixel(const juce::Image& image, int x, int y);

// Colours equal within `tolerance` per channel (antialiasing and rounding).
bool near(juce::Colour a, juce::Colour b, int tolerance = 3);

// How many pixels of the area are within `tolerance` of the colour.
int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24);

// The colour `foreground` blended over `background`, as the renderer composites it.
juce::Colour over(juce::Colour background, juce::Colour foreground);
} // namespace grs_test
