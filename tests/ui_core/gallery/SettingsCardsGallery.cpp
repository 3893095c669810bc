// Gallery pages of the settings strip's pop-up cards (In/Out/Mix with its link and
// normalise buttons, hysteresis active and dimmed, surge) and of the modulator slot panels
// in their plain and secondary looks, each styled as the editor styles them.
#include "Gallery.h"

#include "panels/ModulatorSlotPanels.h"
#include "panels/SettingsCards.h"
#include "ui_core/RolePresets.h"
#include "ui_core/TextButton.h"

#include <IconData.h>

namespace
{
// Puts the styles the panel itself stores for the secondary look on its controls. Nothing here
// puts the plain styles back, so plain pictures have to be taken before the call.
void wearSecondaryLook(ui_panels::ModSourcePanel& p)
{
    p.getInputCombo().setStyle(p.comboSecondaryStyle);
    p.getGainBox().setStyle(p.gainSecondaryStyle);
    p.getRiseBox().setStyle(p.timeSecondaryStyle);
    p.getFallBox().setStyle(p.timeSecondaryStyle);
    p.getHpfBox().setStyle(p.hpfSecondaryStyle);
}

// As for the envelope panel, but one combo style serves three combos and one number style serves
// both boxes.
void wearSecondaryLook(ui_panels::LfoSourcePanel& p)
{
    p.getShapeCombo().setStyle(p.comboSecondaryStyle);
    p.getUnitsCombo().setStyle(p.comboSecondaryStyle);
    p.getDivCombo().setStyle(p.comboSecondaryStyle);
    p.getRateBox().setStyle(p.numberSecondaryStyle);
    p.getPhaseBox().setStyle(p.numberSecondaryStyle);
}
} // namespace

// Each picture builds on the state the one before it left, so moving a step changes the pictures
// that follow.
GRS_GALLERY_PAGES(settings_cards)
{
    pages.emplace_back("settings-cards", 2);
    const auto style = MixerControlsRoles::NeutralDark();

    ui_panels::MixerControlsPanel mixer;
    mixer.setStyle(style);
    ui_core::IconButton link("gainLink");
    link.setStyle(IconRoles::NeutralLink());
    link.setSVG(IconData::link_svg);
    link.setClickingTogglesState(true);
    link.setSize(18, 18);
    ui_core::TextButton norm("autoNormalize");
    norm.setText("NORM");
    // A copy of the role is changed, which fits the caption into the 44 x 16 button and leaves the
    // role itself as it is for other users.
    auto normStyle = TextButtonRoles::NeutralDark();
    normStyle.font = normStyle.font.withHeight(11.0f);
    normStyle.paddingX = 4;
    normStyle.paddingY = 0;
    norm.setStyle(normStyle);
    norm.setSize(44, 16);
    mixer.setLinkComponent(&link);
    mixer.setUpperComponent(&norm);
    window.add(mixer, { 10, 10, 282, 126 });
    mixer.getInputKnob().setValue(6.0);
    mixer.getMixKnob().setValue(75.0);
    pages.back().add("In/Out/Mix, 282 x 126, unlinked", mixer);
    // Without a notification only the button changes, so the panel is told of the link separately.
    link.setToggleState(true, juce::dontSendNotification);
    mixer.setLinked(true);
    pages.back().add("linked", mixer);

    // Both cards below take the dial size the mixer works out, so their dials match each other.
    const auto dial = mixer.calculateOptimalDialSize();
    ui_panels::HysteresisControlsPanel hysteresis;
    hysteresis.setStyle(style);
    hysteresis.setDialSize(dial);
    // The height is the sum of the card's parts: caption, padding above and below, label gap and
    // dial. With a caption of 14, padding 6, gap 4 and dial 50 it would be 14 + 12 + 4 + 50 = 80.
    window.add(
        hysteresis,
        { 300, 10, 90, hysteresis.getCaption().getPreferredHeight() + 2 * style.padding + style.labelGap + dial });
    hysteresis.getWidthKnob().setValue(0.4);
    pages.back().add("Coercivity", hysteresis);
    hysteresis.setHysteresisActive(false);
    pages.back().add("Coercivity, hysteresis off", hysteresis);

    ui_panels::SurgeControlsPanel surge;
    surge.setStyle(style);
    surge.setDialSize(dial);
    // Same size as the hysteresis card, 100 px to its right: that card spans 300 to 390, so this
    // one starts at 400.
    window.add(surge, hysteresis.getBounds().translated(100, 0));
    surge.getDurationKnob().setValue(0.5);
    pages.back().add("Surge time", surge);

    pages.emplace_back("modulator-slot-panels", 1);
    ui_panels::ModulatorSlotPanel slot;
    slot.setStyle(style);
    auto& envelope = slot.getEnvelopePanel();
    // In this combo id 2 is Main and id 1 is Off, as the captions below show.
    envelope.getInputCombo().setSelectedId(2);
    window.add(slot, { 10, 10, envelope.getPreferredWidth(), 44 });
    pages.back().add("envelope follower, input Main", slot);
    wearSecondaryLook(envelope);
    pages.back().add("envelope follower, modulation surface on", slot);
    envelope.getInputCombo().setSelectedId(1);
    // The dimmed state is set directly on the four boxes; the input combo stays enabled so that
    // Off can be left again.
    for (auto* box : { &envelope.getGainBox(), &envelope.getRiseBox(), &envelope.getFallBox(), &envelope.getHpfBox() })
        box->setEnabled(false);
    pages.back().add("envelope follower, input Off", slot);

    auto& lfo = slot.getLfoPanel();
    // The slot holds both panels, and visibility decides which one is seen, so one is hidden as
    // the other is shown.
    envelope.setVisible(false);
    lfo.setVisible(true);
    lfo.getShapeCombo().setSelectedId(2);
    lfo.getUnitsCombo().setSelectedId(1);
    lfo.getDivCombo().setEnabled(false);
    lfo.getPhaseBox().setEnabled(false);
    // The slot was sized for the envelope panel and has to take the LFO panel's width.
    slot.setSize(lfo.getPreferredWidth(), 44);
    pages.back().add("LFO, Sin at 1 Hz", slot);
    wearSecondaryLook(lfo);
    // Id 2 is BPM. The enabled states turn round from the Hz picture: the rate box goes off, while
    // the division combo and the phase box come on.
    lfo.getUnitsCombo().setSelectedId(2);
    lfo.getRateBox().setEnabled(false);
    lfo.getDivCombo().setEnabled(true);
    lfo.getPhaseBox().setEnabled(true);
    lfo.getPhaseBox().setValue(-90.0);
    pages.back().add("LFO in BPM, modulation surface on", slot);
}
