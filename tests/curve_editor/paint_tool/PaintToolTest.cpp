/*
 * Drives the Paint tool through the plot's mouse events and checks the lane, the undo list and the
 * timer that keeps some brushes painting. The fixture puts a mouse router between the visualiser
 * and the controller, so a simulated press, drag and release take the route of a real stroke.
 * Other tests call the tool directly to reach a timer tick or an unfinished stroke. The last one
 * builds curves with a chosen symmetry score and checks how entering Paint mode classifies them.
 */
#include "curve_editor/PlotMouseRouter.h"
#include "curve_editor/fixtures/ToolBench.h"
#include "dsp/services/SymmetryAnalyzer.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace curve_editor_test;
using transfer_function_editor::Services::BrushType;

namespace
{
// The plot's mouse handling in Paint mode, as the curve-editor panel installs it.
class PaintToolTest : public ToolBench
{
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        // A skipped or failed base setup only returns to here, so the objects the router needs may
        // not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        router = std::make_unique<transfer_function_editor::PlotMouseRouter>(controller, *coordinator, visualiser);
        visualiser.onMouseEvent = [this](const juce::MouseEvent& e, const juce::String& name) {
            router->handleMouseEvent(e, name);
        };
    }

    void TearDown() override
    {
        // The callback uses the router, so it is cleared first; the router refers to objects of
        // the base fixture, so it goes before the base teardown.
        visualiser.onMouseEvent = nullptr;
        router.reset();
        ToolBench::TearDown();
    }

    // Maps x from 0..1 to a sample: 0.75 gives index 12288, and x = 1 would give 16384, one past
    // the end, hence the limit.
    double sampleAt(double x) { return lane().curve[(size_t) std::min(16383, (int) (x * 16384))]; }

    std::unique_ptr<transfer_function_editor::PlotMouseRouter> router;
};

// f(x) = x on the left, x + b sin(2 pi x) on the right: odd up to b.
std::vector<double> bentCurve(double b)
{
    std::vector<double> t(16384);
    for (int i = 0; i < 16384; ++i)
    {
        const double x = 2.0 * i / 16383.0 - 1.0;
        // The sine is zero at x = 0 and x = 1, so the bend leaves no jump in the middle and keeps
        // the end point. With b = 0.5, x = 0.25 becomes 0.75.
        t[(size_t) i] = x <= 0.0 ? x : x + b * std::sin(2.0 * juce::MathConstants<double>::pi * x);
    }
    return t;
}

double oddScore(const std::vector<double>& t)
{
    return dsp_core::Services::SymmetryAnalyzer::analyzeOddSymmetry(t, { 0.99, 0.9, 128 }).score;
}

// The bend whose odd-symmetry score is `target`.
double bendFor(double target)
{
    // Bisection, which relies on the score falling as the bend grows: a score above the target
    // raises lo, otherwise hi comes down. A target out of reach would simply end at a limit, so
    // the caller checks the score it got.
    double lo = 0.0, hi = 2.0;
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (oddScore(bentCurve(mid)) > target ? lo : hi) = mid;
    }
    return lo;
}
} // namespace

TEST_F(PaintToolTest, StrokeThroughThePlotIsOnePaintStroke)
{
    mixer.setLaneCurveData(1, std::vector<double>(16384, 0.0));
    press(visualiser, plot(0.5, 0.5));
    EXPECT_TRUE(controller.isPainting());
    EXPECT_TRUE(controller.getPaintHandler().isStrokeActive());
    EXPECT_FALSE(coordinator->getPaintTool()->isTimerRunning()); // the Standard brush
    dragTo(visualiser, plot(0.75, 0.9));
    // Plot height 0..1 maps to -1..1, so 0.9 becomes 0.8. Halfway between (0.5, 0) and (0.75, 0.8)
    // the filled line passes 0.4.
    EXPECT_NEAR(sampleAt(0.75), 0.8, 0.01);
    EXPECT_NEAR(sampleAt(0.625), 0.4, 0.02); // the gap is filled
    EXPECT_EQ(controller.getLastPaintIndex(), (int) (0.75 * 16384));
    release(visualiser, plot(0.75, 0.9));
    EXPECT_FALSE(controller.isPainting());
    EXPECT_FALSE(controller.getPaintHandler().isStrokeActive());
    EXPECT_EQ(lane().contentType, dsp_core::LaneContentType::Drawn);
    EXPECT_EQ(undo.getUndoDescription(), "Paint Stroke");
    EXPECT_EQ(undo.getUndoDescriptions().size(), 1);
}

TEST_F(PaintToolTest, RollerKeepsPaintingWhileThePointerRests)
{
    controller.getBrushService().setBrushType(BrushType::Roller);
    std::vector<double> step(16384, -0.5);
    std::fill(step.begin() + (int) (0.3 * 16384), step.end(), 0.5);
    mixer.setLaneCurveData(1, step); // the Roller smooths: a step gives it something to do
    press(visualiser, plot(0.3, 0.8));
    auto& tool = *coordinator->getPaintTool();
    ASSERT_TRUE(tool.isTimerRunning());
    EXPECT_EQ(tool.getTimerInterval(), 50);
    EXPECT_NEAR(tool.getLastX(), 0.3, 1e-6);

    const auto before = lane().curve;
    const auto version = mixer.getVersion();
    for (int tick = 0; tick < 5; ++tick)
        tool.timerCallback(); // five 50 ms ticks without a mouse event
    EXPECT_GT(mixer.getVersion(), version);
    EXPECT_NE(lane().curve, before);
    EXPECT_NEAR(controller.getLastPaintIndex(), (int) (0.3 * 16384), 1);

    release(visualiser, plot(0.3, 0.8));
    EXPECT_FALSE(tool.isTimerRunning());

    // A brush that stops supporting ticks stops the timer at the next one.
    tool.startTimer(50);
    controller.getBrushService().setBrushType(BrushType::Standard);
    tool.timerCallback();
    EXPECT_FALSE(tool.isTimerRunning());
}

TEST_F(PaintToolTest, SwitchingAwayMidStrokeStopsTheTimer)
{
    controller.getBrushService().setBrushType(BrushType::Roller);
    coordinator->getPaintTool()->handlePaint(0.5, 0.5, false);
    ASSERT_TRUE(coordinator->getPaintTool()->isTimerRunning());
    coordinator->transitionToMode(EditingTool::Harmonic);
    EXPECT_FALSE(coordinator->getPaintTool()->isTimerRunning());
    controller.cancelGesture();
}

TEST_F(PaintToolTest, ActivationReclassifiesTheLanesOddSymmetry)
{
    struct Case
    {
        double score;
        bool odd;
    };
    for (const auto c : { Case { 0.995, true }, Case { 0.95, false } })
    {
        const auto curve = bentCurve(bendFor(c.score));
        ASSERT_NEAR(oddScore(curve), c.score, 1e-3);
        mixer.setLaneCurveData(1, curve);
        // Starts from the opposite flag, so the expected value can only come from the
        // reclassification.
        mixer.setLaneOddSymmetryEnabled(1, ! c.odd);
        // Switching to the current mode does nothing, so the test leaves Paint first to make the
        // next line a real activation.
        coordinator->transitionToMode(EditingTool::Harmonic);
        coordinator->transitionToMode(EditingTool::Paint);
        EXPECT_EQ(mixer.isLaneOddSymmetryEnabled(1), c.odd) << c.score;
    }
}
