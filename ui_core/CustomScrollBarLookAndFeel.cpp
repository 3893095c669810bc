/*
 * Paints a scroll bar as a track with the thumb over it, taking colours and corner radius from the
 * public members at each call.
 */
#include "ui_core/CustomScrollBarLookAndFeel.h"

namespace ui_core
{
void CustomScrollBarLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                               bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                               bool isMouseOver, bool isMouseDown)
{
    const auto track = isMouseOver ? trackHoverColour : trackColour;
    // The default track colour is fully transparent, so only a hovered track is filled then.
    if (track.getAlpha() != 0)
    {
        g.setColour(track);
        g.fillRect(x, y, width, height);
    }

    // Press is tested first and so wins over hover.
    g.setColour(isMouseDown ? thumbDownColour : isMouseOver ? thumbHoverColour : thumbColour);
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int>(x, y + thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int>(x + thumbStartPosition, y, thumbSize, height);
    g.fillRoundedRectangle(thumb.toFloat(), thumbCornerRadius);
}

int CustomScrollBarLookAndFeel::getDefaultScrollbarWidth()
{
    // The cast drops any fraction: 7.9 gives 7.
    return (int) scrollbarWidth;
}
} // namespace ui_core
