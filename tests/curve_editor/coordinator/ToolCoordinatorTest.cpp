/*
 * Checks that switching between the five curve tools does its work in a fixed order and takes back
 * what Spline mode installed. A log object listens to tool visibility, Spline events and the mode
 * callback and turns them into lines of text, so a test can compare a whole switch with an
 * expected sequence. transitionToMode is the unguarded switch; performModeTransitionInternal is
 * the guarded one, which also settles a Spline lane and drops requests made while it runs. The
 * later tests cover restored callbacks, the link to the controller and the marking of anchor dots.
 */
#include "curve_editor/EquationTool.h"
#include "curve_editor/HarmonicTool.h"
#include "curve_editor/PresetTool.h"
#include "curve_editor/fixtures/ToolBench.h"

#include <gmock/gmock.h>

using namespace curve_editor_test;
using dsp_core::LaneContentType;
using testing::ElementsAre;

namespace
{
const char* modeName(EditingTool m)
{
    switch (m)
    {
        case EditingTool::Paint: return "Paint";
        case EditingTool::Harmonic: return "Harmonic";
        case EditingTool::Spline: return "Spline";
        case EditingTool::Equation: return "Equation";
        case EditingTool::Preset: return "Preset";
    }
    // Reached only by a value outside the five enumerators. Without a default label, compilers can
    // warn when a new tool is missing from the switch.
    return "?";
}

// Writes what the switch does, in order: tools shown and hidden, Spline events, mode changes.
class SwitchLog : public juce::ComponentListener
{
public:
    // The callbacks installed here capture this, and the coordinator and visualiser are held by
    // reference, so the log must stay where it was built and both objects must outlive it.
    SwitchLog(ToolCoordinator& c, CurveEditorController& controller, ui_core::WaveformVisualizer& v)
        : coordinator(c), visualiser(v)
    {
        for (auto m : { EditingTool::Paint, EditingTool::Harmonic, EditingTool::Spline, EditingTool::Equation,
                        EditingTool::Preset })
            coordinator.getTool(m)->addComponentListener(this);
        token = controller.subscribeSplineChanged([this](const tfe::events::SplineChanged& e) {
            lines.push_back(std::string("spline ") + (e.splineMode ? "on " : "off ") + std::to_string(e.anchors.size())
                            + overlayState());
        });
        // Replaces any handler set before. The line is written before onMode runs, so a switch
        // started from onMode logs its lines after the report that triggered it.
        coordinator.onModeChanged = [this](EditingTool m) {
            lines.push_back(std::string("mode ") + modeName(m) + " current " + modeName(coordinator.getCurrentMode()));
            if (onMode)
                onMode();
        };
    }
    // A component keeps plain pointers to its listeners, so the log has to leave each tool before
    // it dies.
    ~SwitchLog() override
    {
        for (auto m : { EditingTool::Paint, EditingTool::Harmonic, EditingTool::Spline, EditingTool::Equation,
                        EditingTool::Preset })
            if (auto* tool = coordinator.getTool(m))
                tool->removeComponentListener(this);
    }

    // JUCE calls this synchronously, after the flag has changed, so isVisible() is already the new
    // state. The overlay state is sampled at the same moment, which lets one line prove both the
    // order of the steps and what was set up by then.
    void componentVisibilityChanged(juce::Component& c) override
    {
        for (auto m : { EditingTool::Paint, EditingTool::Harmonic, EditingTool::Spline, EditingTool::Equation,
                        EditingTool::Preset })
            if (coordinator.getTool(m) == &c)
                lines.push_back(std::string(c.isVisible() ? "show " : "hide ") + modeName(m) + overlayState());
    }

    // The overlay mode and whether the Spline tool reports to the coordinator.
    std::string overlayState() const
    {
        // "wired" only means that some handler is set, so a test that installs its own
        // onStateUpdate would see it in Paint mode too.
        return " [overlay " + std::to_string(visualiser.anchorOverlayMode)
               + (coordinator.getSplineTool()->onStateUpdate ? " wired]" : "]");
    }

    ToolCoordinator& coordinator;
    ui_core::WaveformVisualizer& visualiser;
    tfe::SubscriptionToken token;
    std::vector<std::string> lines;
    std::function<void()> onMode;
};

using Coordinator = ToolBench;
} // namespace

TEST_F(Coordinator, StartsInPaintWithTheOtherToolsHidden)
{
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Paint);
    EXPECT_EQ(coordinator->getEditingToolComponent(), coordinator->getPaintTool());
    EXPECT_TRUE(coordinator->getPaintTool()->isVisible());
    for (auto m : { EditingTool::Harmonic, EditingTool::Spline, EditingTool::Equation, EditingTool::Preset })
        EXPECT_FALSE(coordinator->getTool(m)->isVisible()) << modeName(m);
    EXPECT_EQ(coordinator->getTool(static_cast<EditingTool>(5)), nullptr);
    EXPECT_EQ(visualiser.anchorOverlayMode, 0);
}

TEST_F(Coordinator, PaintToSplineDeactivatesThenWiresThenActivatesThenReports)
{
    splineTool();
    SwitchLog log(*coordinator, controller, visualiser);
    coordinator->transitionToMode(EditingTool::Spline);
    // The Spline tool fits the lane on activation (and makes an odd lane's anchors
    // symmetric); its anchors arrive as events, after the wiring.
    const auto& l = log.lines;
    ASSERT_GE(l.size(), 4u) << testing::PrintToString(l);
    EXPECT_EQ(l.front(), "hide Paint [overlay 0]");
    for (size_t i = 1; i + 2 < l.size(); ++i)
    {
        EXPECT_THAT(l[i], testing::StartsWith("spline on "));
        EXPECT_THAT(l[i], testing::EndsWith("[overlay 1 wired]"));
    }
    EXPECT_EQ(l[l.size() - 2], "show Spline [overlay 1 wired]");
    EXPECT_EQ(l.back(), "mode Spline current Spline");
    EXPECT_NE(visualiser.anchorOverlay, nullptr);
    EXPECT_FALSE(coordinator->getSplineTool()->anchors.empty());

    log.lines.clear();
    coordinator->transitionToMode(EditingTool::Spline); // the current mode: nothing at all
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Coordinator, GuardedSwitchOutOfSplineSettlesTheLaneAsSplineFirst)
{
    // Drawn is deliberately the wrong type for a lane edited with the Spline tool, so a later
    // change to Spline can only come from the switch.
    mixer.setLaneContentType(1, LaneContentType::Drawn);
    coordinator->transitionToMode(EditingTool::Spline);
    EXPECT_EQ(lane().contentType, LaneContentType::Drawn); // the unguarded switch writes nothing
    // Set by hand, so that finding it false after the switch proves that leaving Spline mode
    // clears the band.
    visualiser.selectionVisible = true;

    SwitchLog log(*coordinator, controller, visualiser);
    coordinator->performModeTransitionInternal(EditingTool::Harmonic);
    // The Spline tool lets go of its anchors and is hidden while the overlay and the wiring are
    // still in place. Both are removed before Harmonic is shown, so the new tool never appears
    // with Spline's overlay.
    EXPECT_THAT(log.lines, ElementsAre("spline off 0 [overlay 1 wired]", "hide Spline [overlay 1 wired]",
                                       "show Harmonic [overlay 0]", "mode Harmonic current Harmonic"));
    EXPECT_EQ(lane().contentType, LaneContentType::Spline);
    EXPECT_EQ(visualiser.anchorOverlay, nullptr);
    EXPECT_EQ(visualiser.anchorOverlayMode, 0);
    EXPECT_FALSE(visualiser.selectionVisible);
    EXPECT_FALSE(coordinator->getSplineTool()->onStateUpdate);

    // The same through the controller's user action, as one named step.
    mixer.setLaneContentType(1, LaneContentType::Drawn);
    coordinator->transitionToMode(EditingTool::Spline);
    controller.setEditingToolForUser((int) EditingTool::Harmonic, "Switch to Harmonic");
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Harmonic);
    EXPECT_EQ(lane().contentType, LaneContentType::Spline);
    EXPECT_EQ(undo.getUndoDescription(), "Switch to Harmonic");
}

// Counterpart of the guarded test above: the same hide, show and mode lines, but no "spline off"
// event, and the lane keeps the type Drawn.
TEST_F(Coordinator, UnguardedSwitchOutOfSplineWritesNoContentTypeAndEmitsNothing)
{
    mixer.setLaneContentType(1, LaneContentType::Drawn);
    coordinator->transitionToMode(EditingTool::Spline);
    SwitchLog log(*coordinator, controller, visualiser);
    coordinator->transitionToMode(EditingTool::Harmonic);
    EXPECT_THAT(log.lines, ElementsAre("hide Spline [overlay 1 wired]", "show Harmonic [overlay 0]",
                                       "mode Harmonic current Harmonic"));
    EXPECT_EQ(lane().contentType, LaneContentType::Drawn);
}

TEST_F(Coordinator, RequestsFromInsideAGuardedSwitchAreDropped)
{
    SwitchLog log(*coordinator, controller, visualiser);
    const auto activations = [&log] {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        return std::count_if(log.lines.begin(), log.lines.end(),
                             [](const std::string& l) { return l.rfind("spline on", 0) == 0; });
    };
    coordinator->performModeTransitionInternal(EditingTool::Spline);
    // How many events one activation sends is not fixed, so it is measured first and compared
    // later. Zero would make that comparison meaningless, hence the assertion.
    const auto once = activations();
    ASSERT_GT(once, 0);
    coordinator->transitionToMode(EditingTool::Paint);
    log.lines.clear();

    // Runs from the mode report, while the guarded switch is still in progress, so both requests
    // arrive nested and must have no effect.
    log.onMode = [this] {
        coordinator->refreshActiveEditingTool();
        coordinator->performModeTransitionInternal(EditingTool::Equation);
    };
    coordinator->performModeTransitionInternal(EditingTool::Spline);
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Spline);
    // No second activation: a refresh would have fitted and reported the lane again.
    EXPECT_EQ(activations(), once);
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.rfind("mode ", 0) == 0; }),
              1);

    // The unguarded switch has no guard: a nested one runs.
    bool nested = false;
    // The nested switch reports its mode as well and comes back into this hook; the flag keeps it
    // to one nested request and shows that the hook ran.
    log.onMode = [this, &nested] {
        if (nested)
            return;
        nested = true;
        coordinator->transitionToMode(EditingTool::Preset);
    };
    coordinator->transitionToMode(EditingTool::Equation);
    EXPECT_TRUE(nested);
    // The nested switch to Preset has the last word: the outer switch to Equation does not set its
    // own mode again after reporting.
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Preset);
}

TEST_F(Coordinator, VisualiserCallbacksComeBackAfterSplineEvenAfterRefreshes)
{
    std::vector<std::string> calls;
    visualiser.onAnchorDragged = [&](int, juce::Point<double>) { calls.push_back("dragged"); };
    visualiser.onAnchorPressed = [&](int, juce::Point<double>) { calls.push_back("pressed"); };
    visualiser.onAnchorReleased = [&](int, juce::Point<double>) { calls.push_back("released"); };
    int ownUpdates = 0;
    coordinator->getSplineTool()->onStateUpdate = [&](const auto&) { ++ownUpdates; };

    coordinator->transitionToMode(EditingTool::Spline);
    // A refresh that saved the visualiser's callbacks again would store Spline's own handlers over
    // the ones from this test, and the return to Paint could not bring these back. Two refreshes
    // show that repetition does no harm either.
    coordinator->refreshActiveEditingTool();
    coordinator->refreshActiveEditingTool();
    visualiser.onAnchorDragged(0, {});
    visualiser.onAnchorPressed(0, {});
    visualiser.onAnchorReleased(0, {});
    // The handlers are called directly, so an empty list means that Spline mode has replaced them,
    // not merely that no mouse event came.
    EXPECT_TRUE(calls.empty());
    coordinator->getSplineTool()->onStateUpdate({});
    EXPECT_EQ(ownUpdates, 0);

    coordinator->transitionToMode(EditingTool::Paint);
    visualiser.onAnchorDragged(0, {});
    visualiser.onAnchorPressed(0, {});
    visualiser.onAnchorReleased(0, {});
    EXPECT_THAT(calls, ElementsAre("dragged", "pressed", "released"));
    coordinator->getSplineTool()->onStateUpdate({});
    EXPECT_EQ(ownUpdates, 1);

    // Destroyed in Spline mode: no overlay and the callbacks from before Spline mode.
    calls.clear();
    coordinator->transitionToMode(EditingTool::Spline);
    // The controller was given a plain pointer to the coordinator, so the link is cut before the
    // coordinator is destroyed.
    controller.setToolCoordinator(nullptr);
    coordinator.reset();
    EXPECT_EQ(visualiser.anchorOverlay, nullptr);
    EXPECT_EQ(visualiser.anchorOverlayMode, 0);
    visualiser.onAnchorDragged(0, {});
    EXPECT_THAT(calls, ElementsAre("dragged"));
}

TEST_F(Coordinator, ControllerCallsReachTheCoordinatorOnlyWhileLinked)
{
    mixer.setLaneContentType(3, LaneContentType::Equation);
    controller.selectLane(3);
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Equation);
    mixer.setLaneContentType(4, LaneContentType::CurvePreset);
    controller.selectLane(4);
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Preset);

    // Lane 3 selected Equation a moment ago. Once the link is cut, the same selection leaves the
    // mode at Preset, and the user action neither switches nor records an undo step.
    controller.setToolCoordinator(nullptr);
    controller.selectLane(3);
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Preset);
    controller.setEditingToolForUser((int) EditingTool::Paint, "Switch to Paint");
    EXPECT_EQ(coordinator->getCurrentMode(), EditingTool::Preset);
    EXPECT_FALSE(undo.canUndo());
    controller.setToolCoordinator(coordinator.get());
}

TEST_F(Coordinator, StateUpdatesMarkTheDotsAndShowTheBand)
{
    auto& tool = splineLane({ { -1, -1 }, { -0.5, -0.5 }, { 0.5, 0.5 }, { 1, 1 } });
    syncDots();
    // Dots are looked up by anchor id and not by index. Indices 1 and 2 are the inner anchors at x
    // = -0.5 and 0.5.
    const int id1 = tool.anchorIds[1], id2 = tool.anchorIds[2];

    window->moveTo(tool, at(-0.5, -0.5));
    ASSERT_NE(dotOf(id1), nullptr);
    EXPECT_TRUE(dotOf(id1)->hovered);
    window->moveTo(tool, at(0.5, 0.5));
    EXPECT_FALSE(dotOf(id1)->hovered);
    EXPECT_TRUE(dotOf(id2)->hovered);
    EXPECT_EQ(coordinator->lastHoveredAnchorId, id2);

    press(tool, at(0.5, 0.5));
    EXPECT_TRUE(dotOf(id2)->pressed);
    EXPECT_TRUE(dotOf(id2)->selected);
    release(tool, at(0.5, 0.5));
    EXPECT_FALSE(dotOf(id2)->pressed);
    EXPECT_EQ(visualiser.anchorOverlay->selectedIds, std::set<int>({ id2 }));

    freshClickGap();
    // A band over the left half selects anchors 0 and 1 and shows the rectangle meanwhile.
    const auto from = at(-1.0, 0.0) + juce::Point<float>(-5.0f, -60.0f);
    // Only the x of from is used: the drag starts 5 pixels left of the anchor at x = -1, near the
    // top edge, and ends at x = 0, just below y = -1. That takes in the anchors at -1 and -0.5 and
    // leaves out the one at 0.5, which loses its earlier selection before the button is released.
    press(tool, { from.x, 4.0f });
    dragTo(tool, at(0.0, -1.0) + juce::Point<float>(0.0f, 5.0f));
    EXPECT_TRUE(visualiser.selectionVisible);
    EXPECT_GT(visualiser.selectionRect.getWidth(), 0.0f);
    EXPECT_EQ(visualiser.anchorOverlay->selectedIds, std::set<int>({ tool.anchorIds[0], id1 }));
    EXPECT_FALSE(dotOf(id2)->selected);
    release(tool, at(0.0, -1.0));
    EXPECT_FALSE(visualiser.selectionVisible);
}
