// Lane gestures through the real window on the real controller and undo manager: fader and
// thumb drags, solo, select, rename, add and remove, the mode selector, the poll and the
// Morph knob's menu.
#include "MixerBench.h"

namespace
{
using lane_mixer_test::MixerBench;

class LaneMixerGestures : public MixerBench
{
protected:
    // Drags the lane's fader by dy pixels and releases it.
    void dragFader(int lane, float dy)
    {
        // The panel must be open already. Positions are local to the fader, and y grows downwards,
        // so a negative dy raises the value.
        auto& s = *panel->getSlider(lane);
        const auto centre = s.getLocalBounds().toFloat().getCentre();
        window->pressAt(s, centre);
        window->moveTo(s, centre + juce::Point<float>(0.0f, dy));
        window->release(s);
    }

    void typeText(const juce::String& text)
    {
        // Key code 0 with just a text character makes each press plain typing. It lands in
        // whatever has the keyboard focus, so callers focus a field first.
        for (auto c : text)
            window->key(juce::KeyPress(0, {}, c));
    }
};

TEST_F(LaneMixerGestures, FaderDragIsOneStepAndAReturnTripNone)
{
    auto& p = open(4);
    mixer.setLaneAmplitude(2, 0.5);
    // The amplitude was written straight into the model; without this sync the drag would start
    // from the fader's old position.
    p.syncSlidersWithModel();

    dragFader(2, -30.0f);
    EXPECT_GT(mixer.getLaneAmplitude(2), 0.5);
    EXPECT_EQ(lastStep(), "Adjust Harmonics");
    // A count of 0 beside a named last step means the release has already opened a new
    // transaction, so a later edit cannot join this drag's undo step.
    EXPECT_EQ(undo.getNumActionsInCurrentTransaction(), 0);
    EXPECT_EQ(p.getSlider(2)->getTooltip(), juce::String::formatted("Lane 2 Amount: %.2f", mixer.getLaneAmplitude(2)));

    // With the history emptied, canUndo below can be true only through the second drag.
    undo.clearUndoHistory();
    auto& s = *p.getSlider(1);
    const auto centre = s.getLocalBounds().toFloat().getCentre();
    window->pressAt(s, centre);
    window->moveTo(s, centre + juce::Point<float>(0.0f, -20.0f));
    EXPECT_TRUE(p.getContextualDragInfo().startsWith("Lane 1 Amount: "));
    // Going back to the start before the release leaves the net change at zero, which must record
    // no step. The drag text is there while the button is down and empty again afterwards.
    window->moveTo(s, centre);
    window->release(s);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(p.getContextualDragInfo(), "");
}

TEST_F(LaneMixerGestures, ThumbDragStepNamesByDepthMode)
{
    // The same drag runs twice: it writes the blend depth with depthMode off and the chosen slot's
    // modulation depth with it on.
    for (bool modulation : { false, true })
    {
        SCOPED_TRACE(modulation ? "modulation depth" : "blend depth");
        auto& p = open(3);
        mixer.setLaneAmplitude(1, 0.5);
        mixer.setLaneBlendDepth(1, 0.0);
        // The fields are set directly rather than through setDepthMode and setModulationSlot, so
        // the restyle and the sync have to be called by hand. Index 1 is the slot that the undo
        // step calls "Slot 2".
        p.depthMode = modulation;
        p.modulationSlot = 1;
        p.refreshStyles();
        p.syncSlidersWithModel();
        auto& thumb = *p.getThumb(1);
        // With depth mode off the thumb may be hidden, and a hidden component gets no mouse
        // events.
        thumb.setVisible(true);
        // The press must hit the handle, whose place in the thumb depends on base and depth, so
        // its centre is asked for after the sync.
        const auto at = thumb.thumbArea().getCentre();
        window->pressAt(thumb, at);
        window->moveTo(thumb, at + juce::Point<float>(0.0f, -20.0f));
        EXPECT_TRUE(
            p.getContextualDragInfo().startsWith(modulation ? "Lane 1 Modulation Depth: " : "Lane 1 Morph Depth: "));
        window->release(thumb);
        if (modulation)
        {
            EXPECT_GT(mixer.getLaneModulationDepth(1, 1), 0.0);
            EXPECT_EQ(lastStep(), "Adjust Slot 2 Lane Mod Depth");
        }
        else
        {
            EXPECT_GT(mixer.getLaneBlendDepth(1), 0.0);
            EXPECT_EQ(lastStep(), "Adjust Lane Depth");
        }
        // The thumb keeps base + depth within 0..1.
        EXPECT_LE(thumb.baseValue + thumb.depth, 1.0 + 1e-9);
        // The next pass opens a panel of its own; this one has to go first so that none of its
        // widget state carries over.
        panel.reset();
    }
}

TEST_F(LaneMixerGestures, RightClickSolosAndLeavesTheSelection)
{
    auto& p = open(4);
    for (int i = 0; i < 4; ++i)
        mixer.setLaneAmplitude(i, 0.3);
    // The knob starts away from 0 because a solo also has to turn it down; otherwise the morph
    // could still mix depths into the soloed result.
    p.getMorphKnob().setValue(0.6);
    const int selected = controller.getSelectedLane();

    window->click(*p.getContainer().getLabel(2), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(lastStep(), "Solo Lane");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mixer.getLaneAmplitude(i), i == 2 ? 1.0 : 0.0) << i;
    // No sync is called before these reads: the solo itself must bring faders and knob into line
    // with the model.
    EXPECT_EQ(p.getSlider(2)->getValue(), 1.0);
    EXPECT_EQ(p.getSlider(0)->getValue(), 0.0);
    EXPECT_EQ(p.getMorphKnob().getValue(), 0.0);
    EXPECT_EQ(controller.getSelectedLane(), selected);
}

TEST_F(LaneMixerGestures, ClickSelectsAndClickingTheSelectedLaneDeselects)
{
    auto& p = open(4);
    window->click(*p.getContainer().getLabel(3));
    EXPECT_EQ(controller.getSelectedLane(), 3);
    EXPECT_TRUE(p.getContainer().getLabel(3)->getToggleState());
    EXPECT_FALSE(p.getContainer().getLabel(1)->getToggleState());
    grs_test::letMouseTimePass(500); // past the double-click time
    // The second click on the same label clears the selection to -1. Had it come within the
    // double-click time, it would have opened the rename editor instead.
    window->click(*p.getContainer().getLabel(3));
    EXPECT_EQ(controller.getSelectedLane(), -1);
    EXPECT_FALSE(p.getContainer().getLabel(3)->getToggleState());
}

TEST_F(LaneMixerGestures, DoubleClickRenamesInline)
{
    auto& p = open(3);
    auto& label = *p.getContainer().getLabel(1);
    doubleClick(label);
    auto* editor = p.getContainer().getRenameEditor();
    ASSERT_NE(editor, nullptr);
    // The editor takes the label's place, so the label stays hidden until the rename ends.
    EXPECT_FALSE(label.isVisible());
    ASSERT_TRUE(window->focus(*editor));

    // "+" and Delete are lane keys of the editor window; typed here they stay text.
    bool reachedParent = false;
    // JUCE offers a key that the focused component does not consume to its parents and their
    // listeners. The spy sits on the window's content, so its flag is set just when the editor
    // lets a key through. It returns true, which stops the key there.
    struct KeySpy : juce::KeyListener
    {
        bool& flag;
        explicit KeySpy(bool& f) : flag(f) {}
        bool keyPressed(const juce::KeyPress&, juce::Component*) override { return flag = true; }
    } spy { reachedParent };
    window->content().addKeyListener(&spy);
    typeText("  bass+ ");
    // Up is not text, and on a single line it has nowhere to move, yet the editor must still
    // consume it.
    window->key(juce::KeyPress(juce::KeyPress::upKey));
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    // The editor may close later than the key press, so messages are pumped until it is gone, for
    // at most a second.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getContainer().getRenameEditor() == nullptr; }, 1000));
    // The spy is a local object and must be removed while it still exists, or the content would
    // keep a dangling listener.
    window->content().removeKeyListener(&spy);
    EXPECT_FALSE(reachedParent);

    // The outer spaces are trimmed, so "  bass+ " is stored as "bass+".
    EXPECT_EQ(mixer.getLane(1)->customName, "bass+");
    EXPECT_EQ(p.getContainer().getRenameEditor(), nullptr);
    EXPECT_TRUE(label.isVisible());
    EXPECT_EQ(label.getButtonText(), "bass+");
    // The "+" went into the name and added no lane.
    EXPECT_EQ(mixer.getNumLanes(), 3);
    // Painted upper-cased.
    EXPECT_EQ(label.getButtonText().toUpperCase(), "BASS+");

    // Spaces only clear the name; the index shows again.
    doubleClick(label);
    // Each rename has its own editor, so the pointer from the first one must not be used again.
    editor = p.getContainer().getRenameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getText(), "bass+");
    ASSERT_TRUE(window->focus(*editor));
    // One backspace is enough because the editor opens with its text selected. If it deleted a
    // single character, "bass" would remain and the name would not end up empty.
    window->key(juce::KeyPress(juce::KeyPress::backspaceKey));
    typeText("   ");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getContainer().getRenameEditor() == nullptr; }, 1000));
    EXPECT_EQ(mixer.getLane(1)->customName, "");
    EXPECT_EQ(label.getButtonText(), "1");

    // Escape leaves the name; the field takes at most 32 characters.
    doubleClick(label);
    editor = p.getContainer().getRenameEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(window->focus(*editor));
    // Of the 40 characters typed the last 8 are dropped as they arrive. Escape then discards the
    // 32 that were kept, and the name stays empty from the step before.
    typeText(juce::String::repeatedString("x", 40));
    EXPECT_EQ(editor->getText().length(), 32);
    window->key(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return p.getContainer().getRenameEditor() == nullptr; }, 1000));
    EXPECT_EQ(mixer.getLane(1)->customName, "");
}

TEST_F(LaneMixerGestures, AddDuplicatesTheSelectedLaneUpTo100)
{
    auto& p = open(3);
    // A harmonic of its own makes lane 1's curve recognisable, so the comparison below shows that
    // the selected lane was the one copied.
    mixer.fillLaneWithHarmonic(1, 5, 0.5);
    controller.selectLane(1);
    window->click(p.getAddLaneButton());
    EXPECT_EQ(lastStep(), "Duplicate Lane");
    EXPECT_EQ(mixer.getNumLanes(), 4);
    EXPECT_EQ(p.getLaneColumnCount(), 4);
    EXPECT_EQ(mixer.getLane(2)->curve, mixer.getLane(1)->curve); // the copy starts silent
    // The copy goes in directly after its source, at index 2, and takes over the selection.
    EXPECT_EQ(controller.getSelectedLane(), 2);
    EXPECT_TRUE(p.getContainer().getLabel(2)->getToggleState());
    panel.reset();

    // At 100 lanes the add button is disabled, and a click on it must leave the count alone.
    auto& full = open(100);
    EXPECT_FALSE(full.getAddLaneButton().isEnabled());
    EXPECT_TRUE(full.getRemoveLaneButton().isEnabled());
    window->click(full.getAddLaneButton());
    EXPECT_EQ(mixer.getNumLanes(), 100);
}

TEST_F(LaneMixerGestures, RemoveTakesTheSelectedOrTheLastLaneDownToOne)
{
    auto& p = open(3);
    // Selection -1 means no lane is selected, so the button falls back to the last one.
    controller.selectLane(-1);
    // This amplitude marks lane 1. Finding 0.25 at index 1 after the removal shows that lane 2
    // went and nothing shifted.
    mixer.setLaneAmplitude(1, 0.25);
    window->click(p.getRemoveLaneButton());
    EXPECT_EQ(mixer.getNumLanes(), 2);
    EXPECT_EQ(mixer.getLaneAmplitude(1), 0.25);
    EXPECT_EQ(p.getLaneColumnCount(), 2);
    EXPECT_EQ(p.getContainer().getNumLabels(), 2);

    // With a lane selected, that lane is removed instead. One lane is the minimum, so the remove
    // button is then disabled.
    controller.selectLane(0);
    window->click(p.getRemoveLaneButton());
    EXPECT_EQ(mixer.getNumLanes(), 1);
    EXPECT_FALSE(p.getRemoveLaneButton().isEnabled());
    EXPECT_TRUE(p.getAddLaneButton().isEnabled());
}

TEST_F(LaneMixerGestures, ChoosingScanHidesTheFadersAndReportsOnce)
{
    auto& p = open(4);
    std::vector<int> modes;
    std::vector<bool> scans;
    p.onMixerModeChanged = [&](int mode) { modes.push_back(mode); };
    p.onScanModeChanged = [&](bool scan) { scans.push_back(scan); };
    // The knob is set silently, so the scan position of 0.5 checked below must come from the mode
    // switch reading the knob.
    p.getMorphKnob().setValue(0.5, juce::dontSendNotification);

    window->click(p.getModeSelector());
    auto* menu = lane_mixer_test::openMenu();
    ASSERT_NE(menu, nullptr);
    lane_mixer_test::pickWithKeys(*menu, 2);
    // The menu answers through the message loop, so the callbacks have not run yet when the key
    // helper returns.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return modes.size() == 1; }));
    // Mode numbers count from 0 and the selector's ids from 1: the choice with id 2 arrives here
    // as mode 1, and mode 0 below selects id 1.
    EXPECT_EQ(modes, (std::vector<int> { 1 }));
    EXPECT_EQ(scans, (std::vector<bool> { true }));
    EXPECT_TRUE(p.isScanMode());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(p.getSlider(i)->isVisible());
        EXPECT_FALSE(p.getThumb(i)->isVisible());
    }
    EXPECT_TRUE(p.getContainer().scanHighlightActive);
    EXPECT_EQ(p.getContainer().scanPosition, 0.5);
    // With the faders gone, the labels stretch over the container's full height.
    EXPECT_EQ(p.getContainer().getLabel(0)->getHeight(), p.getContainer().getHeight());

    // Scan again: no second report.
    p.updateMixerModeUI();
    // The scan flag is reported when it changes, not at each refresh of the mode's widgets.
    EXPECT_EQ(scans.size(), 1u);

    // From outside: silent towards the owner, but the scan flag still reports.
    p.setMixerModeFromExternal(0);
    EXPECT_EQ(modes.size(), 1u);
    EXPECT_EQ(scans, (std::vector<bool> { true, false }));
    EXPECT_TRUE(p.getSlider(0)->isVisible());
    EXPECT_TRUE(p.getSlider(0)->showModulatedValue);
    EXPECT_EQ(p.getModeSelector().getSelectedId(), 1);
}

TEST_F(LaneMixerGestures, LaneCountChangedElsewhereShowsWithinOneTick)
{
    auto& p = open(3);
    // Adding through the controller reaches the panel at once, so the column count is asserted
    // without pumping messages. After the undo the panel may catch up later, so that check waits.
    controller.addLane(0);
    ASSERT_EQ(p.getLaneColumnCount(), 4);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(mixer.getNumLanes(), 3);
    EXPECT_TRUE(grs_test::pumpUntil([&] { return p.getLaneColumnCount() == 3; }, 2000));

    // A count written straight into the model (host state, preset load) raises no event:
    // the 33 ms poll picks it up (the time-out only guards a loaded machine).
    mixer.setNumLanes(6);
    // No message has been pumped since the write, so the timer cannot have fired and the old count
    // still stands.
    EXPECT_EQ(p.getLaneColumnCount(), 3);
    EXPECT_TRUE(p.isTimerRunning());
    EXPECT_EQ(p.getTimerInterval(), LaneMixerPanel::kPollMilliseconds);
    EXPECT_TRUE(grs_test::pumpUntil([&] { return p.getLaneColumnCount() == 6; }, 2000));
    EXPECT_EQ(p.getContainer().getNumLabels(), 6);
}

// The poll follows what moved in the model and touches no fader when nothing did: the hand-set
// value below stands for any widget state a needless sync would overwrite.
TEST_F(LaneMixerGestures, ThePollSetsTheFadersOnlyWhenTheModelMoved)
{
    auto& p = open(3);
    auto& fader = *p.getSlider(1);
    mixer.setLaneAmplitude(1, 0.25);
    // The poll is called directly. The test pumps no messages, so the panel's own timer cannot
    // slip in a sync between the steps.
    p.pollModel();
    EXPECT_DOUBLE_EQ(fader.getValue(), 0.25);

    // The silent set leaves the model at 0.25 and the fader at 0.75, a mismatch that any sync
    // would undo.
    fader.setValue(0.75, juce::dontSendNotification);
    p.pollModel();
    EXPECT_DOUBLE_EQ(fader.getValue(), 0.75);

    // A modulator's output moves the faders' modulated values: the next poll syncs again.
    mixer.setModulationValue(0, 0.5);
    // The amplitude has not moved, but the modulation value has, and that is enough to make the
    // poll put the fader back from 0.75 to 0.25. The base amplitude itself must not take up the
    // modulation.
    p.pollModel();
    EXPECT_DOUBLE_EQ(fader.getValue(), 0.25);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(1), 0.25);
}

TEST_F(LaneMixerGestures, MorphKnobMenuClearsDestinationsAndGestures)
{
    auto& p = open(3);
    for (int i = 0; i < 3; ++i)
        mixer.setLaneBlendDepth(i, 0.3);
    p.syncSlidersWithModel();

    window->click(p.getMorphKnob(), juce::ModifierKeys::rightButtonModifier);
    auto* menu = lane_mixer_test::openMenu();
    ASSERT_NE(menu, nullptr);
    lane_mixer_test::pickWithKeys(*menu, 1);
    // The menu's choice is carried out later through the message loop; the first undo step shows
    // that it has run.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return undo.canUndo(); }));
    EXPECT_EQ(lastStep(), "Clear All Morph Destinations");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mixer.getLaneBlendDepth(i), 0.0);
    EXPECT_EQ(p.getThumb(0)->depth, 0.0);

    // A spline anchor moved by a recorded morph gesture goes home.
    auto anchors = mixer.getLane(1)->splineAnchors;
    // The lane may hold no anchors yet. Two at the ends of the range, x -1 and 1, give the gesture
    // something to belong to.
    if (anchors.empty())
    {
        anchors.resize(2);
        anchors[0].x = -1.0;
        anchors[1].x = 1.0;
    }
    anchors[0].y = 0.5;
    anchors[0].gesture.samples.resize(2);
    // Home shares the anchor's x and differs in y, so going home shows as a move from 0.5 to -0.2.
    anchors[0].homeX = anchors[0].x;
    anchors[0].homeY = -0.2;
    mixer.setLaneContentType(1, dsp_core::LaneContentType::Spline);
    mixer.setLaneSplineAnchors(1, anchors);
    undo.clearUndoHistory();
    // The command is run by its id without opening the menu; the click path was covered above with
    // item 1.
    p.runMorphMenuItem(2);
    EXPECT_EQ(lastStep(), "Clear All Morph Gestures");
    EXPECT_FALSE(mixer.getLane(1)->splineAnchors[0].gesture.hasGesture());
    EXPECT_EQ(mixer.getLane(1)->splineAnchors[0].y, -0.2);

    // The menu's answer after the panel is gone does nothing.
    window->click(p.getMorphKnob(), juce::ModifierKeys::rightButtonModifier);
    menu = lane_mixer_test::openMenu();
    ASSERT_NE(menu, nullptr);
    // The panel is destroyed while its menu is still open, so the answer must not touch it. The
    // choice and the short pump give a late callback the chance to arrive; the test passes by
    // getting through it.
    panel.reset();
    lane_mixer_test::pickWithKeys(*menu, 1);
    grs_test::pumpMessages(50);
}

TEST_F(LaneMixerGestures, DoubleClickFaderTypeTwoAndReturnPutsItAtTheTop)
{
    auto& p = open(4);
    mixer.setLaneAmplitude(1, 0.3);
    p.syncSlidersWithModel();
    doubleClick(*p.getSlider(1));
    auto& card = p.getValueCard();
    ASSERT_TRUE(card.isVisible());
    EXPECT_EQ(card.getLane(), 1);
    // The card hangs on the top-level component rather than the panel, so the panel's bounds do
    // not clip it.
    EXPECT_EQ(card.getParentComponent(), p.getTopLevelComponent());
    EXPECT_EQ(card.title, "1");
    // Typing before the field has the focus would be lost or go elsewhere, so the focus is
    // awaited.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return card.getBaseEditor().hasKeyboardFocus(false); }, 1000));
    EXPECT_EQ(card.getBaseEditor().getText(), "0.300");

    // The fader's range ends at 1, so the 2 is clamped to 1.0. Return closes the card and records
    // the same undo step as a fader drag.
    typeText("2");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(mixer.getLaneAmplitude(1), 1.0);
    EXPECT_EQ(p.getSlider(1)->getValue(), 1.0);
    EXPECT_EQ(lastStep(), "Adjust Harmonics");

    // Opened on the depth thumb, the Depth field takes the typing; -3 commits -1.
    undo.clearUndoHistory();
    auto& thumb = *p.getThumb(2);
    thumb.setVisible(true);
    const auto at = thumb.thumbArea().getCentre();
    // Two presses at one spot in quick succession make the double click, aimed at the handle
    // rather than at the middle of the whole thumb component.
    window->pressAt(thumb, at);
    window->release(thumb);
    window->pressAt(thumb, at);
    window->release(thumb);
    ASSERT_TRUE(card.isVisible());
    ASSERT_TRUE(grs_test::pumpUntil([&] { return card.getDepthEditor().hasKeyboardFocus(false); }, 1000));
    typeText("-3");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(mixer.getLaneBlendDepth(2), -1.0);
    EXPECT_EQ(lastStep(), "Adjust Lane Depth");

    // A resize dismisses the card, applying what was typed.
    doubleClick(*p.getSlider(0));
    ASSERT_TRUE(card.isVisible());
    ASSERT_TRUE(grs_test::pumpUntil([&] { return card.getBaseEditor().hasKeyboardFocus(false); }, 1000));
    typeText("0.125");
    // No Return is sent: the change of size has to commit the 0.125 before the card closes. That
    // value is exact in binary, so it can be compared for equality.
    p.setSize(p.getWidth() - 10, p.getHeight());
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(mixer.getLaneAmplitude(0), 0.125);
}
} // namespace
