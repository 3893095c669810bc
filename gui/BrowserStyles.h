#pragma once

// What the preset browser's painted parts share, from the current design tokens at each
// call (so a theme change is picked up by calling again): their two fonts and the flat
// painted button of the toolbar and footer.

#include <juce_graphics/juce_graphics.h>

namespace Gui::BrowserStyle
{
juce::Font bodyFont();
juce::Font bodySmallFont();

// The flat look of the sort, Init, OK and (with no active tag) filter buttons: a field
// fill, a 1 px outline inside the bounds, both brighter while hovered; returns the label colour.
juce::Colour paintFlatButton(juce::Graphics& g, juce::Rectangle<int> bounds, bool hovered);
} // namespace Gui::BrowserStyle
