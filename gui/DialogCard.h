#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look every dialog card shares: a rounded card with an outline, a title line and
// wrapped message text inside a padded content area, and the overlay's centring of the
// card. Message thread only (the fonts and colours come from the current theme).
namespace Gui::dialog_look
{
// Space between the card's edge and its content, on every side.
inline constexpr int kPadding = 24;
inline constexpr int kButtonHeight = 28;
inline constexpr float kLineSpacing = 1.2f;

// heading_medium for titles and body_small for texts, at the dialogs' own heights, or at
// the role's own size when asked.
juce::Font titleFont(bool roleSize = false);
juce::Font textFont(bool roleSize = false);

// Fills the card and draws its outline.
void paintCard(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill);

// The ceiling of the height of the text's glyph box in one line.
int glyphHeight(const juce::Font& font, const juce::String& text);

// Text laid out top-left, wrapped at `width`, with the dialogs' line spacing.
juce::TextLayout wrapped(const juce::String& text, const juce::Font& font, juce::Colour colour, float width);

// Draws `text` on one line at the top of `area` (height limited to what remains) and
// takes that height off `area`.
void drawLine(juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& text, const juce::Font& font,
              juce::Colour colour, int height, juce::Justification justification);

// Draws a layout at the top of `area` and takes its (ceiled) height off `area`.
void drawLayout(juce::Graphics& g, juce::Rectangle<int>& area, const juce::TextLayout& layout);

// Takes min(gap, what remains) off the top of `area`.
void skip(juce::Rectangle<int>& area, int gap);

// Centres the card in the overlay with its own size, or with the default size when the
// card has none.
void centre(juce::Component& overlay, juce::Component& card, int defaultWidth, int defaultHeight);
} // namespace Gui::dialog_look
