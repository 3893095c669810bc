// Gallery pages of the value widgets: number box, rotary knob with its depth ring, fader
// with its depth thumb, inline toggles and modulator chip, compact, LFO, oversampling and
// clip combos, the popup menus, the mixer readout with its pillbox, and the theme overlay,
// each in its states, styled by the role presets and built by the factories as owners do.
#include "Gallery.h"

#include "ui_core/ChoiceCombos.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/NumberBox.h"
#include "ui_core/RolePresets.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/ThemeOverlayPanel.h"
#include "ui_core/VerticalSlider.h"
#include "ui_core/WidgetFactories.h"

#include "support/MessagePump.h"
#include "support/PointerAt.h"
#include "support/ThemeScope.h"

namespace
{
using grs_gallery::Page;

const DesignTokens::Semantic::Colors& colours()
{
    return DesignTokens::Semantic::color();
}

// Draws the open popup menu (the modal component) into the page, then closes it.
void addOpenMenu(Page& page, const juce::String& caption)
{
    // A menu may need queued messages to run before it becomes the modal component, so the pump
    // waits for that up to a limit. If none turns up, the block below is skipped and the page gets
    // no picture.
    grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000);
    if (auto* menu = juce::Component::getCurrentlyModalComponent())
    {
        // The down key goes through the menu's own window and moves the highlight, so that the
        // picture includes a highlighted item. The pump lets it take effect before the menu is
        // drawn.
        menu->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
        grs_test::pumpMessages(30);
        page.add(caption, *menu);
    }
    juce::PopupMenu::dismissAllActiveMenus();
    // Waiting for the menu to go keeps the calls apart: with the old menu still modal, the next
    // call's first wait would end at once and the wrong menu would be drawn.
    grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000);
}

// One box goes through its states in turn. Each add draws the widget as it stands at that moment,
// so a state is set before its add and undone before a picture that should not show it.
GRS_GALLERY_PAGES(number_box)
{
    pages.emplace_back("value-number-box", 4);
    ui_core::NumberBox box("Delay");
    auto style = NumberBoxRoles::NeutralDark();
    style.suffix = " ms";
    box.setStyle(style);
    box.setRange(0, 1000, 1);
    box.setValue(12, juce::dontSendNotification);
    window.add(box, { 10, 10, 90, 40 });
    pages.back().add("normal", box);
    window.moveTo(box);
    pages.back().add("hover", box);
    const auto centre = box.getLocalBounds().toFloat().getCentre();
    // Press at the centre, then move 12 pixels up with the button still held, which is what the
    // true stands for. The release comes after the picture, because it ends the drag.
    grs_test::mouseAt(window, box, centre, true);
    grs_test::mouseAt(window, box, centre.translated(0.0f, -12.0f), true);
    pages.back().add("dragging up", box);
    grs_test::mouseAt(window, box, centre.translated(0.0f, -12.0f), false);
    window.moveAway();
    // The step goes from 1 to 0 so that -0.004 is not held to whole numbers. The picture shows how
    // the box writes a tiny negative fraction; the style still has the ms suffix.
    box.setRange(-1, 1, 0);
    box.setValue(-0.004, juce::dontSendNotification);
    pages.back().add("fraction", box);
    box.setEnabled(false);
    pages.back().add("disabled", box);
    box.setEnabled(true);
    // Editing comes last because nothing here closes the editor again, so a later picture of this
    // box would show it too.
    box.startTextEditing();
    pages.back().add("editing", box);
}

GRS_GALLERY_PAGES(rotary_knob)
{
    pages.emplace_back("value-knob", 4);
    ui_core::Rotary3DKnob knob;
    knob.setStyle(Rotary3DRoles::Accent());
    knob.setRange(0, 1, 0);
    knob.setValue(0.35, juce::dontSendNotification);
    window.add(knob, { 10, 10, 56, 56 });
    pages.back().add("normal", knob);
    window.moveTo(knob);
    pages.back().add("hover", knob);
    window.moveAway();
    // These are plain fields beside the knob's own value, which stays 0.35 while 0.8 is given as
    // the modulated one.
    knob.showModulatedValue = true;
    knob.modulatedValue = 0.8;
    pages.back().add("modulated", knob);
    knob.showModulatedValue = false;
    knob.setEnabled(false);
    pages.back().add("disabled", knob);
    knob.setEnabled(true);
    // The Accent preset has showFocusRing off, so a copy of it with the flag turned on is needed
    // for the focused picture.
    auto focusStyle = Rotary3DRoles::Accent();
    focusStyle.showFocusRing = true;
    knob.setStyle(focusStyle);
    window.focus(knob);
    pages.back().add("focused, ring shown", knob);
    window.focus(window.content());

    ui_core::Rotary3DKnob ringed;
    ringed.setStyle(Rotary3DRoles::Accent());
    ringed.setRange(0, 1, 0);
    ringed.setValue(0.5, juce::dontSendNotification);
    window.add(ringed, { 100, 10, 70, 70 });
    ringed.setDepthRingStyle(ModDepthRingRoles::AccentSecondary());
    ringed.setShowDepthRing(true);
    ringed.getDepthRing().setValue(0.3, juce::dontSendNotification);
    pages.back().add("depth ring +30%", ringed);
    // From the knob's 0.5 a depth of -0.9 would lead to -0.4, below the range of 0 to 1, so this
    // picture covers a depth larger than the room left on that side.
    ringed.getDepthRing().setValue(-0.9, juce::dontSendNotification);
    pages.back().add("depth ring at the end", ringed);

    const auto gain = Rotary3DKnobFactory::makeGainDb();
    gain->setValue(-6.0, juce::dontSendNotification);
    window.add(*gain, { 200, 10, 48, 48 });
    pages.back().add("gain knob -6 dB", *gain);
    gain->getTextEntry().tryStart();
    pages.back().add("gain knob, typed entry", *gain);
}

GRS_GALLERY_PAGES(fader)
{
    pages.emplace_back("value-fader", 4);
    // The parent lets fader and thumb be drawn as one picture. The thumb is added second, so it
    // paints over the fader.
    juce::Component column;
    const auto fader = VerticalSliderFactory::makeAccentSlider();
    ui_core::DepthThumb thumb;
    column.addAndMakeVisible(*fader);
    column.addAndMakeVisible(thumb);
    auto style = fader->getStyle();
    style.caption = "L1";
    fader->setStyle(style);
    fader->setValue(0.6, juce::dontSendNotification);
    window.add(column, { 10, 10, 30, 160 });
    fader->setBounds(0, 0, 30, 160);
    // With the same bounds as the fader, the track area read from the fader further down fits the
    // thumb's coordinates without conversion.
    thumb.setBounds(0, 0, 30, 160);
    // The thumb covers the whole fader, so it has to let the pointer through for the hover and the
    // drag to reach the fader below.
    thumb.setInterceptsMouseClicks(false, false);
    pages.back().add("normal", column);
    window.moveTo(*fader);
    pages.back().add("hover", column);
    const auto centre = fader->getLocalBounds().toFloat().getCentre();
    grs_test::mouseAt(window, *fader, centre, true);
    grs_test::mouseAt(window, *fader, centre.translated(0.0f, -20.0f), true);
    pages.back().add("dragging", column);
    grs_test::mouseAt(window, *fader, centre.translated(0.0f, -20.0f), false);
    window.moveAway();
    // The drag has moved the value, so it is put back to 0.6, which the thumb's baseValue further
    // down has to match.
    fader->setValue(0.6, juce::dontSendNotification);
    fader->showModulatedValue = true;
    fader->modulatedValue = 0.3;
    pages.back().add("modulated", column);
    fader->showModulatedValue = false;
    thumb.trackBounds = fader->trackArea();
    thumb.lineColour = colours().surfaceHigh;
    thumb.depthColour = colours().accentSecondary;
    thumb.showThumb = true;
    // The thumb is given no link to the fader, so base and depth are set by hand. Here 0.6 plus
    // 0.25 puts the end of the depth at 0.85.
    thumb.baseValue = 0.6;
    thumb.depth = 0.25;
    pages.back().add("depth thumb", column);
    // Disabling the parent disables both children, so fader and thumb are drawn disabled together.
    column.setEnabled(false);
    pages.back().add("disabled", column);
    column.setEnabled(true);
    thumb.showThumb = false;
    fader->getTextEntry().tryStart();
    pages.back().add("typed entry", column);
}

GRS_GALLERY_PAGES(toggle_and_chip)
{
    pages.emplace_back("value-toggle-chip", 4);
    ui_core::InlineToggleButton toggle("DC");
    toggle.setStyle(InlineToggleButtonRoles::DCCompensation());
    window.add(toggle, { 10, 10, 60, 40 });
    pages.back().add("dc off", toggle);
    toggle.setToggleState(true, juce::dontSendNotification);
    pages.back().add("dc on", toggle);
    window.moveTo(toggle);
    pages.back().add("dc on, hover", toggle);
    window.moveAway();
    toggle.setEnabled(false);
    pages.back().add("dc on, disabled", toggle);
    toggle.setEnabled(true);

    ui_core::InlineToggleButton hysteresis("Hyst");
    hysteresis.setStyle(InlineToggleButtonRoles::HysteresisWithBar());
    window.add(hysteresis, { 80, 10, 60, 40 });
    hysteresis.barValue = 0.6f;
    pages.back().add("bar off", hysteresis);
    hysteresis.setToggleState(true, juce::dontSendNotification);
    pages.back().add("bar on", hysteresis);
    window.moveTo(hysteresis);
    pages.back().add("bar on, hover", hysteresis);
    window.moveAway();

    const auto chip = ModSourceChipFactory::makeModulatorChip("Mod 1", "Click to configure modulator.");
    window.add(*chip, { 160, 10, chip->getWidth(), chip->getHeight() });
    // The chip has a normal and a highlighted style, so the bar is turned off in a copy of each.
    // With only one changed, the bar would come back or vanish when highlighted is switched.
    auto withText = chip->getStyle();
    withText.showBar = false;
    auto lit = chip->getHighlightedStyle();
    lit.showBar = false;
    chip->setStyle(withText);
    chip->setHighlightedStyle(lit);
    pages.back().add("chip off", *chip);
    chip->text = "LFO";
    chip->active = true;
    pages.back().add("chip active", *chip);
    window.moveTo(*chip);
    pages.back().add("chip active, hover", *chip);
    window.moveAway();
    chip->highlighted = true;
    chip->panelOpen = true;
    pages.back().add("chip highlighted, open", *chip);
    // The factory's preset shows the value bar in the lower row.
    chip->setStyle(ModSourceChipRoles::Default());
    // The chip's own highlighted style was replaced above, so the factory's is read from a fresh
    // chip that lives until the end of this statement. The text, active and panelOpen keep their
    // earlier values in the bar pictures.
    chip->setHighlightedStyle(ModSourceChipFactory::makeModulatorChip("Mod 1", {})->getHighlightedStyle());
    chip->highlighted = false;
    chip->barValue = 0.4f;
    pages.back().add("chip bar", *chip);
    chip->highlighted = true;
    pages.back().add("chip bar, highlighted", *chip);
}

GRS_GALLERY_PAGES(choice_combos)
{
    pages.emplace_back("value-combos", 4);
    ui_core::CompactComboBox compact("Mode");
    for (auto [text, id] : { std::pair { "Blend", 1 }, { "Scan", 2 }, { "Series", 3 } })
        compact.addOption(text, id);
    compact.setStyle(InlineComboBoxRoles::Minimal());
    compact.setSelectedId(3);
    window.add(compact, { 10, 10, 64, 20 });
    pages.back().add("compact", compact);
    window.moveTo(compact);
    pages.back().add("compact hover", compact);
    window.moveAway();

    ui_components::LfoDivFlavorCombo lfo("Div");
    lfo.setStyle(InlineComboBoxRoles::Minimal());
    window.add(lfo, { 100, 10, 64, 40 });
    pages.back().add("lfo 1/4", lfo);
    // Division and flavour are two numbers joined into one text: 2 with 2 reads 1/8T, 3 with 3
    // reads 1/4 with a dot. Before either is set the combo shows 1/4.
    lfo.setDivision(2);
    lfo.setFlavor(2);
    pages.back().add("lfo 1/8T", lfo);
    lfo.setDivision(3);
    lfo.setFlavor(3);
    pages.back().add("lfo 1/4.", lfo);
    lfo.setEnabled(false);
    pages.back().add("lfo disabled", lfo);

    const auto oversampling = InlineComboBoxFactory::makeOversamplingCombo();
    const auto clip = InlineComboBoxFactory::makeClipCombo();
    window.add(*oversampling, { 200, 10, oversampling->getWidth(), oversampling->getHeight() });
    window.add(*clip, { 300, 10, clip->getWidth(), clip->getHeight() });
    oversampling->setSelectedId(3);
    pages.back().add("oversampling 4x", *oversampling);
    window.moveTo(*oversampling);
    pages.back().add("oversampling hover", *oversampling);
    window.moveAway();
    for (const int id : { 1, 3, 5 })
    {
        clip->setSelectedId(id);
        pages.back().add("clip id " + juce::String(id), *clip);
    }

    pages.emplace_back("value-popup-menus", 3);
    clip->setSelectedId(4);
    window.click(*clip);
    addOpenMenu(pages.back(), "clip menu: full texts");
    lfo.setEnabled(true);
    window.click(lfo);
    addOpenMenu(pages.back(), "lfo division menu");

    // The popup look every other menu takes, from the combo-box preset.
    ui_core::ComboBoxPopupLookAndFeel look;
    // The menu refers to this look without owning it, so the look is declared first and outlives
    // the menu.
    look.setStyle(ComboBoxRoles::NeutralDark().popup);
    juce::PopupMenu menu;
    menu.setLookAndFeel(&look);
    menu.addItem(1, "Rename lane");
    // The last two arguments are enabled and ticked, so this item carries a tick, while the false
    // on the Delete lane item disables that one.
    menu.addItem(2, "Duplicate lane", true, true);
    menu.addSeparator();
    menu.addItem(3, "Delete lane", false);
    // The call returns while the menu is still open, which lets addOpenMenu draw it. No callback
    // is passed, so a choice would have no effect; the clip combo only gives the menu its place.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(clip.get()));
    addOpenMenu(pages.back(), "menu with the combo-box look");
}

GRS_GALLERY_PAGES(mixer_readouts)
{
    pages.emplace_back("value-mixer", 3);
    ui_core::MixerDisplay display;
    display.setInputGainDb(-3.5f);
    display.setOutputGainDb(12.0f);
    display.setMixPercent(98.5f);
    display.setStyle(MixerDisplayRoles::NeutralDark());
    window.add(display, { 10, 10, 152, 40 });
    pages.back().add("readout", display);
    window.moveTo(display);
    pages.back().add("readout hover", display);
    window.moveAway();
    display.setControlsVisible(true);
    pages.back().add("controls shown", display);
    display.setControlsVisible(false);

    // The pillbox has no preset: the editor styles it from the tokens like this.
    ui_core::MixerIndicatorPillbox pill;
    ui_core::MixerIndicatorPillboxStyle pillStyle;
    pillStyle.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 10.0f);
    pillStyle.textColour = colours().textSecondary;
    pillStyle.activeTextColour = colours().textInverse;
    pillStyle.outlineColour = colours().borderStrong;
    pillStyle.activeOutlineColour = colours().accent;
    pillStyle.activeFillColour = colours().accent;
    pillStyle.dividerColour = colours().borderStrong;
    pill.setStyle(pillStyle);
    // The width is asked for after setStyle because the style carries the font.
    window.add(pill, { 10, 80, pill.getIntrinsicWidth(), 14 });
    pages.back().add("pill off", pill);
    pill.setNormalizeActive(true);
    pages.back().add("pill N", pill);
    pill.setLinkActive(true);
    pages.back().add("pill N and L", pill);
}

GRS_GALLERY_PAGES(theme_overlay)
{
    pages.emplace_back("theme-overlay", 2);
    ui_core::ThemeOverlayPanel panel;
    panel.setStyle(ThemeOverlayRoles::Dark());
    window.add(panel, { 0, 0, 400, 440 });
    pages.back().add("default values", panel);
    window.moveTo(*grs_test::findByName(panel, "okBtn"));
    pages.back().add("OK under the mouse", panel);
    window.moveAway();
    // In order these are the two hues, the two saturation scales, the glow switch and its amount.
    // The first four are the numbers the theme gets below.
    panel.setValues(0.6f, 0.33f, 1.8f, 0.4f, false, 0.25f);
    // The panel keeps its size, so the layout is asked for directly; the rows then follow the glow
    // switch, which takes the amount's slider away.
    panel.resized();
    pages.back().add("glow off: its amount row dimmed, no slider", panel);

    // The live preview: the editor writes the panel's values into the theme and restyles.
    {
        grs_test::ThemeScope theme;
        theme->primaryHue = 0.6f;
        theme->secondaryHue = 0.33f;
        theme->primarySaturationScale = 1.8f;
        theme->secondarySaturationScale = 0.4f;
        // The bump follows the four writes and comes before Dark() is called again. The panel was
        // given a finished record of colours, so it needs a new one to show the new theme.
        theme.bump();
        panel.setStyle(ThemeOverlayRoles::Dark());
        pages.back().add("after the theme took the values", panel);
    }
    panel.setStyle(ThemeOverlayRoles::Dark());
    // The preset's card is 320 wide, so a panel of 260 is 60 short and cuts it.
    panel.setBounds(0, 0, 260, 300);
    pages.back().add("window smaller than the card: clipped", panel);
}
} // namespace
