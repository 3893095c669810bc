/*
 * Draws and drives two vertical controls. VerticalSlider paints a track, a fill and a marker from
 * its style, and turns a drag into a change relative to the value at the press; while its text
 * entry is active, presses and drags are ignored. DepthThumb shows a depth as the stretch between
 * a base value and base plus depth, and a drag sets the depth from the pointer's absolute height.
 * Both keep hover and drag flags in their mouse handlers; VerticalSlider picks its colours by
 * them, while DepthThumb reports changes through optional callbacks.
 */
#include "ui_core/VerticalSlider.h"

#include <cmath>

namespace ui_core
{
VerticalSlider::VerticalSlider() : juce::Slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    setWantsKeyboardFocus(true);
    setSliderSnapsToMousePosition(false);
}

void VerticalSlider::setStyle(const VerticalSliderStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

// The track lies inside the inset, the outline and the padding. With an inset of 2, a padding of
// 1.5 and an outline of 1, a 40 x 100 component gives a track at 4.5, 4.5 of 31 x 91; sizes stop
// at 0 when the component is too small.
juce::Rectangle<float> VerticalSlider::trackArea() const
{
    const auto i = (float) style.inset;
    const auto w = (float) juce::jmax(0, getWidth() - 2 * style.inset);
    const auto h = (float) juce::jmax(0, getHeight() - 2 * style.inset);
    const auto p = juce::jmax(style.trackPadding, 0.0f) + style.outlineThickness;
    return { i + p, i + p, juce::jmax(0.0f, w - 2.0f * p), juce::jmax(0.0f, h - 2.0f * p) };
}

std::pair<juce::Colour, juce::Colour> VerticalSlider::stateColours() const
{
    if (! isEnabled())
        return { style.outlineDisabledColour, style.fillDisabledColour };
    // A fully transparent drag or hover colour counts as unset and gives way to the normal one.
    // The disabled pair is used as it is.
    auto orNormal = [](juce::Colour c, juce::Colour normal) { return c.getAlpha() != 0 ? c : normal; };
    if (isDragging)
        return { orNormal(style.outlineDragColour, style.outlineColour),
                 orNormal(style.fillDragColour, style.fillColour) };
    if (isHovered)
        return { orNormal(style.outlineHoverColour, style.outlineColour),
                 orNormal(style.fillHoverColour, style.fillColour) };
    return { style.outlineColour, style.fillColour };
}

juce::Colour VerticalSlider::markerColour() const
{
    const auto [outline, fill] = stateColours();
    const auto alpha = juce::jmin(1.0f, juce::jlimit(0.0f, 2.0f, style.markerAlpha) * outline.getFloatAlpha());
    return outline.interpolatedWith(fill, juce::jlimit(0.0f, 1.0f, style.markerBlend)).withAlpha(alpha);
}

void VerticalSlider::paint(juce::Graphics& g)
{
    const auto track = trackArea();
    const auto p = juce::jmax(style.trackPadding, 0.0f) + style.outlineThickness;
    const auto c = juce::jmax(style.cornerRadius, 0.0f);
    const auto innerCorner = juce::jmax(0.0f, c - p);
    const auto [outline, fill] = stateColours();

    if (style.trackColour.getAlpha() != 0)
    {
        g.setColour(style.trackColour);
        g.fillRoundedRectangle(track, innerCorner);
    }

    const auto v = showModulatedValue ? modulatedValue : getValue();
    const auto lo = getMinimum(), hi = juce::jmax(getMaximum(), getMinimum());
    // The lower bound on the span prevents a division by zero when minimum and maximum are equal.
    // A modulated value can lie outside the range, so the fill is held between empty and full; 2.5
    // in 0 to 10 fills a quarter.
    const auto q = (v - lo) / juce::jmax(hi - lo, 1e-12);
    const auto fillH = q < 0.0 ? 0.0f : q > 1.0 ? track.getHeight() : (float) q * track.getHeight();
    const auto fillTop = track.getBottom() - fillH;
    if (fill.getAlpha() != 0 && fillH > 0.0f)
    {
        const juce::Rectangle<float> bar(track.getX(), fillTop, track.getWidth(), fillH);
        if (style.fillBrighten > 0.0f)
            g.setGradientFill(
                { fill.brighter(style.fillBrighten), 0.0f, bar.getY(), fill, 0.0f, bar.getBottom(), false });
        else
            g.setColour(fill);
        g.fillRoundedRectangle(bar, innerCorner);
    }

    if (const auto h = style.markerHeight; h > 0.0f)
    {
        // Keeps the whole marker on the track, so at the minimum it sits on the bottom edge, not
        // half below it. On a track shorter than the marker the bottom limit, applied last, wins.
        auto centre = juce::jmax(fillTop, track.getY() + h / 2.0f);
        centre = juce::jmin(centre, track.getBottom() - h / 2.0f);
        g.setColour(markerColour());
        g.fillRect(juce::Rectangle<float>(track.getX(), centre - h / 2.0f, track.getWidth(), h));
    }

    if (outline.getAlpha() != 0)
    {
        const auto t = style.outlineThickness;
        const auto i = (float) style.inset;
        const auto w = (float) juce::jmax(0, getWidth() - 2 * style.inset);
        const auto hgt = (float) juce::jmax(0, getHeight() - 2 * style.inset);
        g.setColour(outline);
        g.drawRoundedRectangle({ i + t / 2.0f, i + t / 2.0f, juce::jmax(0.0f, w - t), juce::jmax(0.0f, hgt - t) },
                               juce::jmax(0.0f, c - t / 2.0f), t);
    }

    if (style.showFocusRing && hasKeyboardFocus(true))
    {
        g.setColour(style.focusRingColour);
        g.drawRect(getLocalBounds(), 1);
    }

    if (style.caption.isNotEmpty())
    {
        g.setColour(isDragging ? style.captionDragColour : isHovered ? style.captionHoverColour : style.captionColour);
        g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 10.0f, juce::Font::plain));
        g.drawText(style.caption,
                   juce::Rectangle<int>(style.inset, style.inset + style.captionOffsetY,
                                        juce::jmax(0, getWidth() - 2 * style.inset), 14),
                   juce::Justification::centredTop, false);
    }

    if (textEntry.isActive())
        textEntry.paintBackground(g);
}

void VerticalSlider::resized()
{
    textEntry.placeEditor();
    juce::Slider::resized();
}

void VerticalSlider::mouseEnter(const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void VerticalSlider::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void VerticalSlider::mouseDown(const juce::MouseEvent& e)
{
    if (textEntry.isActive())
        return;
    isDragging = true;
    dragStartValue = getValue();
    juce::Slider::mouseDown(e);
    repaint();
}

// The base handler is not called: the value comes from the whole travel since the press, so moves
// smaller than the slider's interval add up. The inner height covers the full range, or a tenth of
// it with Ctrl. At 96 px and a range of 0 to 1, 24 px upwards takes 0.5 to 0.75, or to 0.525 with
// Ctrl.
void VerticalSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (textEntry.isActive())
        return;
    const auto dy = (double) juce::roundToInt(e.position.y - e.mouseDownPosition.y);
    const auto innerH = juce::jmax(1, getHeight() - 2 * style.inset);
    const auto speed = e.mods.isCtrlDown() ? 0.1 : 1.0;
    const auto value = dragStartValue - dy / innerH * speed * (getMaximum() - getMinimum());
    setValue(juce::jlimit(getMinimum(), getMaximum(), value), juce::sendNotificationSync);
    repaint();
}

void VerticalSlider::mouseUp(const juce::MouseEvent& e)
{
    isDragging = false;
    juce::Slider::mouseUp(e);
    repaint();
}

void VerticalSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
    else
        textEntry.tryStart();
}

// The maximum is at the top. In a track from y 10 to 110 with a range of 0 to 1, 0.25 lies at 85.
// The result is not clamped; paint does that for itself.
float DepthThumb::levelOf(double value) const
{
    const auto r = (value - minimum) / juce::jmax(maximum - minimum, 1e-12);
    return trackBounds.getY() + trackBounds.getHeight() - (float) r * trackBounds.getHeight();
}

juce::Rectangle<float> DepthThumb::thumbArea() const
{
    const auto s = juce::jmax(thumbSize, 6.0f);
    return { trackBounds.getRight() - s, levelOf(baseValue + depth) - s / 2.0f, s, s };
}

bool DepthThumb::hitsThumb(juce::Point<float> p) const
{
    const auto level = baseValue + depth;
    if (! showThumb || level < minimum || level > maximum)
        return false;
    // The thumb takes the pointer 4 px beyond each side, so one of 6 px has a target of 14.
    const auto box = thumbArea().expanded(4.0f);
    return p.x >= box.getX() && p.y >= box.getY() && p.x < box.getRight() && p.y < box.getBottom();
}

void DepthThumb::paint(juce::Graphics& g)
{
    if (trackBounds.getWidth() <= 0.0f || trackBounds.getHeight() <= 0.0f || ! showThumb
        || (lineColour.getAlpha() == 0 && depthColour.getAlpha() == 0))
        return;
    const auto u = juce::jmax(thumbSize, 6.0f) / 2.0f;
    const auto lw = lineWidth > 1.0f ? lineWidth : 1.0f;
    const auto x = trackBounds.getRight() - u - lw / 2.0f;
    if (lineColour.getAlpha() != 0)
    {
        g.setColour(lineColour);
        g.fillRoundedRectangle(x, trackBounds.getY(), lw, trackBounds.getHeight(), lw / 2.0f);
    }
    const auto moved = std::abs(depth) > 1e-9;
    if (depthColour.getAlpha() == 0)
        return;
    g.setColour(depthColour);
    if (moved)
    {
        auto clampIn = [&](float y) { return juce::jlimit(trackBounds.getY(), trackBounds.getBottom(), y); };
        const auto a = clampIn(levelOf(baseValue)), b = clampIn(levelOf(baseValue + depth));
        g.fillRoundedRectangle(x, juce::jmin(a, b), lw, std::abs(b - a), lw / 2.0f);
    }
    if (moved || showAtZero)
    {
        auto dot = thumbArea();
        dot.setY(levelOf(juce::jlimit(minimum, maximum, baseValue + depth)) - dot.getHeight() / 2.0f);
        g.fillEllipse(dot);
    }
}

// The callback fires on changes only; alwaysRepaint lets enter and exit redraw even when the state
// stays the same.
void DepthThumb::setHovered(bool hovered, bool alwaysRepaint)
{
    if (hovered != isHovered)
    {
        isHovered = hovered;
        if (onHoverChange)
            onHoverChange(hovered);
        repaint();
    }
    else if (alwaysRepaint)
    {
        repaint();
    }
}

void DepthThumb::mouseMove(const juce::MouseEvent& e)
{
    setHovered(hitsThumb(e.position), false);
}

void DepthThumb::mouseEnter(const juce::MouseEvent& e)
{
    setHovered(hitsThumb(e.position), true);
}

void DepthThumb::mouseExit(const juce::MouseEvent&)
{
    setHovered(false, true);
}

void DepthThumb::mouseDown(const juce::MouseEvent& e)
{
    if (! hitsThumb(e.position))
        return;
    // Drag and release do nothing unless this is set, so a press beside the thumb starts no drag
    // and reports no end.
    isDragging = true;
    if (onDragStarted)
        onDragStarted();
    repaint();
}

void DepthThumb::mouseDrag(const juce::MouseEvent& e)
{
    // A track of no height has no level to follow (and would give a depth of NaN).
    if (! isDragging || ! (trackBounds.getHeight() > 0.0f))
        return;
    // The pointer's height gives a level, and the depth is that level less the base. With a track
    // from y 10 to 110, a range of 0 to 1 and a base of 0.3, a pointer at 30 gives 0.8 and so a
    // depth of 0.5; above the track the depth stops at 0.7.
    const auto r = juce::jlimit(0.0, 1.0, 1.0 - (double) (e.position.y - trackBounds.getY()) / trackBounds.getHeight());
    const auto d = juce::jlimit(minimum - baseValue, maximum - baseValue,
                                (maximum - minimum) * r + minimum - baseValue);
    // Moving sideways, or further beyond an end of the track, gives the same depth and reports
    // nothing.
    if (d == depth)
        return;
    depth = d;
    if (onDepthChange)
        onDepthChange(d);
    repaint();
}

void DepthThumb::mouseUp(const juce::MouseEvent&)
{
    if (! isDragging)
        return;
    isDragging = false;
    if (onDragEnded)
        onDragEnded();
    repaint();
}

void DepthThumb::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (! hitsThumb(e.position))
        return;
    // onDoubleClick takes precedence; onDoubleClickDepth is called just when it is unset, with the
    // depth as it stands.
    if (onDoubleClick)
        onDoubleClick();
    else if (onDoubleClickDepth)
        onDoubleClickDepth(depth);
}
} // namespace ui_core
