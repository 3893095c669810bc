#pragma once

// Helpers for tests of screen code: mouse events at any point of a component (the
// test window presses and releases at the centre), and the strongest alpha of a picture.

#include "Screen.h"

namespace grs_test
{
// A mouse event at a point of the component, through the window's peer. Drag events read
// the keyboard modifiers from the framework's current ones, so `keys` are set there too.
inline void mouseAt(grs_test::TestWindow& window, juce::Component& component, juce::Point<float> local, bool down,
                    juce::ModifierKeys keys = {})
{
    const auto at = window.content().getLocalPoint(&component, local);
    auto& mods = juce::ModifierKeys::currentModifiers;
    mods = mods.withoutFlags(juce::ModifierKeys::allKeyboardModifiers).withFlags(keys.getRawFlags());
    const auto buttons = down ? keys.withFlags(juce::ModifierKeys::leftButtonModifier) : keys;
    window.peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   grs_test::mouseEventTime());
    mods = mods.withoutFlags(juce::ModifierKeys::allKeyboardModifiers);
}

inline void clickAt(grs_test::TestWindow& window, juce::Component& component, juce::Point<float> local)
{
    window.moveTo(component, local);
    mouseAt(window, component, local, true);
    mouseAt(window, component, local, false);
}

inline int strongestAlpha(const juce::Image& image)
{
    int best = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax(best, (int) grs_test::pixel(image, x, y).getAlpha());
    return best;
}
} // namespace grs_test
