/*
 * Sends simulated mouse events over the plot through the router and checks where each one ends up:
 * the plot menu, the paint handler, a morph gesture, the hover marker or the brush ring. The
 * fixture hands the visualiser's mouse events to the router and records menu requests and morph
 * callbacks, so a test reads the outcome from menus, morph, the lane and the undo names. The
 * controller, coordinator, visualiser and window come from ToolBench, so its SetUp has to run
 * first and its TearDown last.
 */
#include "curve_editor/PlotMouseRouter.h"
#include "curve_editor/fixtures/ToolBench.h"

#include <vector>

using namespace curve_editor_test;
using transfer_function_editor::PlotMouseRouter;
using transfer_function_editor::Services::BrushType;

namespace
{
// The plot's mouse handler as the curve-editor panel installs it, with the morph callbacks
// and the plot menu recorded.
class PlotMouseRouterTest : public ToolBench
{
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here; going on would dereference a coordinator that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        router = std::make_unique<PlotMouseRouter>(controller, *coordinator, visualiser);
        // The handler looks the router up at each event, so it may stay installed only while
        // router is set.
        visualiser.onMouseEvent = [this](const juce::MouseEvent& e, const juce::String& name) {
            router->handleMouseEvent(e, name);
        };
        router->onPlotMenuRequested = [this](const juce::MouseEvent&) { ++menus; };
        coordinator->onMorphGestureBegin = [this] { morph.push_back("begin"); };
        // Values are kept as text with three decimals, so a whole gesture compares as one list
        // without a float tolerance.
        coordinator->onMorphGestureValue = [this](float v) { morph.push_back(juce::String(v, 3).toStdString()); };
        coordinator->onMorphGestureEnd = [this] { morph.push_back("end"); };
    }

    void TearDown() override
    {
        // The handler goes before the router: an event arriving during the rest of the teardown
        // would otherwise call through an empty pointer.
        visualiser.onMouseEvent = nullptr;
        router.reset();
        ToolBench::TearDown();
    }

    std::unique_ptr<PlotMouseRouter> router;
    int menus = 0;
    std::vector<std::string> morph;
};

TEST_F(PlotMouseRouterTest, RightButtonOpensThePlotMenuWithoutAStroke)
{
    const auto before = lane().curve;
    grs_test::mouseAt(*window, visualiser, plot(0.5, 0.5), false);
    window->pressAt(visualiser, plot(0.5, 0.5), juce::ModifierKeys::rightButtonModifier);
    window->releaseAt(visualiser, plot(0.5, 0.5));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(lane().curve, before);
    EXPECT_FALSE(controller.isPainting());
    EXPECT_TRUE(undoNames().empty());
}

// The release of the menu's press ends no stroke: the lane keeps what it is made of.
TEST_F(PlotMouseRouterTest, ARightClickInPaintModeLeavesAHarmonicOrEquationLaneAsItWas)
{
    using dsp_core::LaneContentType;
    coordinator->transitionToMode(EditingTool::Paint);
    for (const auto type : { LaneContentType::Harmonic, LaneContentType::Equation })
    {
        const int selected = controller.getSelectedLane();
        mixer.setLaneContentType(selected, type);
        // Emptied after the type is set, so that nothing left by the setup or the previous round
        // can pass for a step of the right click.
        undo.clearUndoHistory();
        window->pressAt(visualiser, plot(0.4, 0.6), juce::ModifierKeys::rightButtonModifier);
        grs_test::mouseAt(*window, visualiser, plot(0.5, 0.7), true, juce::ModifierKeys::rightButtonModifier);
        window->releaseAt(visualiser, plot(0.5, 0.7));
        // A paint stroke turns the lane into Drawn, as the left stroke below shows, so an
        // unchanged type means no stroke was begun or ended.
        EXPECT_EQ(lane().contentType, type);
        EXPECT_FALSE(controller.isPainting());
        EXPECT_FALSE(controller.isGestureActive());
        EXPECT_TRUE(undoNames().empty());
    }
    // A left stroke afterwards still paints and ends as one step.
    press(visualiser, plot(0.3, 0.5));
    dragTo(visualiser, plot(0.35, 0.8));
    release(visualiser, plot(0.35, 0.8));
    // The last round left the lane as Equation, so Drawn can only come from this stroke.
    EXPECT_EQ(lane().contentType, LaneContentType::Drawn);
    EXPECT_EQ(undoNames(), (std::vector<std::string> { "Paint Stroke" }));
}

TEST_F(PlotMouseRouterTest, PaintingOnAPlotOfNoWidthPaintsAtTheMiddle)
{
    visualiser.plotArea = visualiser.plotArea.withWidth(0.0f);
    // With a width of 0 there is nothing to divide the pointer's x by; the router answers 0.5 for
    // pixel 300 instead of an infinite or undefined position.
    EXPECT_EQ(router->normalisedPosition({ 300, 100 }).x, 0.5);
    press(visualiser, { 300.0f, 100.0f });
    // Index 8192 is the middle of a table of 16384 entries.
    EXPECT_EQ(controller.getPaintHandler().getCurrentIndex(), 8192);
    release(visualiser, { 300.0f, 100.0f });
}

// A drag 50 px right and 50 px down on a 100 px plot cancels out; one plot height is 1.0.
TEST_F(PlotMouseRouterTest, DragOutsidePaintAndSplineIsAMorphGesture)
{
    visualiser.setBounds(20, 20, 100, 100);
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::Point<float> delta;
        std::string value;
    };
    // The expected value is (right - down) / 100: { 50, -50 } gives (50 + 50) / 100 = 1.000 and {
    // -25, 0 } gives -0.250. The case without a lane stands last because nothing selects a lane
    // again.
    const std::vector<Case> cases {
        { "harmonic, right and down",
          [this] { coordinator->transitionToMode(EditingTool::Harmonic); },
          { 50, 50 },
          "0.000" },
        { "harmonic, right and up",
          [this] { coordinator->transitionToMode(EditingTool::Harmonic); },
          { 50, -50 },
          "1.000" },
        { "no lane, left", [this] { controller.selectLane(-1); }, { -25, 0 }, "-0.250" },
    };
    for (const auto& c : cases)
    {
        morph.clear();
        c.arrange();
        const juce::Point<float> start { 30.0f, 60.0f };
        press(visualiser, start);
        dragTo(visualiser, start + c.delta);
        release(visualiser, start + c.delta);
        // One value between begin and end: the press and the release report none of their own.
        EXPECT_EQ(morph, (std::vector<std::string> { "begin", c.value, "end" })) << c.what;
        EXPECT_FALSE(coordinator->morphDragActive) << c.what;
        EXPECT_TRUE(undoNames().empty()) << c.what;
    }
}

TEST_F(PlotMouseRouterTest, RollerShowsItsMarkerOnTheCurveUntilThePointerLeaves)
{
    // An identity curve: index 0 holds -1 and index 16383 holds 1. A quarter of the way across its
    // value is -0.5, which is a height of 0.25 on the plot, well away from the pointer's 0.9.
    std::vector<double> ramp(16384);
    for (int i = 0; i < 16384; ++i)
        ramp[(size_t) i] = 2.0 * i / 16383.0 - 1.0;
    mixer.setLaneCurveData(1, ramp);
    controller.getBrushService().setBrushType(BrushType::Roller);
    window->moveTo(visualiser, plot(0.25, 0.9));
    EXPECT_TRUE(visualiser.hoverActive);
    EXPECT_NEAR(visualiser.hoverPoint.x, 0.25, 0.01);
    EXPECT_NEAR(visualiser.hoverPoint.y, 0.25, 0.01); // on the curve, not at the pointer
    EXPECT_TRUE(visualiser.brushCursorVisible);

    window->moveAway();
    EXPECT_FALSE(visualiser.hoverActive);
    EXPECT_FALSE(visualiser.brushCursorVisible);
}

TEST_F(PlotMouseRouterTest, RingRadiusFollowsTheBrushRadius)
{
    controller.getBrushService().setBrushType(BrushType::Spray);
    // The samples sit on both sides of the steps: 31 gives 8 px, 32 and 99 both give 12, and 100
    // gives 15. Beyond that the ring grows far more slowly than the radius, from 25 px at 200
    // samples to 35 at 400.
    for (auto [samples, pixels] :
         std::vector<std::pair<int, int>> { { 31, 8 }, { 32, 12 }, { 99, 12 }, { 100, 15 }, { 200, 25 }, { 400, 35 } })
    {
        // This is a copy, so the new radius counts only once setConfig has taken it; the other
        // settings go back unchanged.
        auto config = controller.getBrushService().getConfig();
        config.radius = samples;
        controller.getBrushService().setConfig(config);
        router->updateCursorRadiusVisibility();
        EXPECT_TRUE(visualiser.brushCursorVisible) << samples;
        EXPECT_EQ(visualiser.brushCursorRadius, pixels) << samples;
    }

    // The standard brush, or a mode other than Paint, hides the ring.
    controller.getBrushService().setBrushType(BrushType::Standard);
    router->updateCursorRadiusVisibility();
    EXPECT_FALSE(visualiser.brushCursorVisible);
    // Roller shows the ring in Paint mode, so here the mode alone accounts for hiding it.
    controller.getBrushService().setBrushType(BrushType::Roller);
    coordinator->transitionToMode(EditingTool::Harmonic);
    router->updateCursorRadiusVisibility();
    EXPECT_FALSE(visualiser.brushCursorVisible);
}

TEST_F(PlotMouseRouterTest, DisplayScaleReachesThePlotAndTheActiveSplineTool)
{
    auto& spline = splineLane({ { -1.0, -1.0 }, { 0.0, 0.0 }, { 1.0, 1.0 } });
    router->applyDisplayScaleSelection(true);
    EXPECT_TRUE(router->isLogDisplayScale());
    EXPECT_EQ(visualiser.style.xScale, ui_core::WaveformVisualizer::DisplayScale::Log);
    EXPECT_EQ(visualiser.style.yScale, ui_core::WaveformVisualizer::DisplayScale::Log);
    // The plot's style and the spline tool hold the scale separately. One call has to reach both
    // axes in both places, or the anchors and the curve would no longer share a mapping.
    EXPECT_TRUE(spline.logX && spline.logY);

    router->applyDisplayScaleSelection(false);
    EXPECT_EQ(visualiser.style.yScale, ui_core::WaveformVisualizer::DisplayScale::Linear);
    EXPECT_FALSE(spline.logX || spline.logY);
}
} // namespace
