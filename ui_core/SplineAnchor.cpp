/*
 * Draws draggable curve points and converts between a point's value, 0 to 1 on both axes, and its
 * pixels in the plot. Mouse events set a dot's flags and, if it is interactive, call its
 * callbacks, which setupAnchorCallbacks forwards to the collection's own. In a drag the dot
 * supplies only the pointer; the collection works out the new position, moves the dot and then
 * tells its owner. Plot area and scales must be set before dots are placed.
 */
#include "ui_core/SplineAnchor.h"

#include <algorithm>

namespace ui_core
{
SplineAnchor::SplineAnchor()
{
    setSize(sizeFor(style.hitRadius), sizeFor(style.hitRadius));
}

void SplineAnchor::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SplineAnchor::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void SplineAnchor::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
    if (interactive && onPressed)
        onPressed(this, position);
}

void SplineAnchor::mouseDrag(const juce::MouseEvent& e)
{
    dragPointer = e.getScreenPosition().toFloat();
    if (interactive && onDragged)
        onDragged(this, position);
}

void SplineAnchor::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    repaint();
    if (interactive && onReleased)
        onReleased(this, position);
}

bool SplineAnchor::hitTest(int x, int y)
{
    // Measured from the centre, so the square's corners let the mouse through: with side 20 and
    // hitRadius 9, (19, 10) gives 81 and hits, (17, 17) gives 98 and misses.
    const auto dx = (float) (x - getWidth() / 2), dy = (float) (y - getHeight() / 2);
    return dx * dx + dy * dy <= style.hitRadius * style.hitRadius;
}

void SplineAnchor::paint(juce::Graphics& g)
{
    const juce::Point<float> c((float) getWidth() * 0.5f, (float) getHeight() * 0.5f);
    auto circle = [&](float r) { return juce::Rectangle<float>(c.x - r, c.y - r, 2.0f * r, 2.0f * r); };
    if (hovered || pressed || selected)
    {
        g.setColour(style.haloColour.withAlpha(selected ? style.haloSelectedAlpha : style.haloAlpha));
        g.fillEllipse(circle(style.haloRadius));
    }
    const bool accent = (markA || markB) && style.accentColour.getAlpha() != 0;
    g.setColour(accent ? style.accentColour : style.fillColour);
    g.fillEllipse(circle(style.radius));
    if (style.outlineThickness > 0.0f)
    {
        g.setColour(style.outlineColour);
        g.drawEllipse(circle(style.radius), style.outlineThickness);
    }
}

SplineAnchorCollection::SplineAnchorCollection()
{
    setInterceptsMouseClicks(false, true);
}

SplineAnchorCollection::~SplineAnchorCollection()
{
    // The maps are declared after dots and would be destroyed before it, so the dots are deleted
    // here while the maps still exist.
    dots.clear();
}

void SplineAnchorCollection::resized()
{
    for (auto& dot : dots)
        updateAnchorPosition(dot.get());
}

void SplineAnchorCollection::updateAnchorPosition(SplineAnchor* dot) const
{
    if (dot == nullptr)
        return;
    double x = dot->position.x, y = dot->position.y;
    if (xScale == DisplayScale::Log)
        x = WaveformVisualizer::applyDisplayScale(x, DisplayScale::Log);
    if (yScale == DisplayScale::Log)
        y = WaveformVisualizer::applyDisplayScale(y, DisplayScale::Log);
    // With the plot at x 10, 200 wide, position.x 0.25 and hitRadius 9 give side 20 and left edge
    // 10 + 50 - 10 = 50, so the centre lands on 60. The y axis is flipped because values grow
    // upwards.
    const double s = 2.0 * style.hitRadius + 2.0;
    dot->setBounds((int) (plotArea.getX() + x * plotArea.getWidth() - s / 2.0),
                   (int) (plotArea.getY() + plotArea.getHeight() - y * plotArea.getHeight() - s / 2.0), (int) s,
                   (int) s);
}

void SplineAnchorCollection::setupAnchorCallbacks(SplineAnchor* dot)
{
    dot->onPressed = [this](SplineAnchor* d, juce::Point<double> p) {
        if (onPressed)
            onPressed(d, p);
    };
    dot->onReleased = [this](SplineAnchor* d, juce::Point<double> p) {
        if (onReleased)
            onReleased(d, p);
    };
    dot->onNotify = [this](SplineAnchor* d) {
        if (onNotify)
            onNotify(d);
    };
    dot->onDragged = [this](SplineAnchor* d, juce::Point<double>) {
        // Screen coordinates are used because the dot itself moves during the drag. With the plot
        // at x 10, 200 wide, a pointer at 60 gives 0.25; one at 300 gives 1.45, clamped to 1
        // below.
        const auto p = getLocalPoint(nullptr, d->dragPointer).toDouble();
        double x = plotArea.getWidth() > 0.0f ? (p.x - plotArea.getX()) / plotArea.getWidth() : 0.0;
        double y = plotArea.getHeight() > 0.0f ? 1.0 - (p.y - plotArea.getY()) / plotArea.getHeight() : 0.0;
        if (xScale == DisplayScale::Log)
            x = WaveformVisualizer::inverseDisplayScale(x, DisplayScale::Log);
        if (yScale == DisplayScale::Log)
            y = WaveformVisualizer::inverseDisplayScale(y, DisplayScale::Log);
        d->position = { std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0) };
        updateAnchorPosition(d);
        if (onDragged)
            onDragged(d, d->position);
    };
}
} // namespace ui_core
