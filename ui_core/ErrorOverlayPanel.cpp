/*
 * Sizes and draws the card afresh on each paint, so a changed field needs only a repaint.
 * createThemed copies design tokens into the public fields, paint measures title and message,
 * centres a card around them and draws both, and mouseDown passes a press to the owner. Measuring
 * and drawing the message share the layout cached by messageLayout, the only state that painting
 * changes.
 */
#include "ui_core/ErrorOverlayPanel.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/Typography.h"

#include <cmath>

namespace ui_core
{
ErrorOverlayPanel::ErrorOverlayPanel()
{
    // Presses on the backdrop must land here and not on what lies beneath, and ordinary siblings
    // brought to the front must not cover the panel.
    setInterceptsMouseClicks(true, true);
    setAlwaysOnTop(true);
}

// Token values are copied, so a panel already built keeps its look when the theme changes later.
std::unique_ptr<ErrorOverlayPanel> ErrorOverlayPanel::createThemed(const juce::String& title,
                                                                   const juce::String& message)
{
    auto overlay = std::make_unique<ErrorOverlayPanel>();
    const auto& c = DesignTokens::Semantic::color();
    overlay->backdropColour = c.surfaceInset;
    overlay->cardColour = c.surface;
    overlay->cardBorderColour = c.borderSubtle;
    overlay->cornerRadius = DesignTokens::Semantic::shape().radiusDialog;
    overlay->borderWidth = DesignTokens::Semantic::thickness().hairline;
    overlay->maxCardWidth = 420;
    overlay->padding = 24;
    overlay->titleGap = DesignTokens::Semantic::space().sm;
    overlay->titleColour = c.textPrimary;
    overlay->titleFont = typography::make(DesignTokens::Typography::heading_medium()).font.withHeight(19.26f);
    overlay->messageColour = c.textSecondary;
    overlay->messageFont = typography::make(DesignTokens::Typography::body_small()).font.withHeight(14.98f);
    overlay->title = title;
    overlay->message = message;
    return overlay;
}

const juce::TextLayout& ErrorOverlayPanel::messageLayout(float width)
{
    width = juce::jmax(0.0f, width);
    // The clamped width can't equal the initial laidOutWidth of -1, so the first call does the
    // layout. Colour is part of the key because it is baked into the layout; any other attribute
    // that becomes variable must join both this test and the stored values.
    if (message != laidOutMessage || ! (messageFont == laidOutFont) || messageColour != laidOutColour
        || width != laidOutWidth)
    {
        juce::AttributedString text;
        text.append(message, messageFont, messageColour);
        text.setLineSpacing(1.2f);
        text.setJustification(juce::Justification::topLeft);
        text.setWordWrap(juce::AttributedString::byWord);
        layout.createLayout(text, width);
        laidOutMessage = message;
        laidOutFont = messageFont;
        laidOutColour = messageColour;
        laidOutWidth = width;
    }
    return layout;
}

void ErrorOverlayPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    g.fillAll(backdropColour);

    // The card never gets narrower than 200 px, even when that overflows a narrow area.
    const int cardWidth = juce::jmax(200, juce::jmin(w - 32, maxCardWidth));
    // At padding 24, w = 300 gives a card of min(268, 420) = 268 and 220 for text; w = 180 gives a
    // card of 200 that sticks out 10 px on either side.
    const float contentWidth = (float) (cardWidth - 2 * padding);

    juce::GlyphArrangement titleGlyphs;
    float titleHeight = 0.0f;
    int contentHeight = 2 * padding;
    if (title.isNotEmpty())
    {
        titleGlyphs.addLineOfText(titleFont, title, 0.0f, 0.0f);
        titleHeight = std::ceil(titleGlyphs.getBoundingBox(0, -1, true).getHeight());
        contentHeight += (int) titleHeight + titleGap;
    }
    if (message.isNotEmpty())
        contentHeight += (int) std::ceil(messageLayout(contentWidth).getHeight());

    const juce::Rectangle<int> card(x + w / 2 - cardWidth / 2, y + h / 2 - contentHeight / 2, cardWidth, contentHeight);
    g.setColour(cardColour);
    g.fillRoundedRectangle(card.toFloat(), cornerRadius);
    // A stroke is centred on its path, so insetting by half its width keeps the outline inside the
    // card.
    const auto half = borderWidth / 2.0f;
    g.setColour(cardBorderColour);
    g.drawRoundedRectangle(card.toFloat().getX() + half, card.toFloat().getY() + half,
                           juce::jmax(0.0f, (float) card.getWidth() - borderWidth),
                           juce::jmax(0.0f, (float) card.getHeight() - borderWidth), cornerRadius, borderWidth);

    auto content = card.reduced(padding).toFloat();
    content = { std::round(content.getX()), std::round(content.getY()),
                juce::jmax(0.0f, std::round(content.getWidth())), juce::jmax(0.0f, std::round(content.getHeight())) };

    if (title.isNotEmpty())
    {
        // Row and gap are capped by the height left, so the message area can't turn negative.
        const auto rowHeight = juce::jmin(titleHeight, content.getHeight());
        g.setColour(titleColour);
        g.setFont(titleFont);
        g.drawText(title, content.withHeight(rowHeight), juce::Justification::centredLeft, true);
        content.removeFromTop(rowHeight + juce::jmin((float) titleGap, content.getHeight() - rowHeight));
    }

    // This width equals contentWidth, so the layout measured above is reused.
    if (message.isNotEmpty())
        messageLayout(content.getWidth()).draw(g, content);
}

void ErrorOverlayPanel::mouseDown(const juce::MouseEvent&)
{
    // Nothing may follow this call; onDismiss is a member, so deleting the panel inside it would
    // destroy the function while it runs.
    if (onDismiss)
        onDismiss();
}
} // namespace ui_core
