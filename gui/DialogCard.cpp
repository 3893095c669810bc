/*
 * Provides the shared drawing and measuring steps for dialog cards. A painter fills the card, then
 * passes one content rectangle through drawLine, drawLayout and skip, each of which takes its
 * share off the top, so the calls run in reading order. Heights are clamped to the space left, so
 * a card that is too small loses its lowest content first.
 */
#include "gui/DialogCard.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/Typography.h"

#include <cmath>

namespace Gui::dialog_look
{
juce::Font titleFont(bool roleSize)
{
    const auto font = ui_core::typography::make(DesignTokens::Typography::heading_medium()).font;
    return roleSize ? font : font.withHeight(19.26f);
}

juce::Font textFont(bool roleSize)
{
    const auto font = ui_core::typography::make(DesignTokens::Typography::body_small()).font;
    return roleSize ? font : font.withHeight(14.98f);
}

void paintCard(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour fill)
{
    const auto& shape = DesignTokens::Semantic::shape();
    const auto stroke = DesignTokens::Semantic::thickness().hairline;
    const auto card = bounds.toFloat();

    g.setColour(fill);
    g.fillRoundedRectangle(card, shape.radiusDialog);

    // A stroke is centred on its path, so the path is inset by half its width: a stroke of 1 on a
    // card 340 wide runs from 0.5 to 339.5 and stays within the bounds.
    const auto outline = juce::Rectangle<float>(card.getX() + stroke * 0.5f, card.getY() + stroke * 0.5f,
                                                juce::jmax(0.0f, card.getWidth() - stroke),
                                                juce::jmax(0.0f, card.getHeight() - stroke));
    g.setColour(DesignTokens::Semantic::color().borderSubtle);
    g.drawRoundedRectangle(outline, shape.radiusDialog, stroke);
}

int glyphHeight(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    // The count of -1 takes in all glyphs, and true includes whitespace. Rounding up keeps a
    // fractional height from cutting the glyphs.
    return (int) std::ceil(glyphs.getBoundingBox(0, -1, true).getHeight());
}

juce::TextLayout wrapped(const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::topLeft);
    attributed.setWordWrap(juce::AttributedString::byWord);
    attributed.setLineSpacing(kLineSpacing);
    attributed.append(text, font, colour);

    juce::TextLayout layout;
    // A width of zero or less, as on a card narrower than its padding, is raised to one pixel.
    layout.createLayout(attributed, juce::jmax(1.0f, width));
    return layout;
}

void drawLine(juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& text, const juce::Font& font,
              juce::Colour colour, int height, juce::Justification justification)
{
    const auto line = area.removeFromTop(juce::jlimit(0, area.getHeight(), height));
    g.setFont(font);
    g.setColour(colour);
    g.drawText(text, line, justification, true);
}

void drawLayout(juce::Graphics& g, juce::Rectangle<int>& area, const juce::TextLayout& layout)
{
    const auto height = juce::jlimit(0, area.getHeight(), (int) std::ceil(layout.getHeight()));
    const auto box = area.removeFromTop(height);
    // A text longer than the room left is cut at the room's edge, never drawn over the buttons.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(box);
    // The layout is given its full height even when the box was cut, so the clip region alone
    // decides what is hidden.
    layout.draw(g, box.toFloat().withHeight(layout.getHeight()));
}

void skip(juce::Rectangle<int>& area, int gap)
{
    area.removeFromTop(juce::jlimit(0, area.getHeight(), gap));
}

void centre(juce::Component& overlay, juce::Component& card, int defaultWidth, int defaultHeight)
{
    auto width = card.getWidth();
    auto height = card.getHeight();
    // One missing dimension replaces both: a card of 300 x 0 takes the default width as well as
    // the default height.
    if (width <= 0 || height <= 0)
    {
        width = defaultWidth;
        height = defaultHeight;
    }
    card.setBounds(overlay.getLocalBounds().withSizeKeepingCentre(width, height));
}
} // namespace Gui::dialog_look
