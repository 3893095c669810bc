/*
 * Implements a three-column gain and mix readout, a pill with two clickable halves and a holder
 * for one child component. Readout values may arrive on other threads: the setters store atomics
 * and raise a flag, and a timer on the message thread turns the flag into a repaint that formats
 * the texts anew. A second timer, started when the pointer enters, asks the owner's probes whether
 * the controls should stay visible. The pill does not switch itself: a click reports the wanted
 * value and the owner writes it back through the setters.
 */
#include "ui_core/MixerReadouts.h"

#include <cmath>

namespace ui_core
{
MixerDisplay::MixerDisplay()
{
    setBounds(getX(), getY(), 152, 40);
    // About 30 checks a second, each a single atomic exchange when nothing has changed.
    poll.startTimer(33);
}

// Both timers call into this object, so both are stopped before its members go.
MixerDisplay::~MixerDisplay()
{
    stopTimer();
    poll.stopTimer();
}

void MixerDisplay::setInputGainDb(float decibels)
{
    store(inputGainDb, decibels);
}

void MixerDisplay::setOutputGainDb(float decibels)
{
    store(outputGainDb, decibels);
}

void MixerDisplay::setMixPercent(float percent)
{
    store(mixPercent, percent);
}

// The value must be stored before the flag. The other way round, the poll could clear the flag and
// repaint with the old value, and the new one would stay unseen until the next change.
void MixerDisplay::store(std::atomic<float>& value, float newValue)
{
    value.store(newValue);
    changed.store(true);
}

void MixerDisplay::setStyle(const MixerDisplayStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

// For example, -6.25 becomes -62.5, rounds to -63 and shows as -6.3.
juce::String MixerDisplay::gainText(float decibels)
{
    // Halves away from zero; a value that rounds to zero shows without a minus sign.
    auto v = std::round((double) decibels * 10.0) / 10.0;
    // -0.04 rounds to negative zero, which compares equal to 0.0; assigning a plain 0.0 drops its
    // sign.
    if (v == 0.0)
        v = 0.0;
    return juce::String(v, 1);
}

// In the default rounding mode 62.5 gives 62 and 63.5 gives 64.
juce::String MixerDisplay::mixText(float percent)
{
    // Halves to the even neighbour, as the mix is shown everywhere else.
    return juce::String((juce::int64) std::nearbyint((double) percent));
}

bool MixerDisplay::pickUpParameterChanges()
{
    // Clears the flag before the repaint reads the values, so a store that lands in between raises
    // it again for the next call. Several stores between two calls cost one repaint.
    if (! changed.exchange(false))
        return false;
    repaint();
    return true;
}

void MixerDisplay::leavePollingToOwner()
{
    poll.stopTimer();
}

// Sets the state from outside without calling onShowControls or onHideControls, and without
// starting the visibility check.
void MixerDisplay::setControlsVisible(bool shouldBeVisible)
{
    if (shouldBeVisible == controlsVisible)
        return;
    controlsVisible = shouldBeVisible;
    repaint();
}

// The controls are wanted while the pointer is within the bounds or a probe answers true. The
// callbacks run only on a change of state, not on each tick.
void MixerDisplay::updateControlsVisibility()
{
    const auto mouse = getMouseXYRelative();
    auto wanted = mouse.x >= 0 && mouse.y >= 0 && mouse.x < getWidth() && mouse.y < getHeight();
    // Every set probe is asked, also once one has answered.
    for (const auto* probe : { &isControlsHovered, &isControlsInUse, &isIndicatorHovered })
        if (*probe && (*probe)())
            wanted = true;

    if (wanted && ! controlsVisible)
    {
        // Set before the callback, so that an owner calling back into this object already finds
        // the new state.
        controlsVisible = true;
        if (onShowControls)
            onShowControls();
        repaint();
    }
    else if (! wanted && controlsVisible)
    {
        controlsVisible = false;
        if (onHideControls)
            onHideControls();
        repaint();
    }
    // The check only hides the controls: once they are hidden it waits for the next mouse
    // enter, which starts it again.
    if (! wanted)
        stopTimer();
}

void MixerDisplay::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    repaint();
    // Started before the check below, because that check stops the timer again if nothing wants
    // the controls.
    startTimer(100);
    updateControlsVisibility();
}

// Changes the painting only. The controls stay until the timer's next check, which gives the
// probes a chance to keep them while the pointer moves over to them.
void MixerDisplay::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void MixerDisplay::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void MixerDisplay::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void MixerDisplay::timerCallback()
{
    updateControlsVisibility();
}

void MixerDisplay::paint(juce::Graphics& g)
{
    juce::Colour fill;
    if (pressed)
        fill = style.pressedBackgroundColour.withAlpha(style.pressedBackgroundAlpha);
    else if (hovered || controlsVisible)
        fill = style.hoverBackgroundColour.withAlpha(style.hoverBackgroundAlpha);
    else
        fill = style.backgroundColour.withAlpha(style.backgroundAlpha);

    juce::Path box;
    box.addRoundedRectangle(getLocalBounds().toFloat(), style.cornerRadius);
    g.setColour(fill);
    g.fillPath(box);
    if (controlsVisible || hovered)
    {
        g.setColour(style.hoverOutlineColour.withAlpha(style.outlineAlpha));
        g.strokePath(box, juce::PathStrokeType(style.outlineThickness, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
    }

    const auto left = style.paddingX, top = style.paddingY;
    const auto w = juce::jmax(getWidth() - 2 * style.paddingX, 0);
    const auto h = juce::jmax(getHeight() - 2 * style.paddingY, 0);
    // At the default 152 by 40 with padding 5, w is 142 and h is 30: labels get 15, the gap 2, and
    // values start at 22 and are 13 high. Each column is (142 - 8) / 3 = 44 wide.
    const auto labelH = h / 2;
    const auto rowGap = juce::jmin(2, h - labelH);
    const auto valueTop = top + labelH + rowGap, valueH = h - labelH - rowGap;
    const auto column = (w - 8) / 3;

    juce::Rectangle<int> columns[3];
    auto x = left, remaining = w;
    // Hands out width from the left and returns where the piece starts, never giving more than
    // remains, so a narrow readout gets empty columns rather than negative ones.
    auto take = [&](int width) {
        width = juce::jmax(0, juce::jmin(width, remaining));
        const auto at = x;
        x += width;
        remaining -= width;
        return at;
    };
    for (int i = 0; i < 3; ++i)
    {
        // The last column takes the rounding remainder: columns start at 5, 53 and 101, with
        // widths 44, 44 and 46.
        const auto width = i < 2 ? juce::jmax(0, juce::jmin(column, remaining)) : remaining;
        columns[i] = { take(width), top, width, h };
        if (i < 2)
            take(4);
    }

    g.setFont(style.labelFont);
    g.setColour(style.labelColour);
    const char* const labels[] = { "IN", "OUT", "MIX" };
    for (int i = 0; i < 3; ++i)
        g.drawText(labels[i], columns[i].withHeight(labelH), juce::Justification::centred, true);

    auto valueArea = [&](int i) {
        return juce::Rectangle<int>(columns[i].getX(), valueTop, columns[i].getWidth(), valueH).toFloat();
    };
    drawValueWithUnit(g, valueArea(0), { getInputText(), "dB", "-36.0" }, false);
    drawValueWithUnit(g, valueArea(1), { getOutputText(), "dB", "-36.0" }, false);
    drawValueWithUnit(g, valueArea(2), { getMixText(), "%", "188" }, true);
}

// Right-aligns the number at a fixed edge with the unit behind it. Room is reserved for the
// reference text, so the unit stays put as digits change, until a value is wider than the
// reference.
void MixerDisplay::drawValueWithUnit(juce::Graphics& g, juce::Rectangle<float> area, const NumberUnit& item,
                                     bool anchorNumberAtCentre) const
{
    const auto& reference = item.widthReference.isEmpty() ? item.value : item.widthReference;
    const auto valueW = style.valueFont.getStringWidthFloat(item.value);
    const auto numW = juce::jmax(style.valueFont.getStringWidthFloat(reference), valueW);
    const auto unitW = style.unitFont.getStringWidthFloat(item.unit);
    const auto gap = style.unitFont.getHeight() * 0.15f;
    // Without the anchor, number, gap and unit are centred as one block: widths 30, 2 and 14
    // around 100 put the edge at 100 - 23 + 30 = 107. With it, the edge lies one average reference
    // character right of the centre; the lower limit of 1 avoids dividing by zero for an empty
    // text.
    const auto right = anchorNumberAtCentre ? area.getCentreX() + numW / (float) juce::jmax(reference.length(), 1)
                                            : area.getCentreX() - (numW + gap + unitW) / 2.0f + numW;
    const auto ascent = style.valueFont.getAscent(), descent = style.valueFont.getDescent();
    // Centres the number's ascent and descent on the area; the unit shares this baseline even if
    // its font has another size.
    const auto baseline = juce::roundToInt(area.getCentreY() + (ascent - descent) / 2.0f);

    g.setFont(style.valueFont);
    g.setColour(style.valueColour);
    g.drawSingleLineText(item.value, juce::roundToInt(right - valueW), baseline);
    g.setFont(style.unitFont);
    g.setColour(style.unitColour);
    g.drawSingleLineText(item.unit, juce::roundToInt(right + gap), baseline);
}

MixerIndicatorPillbox::MixerIndicatorPillbox()
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setSize(getIntrinsicWidth(), 14);
}

// Both halves get the width of the wider letter plus 6: a letter 10 wide gives 32, and paddingX 4
// makes it 40.
int MixerIndicatorPillbox::getIntrinsicWidth() const
{
    const auto widest = juce::jmax(style.font.getStringWidthFloat("N"), style.font.getStringWidthFloat("L"));
    return (int) std::round((widest + 6.0f) * 2.0f) + 2 * style.paddingX;
}

// Leaves the size alone, so after a change of font or paddingX the owner has to apply
// getIntrinsicWidth itself.
void MixerIndicatorPillbox::setStyle(const MixerIndicatorPillboxStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

// Does not call onNormalizeClicked, so the owner can write the state back from that callback
// without a loop.
void MixerIndicatorPillbox::setNormalizeActive(bool active)
{
    if (active == normalizeActive)
        return;
    normalizeActive = active;
    repaint();
}

void MixerIndicatorPillbox::setLinkActive(bool active)
{
    if (active == linkActive)
        return;
    linkActive = active;
    repaint();
}

void MixerIndicatorPillbox::mouseEnter(const juce::MouseEvent& e)
{
    if (onMouseEnter)
        onMouseEnter(e);
}

void MixerIndicatorPillbox::mouseExit(const juce::MouseEvent& e)
{
    if (onMouseExit)
        onMouseExit(e);
}

void MixerIndicatorPillbox::mouseUp(const juce::MouseEvent& e)
{
    // A release even one pixel from the press is not a click; the second test also catches a drag
    // that came back to its start.
    if (e.getDistanceFromDragStart() > 0 || e.mouseWasDraggedSinceMouseDown())
        return;
    if (e.x < getWidth() / 2)
    {
        if (onNormalizeClicked)
            onNormalizeClicked(! normalizeActive);
    }
    else if (onLinkClicked)
    {
        onLinkClicked(! linkActive);
    }
}

void MixerIndicatorPillbox::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;
    const auto t = style.lineThickness;
    const juce::Rectangle<float> outline(t / 2.0f, t / 2.0f, juce::jmax(0.0f, w - t), juce::jmax(0.0f, h - t));
    const auto outlineCorner = juce::jmax(style.cornerRadius - t / 2.0f, 0.0f);
    const auto midX = w / 2.0f;
    const auto anyActive = normalizeActive || linkActive;

    if (anyActive)
    {
        juce::Path pill;
        pill.addRoundedRectangle(bounds, style.cornerRadius);
        g.setColour(style.activeFillColour);
        // Fills the whole pill through a clip of one half, which keeps the outer corners round and
        // the middle edge straight. The saved state restores the clip, so the other half and the
        // outline are not cut off.
        auto fillHalf = [&](juce::Rectangle<float> half) {
            juce::Graphics::ScopedSaveState save(g);
            g.reduceClipRegion(half.getSmallestIntegerContainer());
            g.fillPath(pill);
        };
        if (normalizeActive)
            fillHalf({ 0.0f, 0.0f, midX, h });
        if (linkActive)
            fillHalf({ midX, 0.0f, w - midX, h });
    }
    if (! (normalizeActive && linkActive))
    {
        // Keeps the divider ends clear of the outline: thickness 1 gives 2, thickness 3 gives 4.
        const auto inset = t + 1.0f > 2.0f ? t + 1.0f : 2.0f;
        g.setColour(style.dividerColour);
        g.drawLine(midX, inset, midX, h - inset, t);
    }
    g.setColour(anyActive ? style.activeOutlineColour : style.outlineColour);
    g.drawRoundedRectangle(outline, outlineCorner, t);

    const auto innerW = w - 2.0f * (float) style.paddingX;
    const auto innerH = juce::jmax(h - 2.0f * (float) style.paddingY, 0.0f);
    // Whole pixels for N, the rest for L: an inner width of 33 splits into 16 and 17.
    const auto halfW = innerW > 0.0f ? (float) ((int) innerW / 2) : 0.0f;
    const juce::Rectangle<float> nBox((float) style.paddingX, (float) style.paddingY, halfW, innerH);
    const juce::Rectangle<float> lBox(nBox.getRight(), (float) style.paddingY, innerW > 0.0f ? innerW - halfW : 0.0f,
                                      innerH);
    g.setFont(style.font);
    g.setColour(normalizeActive ? style.activeTextColour : style.textColour);
    g.drawText("N", nBox, juce::Justification::centred, false);
    g.setColour(linkActive ? style.activeTextColour : style.textColour);
    g.drawText("L", lBox, juce::Justification::centred, false);
}
} // namespace ui_core

namespace ui_components
{
// Takes ownership. The old child is detached before the assignment deletes it, and null leaves the
// display empty.
void HarmonicBalanceDisplay::setChild(std::unique_ptr<juce::Component> newChild)
{
    if (child != nullptr)
        removeChildComponent(child.get());
    child = std::move(newChild);
    if (child != nullptr)
    {
        addAndMakeVisible(*child);
        // Adding a child does not resize the parent, so the layout is run by hand to give the
        // child its bounds at once.
        resized();
    }
}

void HarmonicBalanceDisplay::resized()
{
    if (child != nullptr)
        child->setBounds(getLocalBounds());
}
} // namespace ui_components
