/*
 * Drives the curve editor controller through its changes to lane content: harmonics, presets, tool
 * switches, odd symmetry, spline anchors, morph gestures and equations. A test calls the
 * controller and then reads the lane from the mixer, along with the undo description or the
 * recorded spline events where they matter. Morph changes of equation lanes take two steps:
 * requestMorphUpdate() leaves a value behind, and a later pass renders the lanes with it. That
 * pass comes from a poll on the message loop or from dispatchPendingMorphUpdate(), so a test must
 * pump messages or dispatch before it looks at a curve.
 */
#include "dsp/services/CompiledLaneEquation.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "editor_model/fixtures/RecordingToolCoordinator.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using dsp_core::LaneContentType;
using dsp_core::SplineAnchor;
using transfer_function_editor::EditingTool;
using transfer_function_editor::Controllers::CurveEditorController;

namespace
{
constexpr int kN = dsp_core::LaneMixer::kCurveSize;

class ContentFixture : public testing::Test
{
protected:
    // The controller's clock stands still unless a test moves it: a pass takes no time, so the
    // poll never holds one back.
    ContentFixture()
    {
        controller.setClock([this] { return nowMs; });
    }

    dsp_core::LaneMixer mixer; // ten default lanes; lane 1 selected
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    // The clock lambda reads this on each call, so adding to it moves the controller's time. The
    // timers behind the poll still run in real time.
    double nowMs = 1000.0;
    // Declared after the controller and so destroyed before it. A test that hands it over
    // therefore takes it back with setToolCoordinator(nullptr) before it ends.
    editor_model_test::RecordingToolCoordinator coordinator;
    std::vector<tfe::events::SplineChanged> splineEvents;
    // Declared after splineEvents, so the subscription ends before the vector its callback writes
    // to is destroyed.
    tfe::SubscriptionToken splineToken = controller.subscribeSplineChanged(
        [this](const tfe::events::SplineChanged& e) { splineEvents.push_back(e); });

    const dsp_core::Lane& lane(int i) const { return *mixer.getLane(i); }
    // Returns a copy, so a curve kept as "before" does not follow later changes of the lane.
    std::vector<double> curve(int i) const { return lane(i).curve; }

    void makeDrawnLane(int i, std::vector<double> samples)
    {
        mixer.setLaneCurveData(i, samples);
        mixer.setLaneContentType(i, LaneContentType::Drawn);
        mixer.setLaneOddSymmetryEnabled(i, false); // default lanes have it on
    }

    // Samples a function at the position of every table index. It takes a plain function pointer,
    // so the lambdas passed to it cannot capture anything.
    static std::vector<double> ramp(double (*f)(double))
    {
        std::vector<double> v(static_cast<size_t>(kN));
        for (int i = 0; i < kN; ++i)
            v[static_cast<size_t>(i)] = f(dsp_core::LaneMixer::tablePosition(i));
        return v;
    }

    static SplineAnchor anchorAt(double x, double y)
    {
        SplineAnchor a;
        a.x = x;
        a.y = y;
        return a;
    }

    // A spline lane with a middle anchor whose gesture moves it up by 0.4 over the morph range.
    void makeGestureLane(int i)
    {
        auto moving = anchorAt(0.0, 0.0);
        moving.homeX = 0.0;
        moving.homeY = 0.0;
        // With its home at 0.0 the anchor stands at y 0.0 for morph 0 and at 0.4 for morph 1. A
        // single sample would not count as a gesture.
        moving.gesture.samples = { { 0.0, 0.0 }, { 0.0, 0.4 } };
        mixer.setLaneSplineAnchors(i, { anchorAt(-1.0, -1.0), moving, anchorAt(1.0, 1.0) });
        mixer.setLaneContentType(i, LaneContentType::Spline);
    }

    // Compiles and renders the text apart from the controller's cached equation but with its
    // harmonic layer, so a lane can be compared exactly. It uses EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::vector<double> renderEquation(const juce::String& text, double morph)
    {
        dsp_core::Services::CompiledLaneEquation eq;
        EXPECT_TRUE(dsp_core::Services::compileLaneEquation(text, true, eq));
        std::vector<double> out;
        EXPECT_TRUE(dsp_core::Services::synthesizeLaneLUT(
            eq, morph, controller.getExpressionHandler().getHarmonicLayer(), kN, out));
        return out;
    }
};
} // namespace

// ---- Harmonic and preset content -------------------------------------------------------------

TEST_F(ContentFixture, SetHarmonicFillsLaneAtItsStrengthAndRecordsStep)
{
    // Set on the lane before the call, since setting a harmonic takes the strength the lane
    // already has.
    mixer.getLane(1)->harmonicStrength = 0.5;
    controller.setSelectedLaneHarmonic(7);

    dsp_core::LaneMixer reference;
    // Lane 0 of a second mixer serves as the reference for lane 1: the table depends on the
    // harmonic and its strength, not on the lane index.
    reference.fillLaneWithHarmonic(0, 7, 0.5);
    EXPECT_EQ(curve(1), reference.getLane(0)->curve);
    EXPECT_EQ(lane(1).contentType, LaneContentType::Harmonic);
    EXPECT_EQ(lane(1).harmonicNumber, 7);
    EXPECT_EQ(undo.getUndoDescription(), "Set Lane Harmonic");
}

TEST_F(ContentFixture, HarmonicStrengthClampsAndReRenders)
{
    controller.setSelectedLaneHarmonic(3);
    // 2.5 is limited to 1.0. The -0.25 further down is within the range and kept, so a negative
    // strength renders an inverted curve.
    controller.setSelectedLaneHarmonicStrength(2.5);

    dsp_core::LaneMixer reference;
    reference.fillLaneWithHarmonic(0, 3, 1.0);
    EXPECT_EQ(curve(1), reference.getLane(0)->curve);
    EXPECT_DOUBLE_EQ(lane(1).harmonicStrength, 1.0);

    controller.setSelectedLaneHarmonicStrength(-0.25);
    reference.fillLaneWithHarmonic(0, 3, -0.25);
    EXPECT_EQ(curve(1), reference.getLane(0)->curve);
    EXPECT_EQ(undo.getUndoDescription(), "Set Harmonic Strength");
}

TEST_F(ContentFixture, HarmonicStrengthIgnoredUnlessNumberedHarmonicLane)
{
    struct Case
    {
        const char* name;
        LaneContentType type;
        int harmonicNumber;
    };
    // The second lane has the right type but no harmonic number, and its strength must be ignored
    // just as on a drawn lane.
    const Case cases[] = { { "drawn lane", LaneContentType::Drawn, 3 },
                           { "harmonic 0", LaneContentType::Harmonic, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the history for each case. The direct mixer calls below add no step, so
        // canUndo() tells whether the controller added one.
        undo.clearUndoHistory();
        mixer.setLaneContentType(1, c.type);
        mixer.getLane(1)->harmonicNumber = c.harmonicNumber;
        const auto before = curve(1);
        controller.setSelectedLaneHarmonicStrength(0.3);
        EXPECT_EQ(curve(1), before);
        EXPECT_FALSE(undo.canUndo());
    }
}

TEST_F(ContentFixture, LoadCurvePadsToTableSizeAndMarksPreset)
{
    // The curve is filled up with zeros and not stretched: indices 0 to 9999 keep their values and
    // the rest of the table becomes 0.
    controller.loadCurveDataIntoSelectedLane(std::vector<double>(10000, 0.5), "/presets/a.curve");
    ASSERT_EQ(curve(1).size(), static_cast<size_t>(kN));
    EXPECT_EQ(curve(1)[9999], 0.5);
    for (int i = 10000; i < kN; ++i)
        ASSERT_EQ(curve(1)[static_cast<size_t>(i)], 0.0) << i;
    EXPECT_EQ(lane(1).contentType, LaneContentType::CurvePreset);
    EXPECT_EQ(lane(1).presetSourcePath, "/presets/a.curve");
    EXPECT_EQ(undo.getUndoDescription(), "Load Preset into Lane");

    undo.clearUndoHistory();
    // An empty curve is refused before a step is recorded, rather than being filled up to a table
    // of zeros.
    controller.loadCurveDataIntoSelectedLane({}, "/x");
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ContentFixture, LongCurveIsCut)
{
    // The 20000 samples are more than the table holds, so the surplus must be dropped and the lane
    // keep its fixed size.
    controller.loadCurveDataIntoSelectedLane(std::vector<double>(20000, -0.25), "p");
    EXPECT_EQ(curve(1), std::vector<double>(static_cast<size_t>(kN), -0.25));
}

// ---- Editing modes ------------------------------------------------------------------------------

TEST_F(ContentFixture, UserToolSwitchIsAnUndoStep)
{
    controller.setEditingToolForUser(3, "Switch to Equation Mode"); // no coordinator: nothing
    EXPECT_FALSE(undo.canUndo());

    controller.setToolCoordinator(&coordinator);
    controller.setEditingToolForUser(static_cast<int>(EditingTool::Equation), "Switch to Equation Mode");
    EXPECT_EQ(coordinator.mode, EditingTool::Equation);
    EXPECT_EQ(undo.getUndoDescription(), "Switch to Equation Mode");

    // Forgets the first switch, so that an empty list afterwards proves that choosing the current
    // tool again never reaches the coordinator.
    coordinator.calls.clear();
    controller.setEditingToolForUser(static_cast<int>(EditingTool::Equation), "Switch to Equation Mode");
    EXPECT_TRUE(coordinator.calls.empty());

    // A number that stands for no tool is turned away before the coordinator is called.
    controller.setEditingToolForUser(42, "bad");
    EXPECT_TRUE(coordinator.calls.empty());
    controller.setToolCoordinator(nullptr);
}

TEST_F(ContentFixture, EnterSplineWithoutCoordinatorFitsAnchors)
{
    // With no coordinator there is no Spline tool to build the anchors, so the controller fits
    // them to the table itself and announces them.
    controller.enterSplineTool("Enter Spline Mode");
    EXPECT_EQ(lane(1).contentType, LaneContentType::Spline);
    EXPECT_FALSE(lane(1).splineAnchors.empty());
    ASSERT_FALSE(splineEvents.empty());
    EXPECT_TRUE(splineEvents.back().splineMode);
    EXPECT_EQ(splineEvents.back().anchors.size(), lane(1).splineAnchors.size());
    EXPECT_EQ(undo.getUndoDescription(), "Enter Spline Mode");
}

TEST_F(ContentFixture, EnterSplineInSplineModeDoesNothing)
{
    controller.setToolCoordinator(&coordinator);
    // Sets the mode directly, which is not recorded as a call, so the list stays empty if the
    // controller returns early.
    coordinator.mode = EditingTool::Spline;
    controller.enterSplineTool("Enter Spline Mode");
    EXPECT_TRUE(coordinator.calls.empty());
    EXPECT_FALSE(undo.canUndo());

    coordinator.mode = EditingTool::Paint;
    controller.enterSplineTool("Enter Spline Mode");
    EXPECT_EQ(coordinator.mode, EditingTool::Spline);
    EXPECT_EQ(lane(1).contentType, LaneContentType::Spline);
    EXPECT_TRUE(lane(1).splineAnchors.empty()); // the Spline tool builds them when activated
    controller.setToolCoordinator(nullptr);
}

// ---- Odd symmetry ---------------------------------------------------------------------------------

TEST_F(ContentFixture, EnableOddSymmetryOnDrawnLaneIsOneStepWithMirror)
{
    controller.setToolCoordinator(&coordinator); // Paint
    // x * x is even, so mirroring with a changed sign must alter one half of the table.
    makeDrawnLane(1, ramp([](double x) { return x * x; }));
    const auto original = curve(1);

    controller.setSelectedLaneOddSymmetry(true);
    EXPECT_TRUE(lane(1).oddSymmetryEnabled);
    const auto mirrored = curve(1);
    // Sample 8192 is then set to 0, which overrides the mirror of sample 8191.
    for (int i = 0; i < kN / 2 - 1; ++i)
        ASSERT_EQ(mirrored[static_cast<size_t>(kN - 1 - i)], -mirrored[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(mirrored[8192], 0.0);
    EXPECT_EQ(undo.getUndoDescription(), "Enable Odd Symmetry");

    // One undo brings back both the flag and the table, and nothing is left after it, so the two
    // changes were recorded as a single step.
    undo.undo();
    EXPECT_FALSE(lane(1).oddSymmetryEnabled);
    EXPECT_EQ(curve(1), original);
    EXPECT_FALSE(undo.canUndo());
    controller.setToolCoordinator(nullptr);
}

TEST_F(ContentFixture, EnableOddSymmetryInSplineModeKeepsTable)
{
    controller.setToolCoordinator(&coordinator);
    // In Spline mode only the flag changes. The same lane in Paint mode would have its samples
    // mirrored, as in the test before.
    coordinator.mode = EditingTool::Spline;
    makeDrawnLane(1, ramp([](double x) { return x * x; }));
    const auto original = curve(1);

    controller.setSelectedLaneOddSymmetry(true);
    EXPECT_TRUE(lane(1).oddSymmetryEnabled);
    EXPECT_EQ(curve(1), original);
    EXPECT_EQ(undo.getUndoDescription(), "Enable Odd Symmetry");

    undo.clearUndoHistory();
    // Setting the value the lane already has must not leave an empty undo step.
    controller.setSelectedLaneOddSymmetry(true); // already on
    EXPECT_FALSE(undo.canUndo());
    controller.setToolCoordinator(nullptr);
}

TEST_F(ContentFixture, EnforceOddSymmetryOutsideGestureIsItsOwnStep)
{
    // exp(x) is about 1 in the middle, so the 0 at sample 8192 has to come from the enforcement.
    // The lane's symmetry flag is off here, so the call does not depend on it.
    makeDrawnLane(1, ramp([](double x) { return std::exp(x); }));
    const auto v = mixer.getVersion();
    controller.enforceOddSymmetry();
    // The version must move, or readers of the mixer would not learn of the new table.
    EXPECT_GT(mixer.getVersion(), v);
    EXPECT_EQ(undo.getUndoDescription(), "Enforce Odd Symmetry");
    EXPECT_EQ(curve(1)[8192], 0.0);
    EXPECT_EQ(curve(1)[16383], -curve(1)[0]);
}

// ---- Spline fit and anchors --------------------------------------------------------------------------

TEST_F(ContentFixture, OddSymmetricFitYieldsMirroredPairs)
{
    makeDrawnLane(1, ramp([](double x) { return std::tanh(3.0 * x); }));
    mixer.setLaneOddSymmetryEnabled(1, true);

    controller.applySplineFit(dsp_core::SplineFitConfig {});
    const auto anchors = lane(1).splineAnchors;
    ASSERT_GE(anchors.size(), 3u);
    EXPECT_EQ(lane(1).contentType, LaneContentType::Drawn); // the fit does not change the type
    for (size_t i = 1; i < anchors.size(); ++i)
        EXPECT_LE(anchors[i - 1].x, anchors[i].x);
    for (const auto& a : anchors)
    {
        // An anchor at the centre is its own mirror image, which is only possible with y at 0. The
        // others must keep more than 1.0e-6 away from the centre, so no pair sits almost on top of
        // itself.
        if (a.x == 0.0)
        {
            EXPECT_EQ(a.y, 0.0);
            continue;
        }
        EXPECT_GT(std::abs(a.x), 1.0e-6);
        // The exact comparison holds because partners are negated copies of each other. Fitting
        // both halves separately could leave rounding differences.
        const bool hasPartner = std::any_of(anchors.begin(), anchors.end(),
                                            [&](const SplineAnchor& b) { return b.x == -a.x && b.y == -a.y; });
        EXPECT_TRUE(hasPartner) << a.x;
    }
    // The table is the evaluated spline.
    EXPECT_NEAR(curve(1)[0], -std::tanh(3.0), 0.05);
    // tanh(3) is about 0.995. The margin of 0.05 allows for the error of the fit.
    EXPECT_NEAR(curve(1)[static_cast<size_t>(kN - 1)], std::tanh(3.0), 0.05);
}

TEST_F(ContentFixture, UpdateAnchorsDirectRendersTableAndEmits)
{
    // Two anchors at the corners give a straight line, so each sample should equal its own
    // position.
    controller.updateSplineAnchorsDirect({ anchorAt(-1.0, -1.0), anchorAt(1.0, 1.0) }, dsp_core::SplineFitConfig {});
    ASSERT_EQ(lane(1).splineAnchors.size(), 2u);
    EXPECT_NEAR(curve(1)[0], -1.0, 1e-12);
    EXPECT_NEAR(curve(1)[static_cast<size_t>(kN - 1)], 1.0, 1e-12);
    EXPECT_NEAR(curve(1)[8191], dsp_core::LaneMixer::tablePosition(8191), 1e-9);
    ASSERT_EQ(splineEvents.size(), 1u);
    // The event says false because the anchors changed without the Spline tool being entered;
    // enterSplineTool() above sends true.
    EXPECT_FALSE(splineEvents[0].splineMode);
    // The direct update records no undo step of its own.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ContentFixture, MorphValueClampsAndMovesOnlyGestureLanes)
{
    makeGestureLane(2);
    const auto untouched = curve(0);

    // Limited to 1.0, the end of the gesture, where the anchor has moved up by its full 0.4.
    controller.applyMorphValueToAnchors(1.7);
    EXPECT_EQ(controller.getMorphValue(), 1.0);
    EXPECT_EQ(curve(0), untouched);
    ASSERT_EQ(lane(2).splineAnchors.size(), 3u);
    EXPECT_NEAR(lane(2).splineAnchors[1].y, 0.4, 1e-12);
    // No sample lies exactly at x = 0, so the one beside the anchor is only close to 0.4.
    EXPECT_NEAR(curve(2)[8191], 0.4, 0.01);

    controller.applyMorphValueToAnchors(-3.0);
    EXPECT_EQ(controller.getMorphValue(), 0.0);
    EXPECT_NEAR(lane(2).splineAnchors[1].y, 0.0, 1e-12);
}

TEST_F(ContentFixture, ClearMorphGestureNeedsARealGesture)
{
    makeGestureLane(2);
    // lane() gives read access only, so the anchors are copied, changed and written back through
    // the mixer.
    auto anchors = lane(2).splineAnchors;
    // Leaves one sample, which is not a gesture, so there is nothing to clear and no step to
    // record.
    anchors[1].gesture.samples = { { 0.0, 0.1 } };
    mixer.setLaneSplineAnchors(2, anchors);

    controller.clearMorphGesture(2, 1);
    EXPECT_FALSE(undo.canUndo());
    // An anchor or lane index out of range is ignored, also without a step.
    controller.clearMorphGesture(2, 7);
    controller.clearMorphGesture(-1, 0);
    controller.clearMorphGesture(50, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ContentFixture, ClearMorphGestureReturnsAnchorHome)
{
    makeGestureLane(2);
    // Moves the anchor to 0.4 first. At morph 0 it would already be at home and the return could
    // not be seen.
    controller.applyMorphValueToAnchors(1.0);
    controller.clearMorphGesture(2, 1);

    const auto& a = lane(2).splineAnchors[1];
    EXPECT_EQ(a.y, 0.0);
    EXPECT_TRUE(a.gesture.samples.empty());
    EXPECT_EQ(undo.getUndoDescription(), "Remove Morph Gesture");
}

TEST_F(ContentFixture, ClearAllMorphGesturesCoversEveryLane)
{
    makeGestureLane(2);
    makeGestureLane(4);
    controller.applyMorphValueToAnchors(1.0);            // anchors away from home
    mixer.setLaneContentType(4, LaneContentType::Drawn); // cleared whatever the type
    controller.clearAllMorphGesturesAllLanes();
    for (int i : { 2, 4 })
    {
        for (const auto& a : lane(i).splineAnchors)
            EXPECT_FALSE(a.gesture.hasGesture()) << i;
        EXPECT_EQ(lane(i).splineAnchors[1].y, 0.0) << i;
    }
    EXPECT_EQ(undo.getUndoDescription(), "Clear All Morph Gestures");
}

// ---- Equations --------------------------------------------------------------------------------------

TEST_F(ContentFixture, FailedExpressionsReportAndChangeNothing)
{
    struct Case
    {
        const char* text;
        std::string messageStart;
    };
    // Each text fails at a different point: two parts, nothing at all, no valid syntax, and an
    // equation that compiles but has no finite values. For x from -1 to 1, x - 2 runs from -3 to
    // -1, where log is undefined.
    const Case cases[] = {
        { "sin(x); n", "Combined f(x); f(n) is no longer supported." },
        { "", "Expression cannot be empty" },
        { "x +* (", "Invalid base expression: x +* (" },
        { "log(x - 2)", "Base expression produces invalid values (NaN or infinity) in the input range [-1, 1]" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto before = curve(1);
        const auto result = controller.applyUnifiedExpression(c.text, true);
        EXPECT_FALSE(result.success);
        // Compares only the start, so a message may go on with details after it.
        EXPECT_TRUE(result.message.startsWith(c.messageStart)) << result.message;
        EXPECT_EQ(curve(1), before);
        // Harmonic is the type a default lane starts with, so the failed call has not switched the
        // lane to Equation.
        EXPECT_EQ(lane(1).contentType, LaneContentType::Harmonic);
        EXPECT_FALSE(undo.canUndo());
    }
}

TEST_F(ContentFixture, ExpressionWithoutSelectionFails)
{
    // Selecting -1 leaves no lane selected, so there is nowhere to put the result.
    controller.selectLane(-1);
    const auto result = controller.applyUnifiedExpression("x", true);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ContentFixture, AppliedExpressionRendersAndCachesEquation)
{
    const auto result = controller.applyUnifiedExpression("x * x * x", false);
    ASSERT_TRUE(result.success) << result.message;
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_EQ(lane(1).contentType, LaneContentType::Equation);
    EXPECT_EQ(lane(1).equationText, "x * x * x");
    EXPECT_NEAR(curve(1)[0], -1.0, 1e-12);
    // The handler keeps one compiled equation per lane along with its source text, which a later
    // morph pass compares with the lane's text.
    auto* cached = controller.getExpressionHandler().getEquation(1);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->sourceText, "x * x * x");
    EXPECT_EQ(undo.getUndoDescription(), "Apply Unified Expression");
}

// ---- Deferred morph update ------------------------------------------------------------------------

class DeferredMorphFixture : public ContentFixture
{
protected:
    // The m stands for the morph value, so this table differs for each morph and shows which value
    // was rendered.
    const juce::String text { "x + m" };

    // Puts the equation on the selected lane 1. If this fails, GoogleTest does not run the test
    // body.
    void SetUp() override { ASSERT_TRUE(controller.applyUnifiedExpression(text, true).success); }
};

TEST_F(DeferredMorphFixture, RequestsBeforeTheLoopRunsCoalesceIntoOnePass)
{
    const auto passes = controller.getMorphPassCount();
    controller.requestMorphUpdate(0.25);
    controller.requestMorphUpdate(0.75);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return controller.getMorphPassCount() > passes; }));
    // Goes on for five more poll periods, so that a wrong second pass would have time to show up.
    grs_test::pumpMessages(5 * CurveEditorController::kMorphPollIntervalMs);

    EXPECT_EQ(controller.getMorphPassCount(), passes + 1);
    // The table is that of 0.75: the later request replaced 0.25, which was never rendered.
    EXPECT_EQ(curve(1), renderEquation(text, 0.75));
    EXPECT_EQ(controller.getMorphValue(), 0.75);
}

TEST_F(DeferredMorphFixture, RequestDuringAPassGetsAPassOfItsOwnAfterARest)
{
    int publishes = 0;
    mixer.setOnChange([&] {
        // Reacts to the first publish only. Otherwise the second pass would put in a request of
        // its own, and there would always be one left to do.
        if (++publishes == 1)
        {
            controller.requestMorphUpdate(0.9); // as if the audio thread wrote while the pass ran
            nowMs += 5.0;                       // a pass of 5 ms
        }
    });
    const auto passes = controller.getMorphPassCount();
    controller.requestMorphUpdate(0.1);
    // Runs the pass directly. No messages are pumped in this test, so the timer cannot slip in
    // another one.
    controller.dispatchPendingMorphUpdate();
    // The callback refers to a local counter, so it is removed before that goes out of scope.
    mixer.setOnChange(nullptr);

    // One pass per poll: the message thread is free again in between.
    EXPECT_EQ(controller.getMorphPassCount(), passes + 1);
    EXPECT_EQ(curve(1), renderEquation(text, 0.1));
    // The duration is measured with the test's clock, which moved only by the 5 ms added in the
    // callback.
    EXPECT_DOUBLE_EQ(controller.getMorphPassMilliseconds(), 5.0);

    // The next pass waits kMorphPassRestFactor times as long as the last one took.
    const double rest = CurveEditorController::kMorphPassRestFactor * 5.0;
    // Stops 1 ms short of the rest, so the dispatch must hold the pending request back. With the
    // last millisecond added the rest is exactly over, and that is enough.
    nowMs += rest - 1.0;
    controller.dispatchPendingMorphUpdate();
    EXPECT_EQ(controller.getMorphPassCount(), passes + 1);
    nowMs += 1.0;
    controller.dispatchPendingMorphUpdate();
    EXPECT_EQ(controller.getMorphPassCount(), passes + 2);
    EXPECT_EQ(curve(1), renderEquation(text, 0.9));

    nowMs += 100.0;
    controller.dispatchPendingMorphUpdate(); // nothing left to do
    EXPECT_EQ(controller.getMorphPassCount(), passes + 2);
}

TEST_F(DeferredMorphFixture, AllowedToRestThePollStopsWhileMorphIsStillAndAWakeStartsIt)
{
    // Real time and test time are separate here: pumping lets the poll timer fire, while nowMs
    // decides whether the rest delay has passed. Both have to move before the poll can stop.
    const auto pollFor = [](int periods) {
        grs_test::pumpMessages(periods * CurveEditorController::kMorphPollIntervalMs);
    };
    ASSERT_TRUE(controller.isMorphPollRunning());

    // Not allowed to rest: it runs however long Morph stands still.
    nowMs += 10.0 * CurveEditorController::kMorphPollRestAfterMs;
    pollFor(5);
    EXPECT_TRUE(controller.isMorphPollRunning());

    controller.setMorphPollMayRest(true);
    // Morph has stood still for ten times the delay by now, yet the poll goes on. The time before
    // the permission does not count.
    nowMs += CurveEditorController::kMorphPollRestAfterMs - 1.0;
    pollFor(5);
    EXPECT_TRUE(controller.isMorphPollRunning()) << "still within the rest delay";

    // Something that can move Morph keeps it going.
    bool canMove = true;
    controller.morphCanMove = [&] { return canMove; };
    // Passes the delay by 1 ms, so from here only morphCanMove keeps the poll alive.
    nowMs += 2.0;
    pollFor(5);
    EXPECT_TRUE(controller.isMorphPollRunning());
    canMove = false;
    // The poll can only stop itself when it next fires, so the test waits for that instead of
    // checking at once.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! controller.isMorphPollRunning(); }, 2000));

    // A request waits for the wake; the woken poll runs its pass and rests again later.
    const auto passes = controller.getMorphPassCount();
    // A request alone does not start a resting poll. It stays pending until wakeMorphPoll() is
    // called, and whoever makes the request has to see to that.
    controller.requestMorphUpdate(0.4);
    pollFor(5);
    EXPECT_EQ(controller.getMorphPassCount(), passes);
    EXPECT_TRUE(controller.hasPendingMorphRequest());
    controller.wakeMorphPoll();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return controller.getMorphPassCount() == passes + 1; }, 2000));
    EXPECT_EQ(curve(1), renderEquation(text, 0.4));
    EXPECT_TRUE(controller.isMorphPollRunning());
    // Once woken, the poll gets a full rest delay again before it may stop.
    nowMs += CurveEditorController::kMorphPollRestAfterMs;
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! controller.isMorphPollRunning(); }, 2000));

    // Taking the permission back starts it at once.
    controller.setMorphPollMayRest(false);
    EXPECT_TRUE(controller.isMorphPollRunning());
}

TEST_F(DeferredMorphFixture, LanesWhoseTableCannotChangeAreNotWrittenAgain)
{
    // Puts an equation without m on lane 2, while lane 1 keeps x + m. A pass should then have work
    // on lane 1 only.
    controller.selectLane(2);
    ASSERT_TRUE(controller.applyUnifiedExpression("x * x * x", true).success); // no m in it
    const auto steady = renderEquation("x * x * x", 0.0);
    controller.requestMorphUpdate(0.3);
    controller.dispatchPendingMorphUpdate(); // the first pass renders every equation lane
    EXPECT_EQ(curve(1), renderEquation(text, 0.3));
    EXPECT_EQ(curve(2), steady);

    struct Step
    {
        const char* what;
        double morph;
        // Changes the mixer before the request. The steps share one controller and run in order,
        // so each depends on what the previous ones rendered.
        std::function<void()> before;
        bool publishes;
    };
    const Step steps[] {
        { "the same morph again: nothing changes", 0.3, [] {}, false },
        { "a new morph rewrites only the lane of m", 0.6, [] {}, true },
        { "a table changed elsewhere is rendered again", 0.6,
          [this] { mixer.setLaneCurveData(2, std::vector<double>(static_cast<size_t>(kN), 0.25)); }, true },
        { "a recompiled equation renders once more", 0.6, [this] { mixer.setLaneEquationText(2, "x * x * x * 1"); },
          true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.before();
        // Read after step.before(), so that a version change made by the preparation is not taken
        // for a publish by the pass.
        const auto version = mixer.getVersion();
        controller.requestMorphUpdate(step.morph);
        controller.dispatchPendingMorphUpdate();
        // The version is compared because the curve alone cannot tell: a lane rendered again with
        // the same result looks untouched. In the last step x * x * x * 1 gives the same table,
        // yet must be published.
        EXPECT_EQ(mixer.getVersion() != version, step.publishes);
        EXPECT_EQ(curve(1), renderEquation(text, step.morph));
        EXPECT_EQ(curve(2), renderEquation(lane(2).equationText, step.morph));
    }
}

TEST_F(DeferredMorphFixture, APassPublishesItsLanesOnce)
{
    controller.selectLane(3);
    ASSERT_TRUE(controller.applyUnifiedExpression("x * m * m", true).success);
    int publishes = 0;
    mixer.setOnChange([&] { ++publishes; });
    controller.requestMorphUpdate(0.8);
    controller.dispatchPendingMorphUpdate();
    mixer.setOnChange(nullptr);
    // Two lanes depend on m, and both are written before the single notification, so a listener
    // never sees one lane at the new morph and the other at the old.
    EXPECT_EQ(publishes, 1);
    EXPECT_EQ(curve(1), renderEquation(text, 0.8));
    EXPECT_EQ(curve(3), renderEquation("x * m * m", 0.8));
}

TEST_F(DeferredMorphFixture, CachedEquationIsReusedAndStaleOneRecompiled)
{
    auto* cached = controller.getExpressionHandler().getEquation(1);
    controller.requestMorphUpdate(0.5);
    controller.dispatchPendingMorphUpdate();
    // Compares addresses: the same object is still in the slot, so the equation was not compiled
    // again.
    EXPECT_EQ(controller.getExpressionHandler().getEquation(1), cached);

    // Changes the text behind the controller's back. The morph stays at 0.5, so only the
    // difference from the cached source text can trigger the new rendering.
    mixer.setLaneEquationText(1, "x * m");
    controller.requestMorphUpdate(0.5);
    controller.dispatchPendingMorphUpdate();
    ASSERT_NE(controller.getExpressionHandler().getEquation(1), nullptr);
    EXPECT_EQ(controller.getExpressionHandler().getEquation(1)->sourceText, "x * m");
    EXPECT_EQ(curve(1), renderEquation("x * m", 0.5));
}

TEST_F(DeferredMorphFixture, UncompilableTextKeepsTableAndSlot)
{
    controller.requestMorphUpdate(0.3);
    controller.dispatchPendingMorphUpdate();
    const auto table = curve(1);
    auto* cached = controller.getExpressionHandler().getEquation(1);

    // This text does not compile. The pass must leave the lane with the table for 0.3, not blank
    // it or render the old equation at 0.6.
    mixer.setLaneEquationText(1, "x +* (");
    controller.requestMorphUpdate(0.6);
    controller.dispatchPendingMorphUpdate();
    EXPECT_EQ(curve(1), table);
    EXPECT_EQ(controller.getExpressionHandler().getEquation(1), cached);
}

TEST_F(DeferredMorphFixture, EquationLaneWithoutSlotIsCompiledOnDemand)
{
    // A lane that became an equation lane elsewhere (a restored state): no cached equation.
    mixer.setLaneEquationText(3, "x * 0.5 + m");
    // The type makes the lane part of the morph pass; its text alone is not what the controller
    // was told about.
    mixer.setLaneContentType(3, LaneContentType::Equation);
    ASSERT_EQ(controller.getExpressionHandler().getEquation(3), nullptr);

    controller.requestMorphUpdate(2.0); // clamped to 1
    controller.dispatchPendingMorphUpdate();
    ASSERT_NE(controller.getExpressionHandler().getEquation(3), nullptr);
    EXPECT_EQ(curve(3), renderEquation("x * 0.5 + m", 1.0));
}

TEST_F(DeferredMorphFixture, RequestsFromAnotherThreadEndAtTheLastValue)
{
    std::thread audio([this] {
        // The last value is 200 / 200.0, exactly 1.0, so the test below can compare with ==.
        // Values in between may be skipped.
        for (int i = 0; i <= 200; ++i)
            controller.requestMorphUpdate(i / 200.0);
    });
    // The message loop runs meanwhile, as it would while the host plays.
    grs_test::pumpMessages(2 * CurveEditorController::kMorphPollIntervalMs);
    // After the join the last request has certainly been made, so waiting for 1.0 cannot miss it.
    audio.join();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return controller.getMorphValue() == 1.0; }));
    // Gives the poll a few more periods, so the curve is checked after everything pending has been
    // rendered.
    grs_test::pumpMessages(3 * CurveEditorController::kMorphPollIntervalMs);
    EXPECT_EQ(curve(1), renderEquation(text, 1.0));
}
