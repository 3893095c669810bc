/*
 * Drives the settings strip of a complete editor and checks it against the processor's settings,
 * parameters and undo history. The fixture owns one harness for each test; controls are looked up
 * by component name, and input goes in through synthesized mouse events, a warped desktop pointer
 * or a direct call to a combo's change callback. Many effects arrive later through the message
 * loop or an editor tick, so tests pump until a condition holds and then state the expectation
 * again, which is what reports a failure. Undo steps are compared with a count taken beforehand,
 * so the history need not start empty.
 */
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/XDisplay.h"

#include "panels/SettingsCards.h"
#include "plugin/ParameterIds.h"
#include "ui_core/InlineComboBox.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/MixerReadouts.h"
#include "ui_core/TextButton.h"

#include <gtest/gtest.h>

namespace
{
namespace ids = plugin_core::param_ids;

using grs_test::EditorHarness;

class SettingsStrip : public grs_test::EditorTest
{
protected:
    // Looks a control up anew on each call. A missing name is recorded as a failure and answered
    // with a blank shared component, so plain calls on the result can go on. A reference
    // dynamic_cast of that blank to a control type throws instead.
    juce::Component& named(const char* name)
    {
        auto* component = harness.find(name);
        if (component == nullptr)
            ADD_FAILURE() << "no component named " << name;
        static juce::Component none;
        return component != nullptr ? *component : none;
    }

    // The pop-ups ask the desktop where the pointer is: it goes there too.
    void hover(juce::Component& component)
    {
        const auto at = component.localPointToGlobal(component.getLocalBounds().getCentre());
        grs_test::warpPointer(at.x, at.y);
        harness.moveTo(component);
        harness.pump(20);
    }
    void leave()
    {
        // Both pointers have to go, the desktop's and the window's synthesized one, just as
        // hover() moves both onto the component.
        grs_test::warpPointer(0, 0);
        harness.window().moveAway();
        harness.pump(20);
    }

    juce::UndoManager& undo() { return harness.processor().getUndoManager(); }
    juce::RangedAudioParameter& parameter(const char* id)
    {
        return *harness.processor().getValueTreeState().getParameter(id);
    }
    // Counts the transactions that can still be undone, so calling undo() lowers the number again.
    int countSteps()
    {
        juce::StringArray names = undo().getUndoDescriptions();
        return names.size();
    }

    EditorHarness harness;
};

TEST_F(SettingsStrip, HoldsItsThreeGroupsLeftCentreAndRight)
{
    auto& strip = named("settingsStrip");
    auto& oversampling = named("oversampling");
    auto& dc = named("DC");
    auto& hysteresis = named("Hysteresis");
    auto& clip = named("clip");
    auto& readout = named("mixerDisplay");
    for (auto* item : { &oversampling, &dc, &hysteresis, &clip, &readout })
    {
        EXPECT_EQ(item->getParentComponent(), &strip);
        EXPECT_TRUE(item->isVisible());
    }
    // getRight() is the first pixel past the component, so the + 1 lets the two touch without
    // overlapping.
    EXPECT_LT(oversampling.getRight(), dc.getX() + 1);
    EXPECT_LT(dc.getRight(), hysteresis.getX());
    EXPECT_LE(hysteresis.getRight(), clip.getX());
    EXPECT_LT(clip.getRight(), readout.getX());
    EXPECT_GE(readout.getRight(), strip.getWidth() - 24);
    EXPECT_EQ(harness.tooltipOf(readout), "Mixer controls.");
    EXPECT_EQ(harness.tooltipOf(hysteresis), "Magnetic hysteresis physical modeling. Click to toggle on/off.");
}

TEST_F(SettingsStrip, OversamplingIsOneUndoStepThatChangesTheLatency)
{
    auto* combo = dynamic_cast<ui_core::InlineComboBox*>(&named("oversampling"));
    ASSERT_NE(combo, nullptr);
    // Combo ids count from 1 and the stored index from 0: id 1 is index 0, and the pick of id 3
    // below must store index 2.
    EXPECT_EQ(combo->getSelectedId(), 1);
    const auto latencyBefore = harness.processor().getLatencySamples();
    const auto stepsBefore = countSteps();

    combo->onChange(3); // "4x", as the menu reports a pick
    EXPECT_EQ(harness.processor().getSettings().oversamplingIndex.load(), 2);
    EXPECT_EQ(undo().getUndoDescription(), "Change Oversampling");
    EXPECT_EQ(countSteps(), stepsBefore + 1);
    // Some blocks are run and the loop is pumped before the latency is compared, so the test does
    // not demand the new value straight after the pick.
    harness.startAudio(0.1);
    EXPECT_TRUE(harness.waitForBlocks(4));
    harness.stopAudio();
    grs_test::pumpUntil([&] { return harness.processor().getLatencySamples() != latencyBefore; });
    EXPECT_NE(harness.processor().getLatencySamples(), latencyBefore);

    // Picking the entry that is already selected must not add a second step.
    combo->onChange(3);
    EXPECT_EQ(countSteps(), stepsBefore + 1);

    // Undo puts the combo back through the settings broadcaster.
    undo().undo();
    grs_test::pumpUntil([&] { return combo->getSelectedId() == 1; });
    EXPECT_EQ(combo->getSelectedId(), 1);
}

TEST_F(SettingsStrip, AKnobDragIsOneStepWhoseUndoRestoresTheStartValue)
{
    auto& input = parameter(ids::kInputGain);
    // Parameters hold a 0 to 1 value while the knob shows real units, hence convertFrom0to1()
    // wherever the two are compared.
    input.setValueNotifyingHost(0.2f);
    hover(named("mixerDisplay"));
    auto& card = named("mixerControlsPanel");
    ASSERT_TRUE(card.isVisible());
    auto& knob = named("inputGainKnob");
    EXPECT_NEAR(dynamic_cast<juce::Slider&>(knob).getValue(), input.convertFrom0to1(0.2f), 1e-3);

    const auto stepsBefore = countSteps();
    const auto centre = knob.getLocalBounds().toFloat().getCentre();
    harness.window().pressAt(knob, centre);
    // Twelve moves of 5 pixels upwards, as y grows downwards. Each may change the value, yet the
    // whole gesture from press to release has to end up as one undo step.
    for (int dy = 5; dy <= 60; dy += 5)
        harness.window().moveTo(knob, centre.translated(0.0f, (float) -dy));
    harness.window().releaseAt(knob, centre.translated(0.0f, -60.0f));
    grs_test::pumpUntil([&] { return input.getValue() > 0.25f && countSteps() == stepsBefore + 1; });

    EXPECT_GT(input.getValue(), 0.25f);
    EXPECT_EQ(countSteps(), stepsBefore + 1);
    EXPECT_EQ(undo().getUndoDescription(), "Adjust Input Gain");
    undo().undo();
    // Undo must reach the knob as well as the parameter, so the wait covers both before either is
    // checked.
    grs_test::pumpUntil([&] {
        return std::abs(input.getValue() - 0.2f) <= 1e-6f
               && std::abs(dynamic_cast<juce::Slider&>(knob).getValue() - input.convertFrom0to1(0.2f)) <= 1e-3;
    });
    EXPECT_NEAR(input.getValue(), 0.2f, 1e-6);
    EXPECT_NEAR(dynamic_cast<juce::Slider&>(knob).getValue(), input.convertFrom0to1(0.2f), 1e-3);

    // A press that does not move records nothing.
    const auto steps = countSteps();
    harness.window().click(knob);
    harness.pump(20);
    EXPECT_EQ(countSteps(), steps);
}

TEST_F(SettingsStrip, TheReadoutShowsTheMixerCardAboveItWhileHoveredOrHeld)
{
    auto& readout = named("mixerDisplay");
    auto& card = named("mixerControlsPanel");
    EXPECT_FALSE(card.isVisible());
    hover(readout);
    ASSERT_TRUE(card.isVisible());
    const auto r = harness.boundsInEditor(readout);
    const auto c = harness.boundsInEditor(card);
    EXPECT_EQ(c.getHeight(), 126);
    // The card sits directly on the readout: its bottom edge is the readout's top, with the same
    // left edge and width.
    EXPECT_EQ(c.getBottom(), r.getY());
    EXPECT_EQ(c.getX(), r.getX());
    EXPECT_EQ(c.getWidth(), r.getWidth());

    // Onto the card: still shown.
    hover(card);
    // The longer pump gives a pending hide time to take effect, so a card that is merely slow to
    // close would be noticed.
    harness.pump(250);
    EXPECT_TRUE(card.isVisible());

    // Holding a knob counts as using the card, which keeps it open wherever the pointer is
    // (a warped pointer would end the synthesized press, so the readout's probe is asked).
    auto& display = dynamic_cast<ui_core::MixerDisplay&>(readout);
    auto& knob = named("mixKnob");
    EXPECT_FALSE(display.isControlsInUse());
    harness.window().press(knob);
    EXPECT_TRUE(display.isControlsInUse());
    harness.window().release(knob);
    EXPECT_FALSE(display.isControlsInUse());

    leave();
    grs_test::pumpUntil([&] { return ! card.isVisible(); });
    EXPECT_FALSE(card.isVisible());
}

TEST_F(SettingsStrip, ClickingNTurnsNormaliseOnAsOneStep)
{
    auto& pill = named("mixerIndicator");
    auto* norm = dynamic_cast<ui_core::TextButton*>(&named("autoNormalize"));
    ASSERT_NE(norm, nullptr);
    EXPECT_FALSE(norm->getToggleState());
    // Two pixels in from the pill's left edge at half height, which is where the N takes the
    // click.
    const auto n = juce::Point<float>(2.0f, (float) pill.getHeight() / 2.0f);
    harness.window().pressAt(pill, n);
    harness.window().releaseAt(pill, n);
    // The setting and the button's toggle state are separate, so the wait needs both to have
    // changed.
    grs_test::pumpUntil(
        [&] { return harness.processor().getSettings().autoNormalize.load() && norm->getToggleState(); });
    EXPECT_TRUE(harness.processor().getSettings().autoNormalize.load());
    EXPECT_EQ(undo().getUndoDescription(), "Enable Auto");
    EXPECT_TRUE(norm->getToggleState());
    EXPECT_TRUE(dynamic_cast<ui_core::MixerIndicatorPillbox&>(pill).isNormalizeActive());
}

TEST_F(SettingsStrip, TheReadoutShowsTheProcessorsGainsAsTheyMove)
{
    auto& display = dynamic_cast<ui_core::MixerDisplay&>(named("mixerDisplay"));
    EXPECT_EQ(display.getInputText(), "0.0");
    EXPECT_EQ(display.getMixText(), "100");
    auto set = [this](const char* id, float value) {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    };
    set(ids::kInputGain, -6.0f);
    set(ids::kOutputGain, 4.5f);
    set(ids::kDryWetMix, 25.0f);
    // Nothing is pumped between the writes and these reads: the readout's texts have to be current
    // as soon as the parameter calls return.
    EXPECT_EQ(display.getInputText(), "-6.0");
    EXPECT_EQ(display.getOutputText(), "4.5");
    EXPECT_EQ(display.getMixText(), "25");
}

TEST_F(SettingsStrip, HostChangesShowWithinOneTickAndWriteNothingBack)
{
    const auto steps = countSteps();
    parameter(ids::kDryWetMix).setValueNotifyingHost(0.25f);
    // 0.375 is 37.5 percent, which the tooltip rounds up to 38.
    parameter(ids::kHysteresisWidth).setValueNotifyingHost(0.375f);
    harness.tick();
    grs_test::pumpUntil([&] {
        return std::abs(dynamic_cast<juce::Slider&>(named("mixKnob")).getValue() - 25.0) <= 1e-3
               && harness.tooltipOf(named("hysteresisWidthKnob")) == "Hysteresis Loop Width: 38 %";
    });
    EXPECT_NEAR(dynamic_cast<juce::Slider&>(named("mixKnob")).getValue(), 25.0, 1e-3);
    EXPECT_EQ(harness.tooltipOf(named("hysteresisWidthKnob")), "Hysteresis Loop Width: 38 %");
    // A change coming from the host must not be recorded as an edit by the user, even after the
    // controls have followed it.
    EXPECT_EQ(countSteps(), steps);
}

TEST_F(SettingsStrip, TheHysteresisCardShowsOverItsToggleAndTheSurgeCardOnlyInSurgeMode)
{
    auto& toggle = named("Hysteresis");
    auto& hysteresisCard = named("hysteresisPanel");
    hover(toggle);
    // Visibility is read after a tick here, whereas the mixer card above is expected right after
    // the hover.
    harness.tick();
    ASSERT_TRUE(hysteresisCard.isVisible());
    EXPECT_EQ(harness.boundsInEditor(hysteresisCard).getBottom(), harness.boundsInEditor(toggle).getY());
    leave();
    harness.tick();
    EXPECT_FALSE(hysteresisCard.isVisible());

    auto& clip = named("clip");
    auto& surgeCard = named("surgePanel");
    hover(clip);
    harness.tick();
    EXPECT_FALSE(surgeCard.isVisible());
    // Id 5 selects the mode in which the surge card may appear. Before this pick, the same hover
    // and tick had to leave it hidden.
    dynamic_cast<ui_core::InlineComboBox&>(clip).onChange(5);
    EXPECT_EQ(undo().getUndoDescription(), "Change Overflow Mode");
    hover(clip);
    harness.tick();
    EXPECT_TRUE(surgeCard.isVisible());
    // The dials of both cards have to match in size, so a change to the mixer card's calculation
    // must carry over to the surge card.
    EXPECT_EQ(dynamic_cast<ui_panels::SurgeControlsPanel&>(surgeCard).getDialSize(),
              dynamic_cast<ui_panels::MixerControlsPanel&>(named("mixerControlsPanel")).calculateOptimalDialSize());
}
} // namespace
