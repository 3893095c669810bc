#pragma once

#include "ui_core/IconButton.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"

// The styles of the tools' widgets, filled from the current design tokens on every call.
namespace transfer_function_editor::tool_styles
{
ui_core::IconButtonStyle microIcon();  // small chevrons
ui_core::IconButtonStyle subtleIcon(); // the save button
ui_core::NumberBoxStyle numberBox();   // the Harmonic tool's boxes
ui_core::TextButtonStyle presetNameButton();
ui_core::TextEditorStyle textField(); // search and formula fields, placeholder drawn in textSecondary
ui_core::InlineToggleButtonStyle normaliseSwitch();

// The chevrons of the step buttons: a 12 x 6 outline pointing up or down.
extern const char* const kChevronUpSvg;
extern const char* const kChevronDownSvg;
} // namespace transfer_function_editor::tool_styles
