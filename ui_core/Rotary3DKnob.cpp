/*
 * Draws a rotary slider and, on request, a second slider laid over it as a ring that edits a
 * modulation depth around the knob's position. The costly static shading is kept in two images,
 * idle and active; paint picks one and draws the arc, pointer and highlights over it. A new style,
 * a resize or the creation of the ring clears chromeValid, and the next paint renders both images
 * again. Value changes flow from the knob to the ring through knobProportion, while the ring's
 * depth never moves the knob.
 */
#include "ui_core/Rotary3DKnob.h"

#include <cmath>

namespace ui_core
{
namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;
constexpr float pi = juce::MathConstants<float>::pi;

// Angles run clockwise from 12 o'clock, as JUCE arcs do, so style angles measured from 3 o'clock
// need a quarter turn added first.
void strokeArc(juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
{
    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath(arc, juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Under the default rounding mode halves go to the even number: a depth of 0.125 gives 12.5 and
// shows as 12%, 0.375 shows as 38%.
juce::String depthTooltip(double depth)
{
    return "Modulation Depth: " + juce::String((int) std::nearbyint(depth * 100.0)) + "%";
}

// The pixel scale of a context: 1 for a plain translation, never below 1.
float physicalScale(juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    return scale > 1.0f ? scale : 1.0f;
}
} // namespace

ModDepthRing::ModDepthRing() : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setRange(-1.0, 1.0, 0.0);
    setValue(0.0, juce::dontSendNotification);
    setDoubleClickReturnValue(true, 0.0);
}

// A positive radius, set by the owning knob, wins. Otherwise the ring is fitted to its bounds with
// room for the thumb: 60 x 60 with the default style gives 30 - 4.5 = 25.5, and 40 x 40 would give
// 15.5 but is raised to minRadius, 22.
float ModDepthRing::effectiveRadius() const
{
    if (radius > 0.0f)
        return radius;
    return juce::jmax((float) juce::jmin(getWidth(), getHeight()) / 2.0f
                          - juce::jmax(style.depthThickness, style.thumbRadius),
                      style.minRadius);
}

float ModDepthRing::angleOf(juce::Point<float> p) const
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    // atan2 with y pointing down is already clockwise but starts at 3 o'clock. Adding a quarter
    // turn can pass pi: a point straight left gives pi + pi/2, which wraps to -pi/2.
    auto a = std::atan2(p.y - centre.y, p.x - centre.x) + halfPi;
    while (a > pi)
        a -= 2.0f * pi;
    while (a <= -pi)
        a += 2.0f * pi;
    return a;
}

// Accepts only a band around the arc, with a little slack at its ends. Everywhere else the mouse
// goes through to the knob below, which the ring's bounds cover.
bool ModDepthRing::hitTest(int x, int y)
{
    const auto p = juce::Point<float>((float) x, (float) y);
    const auto distance = p.getDistanceFrom(getLocalBounds().toFloat().getCentre());
    const auto r = effectiveRadius();
    if (distance < r - style.hitTolerance || distance > r + style.hitTolerance)
        return false;
    const auto a = angleOf(p);
    return a >= -style.halfSweep - 0.05f && a <= style.halfSweep + 0.05f;
}

double ModDepthRing::valueFromMouse(juce::Point<float> p) const
{
    // The exact centre has no direction, so the depth stays as it is.
    if (p == getLocalBounds().toFloat().getCentre())
        return getValue();
    auto a = angleOf(p);
    const auto h = style.halfSweep;
    // The gap under the arc in quarters: next to an end snaps to it, either side of
    // straight down snaps to the opposite end.
    if (a > h)
        a = a <= h / 2.0f + halfPi ? h : -h;
    else if (a < -h)
        a = a < -halfPi - h / 2.0f ? h : -h;
    // The position along the arc, 0 to 1, minus the knob's own position. With the knob at 0.5, a
    // mouse halfway up the right side (a = h / 2) gives 0.75 - 0.5 = 0.25. The reachable depths
    // therefore shift with the knob: at 0.75 they run from -0.75 to 0.25.
    return juce::jlimit(-1.0, 1.0, (double) (a / (2.0f * h) + 0.5f) - (double) knobProportion);
}

// The inverse of valueFromMouse: depth 0.25 with the knob at 0.5 gives 0.75 and so h / 2. A depth
// of 0.8 there would reach 1.3, so the thumb rests at the arc's end while the stored depth stays
// 0.8.
float ModDepthRing::thumbAngle() const
{
    const auto h = style.halfSweep;
    const auto l = (float) getValue() + knobProportion;
    return l < 0.0f ? -h : l > 1.0f ? h : (l - 0.5f) * 2.0f * h;
}

void ModDepthRing::paint(juce::Graphics& g)
{
    const auto r = effectiveRadius();
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto h = style.halfSweep;
    if (style.trackAlpha > 0.0f && r > 0.0f)
    {
        g.setColour(style.trackColour.withAlpha(style.trackAlpha));
        strokeArc(g, centre.x, centre.y, r, -h, h, style.trackThickness);
    }
    const auto t = thumbAngle();
    // The knob's own position as an angle on the ring. The depth arc spans from here to the thumb,
    // ordered by jmin and jmax so that a negative depth draws too, and is left out when both ends
    // nearly meet.
    const auto k = (knobProportion - 0.5f) * 2.0f * h;
    if (std::abs(t - k) > 0.001f && style.depthAlpha > 0.0f)
    {
        g.setColour(style.depthColour.withAlpha(style.depthAlpha));
        strokeArc(g, centre.x, centre.y, r, juce::jmin(t, k), juce::jmax(t, k), style.depthThickness);
    }
    g.setColour(style.thumbColour.withAlpha(style.thumbAlpha));
    const auto thumb = centre + juce::Point<float>(r * std::sin(t), -r * std::cos(t));
    g.fillEllipse(juce::Rectangle<float>(2.0f * style.thumbRadius, 2.0f * style.thumbRadius).withCentre(thumb));
}

void ModDepthRing::mouseDown(const juce::MouseEvent& e)
{
    drag.reset();
    // The drag opens before the first setValue, so the jump to the pressed point belongs to the
    // same gesture as the moves that follow. The base class's mouseDown is not called: the depth
    // follows the mouse's absolute angle instead of its travel.
    drag.emplace(*this);
    setValue(valueFromMouse(e.position), juce::sendNotificationSync);
}

void ModDepthRing::mouseDrag(const juce::MouseEvent& e)
{
    setValue(valueFromMouse(e.position), juce::sendNotificationSync);
}

void ModDepthRing::mouseUp(const juce::MouseEvent&)
{
    drag.reset();
}

Rotary3DKnob::Rotary3DKnob() : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setTextBoxIsEditable(false);
    setWantsKeyboardFocus(true);
}

Rotary3DKnob::~Rotary3DKnob()
{
    chromeImage = {};
    chromeActiveImage = {};
    depthRing.reset();
}

void Rotary3DKnob::setStyle(const Rotary3DStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    // The cached images have the style's colours and thickness baked in.
    chromeValid = false;
    repaint();
}

double Rotary3DKnob::proportionOf(double value) const
{
    const auto lo = getMinimum(), hi = getMaximum();
    if (hi <= lo)
        return 0.0;
    return juce::jlimit(0.0, 1.0, (value - lo) / (hi - lo));
}

// The base width is scaled by knob size, then capped at half the body radius. Base 2 gives 3 at d
// = 60 and 4 at d = 80; base 12 at d = 40 would be 18 and is cut to 7.2.
float Rotary3DKnob::pointerWidthFor(float basePointerWidth, float d)
{
    const auto r = 0.72f * d / 2.0f;
    auto width = basePointerWidth * (d <= 60.0f ? 1.5f : 2.0f);
    if (width < 2.0f)
        width = 2.0f;
    else if (width > r / 2.0f)
        width = r / 2.0f;
    // Never thinner than 2 px, also where r / 2 is smaller: it would vanish.
    return juce::jmax(2.0f, width);
}

// Once a ring exists, even a hidden one, the knob shrinks to a square 7 px inside its width. A
// width of 74 gives d = 60, a body radius of 21.6 and, with a 3 px track, an arc radius of 28.5.
Rotary3DKnob::Geometry Rotary3DKnob::geometry() const
{
    const auto area = depthRing != nullptr
                          ? juce::Rectangle<float>(7.0f, 7.0f, (float) getWidth() - 14.0f, (float) getWidth() - 14.0f)
                          : getLocalBounds().toFloat();
    const auto d = juce::jmin(area.getWidth(), area.getHeight());
    return { area.getCentreX(),         area.getCentreY(),      d, 0.36f * d, d / 2.0f - style.trackThickness / 2.0f,
             style.startAngle + halfPi, style.endAngle + halfPi };
}

// Works in unscaled component coordinates; the caller's transform supplies the pixel scale. The
// order matters, since the body must lie under its shading and the rim on top.
void Rotary3DKnob::renderChromeWithRim(juce::Graphics& g, float rimAlpha) const
{
    const auto [cx, cy, d, r, arcRadius, a0, a1] = geometry();
    if (arcRadius > 0.0f)
    {
        g.setColour(style.trackColour.getAlpha() != 0 ? style.trackColour : juce::Colour(98, 98, 98));
        strokeArc(g, cx, cy, arcRadius, a0, a1, style.trackThickness);
    }
    const juce::Rectangle<float> body(cx - r, cy - r, 2.0f * r, 2.0f * r);
    g.setColour(style.bodyColour);
    g.fillEllipse(body);

    juce::Path disc;
    disc.addEllipse(body);
    {
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(disc);
        g.setGradientFill({ juce::Colour(0xff000000).withAlpha(0.08f), cx, cy + 0.6f * r, juce::Colour(0x00000000), cx,
                            cy - 0.3f * r, false });
        g.fillEllipse(body);
        g.setGradientFill({ juce::Colours::white.withAlpha(0.06f), cx, cy - 0.7f * r,
                            juce::Colours::white.withAlpha(0.0f), cx, cy + 0.2f * r, false });
        g.fillEllipse(body);
    }
    const auto t = d <= 60.0f ? 0.8f : 1.0f;
    juce::Path rim;
    // Pulled in by half the stroke so that the rim stays within the body's edge.
    rim.addEllipse(body.reduced(t / 2.0f));
    g.setGradientFill({ juce::Colours::white.withAlpha(rimAlpha), cx - 0.5f * r, cy - 0.6f * r,
                        juce::Colours::white.withAlpha(0.0f), cx + 0.6f * r, cy + 0.5f * r, false });
    g.strokePath(rim, juce::PathStrokeType(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void Rotary3DKnob::paint(juce::Graphics& g)
{
    const auto s = physicalScale(g);
    if (getWidth() > 0 && getHeight() > 0)
    {
        const auto w = juce::roundToInt((float) getWidth() * s), h = juce::roundToInt((float) getHeight() * s);
        // The scale is compared as well as the size, because rounding can hide a change: a width
        // of 20 is 20 pixels at both 1.0 and 1.02.
        if (chromeImage.isNull() || chromeImage.getWidth() != w || chromeImage.getHeight() != h || ! chromeValid
            || std::abs(chromeScale - s) >= 0.01f)
        {
            chromeImage = juce::Image(juce::Image::ARGB, w, h, true);
            chromeActiveImage = juce::Image(juce::Image::ARGB, w, h, true);
            chromeScale = s;
            // Both variants are rendered together, so a hover or press only switches images.
            for (auto* image : { &chromeImage, &chromeActiveImage })
            {
                juce::Graphics ig(*image);
                ig.addTransform(juce::AffineTransform::scale(s));
                renderChromeWithRim(ig, image == &chromeImage ? 0.12f : 0.2f);
            }
            chromeValid = true;
        }
    }

    const auto active = isHovered || isPressed || externalHighlight;
    const auto& chrome = active ? chromeActiveImage : chromeImage;
    if (chrome.isValid())
    {
        // At scale 1 the image is copied without resampling. Otherwise it is shrunk back to
        // component size: 150 pixels at scale 1.5 cover a width of 100.
        if (std::abs(s - 1.0f) < 0.01f)
            g.drawImageAt(chrome, 0, 0);
        else
            g.drawImageTransformed(chrome, juce::AffineTransform::scale(1.0f / s));
    }

    const auto [cx, cy, d, r, arcRadius, a0, a1] = geometry();
    const auto sweep = a1 - a0;
    const auto p = (float) proportionOf(getValue());
    // The arc may show the modulated value while the pointer stays on the slider's own value.
    const auto arcEnd = showModulatedValue ? (float) proportionOf(modulatedValue) : p;
    if (arcRadius > 0.0f && getMaximum() > getMinimum())
    {
        g.setColour(style.valueArcColour.getAlpha() != 0 ? style.valueArcColour : style.pointerColour);
        strokeArc(g, cx, cy, arcRadius, a0, a0 + arcEnd * sweep, style.trackThickness);
    }

    juce::Path disc;
    disc.addEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r);
    if (isEnabled())
    {
        const auto width = pointerWidthFor(style.pointerWidth, d);
        juce::Path pointer;
        // Built upright, from 0.92 r to 0.3 r above the centre, then rotated. With the default
        // angles p = 0.5 gives 3.927 + 2.356 = 6.283, a full turn, so the pointer stands straight
        // up.
        pointer.addRoundedRectangle(cx - width / 2.0f, cy - 0.92f * r, width, 0.62f * r, width / 2.0f);
        pointer.applyTransform(juce::AffineTransform::rotation(a0 + p * sweep, cx, cy));
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(disc);
        g.setColour(juce::Colour(0xff000000).withAlpha(0.18f));
        // The shadow and highlight offsets apply after the rotation, so the light seems to come
        // from the top left at every value.
        g.fillPath(pointer, juce::AffineTransform::translation(0.5f, 0.8f));
        g.setColour(style.pointerColour);
        g.fillPath(pointer);
        g.setColour(juce::Colours::white.withAlpha(0.15f));
        g.fillPath(pointer, juce::AffineTransform::translation(-0.3f, -0.5f));
    }

    const auto overlay = isPressed ? 0.06f : (isHovered || externalHighlight) ? 0.04f : 0.0f;
    if (overlay > 0.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(overlay));
        g.fillPath(disc);
    }

    // Passing true counts focus held by a child, so the ring also shows while the text entry has
    // the focus.
    if (style.showFocusRing && hasKeyboardFocus(true))
    {
        juce::Path ring, dashed, outline;
        ring.addEllipse(cx - r - 3.0f, cy - r - 3.0f, 2.0f * r + 6.0f, 2.0f * r + 6.0f);
        const float dashes[] = { 4.0f, 4.0f };
        juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
            .createDashedStroke(dashed, ring, dashes, 2);
        g.setColour(style.pointerColour.withAlpha(0.6f));
        g.strokePath(dashed, juce::PathStrokeType(1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // Painted last to cover the knob; the editor is a child and is drawn above it.
    if (textEntry.isActive())
        textEntry.paintBackground(g);
}

void Rotary3DKnob::resized()
{
    chromeValid = false;
    textEntry.placeEditor();
    if (depthRing != nullptr)
        placeRing();
}

// Half of the ring's track thickness is added so that its inner edge meets the outer edge of the
// knob's arc: at width 74 the default ring has radius 31 and covers 30 to 32, while the arc ends
// at 30.
void Rotary3DKnob::placeRing()
{
    const auto w = getWidth();
    depthRing->setBounds(0, 0, w, w);
    depthRing->radius = (float) (w - 14) / 2.0f + depthRing->style.trackThickness / 2.0f;
    depthRing->repaint();
}

void Rotary3DKnob::pushProportionToRing()
{
    if (depthRing == nullptr)
        return;
    const auto p = (float) proportionOf(getValue());
    if (p != depthRing->knobProportion)
    {
        depthRing->knobProportion = p;
        depthRing->repaint();
    }
}

void Rotary3DKnob::valueChanged()
{
    pushProportionToRing();
}

// The ring is created on first need and kept until the knob is destroyed. It starts hidden, and
// without a size yet its placement waits for resized.
void Rotary3DKnob::ensureDepthRing()
{
    if (depthRing != nullptr)
        return;
    depthRing = std::make_unique<ModDepthRing>();
    addChildComponent(*depthRing);
    if (getWidth() > 0 && getHeight() > 0)
        placeRing();
    pushProportionToRing();
    depthRing->setTooltip(depthTooltip(depthRing->getValue()));
    // The ring owns this callback, so the raw pointer lives as long as it is needed. Assigning
    // another onValueChange to the ring stops the tooltip updates.
    depthRing->onValueChange = [ring = depthRing.get()] { ring->setTooltip(depthTooltip(ring->getValue())); };
    // The new ring changes geometry, so the cached chrome no longer fits.
    chromeValid = false;
    repaint();
}

// Not a plain getter: the first call creates the ring and so shrinks the knob. hasDepthRing tests
// without that effect.
ModDepthRing& Rotary3DKnob::getDepthRing()
{
    ensureDepthRing();
    return *depthRing;
}

// Hiding keeps the ring with its depth and the smaller knob geometry; hiding one that was never
// created does nothing more than store the flag.
void Rotary3DKnob::setShowDepthRing(bool show)
{
    if (show)
        ensureDepthRing();
    depthRingShown = show;
    if (depthRing != nullptr)
        depthRing->setVisible(show);
}

void Rotary3DKnob::setDepthRingStyle(const ModDepthRingStyle& ringStyle)
{
    ensureDepthRing();
    if (! (ringStyle == depthRing->style))
    {
        depthRing->style = ringStyle;
        depthRing->repaint();
    }
    // The track thickness is part of the radius, so a new style needs it recomputed. Before the
    // knob has a size this value is provisional, and placeRing replaces it.
    depthRing->radius = (float) (getWidth() - 14) / 2.0f + depthRing->style.trackThickness / 2.0f;
    depthRing->repaint();
}

juce::String Rotary3DKnob::getActiveDragTooltip()
{
    if (depthRing != nullptr && depthRing->isMouseButtonDown())
        return depthRing->getTooltip();
    if (isMouseButtonDown())
        return getTooltip();
    return {};
}

void Rotary3DKnob::mouseEnter(const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

// Moving onto the depth ring also ends the hover, since the ring is a component of its own.
void Rotary3DKnob::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void Rotary3DKnob::mouseDown(const juce::MouseEvent& e)
{
    // While a value is being typed, a press on the knob must not start a drag.
    if (textEntry.isActive())
        return;
    isPressed = true;
    juce::Slider::mouseDown(e);
    repaint();
}

void Rotary3DKnob::mouseUp(const juce::MouseEvent& e)
{
    isPressed = false;
    juce::Slider::mouseUp(e);
    repaint();
}

// Replaces the base slider's double-click handling, so no reset to a default value happens here.
void Rotary3DKnob::mouseDoubleClick(const juce::MouseEvent&)
{
    textEntry.tryStart();
}
} // namespace ui_core
