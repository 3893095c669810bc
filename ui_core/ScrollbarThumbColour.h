#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_core
{
// Within the widget library: gives every scroll bar below `root` (at any depth, `root`
// itself not tested) the thumb colour.
void applyScrollbarThumbColour(juce::Component& root, juce::Colour colour);
} // namespace ui_core
