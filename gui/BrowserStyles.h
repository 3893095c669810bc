#pragma once

// The looks the preset browser's parts share, filled from the current design tokens at
// each call (so a theme change is picked up by calling again): the neutral-dark text
// button, the standard text field, the neutral-dark popup menu, and the flat painted
// button of the toolbar and footer.

#include "ui_core/InlineComboBox.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

#include <memory>

namespace Gui::BrowserStyle
{
ui_core::TextButtonStyle neutralDarkButton();
ui_core::TextEditorStyle standardEditor();
ui_core::ComboBoxPopupStyle neutralDarkPopup();

// A button named `name` in the neutral-dark look; a non-empty text is its caption and tooltip.
std::unique_ptr<ui_core::TextButton> makeNeutralDarkButton(const juce::String& name, const juce::String& text);

juce::Font bodyFont();
juce::Font bodySmallFont();

// The flat look of the sort, Init, OK and (with no active tag) filter buttons: a field
// fill, a 1 px outline inside the bounds, both brighter while hovered; returns the label colour.
juce::Colour paintFlatButton(juce::Graphics& g, juce::Rectangle<int> bounds, bool hovered);
} // namespace Gui::BrowserStyle
