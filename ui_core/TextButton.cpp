/*
 * Paints a caption button in three layers, fill, text and border, each choosing its colour from
 * the button state by its own order of precedence. The text rectangle is cached and depends only
 * on bounds and padding, so resizing and style changes recompute it. Setters that change nothing
 * return before any repaint.
 */
#include "ui_core/TextButton.h"

#include "ui_core/WidgetPainting.h"

namespace ui_core
{
TextButton::TextButton(juce::String name) : juce::Button(std::move(name)) {}

void TextButton::setText(const juce::String& text)
{
    if (text == caption)
        return;
    caption = text;
    updateTextArea();
    repaint();
}

void TextButton::setStyle(const TextButtonStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    updateTextArea();
    repaint();
}

void TextButton::resized()
{
    updateTextArea();
}

void TextButton::focusGained(FocusChangeType)
{
    repaint();
}

void TextButton::focusLost(FocusChangeType)
{
    repaint();
}

void TextButton::updateTextArea()
{
    textArea = painting::insetArea(getLocalBounds(), style.paddingX, style.paddingY);
}

void TextButton::paintButton(juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const bool toggled = getToggleState();
    const bool enabled = isEnabled();
    const auto& s = style;

    // Each state replaces the fill instead of blending over it, so a hoverAlpha of 0 shows no fill
    // on hover even when the base is opaque. A disabled button keeps the base fill, toggled or
    // not.
    juce::Colour fill = s.backgroundColour.withAlpha(s.backgroundAlpha);
    if (enabled)
    {
        if (toggled && isDown)
            fill = s.backgroundToggledColour.withAlpha(s.toggledDownAlpha);
        else if (toggled && isHighlighted)
            fill = s.backgroundToggledColour.withAlpha(s.toggledHoverAlpha);
        else if (toggled)
            fill = s.backgroundToggledColour.withAlpha(s.toggledAlpha);
        else if (isDown)
            fill = s.backgroundDownColour.withAlpha(s.downAlpha);
        else if (isHighlighted)
            fill = s.backgroundHoverColour.withAlpha(s.hoverAlpha);
    }
    if (! fill.isTransparent())
    {
        g.setColour(fill);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), s.cornerRadius);
    }

    // Unlike the fill, a press here outranks the toggle, and a toggled caption does not react to
    // hovering.
    juce::Colour text = s.textColour;
    if (! enabled)
        text = s.textDisabledColour;
    else if (isDown)
        text = s.textDownColour;
    else if (toggled)
        text = s.textToggledColour.getAlpha() != 0 ? s.textToggledColour : s.textColour;
    else if (isHighlighted)
        text = s.textHoverColour;

    if (caption.isNotEmpty())
    {
        // The cached area is empty before the first layout or when the padding uses up the box; it
        // is then worked out again from the current bounds.
        const auto area = (textArea.getWidth() > 0.0f && textArea.getHeight() > 0.0f)
                              ? textArea
                              : painting::insetArea(getLocalBounds(), s.paddingX, s.paddingY);
        g.setColour(text);
        g.setFont(s.font);
        // One line at a minimum scale of 1.0: a long caption is shortened, not squeezed.
        g.drawFittedText(s.upperCase ? caption.toUpperCase() : caption, area.toNearestInt(),
                         juce::Justification(s.justification), 1, 1.0f);
    }

    const auto border = isDown          ? s.borderDownColour
                        : toggled       ? s.borderToggledColour
                        : isHighlighted ? s.borderHoverColour
                                        : s.borderColour;
    painting::strokeOutline(g, getLocalBounds(), border, s.cornerRadius);
}
} // namespace ui_core
