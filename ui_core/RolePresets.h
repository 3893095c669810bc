#pragma once

// Role presets: the bridge from the design tokens to the widgets' style records. Each
// preset default-constructs its record and overwrites fields with token values; it keeps
// no cache, so a call after a theme change returns the recoloured record and two calls
// without one return equal records (a widget's setStyle then does nothing). Owners may
// change single fields before handing the record to setStyle. Message thread only.

#include "ui_core/IconButton.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/MultiLayerLogoButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/StyleRecords.h"
#include "ui_core/TextButton.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"
#include "ui_core/ThemeOverlayPanel.h"

class IconRoles
{
public:
    static ui_core::IconButtonStyle NeutralMicro();
    static ui_core::IconButtonStyle NeutralMicroSecondary();
    static ui_core::IconButtonStyle NeutralSubtleSecondary();
    static ui_core::IconButtonStyle NeutralCompact();
    static ui_core::IconButtonStyle NeutralLink();
    static ui_core::IconButtonStyle AccentAttentionSecondary();
};

class TextButtonRoles
{
public:
    static ui_core::TextButtonStyle NeutralDark();
};

class MultiLayerLogoButtonRoles
{
public:
    static ui_core::MultiLayerLogoButtonStyle KorvelPortrait(int logoSize, int padding);
};

class TextLabelRoles
{
public:
    static ui_core::TextLabelStyle ControlCaption();
};

class TextEditorRoles
{
public:
    static ui_core::TextEditorStyle Standard();
};

class InlineToggleButtonRoles
{
public:
    static ui_core::InlineToggleButtonStyle DCCompensation();
    static ui_core::InlineToggleButtonStyle HysteresisWithBar();
};

class ModSourceChipRoles
{
public:
    static ui_core::ModSourceChipStyle Default();
};

class Rotary3DRoles
{
public:
    static ui_core::Rotary3DStyle Accent();
};

class ModDepthRingRoles
{
public:
    static ui_core::ModDepthRingStyle AccentSecondary();
};

class NumberBoxRoles
{
public:
    static ui_core::NumberBoxStyle NeutralDark();
};

class InlineComboBoxRoles
{
public:
    static ui_core::InlineComboBoxStyle Minimal();
};

class ComboBoxRoles
{
public:
    static ui_core::ComboBoxStyle NeutralDark();
};

class MixerDisplayRoles
{
public:
    static ui_core::MixerDisplayStyle NeutralDark();
};

class MixerControlsRoles
{
public:
    static ui_core::MixerControlsPanelStyle NeutralDark();
};

class ThemeOverlayRoles
{
public:
    static ui_core::ThemeOverlayStyle Dark();
};

namespace ui_core::role_fonts
{
// Inter Medium 11 with an extra kerning of 0.1: the caption of every control.
juce::Font caption();
} // namespace ui_core::role_fonts
