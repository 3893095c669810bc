#pragma once

#include "ui_core/InlineComboBox.h"

namespace ui_core
{
// The inline combo without its label row: the value alone in the padded box.
class CompactComboBox : public InlineComboBox
{
public:
    using InlineComboBox::InlineComboBox;
    void paint(juce::Graphics& g) override;
};
} // namespace ui_core

namespace ui_components
{
// An LFO sync period: a note division (1/16 .. 4 Bar) and a flavor (straight, triplet,
// dotted) from one menu, shown as one short text such as "1/8T" or "1/4.".
class LfoDivFlavorCombo : public ui_core::InlineComboBox
{
public:
    explicit LfoDivFlavorCombo(juce::String label);

    // Mirror the model: no callback.
    void setDivision(int newDivision);
    void setFlavor(int newFlavor);
    int getDivision() const noexcept { return division; }
    int getFlavor() const noexcept { return flavor; }
    juce::String getValueText() const;

    // The menu: "Flavor" with its sub-menu, a separator, then the seven divisions.
    juce::PopupMenu buildPopupMenu();
    void showHierarchicalPopup();

    std::function<void(int)> onDivisionChanged;
    std::function<void(int)> onFlavorChanged;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    void chooseDivision(int d);
    void chooseFlavor(int f);

    int division = 3;
    int flavor = 1;
};
} // namespace ui_components
