// The window's undo and lane keys around open gestures and open cards: Ctrl+Z during the
// Spline tool's nudge undoes the nudge and leaves no later step behind, the lane keys rest
// while the lane value card or a dialog is open, and the window opens at its final layout.
#include "support/EditorHarness.h"
#include "support/MessagePump.h"

#include "curve_editor/SplineTool.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "panels/LaneMixerPanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using grs_test::EditorHarness;
using transfer_function_editor::EditingTool;
using transfer_function_editor::TransferFunctionPanel;
using MixerMode = dsp_core::LaneMixer::MixerMode;

const juce::KeyPress kUndo { 'z', juce::ModifierKeys::commandModifier, 0 };
const juce::KeyPress kUp { juce::KeyPress::upKey };

// Needs only the harness and the panel; the tests below reach everything else through the
// processor.
class GesturesKeysAndOpening : public grs_test::EditorTest
{
protected:
    static TransferFunctionPanel& panelOf(EditorHarness& h) { return *h.find<TransferFunctionPanel>("curveArea"); }
};

TEST_F(GesturesKeysAndOpening, CtrlZDuringANudgeUndoesTheNudgeAndKeepsTheRedo)
{
    EditorHarness h;
    auto& controller = h.processor().getController();
    auto& undo = h.processor().getUndoManager();
    controller.selectLane(0);
    auto& panel = panelOf(h);
    panel.finishLayoutAnimation();
    h.click(*h.find("splineEditor"));
    ASSERT_EQ(panel.getToolCoordinator().getCurrentMode(), EditingTool::Spline);
    auto& tool = *panel.getToolCoordinator().getSplineTool();
    const auto& lane = *h.processor().getLaneMixer().getLane(0);
    // An anchor off the centre, which an odd lane pins.
    int k = 0;
    // Skips anchors whose x is within 1e-6 of 0, since a pinned anchor would not move and the
    // nudge would have nothing to undo.
    while (k < (int) lane.splineAnchors.size() && std::abs(lane.splineAnchors[(size_t) k].x) < 1e-6)
        ++k;
    ASSERT_LT(k, (int) lane.splineAnchors.size());
    const auto before = lane.splineAnchors[(size_t) k].y;
    // Remembered to prove later that the undo stopped at the nudge and left the step below it in
    // place.
    const auto stepBefore = undo.getUndoDescription();

    // The arrow keys go to the focused component, so the tool needs the focus here and not the
    // editor.
    ASSERT_TRUE(h.window().focus(tool));
    tool.setSelectedAnchors({ k }, k);
    // Two presses while the nudge is open are expected to form one step, so a single undo has to
    // take back both.
    ASSERT_TRUE(h.window().key(kUp));
    ASSERT_TRUE(h.window().key(kUp));
    // The running timer shows that the nudge is still open, which is the state the undo key must
    // cope with.
    ASSERT_TRUE(tool.isTimerRunning());
    ASSERT_NE(lane.splineAnchors[(size_t) k].y, before);

    // The nudge is the step undone, not the step before it.
    EXPECT_TRUE(h.key(kUndo));
    ASSERT_EQ(panel.getToolCoordinator().getCurrentMode(), EditingTool::Spline);
    // Undoing may replace the anchors, so the size is checked before indexing and the lane is read
    // again, not a kept anchor.
    ASSERT_GT(lane.splineAnchors.size(), (size_t) k);
    EXPECT_DOUBLE_EQ(lane.splineAnchors[(size_t) k].y, before);
    EXPECT_EQ(undo.getUndoDescription(), stepBefore);
    EXPECT_EQ(undo.getRedoDescription(), "Nudge Anchors");
    EXPECT_FALSE(controller.isGestureActive());

    // The nudge window closing afterwards records nothing and keeps the redo.
    tool.timerCallback();
    EXPECT_EQ(undo.getUndoDescription(), stepBefore);
    ASSERT_TRUE(undo.canRedo());
    EXPECT_TRUE(undo.redo());
    ASSERT_GT(lane.splineAnchors.size(), (size_t) k);
    EXPECT_NE(lane.splineAnchors[(size_t) k].y, before);
    EXPECT_EQ(undo.getUndoDescription(), "Nudge Anchors");
}

TEST_F(GesturesKeysAndOpening, TheLaneKeysRestWhileTheLaneValueCardOrADialogIsOpen)
{
    EditorHarness h;
    auto& mixerPanel = panelOf(h).getLaneMixerPanel();
    auto& mixer = h.processor().getLaneMixer();
    auto& card = mixerPanel.getValueCard();
    // Pairs each thing that can be open with the way to open and close it, so both go through the
    // same key checks.
    struct Case
    {
        const char* what;
        std::function<void()> open, close;
    };
    const std::vector<Case> cases {
        { "value card",
          [&] {
              // Two clicks in a row on the fader open the card, which may take a moment to appear.
              // An ASSERT in these lambdas leaves the lambda, not the test.
              auto* fader = mixerPanel.getSlider(1);
              ASSERT_NE(fader, nullptr);
              h.click(*fader);
              h.click(*fader);
              ASSERT_TRUE(grs_test::pumpUntil([&] { return card.isVisible(); }, 1000));
          },
          [&] { card.dismiss(); } },
        { "account dialog",
          [&] {
              h.editor().showManageAccountDialog();
              ASSERT_NE(grs_test::EditorProbe::accountOverlay(h.editor()), nullptr);
          },
          [&] { grs_test::EditorProbe::accountOverlay(h.editor())->dialog.onClose(); } },
    };
    for (const auto& c : cases)
    {
        // Read anew for each case, because the one before ended by adding a lane: starting from 8,
        // the second case begins with 9.
        const int lanes = mixer.getNumLanes();
        c.open();
        // Two keys that remove a lane and two that add one. '+' and '=' are both tried as they
        // share a key on many layouts.
        for (const auto& key : { juce::KeyPress(juce::KeyPress::backspaceKey), juce::KeyPress(juce::KeyPress::deleteKey),
                                 juce::KeyPress('+', {}, '+'), juce::KeyPress('=', {}, '=') })
        {
            // Focus is put back on the editor before each key, so the keys rest because something
            // is open and not because the focus is elsewhere.
            ASSERT_TRUE(h.window().focus(h.editor()));
            h.window().key(key);
            EXPECT_EQ(mixer.getNumLanes(), lanes) << c.what << ": " << key.getTextDescription();
        }

        // Closed again, the keys work.
        c.close();
        ASSERT_TRUE(h.window().focus(h.editor()));
        // Shows that the block is lifted on closing; without this, keys that do nothing at all
        // would pass the checks above.
        EXPECT_TRUE(h.window().key(juce::KeyPress('+', {}, '+'))) << c.what;
        EXPECT_EQ(mixer.getNumLanes(), lanes + 1) << c.what;
    }
}

TEST_F(GesturesKeysAndOpening, TheWindowOpensAtItsFinalLayoutInEveryMode)
{
    struct Case
    {
        const char* what;
        MixerMode mixerMode;
        const char* modeButton; // with lane 0 selected; none: no lane selected
    };
    // One harness for all cases: closing the window keeps the processor, so the mixer mode and the
    // selected lane are what the next window opens with.
    EditorHarness h;
    // The cases without a lane come first, because nothing deselects lane 0 once a later case has
    // selected it.
    for (const auto& c : { Case { "blend, no lane", MixerMode::Blend, nullptr },
                           Case { "scan, no lane", MixerMode::Scan, nullptr },
                           Case { "blend, paint", MixerMode::Blend, "drawEditor" },
                           Case { "scan, spline", MixerMode::Scan, "splineEditor" },
                           Case { "series, equation", MixerMode::Series, "equationEditor" } })
    {
        h.processor().setMixerMode(c.mixerMode);
        if (c.modeButton != nullptr)
        {
            h.processor().getController().selectLane(0);
            auto* button = h.find(c.modeButton);
            ASSERT_NE(button, nullptr) << c.modeButton;
            h.click(*button);
        }
        h.close();
        h.open();
        // Asked straight after opening, with no tick and without finishing the animation, so a
        // layout still on its way would be caught. The panel is looked up again since the window
        // was closed and reopened.
        EXPECT_FALSE(panelOf(h).isLayoutAnimating()) << c.what;
    }
}
} // namespace
