// Gallery pages of the value widgets: number box, rotary knob with its depth ring, fader
// with its depth thumb, inline toggle and modulator chip, compact and LFO combos, and the
// mixer readout with its pillbox, each in its states, coloured from the design tokens.
#include "Gallery.h"

#include "ui_core/ChoiceCombos.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/VerticalSlider.h"

#include "support/BareProcessor.h"
#include "support/TokenStyles.h"

namespace
{
using grs_gallery::Page;
namespace styles = grs_test::token_styles;

const DesignTokens::Semantic::Colors& colours()
{
    return DesignTokens::Semantic::color();
}
juce::Font ui(float size, ui_core::FontWeight weight = ui_core::FontWeight::Medium)
{
    return ui_core::FontCatalog::ui(weight, size);
}

GRS_GALLERY_PAGES(number_box)
{
    pages.emplace_back("value-number-box", 4);
    ui_core::NumberBox box("Delay");
    ui_core::NumberBoxStyle style;
    style.valueFont = ui(13.0f, ui_core::FontWeight::SemiBold);
    style.labelFont = ui(11.0f);
    style.labelColour = colours().textSecondary;
    style.valueColour = colours().textPrimary;
    style.backgroundColour = colours().surfaceTrack;
    style.backgroundAlpha = 0.6f;
    style.backgroundHoverColour = colours().surfaceTrack;
    style.hoverAlpha = 0.85f;
    style.borderActiveColour = colours().accent;
    style.suffix = " ms";
    box.setStyle(style);
    box.setRange(0, 1000, 1);
    box.setValue(12, juce::dontSendNotification);
    window.add(box, { 10, 10, 110, 40 });
    pages.back().add("normal", box);
    window.moveTo(box);
    pages.back().add("hover", box);
    window.moveAway();
    box.setRange(-1, 1, 0);
    box.setValue(-0.004, juce::dontSendNotification);
    pages.back().add("fraction", box);
    box.setEnabled(false);
    pages.back().add("disabled", box);
    box.setEnabled(true);
    box.startTextEditing();
    pages.back().add("editing", box);
}

GRS_GALLERY_PAGES(rotary_knob)
{
    pages.emplace_back("value-knob", 4);
    ui_core::Rotary3DKnob knob;
    ui_core::Rotary3DStyle style;
    style.bodyColour = colours().surfaceRaised;
    style.trackColour = colours().surfaceTrack;
    style.pointerColour = colours().accent;
    style.valueArcColour = colours().accent;
    style.showFocusRing = true;
    knob.setStyle(style);
    knob.setRange(0, 1, 0);
    knob.setValue(0.35, juce::dontSendNotification);
    window.add(knob, { 10, 10, 56, 56 });
    pages.back().add("normal", knob);
    window.moveTo(knob);
    pages.back().add("hover", knob);
    window.moveAway();
    knob.showModulatedValue = true;
    knob.modulatedValue = 0.8;
    pages.back().add("modulated", knob);
    knob.showModulatedValue = false;
    knob.setEnabled(false);
    pages.back().add("disabled", knob);
    knob.setEnabled(true);
    window.focus(knob);
    pages.back().add("focused", knob);

    ui_core::Rotary3DKnob ringed;
    ringed.setStyle(style);
    ringed.setRange(0, 1, 0);
    ringed.setValue(0.5, juce::dontSendNotification);
    window.add(ringed, { 100, 10, 70, 70 });
    ui_core::ModDepthRingStyle ring;
    ring.trackColour = colours().accentSecondary;
    ring.depthColour = colours().accentSecondary;
    ring.thumbColour = colours().accentSecondary;
    ringed.setDepthRingStyle(ring);
    ringed.setShowDepthRing(true);
    ringed.getDepthRing().setValue(0.3, juce::dontSendNotification);
    pages.back().add("depth ring +30%", ringed);
    ringed.getDepthRing().setValue(-0.9, juce::dontSendNotification);
    pages.back().add("depth ring at the end", ringed);
    ringed.getTextEntry().tryStart();
    pages.back().add("typed entry", ringed);
}

GRS_GALLERY_PAGES(fader)
{
    pages.emplace_back("value-fader", 4);
    juce::Component column;
    ui_core::VerticalSlider fader;
    ui_core::DepthThumb thumb;
    column.addAndMakeVisible(fader);
    column.addAndMakeVisible(thumb);
    ui_core::VerticalSliderStyle style;
    style.outlineColour = colours().borderStrong;
    style.outlineHoverColour = colours().borderHover;
    style.fillColour = colours().accent;
    style.fillHoverColour = colours().accentHover;
    style.trackColour = colours().surfaceTrack;
    style.cornerRadius = 6.0f;
    style.markerHeight = 2.0f;
    style.caption = "L1";
    fader.setStyle(style);
    fader.setRange(0, 1, 0);
    fader.setValue(0.6, juce::dontSendNotification);
    window.add(column, { 10, 10, 30, 160 });
    fader.setBounds(0, 0, 30, 160);
    thumb.setBounds(0, 0, 30, 160);
    thumb.setInterceptsMouseClicks(false, false);
    pages.back().add("normal", column);
    fader.showModulatedValue = true;
    fader.modulatedValue = 0.3;
    pages.back().add("modulated", column);
    fader.showModulatedValue = false;
    thumb.trackBounds = fader.trackArea();
    thumb.lineColour = colours().surfaceHigh;
    thumb.depthColour = colours().accentSecondary;
    thumb.showThumb = true;
    thumb.baseValue = 0.6;
    thumb.depth = 0.25;
    pages.back().add("depth thumb", column);
    column.setEnabled(false);
    pages.back().add("disabled", column);
}

GRS_GALLERY_PAGES(toggle_and_chip)
{
    pages.emplace_back("value-toggle-chip", 4);
    ui_core::InlineToggleButton toggle("DC");
    ui_core::InlineToggleButtonStyle style;
    style.labelFont = ui(11.0f);
    style.labelColour = colours().textSecondary;
    style.switchOnColour = colours().accent;
    style.switchOffColour = colours().textDisabled;
    style.barFillOnColour = colours().accent;
    style.barFillOffColour = colours().textDisabled;
    style.barTrackColour = colours().surfaceTrack;
    toggle.setStyle(style);
    window.add(toggle, { 10, 10, 60, 40 });
    pages.back().add("off", toggle);
    toggle.setToggleState(true, juce::dontSendNotification);
    pages.back().add("on", toggle);
    window.moveTo(toggle);
    pages.back().add("on, hover", toggle);
    window.moveAway();
    style.showBar = true;
    toggle.setStyle(style);
    toggle.setSize(90, 40);
    toggle.barValue = 0.6f;
    pages.back().add("with bar", toggle);

    ui_core::ModSourceChip chip("Mod 1");
    ui_core::ModSourceChipStyle chipStyle;
    chipStyle.labelFont = ui(11.0f);
    chipStyle.typeFont = ui(13.0f, ui_core::FontWeight::SemiBold);
    chipStyle.labelColour = colours().textSecondary;
    chipStyle.secondaryTextColour = colours().textDisabled;
    chipStyle.secondaryActiveTextColour = colours().textPrimary;
    chip.setStyle(chipStyle);
    auto lit = chipStyle;
    lit.secondaryActiveTextColour = colours().accentSecondary;
    chip.setHighlightedStyle(lit);
    chip.text = "Off";
    window.add(chip, { 100, 10, 52, 40 });
    pages.back().add("chip off", chip);
    chip.text = "LFO";
    chip.active = true;
    pages.back().add("chip active", chip);
    chip.highlighted = true;
    chip.panelOpen = true;
    pages.back().add("chip highlighted, open", chip);
    chipStyle.showBar = true;
    chip.setStyle(chipStyle);
    chip.highlighted = false;
    chip.barValue = 0.4f;
    pages.back().add("chip bar", chip);
}

GRS_GALLERY_PAGES(choice_combos)
{
    pages.emplace_back("value-combos", 4);
    ui_core::CompactComboBox compact("Mode");
    for (auto [text, id] : { std::pair { "Blend", 1 }, { "Scan", 2 }, { "Series", 3 } })
        compact.addOption(text, id);
    compact.setStyle(styles::inlineCombo());
    compact.setSelectedId(3);
    window.add(compact, { 10, 10, 64, 20 });
    pages.back().add("compact", compact);
    window.moveTo(compact);
    pages.back().add("compact hover", compact);
    window.moveAway();

    ui_components::LfoDivFlavorCombo lfo("Div");
    lfo.setStyle(styles::inlineCombo());
    window.add(lfo, { 100, 10, 64, 40 });
    pages.back().add("lfo 1/4", lfo);
    lfo.setDivision(2);
    lfo.setFlavor(2);
    pages.back().add("lfo 1/8T", lfo);
    lfo.setDivision(3);
    lfo.setFlavor(3);
    pages.back().add("lfo 1/4.", lfo);
    lfo.setEnabled(false);
    pages.back().add("lfo disabled", lfo);
}

GRS_GALLERY_PAGES(mixer_readouts)
{
    pages.emplace_back("value-mixer", 3);
    grs_test::BareProcessor processor;
    juce::AudioProcessorValueTreeState state(
        processor, nullptr, "state",
        { std::make_unique<juce::AudioParameterFloat>("inputGain", "Input", -24.0f, 24.0f, -3.5f),
          std::make_unique<juce::AudioParameterFloat>("outputGain", "Output", -24.0f, 24.0f, 12.0f),
          std::make_unique<juce::AudioParameterFloat>("dry_wet_mix", "Mix", 0.0f, 100.0f, 98.5f) });
    ui_core::MixerDisplay display(state);
    ui_core::MixerDisplayStyle style;
    style.valueFont = ui(13.0f, ui_core::FontWeight::SemiBold);
    style.labelFont = ui(10.0f);
    style.unitFont = ui(10.0f);
    style.labelColour = colours().textSecondary;
    style.valueColour = colours().textPrimary;
    style.unitColour = colours().textSecondary;
    style.backgroundColour = colours().surfaceTrack;
    style.hoverBackgroundColour = colours().surfaceHigh;
    style.pressedBackgroundColour = colours().surfaceInset;
    style.hoverOutlineColour = colours().accent;
    display.setStyle(style);
    window.add(display, { 10, 10, 152, 40 });
    pages.back().add("readout", display);
    display.setControlsVisible(true);
    pages.back().add("controls shown", display);
    display.setControlsVisible(false);

    ui_core::MixerIndicatorPillbox pill;
    ui_core::MixerIndicatorPillboxStyle pillStyle;
    pillStyle.font = ui(10.0f, ui_core::FontWeight::SemiBold);
    pillStyle.textColour = colours().textSecondary;
    pillStyle.activeTextColour = colours().textInverse;
    pillStyle.outlineColour = colours().borderStrong;
    pillStyle.activeOutlineColour = colours().accent;
    pillStyle.activeFillColour = colours().accent;
    pillStyle.dividerColour = colours().borderStrong;
    pill.setStyle(pillStyle);
    window.add(pill, { 10, 80, pill.getIntrinsicWidth(), 14 });
    pages.back().add("pill off", pill);
    pill.setNormalizeActive(true);
    pages.back().add("pill N", pill);
    pill.setLinkActive(true);
    pages.back().add("pill N and L", pill);
}
} // namespace
