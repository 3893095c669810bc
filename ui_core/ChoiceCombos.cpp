/*
 * Draws the compact combo and runs the LFO period combo, whose division and flavor are 1-based
 * indices into the text tables. A press opens an asynchronous menu built from the current state.
 * The picked item's action goes through a choose method, which stores and repaints by way of the
 * setter and then calls the owner's callback. Calling a setter directly changes the display
 * without a callback.
 */
#include "ui_core/ChoiceCombos.h"

namespace ui_core
{
void CompactComboBox::paint(juce::Graphics& g)
{
    paintContent(g, selectedText(), false);
}
} // namespace ui_core

namespace ui_components
{
namespace
{
const char* const divisionTexts[] = { "1/16", "1/8", "1/4", "1/2", "Bar", "2 Bar", "4 Bar" };
const char* const flavorTexts[] = { "Straight", "Triplet", "Dotted" };
const char* const flavorSuffixes[] = { "", "T", "." };
} // namespace

LfoDivFlavorCombo::LfoDivFlavorCombo(juce::String label) : ui_core::InlineComboBox(std::move(label)) {}

void LfoDivFlavorCombo::setDivision(int newDivision)
{
    if (newDivision == division)
        return;
    division = newDivision;
    repaint();
}

void LfoDivFlavorCombo::setFlavor(int newFlavor)
{
    if (newFlavor == flavor)
        return;
    flavor = newFlavor;
    repaint();
}

// Each index is checked on its own, so an out-of-range one just adds no text. Division 3 with
// flavor 2 reads entries 2 and 1, giving "1/4T".
juce::String LfoDivFlavorCombo::getValueText() const
{
    juce::String text;
    if (division >= 1 && division <= 7)
        text = divisionTexts[division - 1];
    if (flavor >= 1 && flavor <= 3)
        text += flavorSuffixes[flavor - 1];
    return text;
}

juce::PopupMenu LfoDivFlavorCombo::buildPopupMenu()
{
    // The menu can outlive the combo, so the actions hold a pointer that turns null when the combo
    // is deleted.
    const juce::Component::SafePointer<LfoDivFlavorCombo> safeThis(this);
    juce::PopupMenu flavors;
    flavors.setLookAndFeel(&getPopupLookAndFeel());
    for (int f = 1; f <= 3; ++f)
    {
        juce::PopupMenu::Item item(flavorTexts[f - 1]);
        item.setID(100 + f).setEnabled(true).setTicked(f == flavor).setAction([safeThis, f] {
            if (auto* combo = safeThis.getComponent())
                combo->chooseFlavor(f);
        });
        flavors.addItem(std::move(item));
    }
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getPopupLookAndFeel());
    menu.addSubMenu("Flavor", flavors, true);
    menu.addSeparator();
    for (int d = 1; d <= 7; ++d)
    {
        juce::PopupMenu::Item item(divisionTexts[d - 1]);
        // Offsets keep the ids nonzero and apart: flavors use 101 to 103, divisions 201 to 207.
        item.setID(200 + d).setEnabled(true).setTicked(d == division).setAction([safeThis, d] {
            if (auto* combo = safeThis.getComponent())
                combo->chooseDivision(d);
        });
        menu.addItem(std::move(item));
    }
    return menu;
}

void LfoDivFlavorCombo::showHierarchicalPopup()
{
    buildPopupMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth()));
}

void LfoDivFlavorCombo::chooseDivision(int d)
{
    // Stored first, so the callback already reads the new value. Picking the ticked entry again
    // still calls back, though the setter returns early.
    setDivision(d);
    if (onDivisionChanged)
        onDivisionChanged(d);
}

void LfoDivFlavorCombo::chooseFlavor(int f)
{
    setFlavor(f);
    if (onFlavorChanged)
        onFlavorChanged(f);
}

void LfoDivFlavorCombo::mouseDown(const juce::MouseEvent&)
{
    if (isEnabled())
        showHierarchicalPopup();
}

void LfoDivFlavorCombo::paint(juce::Graphics& g)
{
    paintContent(g, getValueText(), true);
}
} // namespace ui_components
