/*
 * Holds the behaviour of overlays that cover a window, along with the drawing helpers and button
 * row their cards use. showOver sizes the overlay to the window, which makes resized() centre the
 * card that the subclass supplies; a press that lands on the overlay itself goes to the subclass's
 * clickedBesideCard. The helpers in dialog_card consume a content rectangle from the top down,
 * whereas DialogButtonRow works from the same rectangle's bottom edge.
 */
#include "gui/DialogOverlay.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/Typography.h"

#include <cmath>

namespace Gui
{
DialogOverlay::DialogOverlay(juce::Point<int> defaultCardSize) : defaultSize(defaultCardSize)
{
    // The overlay takes clicks itself, which keeps them from the window beneath, and still lets
    // its children receive theirs.
    setInterceptsMouseClicks(true, true);
}

void DialogOverlay::showOver(juce::Component& creator)
{
    // A creator without a parent is its own top-level component, so the overlay would then cover
    // just the creator.
    auto* top = creator.getTopLevelComponent();
    setBounds(top->getLocalBounds());
    // Adding it last puts it in front of the window's other children. The window does not take
    // ownership, so the overlay must be kept alive elsewhere.
    top->addAndMakeVisible(this);
}

void DialogOverlay::resized()
{
    auto& card = getCard();
    // Each dimension falls back on its own: with a default of 340 x 130, a card of 300 x 0 becomes
    // 300 x 130. A card that has already set its size keeps it when the window is resized.
    const int w = card.getWidth() > 0 ? card.getWidth() : defaultSize.x;
    const int h = card.getHeight() > 0 ? card.getHeight() : defaultSize.y;
    card.setBounds(getLocalBounds().withSizeKeepingCentre(w, h));
}

void DialogOverlay::mouseDown(const juce::MouseEvent& event)
{
    // Presses on the card reach the card or its controls, never here.
    if (event.eventComponent == this)
        clickedBesideCard();
}

//==============================================================================
namespace dialog_card
{
namespace Semantic = DesignTokens::Semantic;

juce::Rectangle<int> contentArea(juce::Rectangle<int> cardBounds)
{
    // A card smaller than its two margins gives an empty area rather than a negative size.
    return { cardBounds.getX() + kMargin, cardBounds.getY() + kMargin,
             juce::jmax(0, cardBounds.getWidth() - 2 * kMargin), juce::jmax(0, cardBounds.getHeight() - 2 * kMargin) };
}

void paintCard(juce::Graphics& g, juce::Rectangle<int> cardBounds, juce::Colour fill)
{
    const float radius = Semantic::shape().radiusDialog;
    const float t = Semantic::thickness().hairline;
    const auto r = cardBounds.toFloat();
    g.setColour(fill);
    g.fillRoundedRectangle(r, radius);
    g.setColour(Semantic::color().borderSubtle);
    // The outline is moved in by half its thickness because a stroke is drawn centred on its path;
    // on the bare bounds, its outer half would be clipped away.
    g.drawRoundedRectangle(
        { r.getX() + t / 2, r.getY() + t / 2, juce::jmax(0.0f, r.getWidth() - t), juce::jmax(0.0f, r.getHeight() - t) },
        radius, t);
}

juce::Font titleFont(bool roleSize)
{
    const auto font = ui_core::typography::make(DesignTokens::Typography::heading_medium()).font;
    return roleSize ? font : font.withHeight(19.26f);
}

juce::Font messageFont(bool roleSize)
{
    const auto font = ui_core::typography::make(DesignTokens::Typography::body_small()).font;
    return roleSize ? font : font.withHeight(14.98f);
}

int titleHeight(const juce::Font& font, const juce::String& title)
{
    // An empty title takes up no height of its own.
    if (title.isEmpty())
        return 0;
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, title, 0.0f, 0.0f);
    return (int) std::ceil(glyphs.getBoundingBox(0, -1, true).getHeight());
}

void paintTitle(juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& title, const juce::Font& font,
                juce::Colour colour)
{
    const auto line = area.removeFromTop(juce::jmin(area.getHeight(), titleHeight(font, title)));
    g.setColour(colour);
    g.setFont(font);
    g.drawText(title, line, juce::Justification::centredLeft, false);
    // The gap is limited to what is left, as the title line is, so the area never goes below zero
    // height.
    area.removeFromTop(juce::jmin(area.getHeight(), Semantic::space().sm));
}

juce::TextLayout layOutMessage(const juce::String& message, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString text;
    // The text goes in before the font and colour, since those setters apply to the characters
    // already present.
    text.setText(message);
    text.setFont(font);
    text.setColour(colour);
    text.setLineSpacing(1.2f);
    text.setJustification(juce::Justification::topLeft);
    text.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(text, juce::jmax(0.0f, width));
    return layout;
}

void paintMessage(juce::Graphics& g, juce::Rectangle<int>& area, const juce::TextLayout& layout)
{
    // The height is rounded up so that the last line keeps its fractional pixel: a layout 35.2
    // high takes 36, or less if the area has less.
    const auto box = area.removeFromTop(juce::jmin(area.getHeight(), (int) std::ceil(layout.getHeight())));
    juce::Graphics::ScopedSaveState clip(g);
    // Lines that do not fit are cut at the box's edge instead of running into the buttons below;
    // the saved state lifts the clip again on return.
    g.reduceClipRegion(box);
    layout.draw(g, box.toFloat());
}

void drawLine(juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& text, const juce::Font& font,
              juce::Colour colour, int height, juce::Justification justification)
{
    // The clamp lets a negative height take nothing and an excessive one take just what remains.
    const auto line = area.removeFromTop(juce::jlimit(0, area.getHeight(), height));
    g.setFont(font);
    g.setColour(colour);
    g.drawText(text, line, justification, true);
}

void skip(juce::Rectangle<int>& area, int gap)
{
    area.removeFromTop(juce::jlimit(0, area.getHeight(), gap));
}

void styleMessageOverlay(ui_core::ErrorOverlayPanel& overlay)
{
    const auto& c = Semantic::color();
    // The backdrop is 60 percent opaque, so the window stays faintly visible behind the card.
    overlay.backdropColour = c.surfaceInset.withAlpha(0.6f);
    overlay.cardColour = c.surface;
    overlay.cardBorderColour = c.borderSubtle;
    overlay.cornerRadius = Semantic::shape().radiusDialog;
    overlay.borderWidth = Semantic::thickness().hairline;
    // This is the margin contentArea uses, which lines these panels up with the cards drawn by the
    // helpers above.
    overlay.padding = kMargin;
    overlay.titleGap = Semantic::space().sm;
    overlay.titleColour = c.textPrimary;
    overlay.titleFont = titleFont();
    overlay.messageColour = c.textSecondary;
    overlay.messageFont = messageFont();
}
} // namespace dialog_card

//==============================================================================
DialogButtonRow::DialogButtonRow(juce::Rectangle<int> content)
    : left(content.getX()), right(content.getRight()), gap(DesignTokens::Semantic::space().xs)
{
    // In content lower than a button, the row shrinks to the content's height, and nothing is left
    // above it.
    height = juce::jmin(content.getHeight(), dialog_card::kButtonHeight);
    y = content.getBottom() - height;
    above = content.withTrimmedBottom(height);
}

void DialogButtonRow::placeFromRight(juce::Component& button, int width)
{
    const int w = juce::jlimit(0, getRemainingWidth(), width);
    button.setBounds(right - w, y, w, height);
    // The next button ends one gap further left: with edges 0 and 300 and a gap of 8, a button 80
    // wide covers 220 to 300 and moves the right edge to 212. The maximum stops the edge from
    // passing the left one when a button uses up the row.
    right = juce::jmax(left, right - w - gap);
}

void DialogButtonRow::placeFromLeft(juce::Component& button, int width)
{
    const int w = juce::jlimit(0, getRemainingWidth(), width);
    button.setBounds(left, y, w, height);
    // The mirror of placeFromRight. Both move edges of the same free span, so buttons placed from
    // either side do not overlap, and the first one placed sits outermost.
    left = juce::jmin(right, left + w + gap);
}
} // namespace Gui
