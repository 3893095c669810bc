/*
 * Shows a caption and the chosen value, and opens an asynchronous menu to change it. A press
 * builds the menu from the options, a pick comes back through choose, and choose stores the id
 * before telling onChange; setSelectedId stores it silently. Painting looks up the text for the
 * stored id each time, so no text needs to be kept in step with the selection.
 */
#include "ui_core/InlineComboBox.h"

#include "ui_core/ScrollbarThumbColour.h"

namespace ui_core
{
// Walks the whole tree below root but does not colour root itself. Scroll bars added afterwards
// need another call.
void applyScrollbarThumbColour(juce::Component& root, juce::Colour colour)
{
    for (auto* child : root.getChildren())
    {
        if (auto* bar = dynamic_cast<juce::ScrollBar*>(child))
            bar->setColour(juce::ScrollBar::thumbColourId, colour);
        applyScrollbarThumbColour(*child, colour);
    }
}

void ComboBoxPopupLookAndFeel::setStyle(const ComboBoxPopupStyle& newStyle)
{
    if (newStyle == style)
        return;
    // Only these four colours reach the framework's menu through colour ids; the font is fetched
    // by getPopupMenuFont.
    style = newStyle;
    setColour(juce::PopupMenu::backgroundColourId, style.backgroundColour);
    setColour(juce::PopupMenu::textColourId, style.textColour);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, style.highlightedBackgroundColour);
    setColour(juce::PopupMenu::highlightedTextColourId, style.highlightedTextColour);
}

juce::Font ComboBoxPopupLookAndFeel::getPopupMenuFont()
{
    return style.font;
}

InlineComboBox::InlineComboBox(juce::String labelText) : label(std::move(labelText))
{
    setBounds(getX(), getY(), 100, 40);
}

// Ids should be unique and not 0, which the framework's menus reserve for no choice. With
// duplicates the box shows the first match while the menu ticks each one. An id of -1 would count
// as selected from the start.
void InlineComboBox::addOption(const juce::String& text, int id, const juce::String& shortText)
{
    options.push_back({ text, shortText, id });
    repaint();
}

void InlineComboBox::setStyle(const InlineComboBoxStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    popupLookAndFeel.setStyle(style.popup);
    repaint();
}

// An id that matches no option is accepted and leaves the value blank.
void InlineComboBox::setSelectedId(int id)
{
    if (id == selectedId)
        return;
    selectedId = id;
    repaint();
}

void InlineComboBox::choose(int id)
{
    if (id != selectedId)
    {
        // Stored before onChange runs, so a handler that reads getSelectedId sees the new id, and
        // one that calls setSelectedId with it returns at once.
        selectedId = id;
        repaint();
    }
    if (onChange)
        onChange(id);
}

void InlineComboBox::showPopupMenu()
{
    juce::PopupMenu menu;
    // The menu takes a pointer, so the look is a member that outlives this call.
    menu.setLookAndFeel(&popupLookAndFeel);
    // The menu is still open when this method returns, and the combo may be deleted before a pick.
    // The safe pointer then reads null and the pick is dropped.
    const juce::Component::SafePointer<InlineComboBox> safeThis(this);
    for (const auto& option : options)
    {
        const int id = option.id;
        juce::PopupMenu::Item item(option.text);
        item.setID(id).setEnabled(true).setTicked(id == selectedId).setAction([safeThis, id] {
            if (auto* combo = safeThis.getComponent())
                combo->choose(id);
        });
        menu.addItem(std::move(item));
    }
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth()));
}

void InlineComboBox::mouseEnter(const juce::MouseEvent&)
{
    // Recorded whatever the enabled state; paintContent checks both before drawing the hover box.
    hovered = true;
    repaint();
}

void InlineComboBox::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void InlineComboBox::mouseDown(const juce::MouseEvent&)
{
    if (isEnabled())
        showPopupMenu();
}

void InlineComboBox::enablementChanged()
{
    repaint();
}

void InlineComboBox::paint(juce::Graphics& g)
{
    paintContent(g, selectedText(), true);
}

juce::String InlineComboBox::selectedText() const
{
    for (const auto& option : options)
        if (option.id == selectedId)
            return option.shortText.isNotEmpty() ? option.shortText : option.text;
    return {};
}

void InlineComboBox::paintContent(juce::Graphics& g, const juce::String& valueText, bool withLabel)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool enabled = isEnabled();
    // Fades the texts of a disabled control by multiplying their own alpha: 0.5 becomes 0.2.
    const float alphaScale = enabled ? 1.0f : 0.4f;

    if (enabled && hovered)
    {
        g.setColour(style.hoverFillColour.withAlpha(style.hoverFillAlpha));
        g.fillRoundedRectangle(bounds, style.cornerRadius);
        g.setColour(style.hoverOutlineColour.withAlpha(style.hoverOutlineAlpha));
        g.drawRoundedRectangle(bounds, style.cornerRadius, style.hoverOutlineThickness);
    }

    const auto innerW = juce::jmax(bounds.getWidth() - 2.0f * (float) style.paddingX, 0.0f);
    const auto innerH = juce::jmax(bounds.getHeight() - 2.0f * (float) style.paddingY, 0.0f);
    const auto left = bounds.getX() + (float) style.paddingX;
    const auto top = bounds.getY() + (float) style.paddingY;
    // Label and value share the height left after the gap. At 100 x 40 with padding 6 and gap 2,
    // innerH is 28, the label row is 13 high from y = 6 and the value row 13 high from y = 21. An
    // empty label still keeps its row.
    const auto labelH = juce::jmin(innerH, (innerH - (float) style.labelValueGap) * 0.5f);
    const auto gap = juce::jmin(innerH - labelH, (float) style.labelValueGap);
    const juce::Rectangle<float> labelRow(left, top, innerW, labelH);
    const auto valueRow = withLabel ? juce::Rectangle<float>(left, top + labelH + gap, innerW, innerH - labelH - gap)
                                    : juce::Rectangle<float>(left, top, innerW, innerH);
    const juce::Justification justification(style.justification);

    if (withLabel && label.isNotEmpty())
    {
        g.setColour(style.labelColour.withMultipliedAlpha(alphaScale));
        g.setFont(style.labelFont);
        g.drawText(label.toUpperCase(), labelRow, justification, true);
    }
    if (valueText.isNotEmpty())
    {
        g.setColour(style.valueColour.withMultipliedAlpha(alphaScale));
        g.setFont(style.valueFont);
        g.drawText(valueText, valueRow, justification, true);
    }
}
} // namespace ui_core
