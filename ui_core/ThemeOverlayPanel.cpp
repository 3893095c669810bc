/*
 * Shows a centred card for editing two hues, two saturation scales and a glow, and reports edits
 * as they happen through onChange. The values live both in float fields and in the controls:
 * control callbacks copy into the fields, setValues copies the other way without notifying. The
 * sliders' own colours are transparent and the panel paints their tracks and thumbs. resized() and
 * paint() each walk down the card with takeTop, so both must use up the same heights in the same
 * order. The panel never hides itself; onApply and onCancel leave that to the owner.
 */
#include "ui_core/ThemeOverlayPanel.h"

namespace ui_core
{
namespace
{
constexpr int kTitleHeight = 20;
constexpr int kLabelSpacing = 2; // below each label row
// Counted five times in cardHeightFor, once for each slider.
constexpr int kHueSteps = 36;
// The thumb's centre stops this far from the slider's ends. With a radius of 5 the thumb reaches 1
// pixel past the slider's bounds, which works because the panel draws it.
constexpr float kTrackInset = 4.0f;
constexpr float kThumbDiameter = 10.0f;
constexpr float kDimmedAlpha = 0.3f;

// Cuts the strip off the caller's area, which is how the layout moves down. A negative height
// counts as 0, and once the area runs out the strips come back shorter or empty.
juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop(juce::jmax(0, height));
}

// Value text of the saturation and glow-amount rows.
juce::String twoDecimals(float value)
{
    return juce::String(value, 2);
}
} // namespace

ThemeOverlayPanel::ThemeOverlayPanel()
{
    // The last argument is the field that the slider writes when moved. It is not written here, so
    // the fields need starting values that match these defaults.
    setupSlider(primaryHueSlider, "primaryHueSlider", 0.0, 1.0, kDefaultPrimaryHue, primaryHue);
    setupSlider(secondaryHueSlider, "secondaryHueSlider", 0.0, 1.0, kDefaultSecondaryHue, secondaryHue);
    setupSlider(primarySaturationSlider, "primarySaturationSlider", 0.25, 2.0, kDefaultSaturationScale,
                primarySaturationScale);
    setupSlider(secondarySaturationSlider, "secondarySaturationSlider", 0.25, 2.0, kDefaultSaturationScale,
                secondarySaturationScale);
    setupSlider(glowAmountSlider, "glowAmountSlider", 0.0, 1.0, kDefaultGlowIntensity, glowIntensity);

    glowToggle.setName("glowToggle");
    glowToggle.setClickingTogglesState(true);
    glowToggle.setButtonText({});
    // The tick is hidden because paint() draws the box and its filled state.
    glowToggle.setColour(juce::ToggleButton::tickColourId, juce::Colours::transparentBlack);
    glowToggle.setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::transparentBlack);
    glowToggle.setToggleState(kDefaultGlowEnabled, juce::dontSendNotification);
    glowToggle.onClick = [this] {
        // The button has already flipped its state when onClick runs, so this reads the new one.
        glowEnabled = glowToggle.getToggleState();
        glowAmountSlider.setEnabled(glowEnabled);
        repaint();
        notifyChange();
    };

    okButton.setText("OK");
    cancelButton.setText("Cancel");
    resetButton.setText("Reset");
    okButton.onClick = [this] {
        if (onApply)
            onApply(primaryHue, secondaryHue, primarySaturationScale, secondarySaturationScale, glowEnabled,
                    glowIntensity);
    };
    // No values are passed and none are restored here: an owner that applied the edits from
    // onChange has to bring back the earlier ones itself.
    cancelButton.onClick = [this] {
        if (onCancel)
            onCancel();
    };
    resetButton.onClick = [this] { reset(); };

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &primaryHueSlider, &secondaryHueSlider, &primarySaturationSlider, &secondarySaturationSlider, &glowToggle,
             &glowAmountSlider, &resetButton, &cancelButton, &okButton })
        addAndMakeVisible(control);

    setAlwaysOnTop(true);
}

void ThemeOverlayPanel::setupSlider(juce::Slider& slider, const juce::String& name, double minimum, double maximum,
                                    double value, float& target)
{
    slider.setName(name);
    // The range comes before the value because setValue clips to the range in force.
    slider.setRange(minimum, maximum, 0.001);
    slider.setValue(value, juce::dontSendNotification);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour(juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::trackColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::transparentBlack);
    // Both references are kept for the slider's lifetime, so the target must live at least as
    // long, as a field of this panel does.
    slider.onValueChange = [this, &slider, &target] {
        target = (float) slider.getValue();
        repaint();
        notifyChange();
    };
}

// Bounds are worked out in resized() alone, while paint() reads row heights from the style
// directly, so a style with other layout numbers has to be followed by a layout.
void ThemeOverlayPanel::setStyle(const ThemeOverlayStyle& newStyle)
{
    style = newStyle;
    for (auto* button : { &okButton, &cancelButton, &resetButton })
        button->setStyle(style.buttonStyle);
    repaint();
}

void ThemeOverlayPanel::setValues(float newPrimaryHue, float newSecondaryHue, float newPrimarySaturationScale,
                                  float newSecondarySaturationScale, bool newGlowEnabled, float newGlowIntensity)
{
    // The fields take the values as given but the sliders clip to their ranges, so the two agree
    // only for hues and glow in 0 to 1 and saturation scales in 0.25 to 2.
    primaryHue = newPrimaryHue;
    secondaryHue = newSecondaryHue;
    primarySaturationScale = newPrimarySaturationScale;
    secondarySaturationScale = newSecondarySaturationScale;
    glowEnabled = newGlowEnabled;
    glowIntensity = newGlowIntensity;
    // Silent updates keep an owner that calls this from getting its own values back through
    // onChange.
    primaryHueSlider.setValue(primaryHue, juce::dontSendNotification);
    secondaryHueSlider.setValue(secondaryHue, juce::dontSendNotification);
    primarySaturationSlider.setValue(primarySaturationScale, juce::dontSendNotification);
    secondarySaturationSlider.setValue(secondarySaturationScale, juce::dontSendNotification);
    glowAmountSlider.setValue(glowIntensity, juce::dontSendNotification);
    glowToggle.setToggleState(glowEnabled, juce::dontSendNotification);
    glowAmountSlider.setEnabled(glowEnabled);
    repaint();
}

void ThemeOverlayPanel::reset()
{
    // Goes to the built-in defaults, not to the values last passed to setValues. As that call is
    // silent, the owner gets one onChange with the whole set.
    setValues(kDefaultPrimaryHue, kDefaultSecondaryHue, kDefaultSaturationScale, kDefaultSaturationScale,
              kDefaultGlowEnabled, kDefaultGlowIntensity);
    notifyChange();
}

void ThemeOverlayPanel::notifyChange()
{
    if (onChange)
        onChange(primaryHue, secondaryHue, primarySaturationScale, secondarySaturationScale, glowEnabled,
                 glowIntensity);
}

int ThemeOverlayPanel::cardHeightFor(const ThemeOverlayStyle& s)
{
    // Five slider blocks of two rows plus the glow row make 11 rows; the 30 is the title's 20 plus
    // five label spacings of 2. With padding 16, rows of 20, gaps of 8 and buttons of 28 this
    // gives 32 + 220 + 64 + 28 + 30 = 374. A row added to resized() and paint() must be added here
    // too.
    return 2 * s.padding + 11 * s.rowHeight + 8 * s.rowGap + s.buttonHeight + 30;
}

void ThemeOverlayPanel::resized()
{
    const auto cardHeight = cardHeightFor(style);
    // A panel smaller than the card gives a negative origin, so the card is cut equally on both
    // sides: (300 - 320) / 2 = -10.
    panelBounds = { (getWidth() - style.panelWidth) / 2, (getHeight() - cardHeight) / 2, style.panelWidth, cardHeight };
    auto content = panelBounds.reduced(style.padding);

    takeTop(content, style.rowGap + kTitleHeight);

    // Gaps are taken before a block here but after it in paint(); the sums match because the first
    // block goes without one, the title's gap having been taken already.
    auto sliderRow = [&](juce::Slider& slider, bool gapFirst) {
        if (gapFirst)
            takeTop(content, style.rowGap);
        takeTop(content, style.rowHeight + kLabelSpacing);
        slider.setBounds(takeTop(content, style.rowHeight));
    };
    sliderRow(primaryHueSlider, false);
    sliderRow(secondaryHueSlider, true);
    sliderRow(primarySaturationSlider, true);
    sliderRow(secondarySaturationSlider, true);

    takeTop(content, style.rowGap);
    // Only the square at the right end of the row is clickable, in the place where paint() draws
    // the box; the caption is not part of the toggle.
    glowToggle.setBounds(takeTop(content, style.rowHeight).removeFromRight(juce::jmax(0, style.swatchSize)));

    sliderRow(glowAmountSlider, true);
    // The constructor does not set the slider's enabled state, so the layout brings it in line
    // with the field.
    glowAmountSlider.setEnabled(glowEnabled);

    takeTop(content, style.rowGap);
    takeTop(content, style.rowGap);
    auto buttons = takeTop(content, style.buttonHeight);
    // OK takes what the division leaves over: a width of 282 with gaps of 8 gives 266 / 3 = 88 for
    // Reset and Cancel, and 90 for OK.
    const auto b = juce::jmax(0, (buttons.getWidth() - 2 * style.buttonGap) / 3);
    resetButton.setBounds(buttons.removeFromLeft(b));
    buttons.removeFromLeft(juce::jmax(0, style.buttonGap));
    cancelButton.setBounds(buttons.removeFromLeft(b));
    buttons.removeFromLeft(juce::jmax(0, style.buttonGap));
    okButton.setBounds(buttons);
}

void ThemeOverlayPanel::paintTrack(juce::Graphics& g, const juce::Slider& slider, bool hue) const
{
    const auto bounds = slider.getBounds().toFloat();
    const auto x = bounds.getX(), w = bounds.getWidth();
    const auto cy = bounds.getY() + bounds.getHeight() / 2.0f;
    const auto trackWidth = w - 2.0f * kTrackInset;

    if (hue)
    {
        // Bars are drawn one pixel wider than their step so that rounding leaves no seams; the
        // next bar covers the overlap. Bar i has hue i / 36, so the last stops short of repeating
        // the first.
        const auto step = trackWidth / (float) kHueSteps;
        for (int i = 0; i < kHueSteps; ++i)
        {
            g.setColour(juce::Colour((float) i / (float) kHueSteps, 0.7f, 0.85f, 1.0f));
            g.fillRect(x + kTrackInset + (float) i * step, cy - 3.0f, step + 1.0f, 6.0f);
        }
    }
    else
    {
        g.setColour(style.trackColour);
        g.fillRoundedRectangle(x + kTrackInset, cy - 2.0f, trackWidth, 4.0f, 2.0f);
    }

    // Maps the value to a fraction of the track, with 0 for an empty range. For a slider at x 20,
    // 208 wide, the track is 200; a value of 1.125 in 0.25 to 2 gives 0.5 and a thumb centre at 20
    // + 4 + 100 = 124.
    const auto span = slider.getMaximum() - slider.getMinimum();
    const auto p = span > 0.0 ? (float) ((slider.getValue() - slider.getMinimum()) / span) : 0.0f;
    const auto thumb = juce::Rectangle<float>(kThumbDiameter, kThumbDiameter)
                           .withCentre({ x + kTrackInset + p * trackWidth, cy });
    g.setColour(style.thumbColour);
    g.fillEllipse(thumb);
    g.setColour(style.outlineColour);
    g.drawEllipse(thumb, 1.0f);
}

void ThemeOverlayPanel::paint(juce::Graphics& g)
{
    // The card; the area around it stays transparent over the editor.
    const auto card = panelBounds.toFloat();
    g.setColour(style.panelColour);
    g.fillRoundedRectangle(card, style.cornerRadius);
    // Moving the outline in by half its thickness keeps the whole stroke inside the card.
    const auto half = style.outlineThickness / 2.0f;
    g.setColour(style.outlineColour);
    g.drawRoundedRectangle(card.getX() + half, card.getY() + half, juce::jmax(0.0f, card.getWidth() - 2.0f * half),
                           juce::jmax(0.0f, card.getHeight() - 2.0f * half), style.cornerRadius,
                           style.outlineThickness);

    auto content = panelBounds.reduced(style.padding);
    const auto contentWidth = content.getWidth();

    g.setColour(style.titleColour);
    g.setFont(style.titleFont);
    g.drawText("Customize Colors", takeTop(content, kTitleHeight), juce::Justification::centredLeft, true);
    takeTop(content, style.rowGap);

    // A dimmed text takes the alpha 0.3 in place of its colour's own.
    auto tint = [](juce::Colour colour, bool dimmed) { return dimmed ? colour.withAlpha(kDimmedAlpha) : colour; };
    auto drawLabel = [&](const juce::String& text, juce::Rectangle<int> row, int width, bool dimmed) {
        g.setColour(tint(style.labelColour, dimmed));
        g.setFont(style.labelFont);
        g.drawText(text, row.withWidth(juce::jmax(0, width)), juce::Justification::centredLeft, true);
    };
    auto drawValue = [&](float value, juce::Rectangle<int> row, bool dimmed) {
        g.setColour(tint(style.valueColour, dimmed));
        g.setFont(style.valueFont);
        // The row is a copy, so cutting the value's strip from it leaves the caller's row whole.
        g.drawText(twoDecimals(value), row.removeFromRight(juce::jmax(0, style.swatchSize + 10)),
                   juce::Justification::centredRight, true);
    };
    // A label row, then the spacing, the slider row (drawn with its slider) and a gap.
    auto skipSliderRow = [&](bool gapAfter) {
        takeTop(content, kLabelSpacing);
        takeTop(content, style.rowHeight);
        if (gapAfter)
            takeTop(content, style.rowGap);
    };

    for (const auto& [text, hue] : { std::pair { "Primary Hue", primaryHue }, { "Secondary Hue", secondaryHue } })
    {
        const auto row = takeTop(content, style.rowHeight);
        const auto s = juce::jmin(contentWidth, style.swatchSize);
        // Saturation and brightness are fixed, so the swatch follows the hue alone and ignores the
        // saturation sliders.
        g.setColour(juce::Colour(hue, 0.6f, 0.9f, 1.0f));
        g.fillRoundedRectangle((float) (row.getRight() - s + 1), (float) (row.getY() + 1), (float) juce::jmax(0, s - 2),
                               (float) juce::jmax(0, row.getHeight() - 2), style.swatchRadius);
        // The label keeps up to 4 pixels clear of the swatch: a content width of 60 with a swatch
        // of 20 leaves 36, and a wide card is capped at 100.
        drawLabel(text, row, juce::jmin(100, contentWidth - s - juce::jmin(contentWidth - s, 4)), false);
        skipSliderRow(true);
    }

    for (const auto& [text, value] :
         { std::pair { "Primary Sat", primarySaturationScale }, { "Secondary Sat", secondarySaturationScale } })
    {
        const auto row = takeTop(content, style.rowHeight);
        drawLabel(text, row, juce::jmin(100, contentWidth), false);
        drawValue(value, row, false);
        skipSliderRow(true);
    }

    {
        const auto row = takeTop(content, style.rowHeight);
        drawLabel("Glow", row, juce::jmin(100, contentWidth), false);
        // A row and swatch of 20 give a 16 pixel box, and the mark inside it is 10.
        const auto box = row.withLeft(row.getRight() - juce::jmin(contentWidth, style.swatchSize)).reduced(2);
        g.setColour(style.trackColour);
        g.fillRoundedRectangle(box.toFloat(), style.swatchRadius);
        if (glowEnabled)
        {
            g.setColour(style.thumbColour);
            g.fillRoundedRectangle(box.reduced(3).toFloat(), 2.0f);
        }
        takeTop(content, style.rowGap);
    }

    {
        const auto row = takeTop(content, style.rowHeight);
        // With the glow off, label and value are dimmed here and the track below is left out,
        // matching the disabled slider.
        drawLabel("Glow Amount", row, juce::jmin(100, contentWidth), ! glowEnabled);
        drawValue(glowIntensity, row, ! glowEnabled);
    }

    // The tracks use the bounds that resized() gave the sliders, which are already in this panel's
    // coordinates.
    paintTrack(g, primaryHueSlider, true);
    paintTrack(g, secondaryHueSlider, true);
    paintTrack(g, primarySaturationSlider, false);
    paintTrack(g, secondarySaturationSlider, false);
    if (glowEnabled)
        paintTrack(g, glowAmountSlider, false);
}

void ThemeOverlayPanel::mouseDown(const juce::MouseEvent& e)
{
    // A press on the card's bare parts is swallowed; one outside it counts as Cancel. Before the
    // first layout panelBounds may hold no card, so the panel has to be sized before it takes the
    // mouse.
    if (panelBounds.contains(e.getPosition()))
        return;
    if (onCancel)
        onCancel();
}
} // namespace ui_core
