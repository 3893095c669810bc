/*
 * Paints two small two-row controls, an on/off toggle and a modulator slot button, and tracks the
 * pointer for their hover look. Both paint in the same order: background, hover layer, upper
 * label, then whatever the style puts in the lower row. The shared helpers hold no state and take
 * plain geometry and colours, so either style struct can feed them. The value fields the owner
 * writes cause no repaint by themselves.
 */
#include "ui_core/InlineToggleButton.h"

namespace ui_core
{
namespace
{
struct Rows
{
    juce::Rectangle<float> label, lower;
};

// Splits the padded area into two rows, rounding the label height down so that an odd pixel goes
// to the lower row. At height 31 with paddingY 4 and rowGap 2 the content is 23 high, the label
// gets floor(10.5) = 10, and the lower row starts at 16 and is 11 high.
Rows rowsOf(juce::Rectangle<float> bounds, int paddingX, int paddingY, int rowGap)
{
    const juce::Rectangle<float> content(bounds.getX() + (float) paddingX, bounds.getY() + (float) paddingY,
                                         juce::jmax(0.0f, bounds.getWidth() - 2.0f * (float) paddingX),
                                         juce::jmax(0.0f, bounds.getHeight() - 2.0f * (float) paddingY));
    // Goes negative when the content is lower than the gap, so later uses clamp it to zero. The
    // gap then shrinks to the height that is left, and the lower row ends up empty instead of
    // negative.
    const auto labelH = juce::jmin(content.getHeight(), std::floor((content.getHeight() - (float) rowGap) * 0.5f));
    const auto gap = juce::jmin((float) rowGap, content.getHeight() - juce::jmax(0.0f, labelH));
    const auto lowerY = content.getY() + juce::jmax(0.0f, labelH) + juce::jmax(0.0f, gap);
    return { content.withHeight(juce::jmax(0.0f, labelH)),
             { content.getX(), lowerY, content.getWidth(), juce::jmax(0.0f, content.getBottom() - lowerY) } };
}

// withAlpha replaces the colour's own alpha, so the two alpha arguments alone decide how strong
// the layer is.
void paintHover(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour fill, float fillAlpha,
                juce::Colour outline, float outlineAlpha, float thickness, float cornerRadius)
{
    g.setColour(fill.withAlpha(fillAlpha));
    g.fillRoundedRectangle(bounds, cornerRadius);
    g.setColour(outline.withAlpha(outlineAlpha));
    g.drawRoundedRectangle(bounds, cornerRadius, thickness);
}

// Both callers fill this by position, so a reordered field must be reordered there too.
struct Bar
{
    float height, borderWidth, padding, cornerRadius;
    juce::Colour fill, border, track;
    float value;
};

// Centres the bar in its row, then draws track, fill and border in that order so that the border
// stays on top. With height 10, border 1 and padding 2 the inset is 3: an 80 wide bar gets a track
// of 74 by 4, and a value of 0.25 fills 18.5 of it.
void paintBar(juce::Graphics& g, juce::Rectangle<float> row, const Bar& b)
{
    const auto h = juce::jmin(b.height, row.getHeight());
    const juce::Rectangle<float> bar(row.getX(), row.getCentreY() - h / 2.0f, row.getWidth(), h);
    const auto inset = juce::jmax(0.0f, b.padding) + b.borderWidth;
    const juce::Rectangle<float> track(bar.getX() + inset, bar.getY() + inset,
                                       juce::jmax(0.0f, bar.getWidth() - 2.0f * inset),
                                       juce::jmax(0.0f, bar.getHeight() - 2.0f * inset));
    const auto corner = juce::jmax(0.0f, b.cornerRadius);
    const auto innerRadius = juce::jmax(0.0f, corner - inset);
    const auto border = b.border.getAlpha() != 0 ? b.border : b.fill;

    if (b.track.getAlpha() != 0 && ! track.isEmpty())
    {
        g.setColour(b.track);
        g.fillRoundedRectangle(track, innerRadius);
    }
    const auto filled = track.getWidth() * juce::jlimit(0.0f, 1.0f, b.value);
    if (b.fill.getAlpha() != 0 && filled > 0.0f && track.getHeight() > 0.0f)
    {
        g.setColour(b.fill);
        g.fillRoundedRectangle(track.withWidth(filled), innerRadius);
    }
    if (border.getAlpha() != 0 && b.borderWidth > 0.0f)
    {
        // A stroke is centred on its path, so the rectangle moves in by half the width to keep the
        // whole border inside the bar.
        const auto half = b.borderWidth / 2.0f;
        g.setColour(border);
        g.drawRoundedRectangle({ bar.getX() + half, bar.getY() + half, juce::jmax(0.0f, bar.getWidth() - b.borderWidth),
                                 juce::jmax(0.0f, bar.getHeight() - b.borderWidth) },
                               juce::jmax(0.0f, corner - half), b.borderWidth);
    }
}
} // namespace

InlineToggleButton::InlineToggleButton(const juce::String& name) : juce::ToggleButton(name) {}

void InlineToggleButton::setStyle(const InlineToggleButtonStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    repaint();
}

// Overrides paint rather than paintButton, so the look-and-feel's toggle drawing is not used and
// the style alone decides the look.
void InlineToggleButton::paint(juce::Graphics& g)
{
    const auto on = getToggleState();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(on ? style.backgroundOnColour : style.backgroundOffColour);
    g.fillRoundedRectangle(bounds, style.cornerRadius);
    if (hovering)
        paintHover(g, bounds, style.hoverFillColour, style.hoverFillAlpha, style.hoverOutlineColour,
                   style.hoverOutlineAlpha, style.hoverOutlineThickness, style.cornerRadius);

    const auto rows = rowsOf(bounds, style.paddingX, style.paddingY, style.rowGap);
    g.setColour(style.labelColour);
    g.setFont(style.labelFont);
    g.drawText(getButtonText().toUpperCase(), rows.label, juce::Justification::centred, true);

    auto lower = rows.lower;
    juce::Rectangle<float> switchBox, barBox;
    if (style.showSwitch && style.showBar)
    {
        // The switch takes its width first and the bar gets the rest, each cut limited to the
        // width left. With switchSize 8 and switchBarGap 4, a 60 wide row leaves 48 for the bar.
        switchBox = lower.removeFromLeft(juce::jmin(lower.getWidth(), style.switchSize));
        lower.removeFromLeft(juce::jmin((float) style.switchBarGap, lower.getWidth()));
        barBox = lower;
    }
    else if (style.showSwitch)
    {
        switchBox = lower;
    }
    else if (style.showBar)
    {
        barBox = lower;
    }

    if (style.showSwitch)
    {
        const auto circle = juce::Rectangle<float>(style.switchSize, style.switchSize)
                                .withCentre(switchBox.getCentre());
        const auto dotColour = on ? style.switchOnColour : style.switchOffColour;
        if (const auto t = style.ringThickness; t > 0.0f)
        {
            const auto ring = on ? style.ringOnColour : style.ringOffColour;
            g.setColour(ring.getAlpha() != 0 ? ring : dotColour);
            // The diameter is smaller by one thickness so that the ring's outer edge lies at
            // switchSize.
            g.drawEllipse(circle.withSizeKeepingCentre(juce::jmax(0.0f, style.switchSize - t),
                                                       juce::jmax(0.0f, style.switchSize - t)),
                          t);
        }
        // The dot sits inside the ring: size 8 with ring 1 and dotInset 1 gives 8 - 2 * 2 = 4.
        const auto inset = juce::jmax(0.0f, style.dotInset) + style.ringThickness;
        const auto dot = juce::jmax(0.0f, style.switchSize - 2.0f * inset);
        g.setColour(dotColour);
        g.fillEllipse(circle.withSizeKeepingCentre(dot, dot));
    }
    if (style.showBar && barBox.getWidth() > 1.0f)
        paintBar(g, barBox,
                 { style.barHeight, style.barBorderWidth, style.barPadding, style.barCornerRadius,
                   on ? style.barFillOnColour : style.barFillOffColour,
                   on ? style.barBorderOnColour : style.barBorderOffColour, style.barTrackColour, barValue });
}

void InlineToggleButton::mouseEnter(const juce::MouseEvent& e)
{
    hovering = true;
    juce::ToggleButton::mouseEnter(e);
    repaint();
}

void InlineToggleButton::mouseExit(const juce::MouseEvent& e)
{
    hovering = false;
    juce::ToggleButton::mouseExit(e);
    repaint();
}

ModSourceChip::ModSourceChip(const juce::String& name) : juce::Button(name) {}

void ModSourceChip::setStyle(const ModSourceChipStyle& newStyle)
{
    if (newStyle == normalStyle)
        return;
    normalStyle = newStyle;
    repaint();
}

void ModSourceChip::setHighlightedStyle(const ModSourceChipStyle& newStyle)
{
    if (newStyle == highlightedStyle)
        return;
    highlightedStyle = newStyle;
    // While the normal style is showing, the new one waits for the repaint that follows a change
    // of highlighted.
    if (highlighted)
        repaint();
}

// Ignores the two button flags and uses hovering and panelOpen, so the hover layer stays while
// panelOpen is set, even after the pointer has left.
void ModSourceChip::paintButton(juce::Graphics& g, bool, bool)
{
    const auto& s = highlighted ? highlightedStyle : normalStyle;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(s.backgroundColour);
    g.fillRoundedRectangle(bounds, s.cornerRadius);
    if (hovering || panelOpen)
        paintHover(g, bounds, s.hoverFillColour, s.hoverFillAlpha, s.hoverOutlineColour, s.hoverOutlineAlpha,
                   s.hoverOutlineThickness, s.cornerRadius);

    const auto rows = rowsOf(bounds, s.paddingX, s.paddingY, s.rowGap);
    g.setColour(s.labelColour);
    g.setFont(s.labelFont);
    g.drawText(getButtonText().toUpperCase(), rows.label, juce::Justification::centred, true);
    if (! s.showBar)
    {
        g.setColour(active ? s.secondaryActiveTextColour : s.secondaryTextColour);
        g.setFont(s.typeFont);
        g.drawText(text, rows.lower, juce::Justification::centred, true);
        return;
    }
    paintBar(g, rows.lower,
             { s.barHeight, s.barBorderWidth, s.barPadding, s.barCornerRadius,
               active ? s.barFillActiveColour : s.barFillColour, active ? s.barBorderActiveColour : s.barBorderColour,
               s.barTrackColour, barValue });
}

void ModSourceChip::mouseEnter(const juce::MouseEvent&)
{
    hovering = true;
    repaint();
    setState(juce::Button::buttonOver);
}

void ModSourceChip::mouseExit(const juce::MouseEvent&)
{
    hovering = false;
    repaint();
    setState(juce::Button::buttonNormal);
}

// A right press is reported at once and does not reach Button::mouseDown, so the button never goes
// down and the release gives no click.
void ModSourceChip::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick(e);
        return;
    }
    juce::Button::mouseDown(e);
}
} // namespace ui_core
