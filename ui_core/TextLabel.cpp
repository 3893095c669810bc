/*
 * Two caption painters: one driven by a style record, with a cached text area, optional background
 * and focus ring, the other reading plain fields on each paint. The cached area follows bounds and
 * padding, so both a resize and a style change recompute it.
 */
#include "ui_core/TextLabel.h"

#include "ui_core/WidgetPainting.h"

#include <cmath>

namespace ui_core
{
TextLabel::TextLabel(juce::String labelText) : text(std::move(labelText))
{
    setInterceptsMouseClicks(false, false);
}

void TextLabel::setStyle(const TextLabelStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    textArea = painting::insetArea(getLocalBounds(), style.paddingX, style.paddingY);
    repaint();
}

int TextLabel::getPreferredHeight() const
{
    // Rounded up so the font is not cut: a 14.5 high font with paddingY 3 needs 20.5 and gives 21,
    // while a minHeight of 28 would win and give 28.
    return (int) std::ceil(juce::jmax((float) style.minHeight, style.font.getHeight() + 2.0f * (float) style.paddingY));
}

void TextLabel::resized()
{
    textArea = painting::insetArea(getLocalBounds(), style.paddingX, style.paddingY);
}

void TextLabel::focusGained(FocusChangeType)
{
    // Focus alters nothing but the ring, so without one there is nothing to redraw.
    if (style.showFocusRing)
        repaint();
}

void TextLabel::focusLost(FocusChangeType)
{
    if (style.showFocusRing)
        repaint();
}

void TextLabel::paint(juce::Graphics& g)
{
    if (style.backgroundColour.getAlpha() != 0)
    {
        g.setColour(style.backgroundColour);
        g.fillRect(getLocalBounds());
    }

    if (style.showFocusRing && hasKeyboardFocus(true))
    {
        // The ring straddles the component's edge: with thickness 2 the rectangle starts at -1 and
        // the stroke reaches inwards to 1. Focus held by a child counts too.
        const auto t = style.focusRingThickness;
        g.setColour(style.focusRingColour);
        g.drawRect(juce::Rectangle<float>(-t / 2.0f, -t / 2.0f, (float) getWidth() + t, (float) getHeight() + t), t);
    }

    if (text.isEmpty())
        return;
    const auto area = (textArea.getWidth() > 0.0f && textArea.getHeight() > 0.0f)
                          ? textArea
                          : painting::insetArea(getLocalBounds(), style.paddingX, style.paddingY);
    g.setColour(isEnabled() ? style.textColour : style.textDisabledColour);
    g.setFont(style.font);
    g.drawFittedText(style.upperCase ? text.toUpperCase() : text, area.toNearestInt(),
                     juce::Justification(style.justification), 1, 1.0f);
}

void DynamicLabel::paint(juce::Graphics& g)
{
    g.setColour(highlighted ? highlightColour : textColour);
    g.setFont(font);
    g.drawText(text, getLocalBounds().toFloat(), juce::Justification(justification), true);
}
} // namespace ui_core
