// The two modulator slots: their chips in the settings strip, their pop-up cards bound to
// the slot parameters, the chip menu, and the modulation surface (depth rings on the six
// target knobs, the lane mixer on lane depths) with the per-tick display of where each
// modulated knob is. The modulator outputs come from the audio thread through atomics.
#include "editor/PluginProcessorEditor.h"

#include "curve_editor/TransferFunctionPanel.h"
#include "panels/LaneMixerPanel.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "ui_core/RolePresets.h"

#include <cmath>

namespace
{
namespace ids = plugin_core::param_ids;

// Ties the two modulator slots to their parameters and shows their effect on the knobs.
// Attachments connect each card's controls to parameters, while watchers carry type, input and
// shape changes back to chips and cards. Opening a slot points the depth rings and the lane mixer
// at it, so openSlot (-1 for none) decides whose depths a ring edits. A pass on every tick reads
// the modulator outputs and repaints what has moved. The six target knobs keep one index order
// across the tables, the knob list, the readouts and the ring arrays, and it must change in all of
// them together.
const ids::ModulatorSlotIds& slotIds(int slot)
{
    return slot == 0 ? ids::kSlot1 : ids::kSlot2;
}

// The depth parameters of a slot, in the order of the six target knobs.
std::array<const char*, 6> depthIds(int slot)
{
    // Any index but 0 gives the second slot, here as in slotIds, so an index from outside has to
    // pass isSlot first.
    const auto& d = slot == 0 ? ids::kDepthSlot1 : ids::kDepthSlot2;
    return { d.morph, d.surgeDuration, d.coercivity, d.inputGain, d.outputGain, d.dryWetMix };
}

// Per target knob: its base parameter, its ring's undo label and its range.
struct TargetRow
{
    const char* baseId;
    const char* label;
    // The modulated position is worked out from these two numbers and not from the parameter's own
    // range, so a changed parameter range has to be repeated here.
    double minimum, maximum;
};

// Row k goes with entry k of depthIds and of modulatableKnobs. The Coercivity row is also read by
// its fixed index 2 in updateModulationOverlays, so moving it would feed the hysteresis toggle's
// bar from another knob.
constexpr std::array<TargetRow, 6> kTargets { {
    { ids::kMorph, "Morph", 0.0, 1.0 },
    { ids::kSurgeDuration, "Surge", 0.0, 2.0 },
    { ids::kHysteresisWidth, "Coercivity", 0.0, 1.0 },
    { ids::kInputGain, "Input Gain", -36.0, 36.0 },
    { ids::kOutputGain, "Output Gain", -36.0, 36.0 },
    { ids::kDryWetMix, "Mix", 0.0, 100.0 },
} };

constexpr float kLevelStep = 0.0001f;

bool isSlot(int slot)
{
    return slot == 0 || slot == 1;
}

// A parameter's value in its range, truncated; 0 for a missing one. Read from the parameter
// itself: its listeners are called before the tree's own copy of the value follows.
int truncatedValue(juce::AudioProcessorValueTreeState& tree, const char* id)
{
    const auto* parameter = tree.getParameter(id);
    // The cast drops the fraction: 1.9 gives 1. That suits choice parameters, whose values are
    // whole numbers.
    return parameter != nullptr ? (int) parameter->convertFrom0to1(parameter->getValue()) : 0;
}

void setFlag(juce::Component& component, bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    component.repaint();
}

void setLevel(juce::Component& component, float& stored, float value)
{
    // Compared with the last stored value, not the last one offered, so a slow drift still shows.
    // From 0.5, a value of 0.50006 is skipped, and a following 0.50012 is stored and repainted.
    if (std::abs(value - stored) < kLevelStep)
        return;
    stored = value;
    component.repaint();
}

std::unique_ptr<juce::SliderParameterAttachment> attachSlider(juce::AudioProcessorValueTreeState& tree, const char* id,
                                                              juce::Slider& slider)
{
    auto* parameter = tree.getParameter(id);
    // The attachment gets no undo manager; undo steps are pushed separately by the drag listeners,
    // one for a whole drag instead of one for each value on the way.
    return parameter != nullptr ? std::make_unique<juce::SliderParameterAttachment>(*parameter, slider, nullptr)
                                : nullptr;
}

std::unique_ptr<ui_panels::InlineComboBoxAttachment> attachCombo(juce::AudioProcessorValueTreeState& tree,
                                                                 const char* id, ui_core::InlineComboBox& combo)
{
    return tree.getParameter(id) != nullptr ? std::make_unique<ui_panels::InlineComboBoxAttachment>(tree, id, combo)
                                            : nullptr;
}

// Calls back with the parameter's value (in its range, truncated) at once and after each change.
std::unique_ptr<juce::ParameterAttachment> watch(juce::AudioProcessorValueTreeState& tree, const char* id,
                                                 std::function<void(int)> callback)
{
    auto* parameter = tree.getParameter(id);
    if (parameter == nullptr)
        return nullptr;
    // JUCE passes the callback a value already converted to the parameter's range, and does so on
    // the message thread, so the callbacks may touch components.
    auto watcher = std::make_unique<juce::ParameterAttachment>(
        *parameter, [callback = std::move(callback)](float value) { callback((int) value); }, nullptr);
    // On the message thread this runs the callback before the watcher is returned, so everything
    // the callback uses must be set up by then, and the member that will hold the watcher is not
    // yet filled.
    watcher->sendInitialUpdate();
    return watcher;
}

void applyLfoEnabling(ui_panels::LfoSourcePanel& panel)
{
    // The rule needs shape and units together, so each of the two watchers stores its own new
    // value in the panel before calling this.
    const auto rule = ui_panels::slot_rules::lfoEnabling(panel.lastShape, panel.lastUnits);
    panel.getRateBox().setEnabled(rule.rate);
    panel.getUnitsCombo().setEnabled(rule.units);
    panel.getDivCombo().setEnabled(rule.division);
    panel.getPhaseBox().setEnabled(rule.phase);
}
} // namespace

//==============================================================================
void PluginProcessorEditor::createModulatorSlots()
{
    for (int s = 0; s < 2; ++s)
        buildSlotUi(s);

    auto& tree = pluginProcessor.getValueTreeState();
    for (size_t k = 0; k < kTargets.size(); ++k)
    {
        auto& readout = modulationReadouts[k];
        // These are pointers to the tree's live atomics, fetched once so that the tick needs no
        // lookup by name. An unknown id gives null, which the tick checks for.
        readout.base = tree.getRawParameterValue(kTargets[k].baseId);
        readout.depth1 = tree.getRawParameterValue(depthIds(0)[k]);
        readout.depth2 = tree.getRawParameterValue(depthIds(1)[k]);
        readout.minimum = kTargets[k].minimum;
        readout.maximum = kTargets[k].maximum;
    }
    if (morphKnob != nullptr)
        morphKnob->setDepthRingStyle(ModDepthRingRoles::AccentSecondary());
}

void PluginProcessorEditor::buildSlotUi(int s)
{
    // The order matters: the card first, then its attachments, the undo hooks on them, and last
    // the watchers, because those call back at once and reach into all of the rest.
    auto& tree = pluginProcessor.getValueTreeState();
    const auto& id = slotIds(s);
    const auto prefix = "Adjust Slot " + juce::String(s + 1) + " ";
    auto& ui = slotUis[(size_t) s];

    ui.slotPanel = std::make_unique<ui_panels::ModulatorSlotPanel>();
    ui.slotPanel->setName("slotPanel" + juce::String(s + 1));
    ui.slotPanel->setStyle(MixerControlsRoles::NeutralDark());
    ui.slotPanel->setAlwaysOnTop(true);
    // Added hidden; setSlotPanelOpen decides when the card shows.
    addChildComponent(*ui.slotPanel);
    // The watchers below keep references to these two panels, so the card must not be replaced
    // while they are alive.
    auto& env = ui.slotPanel->getEnvelopePanel();
    auto& lfo = ui.slotPanel->getLfoPanel();

    ui.envGainAttachment = attachSlider(tree, id.envGain, env.getGainBox());
    ui.envRiseAttachment = attachSlider(tree, id.envAttack, env.getRiseBox());
    ui.envFallAttachment = attachSlider(tree, id.envRelease, env.getFallBox());
    ui.envInputAttachment = attachCombo(tree, id.envInput, env.getInputCombo());
    ui.envHpfAttachment = attachSlider(tree, id.envHpfHz, env.getHpfBox());
    ui.lfoShapeAttachment = attachCombo(tree, id.lfoShape, lfo.getShapeCombo());
    ui.lfoRateAttachment = attachSlider(tree, id.lfoRate, lfo.getRateBox());
    ui.lfoUnitsAttachment = attachCombo(tree, id.lfoUnits, lfo.getUnitsCombo());
    // One combo stands for two parameters, division and flavour, so it is attached only when both
    // exist.
    if (tree.getParameter(id.lfoDiv) != nullptr && tree.getParameter(id.lfoFlavor) != nullptr)
        ui.lfoDivFlavorAttachment = std::make_unique<ui_panels::LfoDivFlavorAttachment>(tree, id.lfoDiv, id.lfoFlavor,
                                                                                        lfo.getDivCombo());
    ui.lfoPhaseAttachment = attachSlider(tree, id.lfoPhase, lfo.getPhaseBox());

    // One drag of a number box is one undo step.
    struct BoxDrag
    {
        ui_core::NumberBox& box;
        const char* parameterId;
        const char* label;
    };
    const BoxDrag drags[] = {
        { env.getGainBox(), id.envGain, "Env Gain" },    { env.getRiseBox(), id.envAttack, "Env Rise" },
        { env.getFallBox(), id.envRelease, "Env Fall" }, { env.getHpfBox(), id.envHpfHz, "Env HPF" },
        { lfo.getRateBox(), id.lfoRate, "LFO Rate" },    { lfo.getPhaseBox(), id.lfoPhase, "LFO Phase" }
    };
    // The loop runs over the listener array, so drags must have at least as many entries; an extra
    // row in drags alone would never be wired.
    for (size_t k = 0; k < ui.dragListeners.size(); ++k)
    {
        auto listener = std::make_unique<ApvtsParamDragListener>(*this, drags[k].parameterId, prefix + drags[k].label);
        // The raw pointer stays good after the move below, since moving a unique_ptr does not move
        // the object. The listener is handed a null slider, so its drag handlers must not rely on
        // one.
        drags[k].box.onDragStarted = [l = listener.get()] { l->sliderDragStarted(nullptr); };
        drags[k].box.onDragEnded = [l = listener.get()] { l->sliderDragEnded(nullptr); };
        ui.dragListeners[k] = std::move(listener);
    }

    // A pick in a choice control is one undo step.
    const auto recordChoice = [this](const char* parameterId, juce::String name) {
        // The id is captured as a bare pointer, so it has to outlive the attachment, as the
        // entries of the id tables do. The name is copied.
        return [this, parameterId, name](float oldValue, float newValue) {
            pluginProcessor.pushApvtsParamUndo(parameterId, oldValue, newValue, name);
        };
    };
    if (ui.envInputAttachment != nullptr)
        ui.envInputAttachment->onValueChanged = recordChoice(id.envInput, prefix + "Env Input");
    if (ui.lfoShapeAttachment != nullptr)
        ui.lfoShapeAttachment->onValueChanged = recordChoice(id.lfoShape, prefix + "LFO Shape");
    if (ui.lfoUnitsAttachment != nullptr)
        ui.lfoUnitsAttachment->onValueChanged = recordChoice(id.lfoUnits, prefix + "LFO Units");
    if (ui.lfoDivFlavorAttachment != nullptr)
    {
        ui.lfoDivFlavorAttachment->onDivisionChanged = recordChoice(id.lfoDiv, prefix + "LFO Division");
        ui.lfoDivFlavorAttachment->onFlavourChanged = recordChoice(id.lfoFlavor, prefix + "LFO Flavor");
    }

    // Type, input and shape changes from any source (menu, host, undo, presets) come through
    // these, at once and after each change.
    ui.envInputWatcher = watch(tree, id.envInput, [this, s, &env](int input) {
        if (input != env.lastInput)
        {
            env.lastInput = input;
            const auto on = ui_panels::slot_rules::envelopeControlsEnabled(input);
            for (auto* box : { &env.getGainBox(), &env.getRiseBox(), &env.getFallBox(), &env.getHpfBox() })
                box->setEnabled(on);
        }
        // Stored even when the panel's input is unchanged, because the first call may match the
        // panel's starting value. It has to precede applyModSurfaceState, which reads this copy.
        slotUis[(size_t) s].lastEnvInput = input;
        refreshSlotChipActive(s);
        applyModSurfaceState();
    });
    ui.lfoUnitsWatcher = watch(tree, id.lfoUnits, [&lfo](int units) {
        if (units == lfo.lastUnits)
            return;
        lfo.lastUnits = units;
        applyLfoEnabling(lfo);
    });
    ui.lfoShapeWatcher = watch(tree, id.lfoShape, [this, s, &lfo](int shape) {
        if (shape != lfo.lastShape)
        {
            lfo.lastShape = shape;
            applyLfoEnabling(lfo);
        }
        // Outside the test above, so that the first call sets the chip even when the shape equals
        // the panel's starting value.
        refreshSlotChipActive(s);
    });
    // Created last: its first call decides the surface state from the envelope input, which the
    // input watcher has stored by then.
    ui.slotTypeWatcher = watch(tree, id.type, [this, s](int type) {
        showSlotType(s, type);
        refreshSlotChipActive(s);
        applyModSurfaceState();
    });
}

void PluginProcessorEditor::showSlotType(int s, int type)
{
    if (! isSlot(s))
        return;
    if (auto* chip = modulatorChips[(size_t) s])
    {
        const juce::String text = type == 0 ? "Env" : "LFO";
        if (chip->getButtonText() != text)
            chip->setButtonText(text); // repaints
    }
    auto* panel = slotUis[(size_t) s].slotPanel.get();
    if (panel == nullptr)
        return;
    // Any type other than 0 counts as the LFO, for the card as for the chip's text.
    const auto lfo = type != 0;
    auto& env = panel->getEnvelopePanel();
    // Both conditions are needed. The flag alone could already match on the first call while the
    // two panels' visibility had not been set yet.
    if (panel->showsLfo == lfo && env.isVisible() == ! lfo)
        return;
    panel->showsLfo = lfo;
    env.setVisible(! lfo);
    panel->getLfoPanel().setVisible(lfo);
    // Before the first layout there is no anchor to place the card by; layOutSlotPanels then gives
    // it its bounds.
    if (panel->hasAnchor)
    {
        const auto w = lfo ? panel->getLfoPanel().getPreferredWidth() : env.getPreferredWidth();
        // The right edge stays put while the width changes with the type. With the right anchor at
        // 500 and a left limit of 0, a width of 180 puts the card at x 320; a width of 600 would
        // give -100 and is held at 0.
        panel->setBounds(juce::jmax(panel->anchorLeftLimit, panel->anchorRight - w), panel->anchorTop, w,
                         kSlotPanelHeight);
    }
}

void PluginProcessorEditor::setSlotType(int slot, int type)
{
    if (! isSlot(slot))
        return;
    const auto* id = slotIds(slot).type;
    auto* parameter = pluginProcessor.getValueTreeState().getParameter(id);
    // A missing parameter or an unchanged type ends here, so picking the ticked menu item sends
    // the host nothing and adds no undo step.
    if (parameter == nullptr || (int) parameter->convertFrom0to1(parameter->getValue()) == type)
        return;
    const auto oldValue = parameter->getValue();
    parameter->beginChangeGesture();
    // This call takes a normalised value from 0 to 1. The type can be passed as it is because the
    // menu offers just 0 and 1, the two ends; a third type would need convertTo0to1.
    parameter->setValueNotifyingHost((float) type);
    parameter->endChangeGesture();
    pluginProcessor.pushApvtsParamUndo(id, oldValue, parameter->getValue(),
                                       "Change Slot " + juce::String(slot + 1) + " Type");
}

void PluginProcessorEditor::refreshSlotChipActive(int slot)
{
    if (! isSlot(slot) || modulatorChips[(size_t) slot] == nullptr)
        return;
    auto& tree = pluginProcessor.getValueTreeState();
    const auto& id = slotIds(slot);
    // The chip lights up by the setting that matters for the current type: the input for the
    // envelope, the shape for the LFO. With type 1 and shape 0 it stays dark whatever the envelope
    // input is.
    const auto watched = truncatedValue(tree, id.type) == 0 ? id.envInput : id.lfoShape;
    auto& chip = *modulatorChips[(size_t) slot];
    setFlag(chip, chip.active, truncatedValue(tree, watched) != 0);
}

void PluginProcessorEditor::setSlotPanelOpen(int slot, bool open)
{
    // An invalid slot means closing, and closing ignores which slot was named: a call for slot 0
    // with open false also closes slot 1.
    const auto next = open && isSlot(slot) ? slot : -1;
    if (next == openSlot)
        return;
    openSlot = next;
    for (int s = 0; s < 2; ++s)
    {
        if (auto* panel = slotUis[(size_t) s].slotPanel.get())
            panel->setVisible(s == openSlot);
        if (auto* chip = modulatorChips[(size_t) s])
            setFlag(*chip, chip->panelOpen, s == openSlot);
    }
    // The rings are bound to the new slot before applyModSurfaceState shows them, so they do not
    // appear with the other slot's depths. On closing they keep their bindings and are merely
    // hidden.
    if (isSlot(openSlot))
        rebindDepthAttachmentsForSlot(openSlot);
    resized();
    applyModSurfaceState();
}

//==============================================================================
juce::PopupMenu PluginProcessorEditor::buildSlotChipMenu(int slot)
{
    juce::PopupMenu menu;
    if (! isSlot(slot))
        return menu;
    auto& tree = pluginProcessor.getValueTreeState();
    const auto type = truncatedValue(tree, slotIds(slot).type);

    auto clearable = false;
    for (const auto* id : depthIds(slot))
        if (const auto* depth = tree.getParameter(id);
            depth != nullptr && depth->convertFrom0to1(depth->getValue()) != 0.0f)
            clearable = true;
    // The lanes are searched only when no knob depth was found, and the search stops at the first
    // lane with a depth.
    if (auto* mixer = curveController.getLaneMixer(); ! clearable && mixer != nullptr)
        for (int lane = 0; lane < mixer->getNumLanes() && ! clearable; ++lane)
            clearable = mixer->getLaneModulationDepth(lane, slot) != 0.0;

    menu.setLookAndFeel(&comboPopupLookAndFeel);
    // Items 1 and 2 are the type plus one, which runSlotChipMenuItem takes off again. 0 cannot be
    // used as an item id, since JUCE reports it when the menu is dismissed.
    menu.addItem(1, "Audio Follower", true, type == 0);
    menu.addItem(2, "LFO", true, type == 1);
    menu.addSeparator();
    menu.addItem(3, "Clear All Destinations", clearable);
    return menu;
}

void PluginProcessorEditor::showSlotChipContextMenu(int slot, const juce::MouseEvent&)
{
    if (! isSlot(slot) || modulatorChips[(size_t) slot] == nullptr
        || pluginProcessor.getValueTreeState().getParameter(slotIds(slot).type) == nullptr)
        return;
    buildSlotChipMenu(slot).showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(modulatorChips[(size_t) slot]).withMousePosition(),
        [safe = juce::Component::SafePointer<PluginProcessorEditor>(this), slot](int result) {
        // The menu runs asynchronously, so the editor may have been deleted by the time a choice
        // arrives.
        if (safe != nullptr && result != 0)
            safe->runSlotChipMenuItem(slot, result);
        });
}

void PluginProcessorEditor::runSlotChipMenuItem(int slot, int itemId)
{
    if (! isSlot(slot))
        return;
    if (itemId == 1 || itemId == 2)
    {
        setSlotType(slot, itemId - 1);
        return;
    }
    if (itemId != 3)
        return;
    // The knob depths go to the host as plain changes; the lane depths are one undo step of
    // the controller's own.
    auto& tree = pluginProcessor.getValueTreeState();
    for (const auto* id : depthIds(slot))
    {
        auto* parameter = tree.getParameter(id);
        if (parameter == nullptr)
            continue;
        // Zero depth is not normalised zero in every range: in one from -1 to 1 it is 0.5.
        // Snapping first makes the result a value the parameter can really hold, so the comparison
        // below can match exactly.
        const auto zero = parameter->convertTo0to1(parameter->getNormalisableRange().snapToLegalValue(0.0f));
        // Depths already at zero are passed over, which spares the host empty gestures.
        if (parameter->getValue() == zero)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(zero);
        parameter->endChangeGesture();
    }
    if (curveController.getLaneMixer() != nullptr)
        curveController.clearAllLaneModulationDepths(slot);
}

//==============================================================================
std::array<ui_core::Rotary3DKnob*, 6> PluginProcessorEditor::modulatableKnobs() const
{
    // In the order of kTargets. Entries may be null, so each user of the list checks them.
    return { morphKnob, surgeKnob, hysteresisKnob, inputGainKnob, outputGainKnob, mixKnob };
}

LaneMixerPanel* PluginProcessorEditor::laneMixerPanel() const
{
    return transferFunctionPanel != nullptr ? &transferFunctionPanel->getLaneMixerPanel() : nullptr;
}

void PluginProcessorEditor::applyModSurfaceState()
{
    auto& tree = pluginProcessor.getValueTreeState();
    // An LFO slot turns the surface on whatever its shape, while an envelope slot needs an input
    // other than 0. So with type 1 and shape 0 the rings show although the chip is not lit as
    // active.
    const auto on = isSlot(openSlot)
                    && (truncatedValue(tree, slotIds(openSlot).type) == 1
                        || slotUis[(size_t) openSlot].lastEnvInput != 0);

    for (int s = 0; s < 2; ++s)
    {
        const auto slotOn = on && s == openSlot;
        if (auto* chip = modulatorChips[(size_t) s])
            setFlag(*chip, chip->highlighted, slotOn);
        if (auto* panel = slotUis[(size_t) s].slotPanel.get())
        {
            panel->getEnvelopePanel().setHighlighted(slotOn);
            panel->getLfoPanel().setHighlighted(slotOn);
        }
    }
    for (auto* knob : modulatableKnobs())
        if (knob != nullptr)
            knob->setShowDepthRing(on);

    if (auto* mixer = laneMixerPanel())
    {
        mixer->setDepthMode(on);
        // With no slot open the mixer keeps the last slot it was given; only its depth mode goes
        // off.
        if (isSlot(openSlot))
            mixer->setModulationSlot(openSlot);
    }
}

void PluginProcessorEditor::rebindDepthAttachmentsForSlot(int slot)
{
    if (! isSlot(slot))
        return;
    auto& tree = pluginProcessor.getValueTreeState();
    const auto knobs = modulatableKnobs();
    const auto depths = depthIds(slot);
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        auto* knob = knobs[k];
        if (knob == nullptr)
            continue;
        auto& ring = knob->getDepthRing();
        // The ring holds a plain pointer to its listener, so the listener must be taken off before
        // it is destroyed below.
        if (depthRingListeners[k] != nullptr)
            ring.removeListener(depthRingListeners[k].get());
        // The old attachment has to go before the new one is made. A new attachment sets the ring
        // to its own parameter's value, and an old one still listening would write that value into
        // the other slot's depth.
        depthRingAttachments[k].reset();
        depthRingListeners[k].reset();
        const auto name = "Adjust Slot " + juce::String(slot + 1) + " " + kTargets[k].label + " Mod Depth";
        depthRingAttachments[k] = attachSlider(tree, depths[k], ring);
        depthRingListeners[k] = std::make_unique<ApvtsParamDragListener>(*this, depths[k], name);
        ring.addListener(depthRingListeners[k].get());
    }
}

//==============================================================================
void PluginProcessorEditor::layOutSlotPanels()
{
    if (dcBlockToggle == nullptr || modulatorChips[1] == nullptr || settingsStrip == nullptr)
        return;
    // Chips and toggle are placed within the settings strip but the cards within the editor, so
    // the strip's offset is added: a chip ending at 300 in a strip at x 80 gives 380. Both cards
    // hang from the second chip's right edge.
    const auto anchorX = modulatorChips[1]->getRight() + settingsStrip->getX();
    const auto anchorY = dcBlockToggle->getY() + settingsStrip->getY() - kSlotPanelHeight;
    for (int s = 0; s < 2; ++s)
    {
        auto* panel = slotUis[(size_t) s].slotPanel.get();
        if (panel == nullptr || modulatorChips[(size_t) s] == nullptr)
            continue;
        panel->anchorRight = anchorX;
        panel->anchorTop = anchorY;
        panel->anchorLeftLimit = 0;
        panel->hasAnchor = true;
        const auto w = panel->showsLfo ? panel->getLfoPanel().getPreferredWidth()
                                       : panel->getEnvelopePanel().getPreferredWidth();
        panel->setBounds(juce::jmax(0, anchorX - w), anchorY, w, kSlotPanelHeight);
    }
}

void PluginProcessorEditor::closeSlotPanelOnPressOutside()
{
    if (! isSlot(openSlot) || slotUis[(size_t) openSlot].slotPanel == nullptr
        || modulatorChips[(size_t) openSlot] == nullptr)
    {
        slotPressLatch = false;
        return;
    }
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto down = mouse.getCurrentModifiers().isAnyMouseButtonDown();
    // Each press is judged once, on the first tick that sees it. The latch stays set while the
    // button is down and falls when it is let go. While something modal is open the latch just
    // follows the button, so the press that dismisses a menu does not also close the card.
    if (juce::Component::getCurrentlyModalComponent() != nullptr || ! down || slotPressLatch)
    {
        slotPressLatch = down;
        return;
    }
    slotPressLatch = true;
    // Screen coordinates turned into the editor's own. The place where the press began counts, not
    // where the mouse has moved to since.
    const auto at = getLocalPoint(nullptr, mouse.getLastMouseDownPosition()).roundToInt();
    const auto inside = [this, at](juce::Component* c) {
        return c != nullptr && c->isShowing() && getLocalArea(c, c->getLocalBounds()).contains(at);
    };
    // Presses on the controls used for setting depths keep the card open: the chips, the card
    // itself, the lane mixer and, below, the six knobs that carry the rings.
    if (inside(modulatorChips[0]) || inside(modulatorChips[1]) || inside(slotUis[(size_t) openSlot].slotPanel.get())
        || inside(laneMixerPanel()))
        return;
    for (auto* knob : modulatableKnobs())
        if (inside(knob))
            return;
    setSlotPanelOpen(openSlot, false);
}

void PluginProcessorEditor::updateModulationOverlays()
{
    // Read once for each tick, so that chips, bar and knobs all show the same moment.
    const double m[2] = { pluginProcessor.getModulatorOutput(0), pluginProcessor.getModulatorOutput(1) };

    for (int s = 0; s < 2; ++s)
        if (auto* chip = modulatorChips[(size_t) s])
            setLevel(*chip, chip->barValue, juce::jlimit(0.0f, 1.0f, (float) m[s]));

    auto& coercivity = modulationReadouts[2];
    if (hysteresisToggle != nullptr && coercivity.base != nullptr && coercivity.depth1 != nullptr
        && coercivity.depth2 != nullptr)
    {
        // Coercivity runs from 0 to 1, so the depths add without scaling. A base of 0.4 with
        // depths 0.5 and -0.2 and outputs 0.6 and 0.5 gives 0.4 + 0.3 - 0.1 = 0.6; the sum is then
        // held within 0 to 1.
        const auto bar = coercivity.base->load() + coercivity.depth1->load() * m[0] + coercivity.depth2->load() * m[1];
        setLevel(*hysteresisToggle, hysteresisToggle->barValue, (float) juce::jlimit(0.0, 1.0, bar));
    }

    const auto knobs = modulatableKnobs();
    for (size_t k = 0; k < knobs.size(); ++k)
    {
        auto* knob = knobs[k];
        const auto& r = modulationReadouts[k];
        // A knob that was not created or a parameter that was not found just goes without an
        // indicator; the other knobs are still served.
        if (knob == nullptr || r.base == nullptr || r.depth1 == nullptr || r.depth2 == nullptr)
            continue;
        const auto c = ui_panels::slot_rules::modulationAmount(r.depth1->load(), m[0], r.depth2->load(), m[1]);
        if (std::abs(c) > ui_panels::slot_rules::kIndicatorThreshold)
        {
            const auto v = ui_panels::slot_rules::modulatedValue(r.base->load(), r.minimum, r.maximum, c);
            // A steady modulator gives the same value again, and the knob is then not repainted.
            if (knob->showModulatedValue && knob->modulatedValue == v)
                continue;
            knob->modulatedValue = v;
            knob->showModulatedValue = true;
            knob->repaint();
        }
        else if (knob->showModulatedValue)
        {
            // Repainted once as the amount falls to the threshold, to wipe the indicator; later
            // ticks find the flag clear and do nothing.
            knob->showModulatedValue = false;
            knob->repaint();
        }
    }
}
