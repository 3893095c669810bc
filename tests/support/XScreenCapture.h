#pragma once

#include <juce_graphics/juce_graphics.h>

namespace grs_test
{
// What the X server shows in an area of the screen, read back from the root window: the
// only way to see what a hosted plug-in view drew into its own child window. A null image
// when there is no display or the area cannot be read.
juce::Image captureScreenArea(juce::Rectangle<int> area);
} // namespace grs_test
