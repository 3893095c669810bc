/*
 * Turns a slider into a box that paints itself and handles its own mouse input. A press records
 * the start position and value, a drag turns vertical distance into a share of the range, and a
 * release without a drag opens a text editor over the box. Drag and typed entry both end in a
 * synchronous setValue. While isEditing is set, the press, drag and release handlers do nothing
 * and paint leaves out the label and value.
 */
#include "ui_core/NumberBox.h"

#include "ui_core/RetireComponent.h"
#include "ui_core/SliderTextEntry.h"

#include <cmath>

namespace ui_core
{
NumberBox::NumberBox(juce::String labelText) : label(std::move(labelText))
{
    setSliderStyle(juce::Slider::LinearVertical);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    setRange(0.0, 1024.0, 1.0);
    setValue(0.0, juce::dontSendNotification);
    setSize(80, 40);
}

NumberBox::~NumberBox()
{
    // With the flag cleared first, finishEditing returns at once if destroying the editor reports
    // a loss of focus, so no value is set during destruction.
    isEditing = false;
    editor.reset();
}

void NumberBox::setStyle(const NumberBoxStyle& newStyle)
{
    // displaySuffix starts empty while the default style already has a suffix. Without the second
    // test, passing a default style to a new box would return here and the suffix would never
    // show.
    if (newStyle == style && displaySuffix == newStyle.suffix)
        return;
    style = newStyle;
    displaySuffix = style.suffix;
    repaint();
}

juce::String NumberBox::getValueText() const
{
    const auto value = getValue();
    if (valueFormatter)
        return valueFormatter(value);
    if (value_text::isWholeStep(getInterval()))
        return juce::String((juce::int64) std::round(value)) + displaySuffix;
    auto decimals = 1;
    const auto magnitude = std::abs(value);
    // Small values get one digit beyond their first significant one: 0.05 has floor(log10) = -2,
    // which gives 1 + 2 = 3 decimals. Zero is kept out because its logarithm is not finite.
    if (magnitude > 0.0 && magnitude < 1.0)
        decimals = juce::jlimit(1, 9, 1 - (int) std::floor(std::log10(magnitude)));
    return juce::String(value, decimals) + displaySuffix;
}

void NumberBox::paint(juce::Graphics& g)
{
    juce::Colour fill, border;
    float fillAlpha = 0.0f, borderAlpha = 0.0f, textAlpha = 1.0f;
    const auto enabled = isEnabled();
    // The first matching state wins, in the order disabled, editing, drag, hover, rest. Only the
    // disabled state dims the text.
    if (! enabled)
    {
        fill = style.backgroundColour, fillAlpha = style.backgroundAlpha;
        border = style.borderColour, borderAlpha = style.borderAlpha;
        textAlpha = 0.4f;
    }
    else if (isEditing)
    {
        fill = style.backgroundEditColour, fillAlpha = style.editAlpha;
        border = style.borderEditColour, borderAlpha = style.borderEditAlpha;
    }
    else if (isDragging || isHovered)
    {
        fill = isDragging ? style.backgroundDragColour : style.backgroundHoverColour;
        fillAlpha = isDragging ? style.dragAlpha : style.hoverAlpha;
        border = style.borderActiveColour, borderAlpha = style.borderActiveAlpha;
    }
    else
    {
        fill = style.backgroundColour, fillAlpha = style.backgroundAlpha;
        border = style.borderColour, borderAlpha = style.borderAlpha;
    }

    const auto bounds = getLocalBounds().toFloat();
    if (fillAlpha > 0.0f)
    {
        g.setColour(fill.withAlpha(fillAlpha));
        g.fillRoundedRectangle(bounds, style.cornerRadius);
    }
    if (borderAlpha > 0.0f)
    {
        g.setColour(border.withAlpha(borderAlpha));
        g.drawRoundedRectangle(bounds, style.cornerRadius, style.borderThickness);
    }
    // The editor lies over both rows while open, so drawing them would show text behind its
    // transparent background.
    if (isEditing)
        return;

    const auto innerW = juce::jmax(0, getWidth() - 2 * style.paddingX);
    const auto innerH = juce::jmax(0, getHeight() - 2 * style.paddingY);
    // The label and value share the height left after the gap: a 40-pixel box with paddingY 6 and
    // labelGap 2 has 28 inside, so 13 for the label, 2 for the gap and 13 for the value.
    const auto labelH = juce::jmin(innerH, (innerH - style.labelGap) / 2);
    const auto gap = juce::jmin(style.labelGap, innerH - labelH);
    const juce::Rectangle<int> labelRow(style.paddingX, style.paddingY, innerW, labelH);
    const juce::Rectangle<int> valueRow(style.paddingX, style.paddingY + labelH + gap, innerW, innerH - labelH - gap);
    const juce::Justification justification(style.justification);

    if (label.isNotEmpty())
    {
        g.setFont(style.labelFont);
        g.setColour(style.labelColour.withMultipliedAlpha(textAlpha));
        g.drawText(label.toUpperCase(), labelRow, justification, true);
    }
    g.setFont(style.valueFont);
    g.setColour(style.valueColour.withMultipliedAlpha(textAlpha));
    g.drawText(getValueText(), valueRow, justification, true);
}

juce::Rectangle<int> NumberBox::editorArea() const
{
    return { style.paddingX, style.paddingY, juce::jmax(0, getWidth() - 2 * style.paddingX),
             juce::jmax(0, getHeight() - 2 * style.paddingY) };
}

void NumberBox::resized()
{
    if (isEditing && editor != nullptr)
        editor->setBounds(editorArea());
}

void NumberBox::enablementChanged()
{
    repaint();
}

void NumberBox::valueChanged()
{
    repaint();
}

void NumberBox::mouseEnter(const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
}

void NumberBox::mouseExit(const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
}

void NumberBox::mouseDown(const juce::MouseEvent& e)
{
    if (! isEnabled() || isEditing)
        return;
    dragStartY = e.y;
    dragStartValue = getValue();
    isDragging = false;
    fineDrag = e.mods.isShiftDown();
    repaint();
}

void NumberBox::mouseDrag(const juce::MouseEvent& e)
{
    if (! isEnabled() || isEditing)
        return;
    int delta = 0;
    if (! isDragging)
    {
        // Less than 3 pixels of travel changes nothing. Once past that, onDragStarted runs before
        // the first value is set, and later moves skip this branch.
        delta = dragStartY - e.y;
        if (std::abs(delta) < 3)
            return;
        isDragging = true;
        if (onDragStarted)
            onDragStarted();
        repaint();
    }
    else if (e.mods.isShiftDown() != fineDrag)
    {
        // The speed changes from here on, so the drag continues from the current value.
        dragStartY = e.y;
        dragStartValue = getValue();
        fineDrag = e.mods.isShiftDown();
    }
    else
    {
        delta = dragStartY - e.y;
    }

    // At a sensitivity of 4, a 40-pixel drag up adds 40 / 400 = 0.1 of the range, or 102.4 on a
    // linear 0 to 1024 before snapping; with Shift it adds 0.01.
    const auto pixelsPerHundredth = (double) style.dragSensitivity * (fineDrag ? 10.0 : 1.0);
    auto value = dragStartValue;
    // An empty range has no length to divide by, so the start value is kept.
    if (getMaximum() > getMinimum())
    {
        const auto proportion = juce::jlimit(
            0.0, 1.0, valueToProportionOfLength(dragStartValue) + delta / (100.0 * pixelsPerHundredth));
        value = proportionOfLengthToValue(proportion);
    }
    value = value_text::snapToInterval(juce::jlimit(getMinimum(), getMaximum(), value), getInterval());
    setValue(value, juce::sendNotificationSync);
}

void NumberBox::mouseUp(const juce::MouseEvent& e)
{
    if (! isEnabled() || isEditing)
        return;
    if (isDragging)
    {
        if (onDragEnded)
            onDragEnded();
    }
    else if (! e.mouseWasDraggedSinceMouseDown())
    {
        startTextEditing();
    }
    isDragging = false;
    repaint();
}

void NumberBox::mouseDoubleClick(const juce::MouseEvent&)
{
    if (! isEditing)
        startTextEditing();
}

void NumberBox::startTextEditing()
{
    if (isEditing)
        return;
    isEditing = true;

    const auto interval = getInterval();
    const auto negative = getMinimum() < 0.0;
    editor = std::make_unique<juce::TextEditor>();
    editor->setFont(style.valueFont);
    editor->setColour(juce::TextEditor::textColourId, style.editTextColour);
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setJustification(juce::Justification::centred);
    // Whole steps allow five characters and fractional steps seven, plus one for a minus sign when
    // the range goes below zero: -10 to 10 in steps of 1 allows six.
    editor->setInputRestrictions((value_text::isWholeStep(interval) ? 5 : 7) + (negative ? 1 : 0),
                                 negative ? "0123456789.-" : "0123456789.");
    editor->setText(value_text::entryText(getValue(), interval), juce::dontSendNotification);
    editor->selectAll();
    editor->setBounds(editorArea());
    addAndMakeVisible(*editor);
    editor->grabKeyboardFocus();
    // Return and a click elsewhere both keep the typed text; only Escape drops it.
    editor->onReturnKey = [this] { finishEditing(true); };
    editor->onFocusLost = [this] { finishEditing(true); };
    editor->onEscapeKey = [this] { finishEditing(false); };
    repaint();
}

void NumberBox::finishEditing(bool keep)
{
    if (! isEditing || editor == nullptr)
        return;
    if (keep)
    {
        const auto value = value_text::snapToInterval(value_text::parseTyped(editor->getText()), getInterval());
        // Clamping comes last, so 5000 typed into a 0 to 1024 box ends at 1024.
        setValue(juce::jlimit(getMinimum(), getMaximum(), value), juce::sendNotificationSync);
    }
    // Cleared before the editor is hidden, because hiding it can drop its focus and call this
    // method again through onFocusLost. This often runs inside the editor's own callback, hence
    // the deferred deletion.
    isEditing = false;
    retireComponent(editor);
    repaint();
}
} // namespace ui_core
