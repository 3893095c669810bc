#pragma once

#include "ui_core/HorizontalStripStyle.h"
#include "ui_core/PresetPanelStyle.h"
#include "ui_core/StyleRecords.h"

namespace ui_core
{
class TooltipDisplayPanel;
}

// The styles the editor window gives its own pieces that no role preset covers, filled from
// the current design tokens. Each call reads the tokens again, so after a theme change it returns the new
// colours.
namespace editor_styles
{
// The top bar: a card on the background colour with a faint outline and shadow.
ui_core::HorizontalStripStyle topStrip();
// The preset bar in the top strip: a card of the strip's own colour, without an outline.
ui_core::PresetPanelStyle presetBar();
// The settings strip: no card of its own, it only lays its items out.
ui_core::HorizontalStripStyle settingsStrip();
// The status line: plain text on the editor's background.
void applyStatusLineLook(ui_core::TooltipDisplayPanel& panel);
// The curve area: a card on the surface colour, its lane mixer 115 high (70 in Scan mode).
ui_core::TransferFunctionPanelStyle curvePanel();
} // namespace editor_styles
