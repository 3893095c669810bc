// The modulator slots in the real editor window: the chips and their cards, the chip menu,
// clearing a slot's destinations, the depth rings of the six target knobs, host automation
// of the slot type, and the modulation display with audio running, while the audio thread
// neither allocates nor locks.
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/XDisplay.h"

#include "RealtimeWatch.h"

#include "plugin/ParameterIds.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/Rotary3DKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace
{
namespace ids = plugin_core::param_ids;
using grs_test::EditorHarness;
using grs_test::EditorProbe;

// Works the modulator slots as a user and a host would, and reads the result from the components,
// the parameters and the undo history. A test typically clicks a slot's chip, pumps messages until
// the window reports that slot open, and then looks at its card and at the depth rings, which are
// bound to whichever slot is open. Slots count from 0 in the helpers and from 1 in component
// names, parameter ids and step names. The fixture's harness is new for each test, so each begins
// with slot 1 as an envelope, slot 2 as an LFO and no card open.
class ModulationSurface : public grs_test::EditorTest
{
protected:
    void TearDown() override
    {
        // A menu left open by a failed test would outlive it. Dismissal finishes on a later turn
        // of the message loop, so this pumps until no modal component is left, for at most a
        // second, while the harness still exists.
        juce::PopupMenu::dismissAllActiveMenus();
        grs_test::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                            1000);
    }

    // Finds a component by its name and its type. Plain Component is enough where a test only
    // needs bounds or something to click.
    template <typename T = juce::Component>
    T& named(const char* name)
    {
        auto* component = harness.find<T>(name);
        if (component == nullptr)
            ADD_FAILURE() << "no component of that kind named " << name;
        return *component;
    }
    // Slot 0 is "modulatorChip1"; any other number gives the second chip.
    ui_core::ModSourceChip& chip(int slot)
    {
        return named<ui_core::ModSourceChip>(slot == 0 ? "modulatorChip1" : "modulatorChip2");
    }
    ui_panels::ModulatorSlotPanel& slotPanel(int slot)
    {
        return named<ui_panels::ModulatorSlotPanel>(slot == 0 ? "slotPanel1" : "slotPanel2");
    }
    // The knobs that carry depth rings and exist in the window (the Morph knob comes with
    // the curve area).
    std::vector<ui_core::Rotary3DKnob*> ringKnobs()
    {
        std::vector<ui_core::Rotary3DKnob*> knobs;
        for (const char* name :
             { "morphKnob", "surgeDurationKnob", "hysteresisWidthKnob", "inputGainKnob", "outputGainKnob", "mixKnob" })
            if (auto* knob = harness.find<ui_core::Rotary3DKnob>(name))
                knobs.push_back(knob);
        return knobs;
    }
    // Takes the first knob found as the reference and expects the others to agree with it, so a
    // ring left behind on one knob fails here even when the caller's own check holds. Five is the
    // least allowed because only the Morph knob may be missing from the six names. hasDepthRing()
    // is asked before getDepthRing() throughout.
    bool ringsShown()
    {
        auto knobs = ringKnobs();
        EXPECT_GE(knobs.size(), 5u);
        const auto shown = knobs.front()->hasDepthRing() && knobs.front()->getDepthRing().isVisible();
        for (auto* knob : knobs)
            EXPECT_EQ(knob->hasDepthRing() && knob->getDepthRing().isVisible(), shown) << knob->getName();
        return shown;
    }

    juce::RangedAudioParameter& parameter(const char* id)
    {
        return *harness.processor().getValueTreeState().getParameter(id);
    }
    // Takes the value in the parameter's own units, such as 6.0f for 6 dB, and normalises it,
    // since setValueNotifyingHost() expects 0 to 1.
    void setPlain(const char* id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }
    juce::UndoManager& undo() { return harness.processor().getUndoManager(); }
    int countSteps() { return undo().getUndoDescriptions().size(); }
    // An empty string stands for an empty history, so comparing it with a step name fails cleanly.
    juce::String lastStep() { return undo().canUndo() ? undo().getUndoDescription() : juce::String(); }

    // Waits until the window has this slot's card open (-1: none).
    void waitForOpenSlot(int slot)
    {
        // The outcome of the wait is dropped: a timeout shows up only in the checks the caller
        // makes next.
        grs_test::pumpUntil([&] { return EditorProbe::openSlot(harness.editor()) == slot; });
    }

    // Moves the real pointer as well as sending the move event, so code that asks for the pointer
    // position and code that handles the event agree on where it is.
    void hover(juce::Component& component)
    {
        const auto at = component.localPointToGlobal(component.getLocalBounds().getCentre());
        grs_test::warpPointer(at.x, at.y);
        harness.moveTo(component);
        harness.pump(20);
    }

    // Presses the ring at its top and drags it a quarter turn clockwise.
    void dragRing(ui_core::ModDepthRing& ring)
    {
        const auto centre = ring.getLocalBounds().toFloat().getCentre();
        const auto r = ring.effectiveRadius();
        // Angle 0 is the top of the ring, as y grows downwards: the offset is (0, -r). A growing
        // angle runs clockwise, so at 0.8 rad, about 46 degrees, the offset is roughly (0.72 r,
        // -0.70 r).
        const auto at = [&](float angle) {
            return centre + juce::Point<float>(r * std::sin(angle), -r * std::cos(angle));
        };
        harness.window().pressAt(ring, at(0.0f));
        for (float angle = 0.1f; angle <= 0.8f; angle += 0.1f)
            harness.window().moveTo(ring, at(angle));
        // Names the end angle itself, so the final position does not depend on how the float steps
        // of 0.1 add up in the loop.
        harness.window().releaseAt(ring, at(0.8f));
        // Delivers what the drag has posted, so callers can count undo steps straight away.
        grs_test::pumpPostedCalls();
    }

    EditorHarness harness;
};

TEST_F(ModulationSurface, ChipTwoOpensItsLfoCardAboveTheStripAndShowsTheRings)
{
    auto& dc = named("DC");
    auto& chip2 = chip(1);
    auto& card = slotPanel(1);
    EXPECT_EQ(chip2.getButtonText(), "LFO");
    EXPECT_EQ(chip(0).getButtonText(), "Env");
    EXPECT_EQ(harness.tooltipOf(chip2), "Click to configure modulator. Right-click for type and reset options.");
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(ringsShown());

    harness.click(chip2);
    waitForOpenSlot(1);
    EXPECT_EQ(EditorProbe::openSlot(harness.editor()), 1);
    ASSERT_TRUE(card.isVisible());
    EXPECT_TRUE(card.showsLfo);
    EXPECT_TRUE(card.getLfoPanel().isVisible());
    EXPECT_FALSE(card.getEnvelopePanel().isVisible());
    // Both rectangles are taken in editor coordinates, so the edges can be compared although the
    // components may have different parents.
    const auto bounds = harness.boundsInEditor(card);
    EXPECT_EQ(bounds.getHeight(), 44);
    EXPECT_EQ(bounds.getWidth(), card.getLfoPanel().getPreferredWidth());
    EXPECT_EQ(bounds.getRight(), harness.boundsInEditor(chip2).getRight());
    EXPECT_EQ(bounds.getBottom(), harness.boundsInEditor(dc).getY());
    EXPECT_TRUE(chip2.panelOpen);
    // An LFO slot turns the surface on whatever its shape; with shape Off its chip is not active.
    EXPECT_TRUE(ringsShown());
    EXPECT_TRUE(chip2.highlighted);
    EXPECT_TRUE(card.getLfoPanel().highlighted);
    EXPECT_FALSE(chip2.active);
    setPlain(ids::kSlot2.lfoShape, 1.0f);
    // Read with no pumping after the change: a shape set from this thread must have reached the
    // chip by the time the call returns.
    EXPECT_TRUE(chip2.active);

    // The open chip closes its card; the rings go with it.
    harness.click(chip2);
    waitForOpenSlot(-1);
    EXPECT_EQ(EditorProbe::openSlot(harness.editor()), -1);
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(chip2.panelOpen);
    EXPECT_FALSE(chip2.highlighted);
    EXPECT_FALSE(ringsShown());
}

TEST_F(ModulationSurface, AnEnvelopeSlotTurnsTheSurfaceOnOnlyWithItsInputOn)
{
    auto& chip1 = chip(0);
    auto& card = slotPanel(0);
    auto& env = card.getEnvelopePanel();
    harness.click(chip1);
    waitForOpenSlot(0);
    ASSERT_TRUE(card.isVisible());
    EXPECT_FALSE(card.showsLfo);
    EXPECT_EQ(harness.boundsInEditor(card).getWidth(), env.getPreferredWidth());
    // Input Off: no rings, the controls but the input disabled.
    EXPECT_FALSE(ringsShown());
    EXPECT_FALSE(chip1.highlighted);
    EXPECT_FALSE(env.getGainBox().isEnabled());
    EXPECT_FALSE(env.getHpfBox().isEnabled());
    EXPECT_TRUE(env.getInputCombo().isEnabled());

    // Input Main, picked in the card: one step, the surface on, the card still open.
    env.getInputCombo().onChange(2);
    EXPECT_EQ(lastStep(), "Adjust Slot 1 Env Input");
    EXPECT_TRUE(card.isVisible());
    EXPECT_TRUE(ringsShown());
    EXPECT_TRUE(chip1.highlighted);
    EXPECT_TRUE(chip1.active);
    EXPECT_TRUE(env.highlighted);
    // The highlighted panel swaps its combo to the secondary style; the last part of this test
    // checks that it is swapped back when the other slot takes over.
    EXPECT_EQ(env.getInputCombo().getStyle(), env.comboSecondaryStyle);
    EXPECT_TRUE(env.getGainBox().isEnabled());

    // Opening the other slot closes this card and rebinds the rings to slot 2.
    harness.click(chip(1));
    waitForOpenSlot(1);
    EXPECT_FALSE(card.isVisible());
    EXPECT_FALSE(chip1.highlighted);
    EXPECT_FALSE(env.highlighted);
    EXPECT_EQ(env.getInputCombo().getStyle(), env.comboStyle);
    // Slot 2's depth is changed while slot 2 is open. A ring still bound to slot 1 would not show
    // 0.5. The tolerance covers the trip through a normalised float.
    setPlain(ids::kDepthSlot2.outputGain, 0.5f);
    EXPECT_NEAR(named<ui_core::Rotary3DKnob>("outputGainKnob").getDepthRing().getValue(), 0.5, 1e-6);
}

TEST_F(ModulationSurface, TheLfoControlsFollowShapeAndUnits)
{
    // The card stays closed in this test: the enabled states must follow the parameters whether or
    // not the panel is on screen.
    auto& lfo = slotPanel(1).getLfoPanel();
    struct Case
    {
        float shape, units;
        bool rate, unitsOn, division, phase;
    };
    // Shape 0 disables everything but the shape combo, whatever the units are. With a shape
    // chosen, units 0 enable the rate, while units 1 enable division and phase in its place: { 3,
    // 1 } expects no rate but units, division and phase.
    for (const auto& c : { Case { 0, 0, false, false, false, false }, Case { 0, 1, false, false, false, false },
                           Case { 1, 0, true, true, false, false }, Case { 3, 1, false, true, true, true } })
    {
        SCOPED_TRACE(juce::String(c.shape) + " / " + juce::String(c.units));
        setPlain(ids::kSlot2.lfoShape, c.shape);
        setPlain(ids::kSlot2.lfoUnits, c.units);
        EXPECT_EQ(lfo.getRateBox().isEnabled(), c.rate);
        EXPECT_EQ(lfo.getUnitsCombo().isEnabled(), c.unitsOn);
        EXPECT_EQ(lfo.getDivCombo().isEnabled(), c.division);
        EXPECT_EQ(lfo.getPhaseBox().isEnabled(), c.phase);
        EXPECT_TRUE(lfo.getShapeCombo().isEnabled());
    }
}

TEST_F(ModulationSurface, ANumberBoxDragIsOneStepNamedForItsSlot)
{
    // With shape 0 the rate box is disabled and a drag would do nothing, so a shape is set first,
    // before the steps are counted.
    setPlain(ids::kSlot2.lfoShape, 1.0f);
    harness.click(chip(1));
    waitForOpenSlot(1);
    auto& rate = slotPanel(1).getLfoPanel().getRateBox();
    ASSERT_TRUE(rate.isShowing());
    const auto before = parameter(ids::kSlot2.lfoRate).getValue();
    const auto steps = countSteps();
    const auto centre = rate.getLocalBounds().toFloat().getCentre();
    harness.window().pressAt(rate, centre);
    // Ten moves of 4 pixels, 40 upwards in all. The many small changes must still end as a single
    // undo step.
    for (int dy = 4; dy <= 40; dy += 4)
        harness.window().moveTo(rate, centre.translated(0.0f, (float) -dy));
    harness.window().releaseAt(rate, centre.translated(0.0f, -40.0f));
    // Waits for the step to be recorded; the check on the count further down then reports a step
    // that never came.
    grs_test::pumpUntil([&] { return countSteps() == steps + 1; });
    EXPECT_NE(parameter(ids::kSlot2.lfoRate).getValue(), before);
    EXPECT_EQ(countSteps(), steps + 1);
    EXPECT_EQ(lastStep(), "Adjust Slot 2 LFO Rate");
    // One undo has to bring back the value from before the press, not the one from the last move.
    undo().undo();
    EXPECT_FLOAT_EQ(parameter(ids::kSlot2.lfoRate).getValue(), before);
}

TEST_F(ModulationSurface, TheChipMenuOffersBothTypesAndClearingAndChoosingTheCurrentTypeRecordsNothing)
{
    auto& editor = harness.editor();
    struct Item
    {
        int id;
        juce::String text;
        bool ticked, enabled;
    };
    // Flattens a menu into plain records. A separator gets the text "-", so it can be compared
    // like the other entries.
    const auto itemsOf = [](const juce::PopupMenu& menu) {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back(
                { item.itemID, item.isSeparator ? juce::String("-") : item.text, item.isTicked, item.isEnabled });
        }
        return items;
    };
    const auto items = itemsOf(EditorProbe::slotChipMenu(editor, 1));
    ASSERT_EQ(items.size(), 4u);
    // Slot 2 starts as an LFO, hence the tick on item 2. No depth is set yet, so there is nothing
    // to clear and item 3 is disabled.
    const Item expected[] = { { 1, "Audio Follower", false, true },
                              { 2, "LFO", true, true },
                              { 0, "-", false, true },
                              { 3, "Clear All Destinations", false, false } };
    for (size_t k = 0; k < items.size(); ++k)
    {
        SCOPED_TRACE(expected[k].text);
        EXPECT_EQ(items[k].id, expected[k].id);
        EXPECT_EQ(items[k].text, expected[k].text);
        EXPECT_EQ(items[k].ticked, expected[k].ticked);
        // The enabled flag of a separator has no meaning for the user and is left out.
        if (expected[k].id != 0)
            EXPECT_EQ(items[k].enabled, expected[k].enabled);
    }

    // A right click on the chip shows it; dismissed, it changes nothing.
    const auto steps = countSteps();
    // The menu opens and closes through the message loop, so the test watches the number of modal
    // components in place of a return value.
    harness.window().click(chip(1), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(grs_test::pumpUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(grs_test::pumpUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    EXPECT_EQ(countSteps(), steps) << "a dismissed menu changes nothing";

    // Item 2 is the type the slot already has, so no step may appear. Item 1 after it is a real
    // change and must add exactly one.
    EditorProbe::runSlotChipMenuItem(editor, 1, 2);
    EXPECT_EQ(countSteps(), steps);
    EditorProbe::runSlotChipMenuItem(editor, 1, 1);
    EXPECT_EQ(countSteps(), steps + 1);
    EXPECT_EQ(lastStep(), "Change Slot 2 Type");
    EXPECT_EQ(chip(1).getButtonText(), "Env");
    EXPECT_FALSE(slotPanel(1).showsLfo);
    EXPECT_TRUE(itemsOf(EditorProbe::slotChipMenu(editor, 1))[0].ticked);

    undo().undo();
    // After the undo the chip is waited for, as its text may follow on a later turn of the message
    // loop.
    grs_test::pumpUntil([&] { return chip(1).getButtonText() == "LFO"; });
    EXPECT_EQ(chip(1).getButtonText(), "LFO");
    EXPECT_TRUE(slotPanel(1).showsLfo);
}

TEST_F(ModulationSurface, ClearAllDestinationsIsOneStepWhoseUndoRestoresTheLaneDepths)
{
    auto& editor = harness.editor();
    auto& mixer = harness.processor().getLaneMixer();
    mixer.setNumLanes(3);
    // The arguments are lane, slot and depth. Lanes 0 and 2 feed from slot 0, with opposite signs,
    // so clearing has to handle negative depths too.
    mixer.setLaneModulationDepth(0, 0, 0.4);
    mixer.setLaneModulationDepth(2, 0, -0.25);
    mixer.setLaneModulationDepth(1, 1, 0.5); // the other slot's: left alone
    setPlain(ids::kDepthSlot1.inputGain, 0.3f);
    setPlain(ids::kDepthSlot1.morph, -0.5f);
    // Drops whatever the setup has recorded, so that the single step counted below is the
    // command's own.
    undo().clearUndoHistory();

    const auto clearEnabled = [&] {
        // Asks for the menu anew on each call, because the item's state depends on the depths at
        // the moment the menu is made.
        const auto menu = EditorProbe::slotChipMenu(editor, 0);
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID == 3)
                return it.getItem().isEnabled;
        ADD_FAILURE() << "no Clear All Destinations item";
        return false;
    };
    EXPECT_TRUE(clearEnabled());

    EditorProbe::runSlotChipMenuItem(editor, 0, 3);
    EXPECT_EQ(countSteps(), 1);
    EXPECT_EQ(lastStep(), "Clear All Modulation Destinations");
    // Zero means the command has already closed its transaction, so a later edit starts a step of
    // its own and cannot be merged into this one.
    EXPECT_EQ(undo().getNumActionsInCurrentTransaction(), 0);
    for (int lane = 0; lane < 3; ++lane)
        EXPECT_EQ(mixer.getLaneModulationDepth(lane, 0), 0.0) << lane;
    EXPECT_EQ(mixer.getLaneModulationDepth(1, 1), 0.5);
    EXPECT_EQ(parameter(ids::kDepthSlot1.inputGain).convertFrom0to1(parameter(ids::kDepthSlot1.inputGain).getValue()),
              0.0f);
    EXPECT_EQ(parameter(ids::kDepthSlot1.morph).convertFrom0to1(parameter(ids::kDepthSlot1.morph).getValue()), 0.0f);
    EXPECT_FALSE(clearEnabled()) << "nothing is left to clear";

    // Ctrl+Z: the lane depths come back, the knob depths (host changes, no step) do not.
    EXPECT_TRUE(harness.key(juce::KeyPress('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_NEAR(mixer.getLaneModulationDepth(0, 0), 0.4, 1e-9);
    EXPECT_NEAR(mixer.getLaneModulationDepth(2, 0), -0.25, 1e-9);
    EXPECT_EQ(parameter(ids::kDepthSlot1.inputGain).convertFrom0to1(parameter(ids::kDepthSlot1.inputGain).getValue()),
              0.0f);
    // The command was the whole history, so after one undo nothing may be left.
    EXPECT_FALSE(undo().canUndo());
}

// A ring drag is one step named for the open slot and the knob, whatever slot was bound before.
TEST_F(ModulationSurface, ARingDragIsOneStepNamedForTheOpenSlotAndItsKnob)
{
    // The input, output and mix knobs sit on a panel that appears while the mixer display is
    // hovered. Without this their rings would not be showing and could not be dragged.
    hover(named("mixerDisplay"));
    ASSERT_TRUE(named("mixerControlsPanel").isVisible());
    struct Case
    {
        int slot;
        const char* knob;
        const char* depthId;
        const char* step;
    };
    // The slots run 1, 0, 1, so each case has to rebind the rings from the slot before it. A drag
    // that kept the old binding would change the wrong depth and carry the wrong step name.
    for (const auto& c :
         { Case { 1, "inputGainKnob", ids::kDepthSlot2.inputGain, "Adjust Slot 2 Input Gain Mod Depth" },
           Case { 0, "mixKnob", ids::kDepthSlot1.dryWetMix, "Adjust Slot 1 Mix Mod Depth" },
           Case { 1, "outputGainKnob", ids::kDepthSlot2.outputGain, "Adjust Slot 2 Output Gain Mod Depth" } })
    {
        SCOPED_TRACE(c.step);
        if (c.slot == 0)
            setPlain(ids::kSlot1.envInput, 1.0f); // an envelope slot shows its rings with an input
        harness.click(chip(c.slot));
        waitForOpenSlot(c.slot);
        ASSERT_EQ(EditorProbe::openSlot(harness.editor()), c.slot);
        auto& ring = named<ui_core::Rotary3DKnob>(c.knob).getDepthRing();
        ASSERT_TRUE(ring.isShowing());
        // Normalised, as the parameter stores it. The ring works in plain depth, which is why the
        // last check of the loop converts this value before comparing.
        const auto before = parameter(c.depthId).getValue();
        const auto steps = countSteps();
        dragRing(ring);
        EXPECT_NE(parameter(c.depthId).getValue(), before);
        EXPECT_EQ(countSteps(), steps + 1);
        EXPECT_EQ(lastStep(), c.step);
        undo().undo();
        // Undo must restore the parameter and the ring that displays it, so both are read.
        EXPECT_FLOAT_EQ(parameter(c.depthId).getValue(), before);
        EXPECT_NEAR(ring.getValue(), parameter(c.depthId).convertFrom0to1(before), 1e-6);
    }
}

TEST_F(ModulationSurface, AMorphRingDragWithSlotTwoOpenIsOneStep)
{
    // Uses find() rather than named(), which would record a failure: a window without this knob
    // skips the test.
    auto* morph = harness.find<ui_core::Rotary3DKnob>("morphKnob");
    if (morph == nullptr)
        GTEST_SKIP() << "the window has no Morph knob without the curve area";
    harness.click(chip(1));
    waitForOpenSlot(1);
    auto& ring = morph->getDepthRing();
    ASSERT_TRUE(ring.isShowing());
    const auto steps = countSteps();
    dragRing(ring);
    EXPECT_EQ(countSteps(), steps + 1);
    EXPECT_EQ(lastStep(), "Adjust Slot 2 Morph Mod Depth");
    // Nothing else in this test touches the depth, so any value other than the default comes from
    // the drag.
    EXPECT_NE(parameter(ids::kDepthSlot2.morph).getValue(), parameter(ids::kDepthSlot2.morph).getDefaultValue());
}

TEST_F(ModulationSurface, APressOnATargetKnobKeepsTheCardOpenAndOneOnEmptySpaceClosesIt)
{
    hover(named("mixerDisplay"));
    harness.click(chip(1));
    waitForOpenSlot(1);
    harness.tick();
    ASSERT_EQ(EditorProbe::openSlot(harness.editor()), 1);

    auto& knob = named("mixKnob");
    // One tick runs while the button is held and one after it is released, so the window gets to
    // judge both states before the open slot is read.
    harness.window().press(knob);
    harness.tick();
    harness.window().release(knob);
    harness.tick();
    EXPECT_EQ(EditorProbe::openSlot(harness.editor()), 1);

    // The curve area above the strip is empty space here.
    auto& editor = harness.editor();
    // The middle of the editor, which belongs to neither the card, the chips nor a target knob.
    const auto empty = juce::Point<float>((float) editor.getWidth() / 2.0f, (float) editor.getHeight() / 2.0f);
    harness.window().pressAt(editor, empty);
    harness.tick();
    harness.window().releaseAt(editor, empty);
    harness.tick();
    EXPECT_EQ(EditorProbe::openSlot(harness.editor()), -1);
    EXPECT_FALSE(slotPanel(1).isVisible());
}

TEST_F(ModulationSurface, HostAutomationOfTheSlotTypeFlipsTheChipWithinOneTickAndWritesNothingBack)
{
    const auto steps = countSteps();
    // Saved before the first change and compared once the type is back at 0. If the window
    // answered the host by writing any other parameter, the two texts would differ.
    const auto state = harness.savedTree("PARAMETERS").toXmlString();
    // The host's thread, as a host automates.
    std::thread host([this] { parameter(ids::kSlot1.type).setValueNotifyingHost(1.0f); });
    // Joining first makes sure the write is complete. Posted calls are then delivered and a single
    // tick is run, which is all the time the chip gets to follow.
    host.join();
    grs_test::pumpPostedCalls();
    harness.tick();
    EXPECT_EQ(chip(0).getButtonText(), "LFO");
    EXPECT_TRUE(slotPanel(0).showsLfo);
    EXPECT_EQ(parameter(ids::kSlot1.type).getValue(), 1.0f);
    EXPECT_EQ(countSteps(), steps);

    std::thread back([this] { parameter(ids::kSlot1.type).setValueNotifyingHost(0.0f); });
    back.join();
    grs_test::pumpPostedCalls();
    harness.tick();
    EXPECT_EQ(chip(0).getButtonText(), "Env");
    EXPECT_EQ(countSteps(), steps);
    EXPECT_EQ(harness.savedTree("PARAMETERS").toXmlString(), state);
}

TEST_F(ModulationSurface, TheInitialPresetPutsBothSlotsBackToTheirTypes)
{
    // Sets each slot to the type it does not start with, so the preset has to change both.
    // Checking only one could miss a slot that was never reset.
    parameter(ids::kSlot2.type).setValueNotifyingHost(0.0f);
    parameter(ids::kSlot1.type).setValueNotifyingHost(1.0f);
    harness.processor().initPreset();
    grs_test::pumpUntil([&] { return chip(0).getButtonText() == "Env" && chip(1).getButtonText() == "LFO"; });
    EXPECT_EQ(chip(0).getButtonText(), "Env");
    EXPECT_EQ(chip(1).getButtonText(), "LFO");
    EXPECT_FALSE(slotPanel(0).showsLfo);
    EXPECT_TRUE(slotPanel(1).showsLfo);
}

// The modulation display: the knob indicator at base + range x (depth1 m1 + depth2 m2), none
// while that sum is 0, and the hysteresis bar at width + coercivity depths x outputs.
TEST_F(ModulationSurface, WithAudioRunningTheRingsAndChipLevelsMoveWhileTheAudioThreadNeitherAllocatesNorLocks)
{
    setPlain(ids::kSlot2.lfoShape, 1.0f); // a sine
    setPlain(ids::kSlot2.lfoRate, 4.0f);
    setPlain(ids::kDepthSlot2.inputGain, 0.3f);
    setPlain(ids::kDepthSlot2.coercivity, 0.5f);
    setPlain(ids::kInputGain, 6.0f);
    hover(named("mixerDisplay"));
    harness.click(chip(1));
    waitForOpenSlot(1);
    ASSERT_TRUE(named<ui_core::Rotary3DKnob>("inputGainKnob").getDepthRing().isShowing());

    grs_host_test::RealtimeWatch watch;
    // Block numbers drive the watch, and a negative one marks the end. If the first block seen is
    // 0, it is only noted, block 1 begins the watch, and the later ones run under it. The variable
    // first belongs to the lambda, which is why the lambda is mutable.
    harness.audioThreadHook = [&watch, first = -1L](long block) mutable {
        if (block < 0)
        {
            if (first >= 0)
                watch.end();
            return;
        }
        if (first < 0)
        {
            first = block;
            return; // the first block after a start prepares what it needs
        }
        if (block == first + 1)
            watch.begin();
    };
    harness.startAudio(0.5);

    auto& input = named<ui_core::Rotary3DKnob>("inputGainKnob");
    auto& mix = named<ui_core::Rotary3DKnob>("mixKnob");
    auto& chip2 = chip(1);
    auto& hysteresis = named<ui_core::InlineToggleButton>("Hysteresis");
    // Sets keep distinct values only: more than three entries after 60 rounds means the display
    // really moved and did not just repeat one number.
    std::set<float> levels, bars;
    std::set<double> indicators;
    for (int i = 0; i < 60; ++i)
    {
        // Waits for a fresh block before each tick, so a round does not merely read the same
        // modulator output again.
        harness.waitForBlocks(1);
        harness.tick();
        levels.insert(chip2.barValue);
        bars.insert(hysteresis.barValue);
        // The indicator is hidden while its sum is 0, and its value then says nothing, so it is
        // collected only when shown.
        if (input.showModulatedValue)
            indicators.insert(input.modulatedValue);
        EXPECT_FALSE(mix.showModulatedValue) << "no depth on the mix";
        EXPECT_GE(chip2.barValue, 0.0f);
        EXPECT_LE(chip2.barValue, 1.0f);
    }
    // The hook runs on the audio thread and refers to the local watch, so audio is stopped before
    // the hook is removed. The counts read below are final for the same reason.
    harness.stopAudio();
    harness.audioThreadHook = nullptr;

    EXPECT_GT(levels.size(), 3u) << "the chip level moves";
    EXPECT_GT(bars.size(), 3u) << "the hysteresis bar moves";
    EXPECT_GT(indicators.size(), 3u) << "the input gain indicator moves";
    for (auto v : indicators)
    {
        EXPECT_GE(v, -36.0);
        EXPECT_LE(v, 36.0);
    }
    EXPECT_EQ(watch.allocations(), 0) << watch.describeAllocationSites();
    EXPECT_EQ(watch.locks(), 0);

    // The indicator from the outputs the audio thread left: base 6 dB + 72 x 0.3 x m2.
    harness.tick();
    const auto m2 = harness.processor().getModulatorOutput(1);
    // With m2 = 0.5 the sum is 0.15 and the indicator stands at 6 + 72 x 0.15 = 16.8 dB. Close to
    // 0 no indicator is shown and its value may be an older one, so the comparison is skipped.
    const auto c = 0.3 * m2;
    if (std::abs(c) > 0.000001)
        EXPECT_NEAR(input.modulatedValue, juce::jlimit(-36.0, 36.0, 6.0 + 72.0 * c), 1e-4);
    const auto width = parameter(ids::kHysteresisWidth).convertFrom0to1(parameter(ids::kHysteresisWidth).getValue());
    // The bar is held within 0 to 1: a width of 0.3 with m2 = -0.8 would give 0.3 - 0.4 = -0.1,
    // shown as 0.
    EXPECT_NEAR(hysteresis.barValue, juce::jlimit(0.0f, 1.0f, (float) (width + 0.5 * m2)), 2e-4f);

    // Gallery: the strip with slot 2's card open, its rings shown on the In/Out/Mix card.
    auto& editor = harness.editor();
    // The lowest 260 pixels across the full width. Drawn at scale 2, the picture is 520 pixels
    // high.
    const auto area = juce::Rectangle<int>(0, editor.getHeight() - 260, editor.getWidth(), 260);
    const auto picture = editor.createComponentSnapshot(area, true, 2.0f);
    const juce::File folder(GRS_GALLERY_DIR);
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("editor-modulation-surface.png");
    // juce::FileOutputStream appends to a file that exists, so an older picture has to go first or
    // the new one would land behind it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, out));
}
} // namespace
