/*
 * Checks the tool that records a movement of a spline anchor as its morph gesture. A press on an
 * anchor starts a recording, moves sample the pointer while the anchor follows it, and the release
 * turns the samples into 64 offsets from the home position in one undo step. Hiding the tool or
 * selecting another lane aborts the recording and puts the anchor back. The tests send real mouse
 * events through the window and set the clock by hand, so sample counts and time limits do not
 * depend on how fast they run. The last test calls the smoothing on its own, without a window.
 */
#include "curve_editor/MorphEditTool.h"
#include "curve_editor/fixtures/ToolBench.h"

#include <cmath>

using namespace curve_editor_test;
using dsp_core::GestureSample;

namespace
{
// The Morph Edit tool over the plot as the curve-editor panel shows it, on a spline lane of
// five anchors, with its reports wired to the tool coordinator as the panel wires them.
class MorphEditToolTest : public ToolBench
{
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        // The base fixture may have skipped or failed, and its controller and window are needed
        // from here on.
        if (IsSkipped() || HasFatalFailure())
            return;
        tool = std::make_unique<MorphEditTool>(controller);
        // The tool reads the time from clockMs, which moves on just when a test adds to it.
        tool->setClock([this] { return (std::uint32_t) clockMs; });
        tool->onRecordingChanged = [this](int lane, int anchor, int mirror) {
            coordinator->setMorphRecording(lane, anchor, mirror);
            // Kept after passing the report on, so tests can check the whole sequence of reports
            // and not just the coordinator's last state.
            recordings.push_back({ lane, anchor, mirror });
        };
        tool->onContextMenuRequested = [this](const juce::MouseEvent&, int anchor) { menuAnchor = anchor; };
        // The flag tells the two marks apart: false for a hovered anchor, true for a pressed one.
        tool->onHoveredAnchorChanged = [this](int anchor) { coordinator->markMorphEditAnchor(anchor, false); };
        tool->onActiveAnchorChanged = [this](int anchor) { coordinator->markMorphEditAnchor(anchor, true); };
        // Gets the same bounds as the plot and is added over it, so the presses meant for the plot
        // reach this tool.
        window->add(*tool, visualiser.getBounds());
    }

    void TearDown() override
    {
        // The tool uses the controller and its callbacks use the coordinator, so it has to go
        // before the base fixture tears those down.
        tool.reset();
        ToolBench::TearDown();
    }

    void useLane(bool odd)
    {
        // The anchors are symmetric about the middle one, so on an odd lane anchor 3 at (0.5, 0.3)
        // has its partner in anchor 1 at (-0.5, -0.3).
        splineLane({ { -1.0, -1.0 }, { -0.5, -0.3 }, { 0.0, 0.0 }, { 0.5, 0.3 }, { 1.0, 1.0 } }, odd);
        syncDots();
        tool->showOver(visualiser);
        // Drops reports made while the tool was being shown, so a test sees just those of its own
        // presses.
        recordings.clear();
    }

    juce::Point<float> screen(double x, double y) { return tool->anchorToScreen(x, y); }
    const dsp_core::SplineAnchor& anchor(int i) { return lane().splineAnchors[(size_t) i]; }

    // Presses anchor 3 at (0.5, 0.3) and drags it along a straight line in `steps` steps.
    void recordLine(juce::Point<double> to, int steps, double msPerStep = 10.0)
    {
        press(*tool, screen(0.5, 0.3));
        for (int i = 1; i <= steps; ++i)
        {
            // Time moves before the pointer does, so the sample taken by the move carries the new
            // time. The button is still down at the end, and the caller has to release it.
            clockMs += msPerStep;
            const double t = (double) i / steps;
            grs_test::mouseAt(*window, *tool, screen(0.5 + t * (to.x - 0.5), 0.3 + t * (to.y - 0.3)), true);
        }
    }

    std::unique_ptr<MorphEditTool> tool;
    struct Recording
    {
        int lane, anchor, mirror;
        bool operator==(const Recording&) const = default;
    };
    std::vector<Recording> recordings;
    // Starts at -2 because -1 is a real report, meaning that no anchor was under the pointer.
    int menuAnchor = -2;
};

TEST_F(MorphEditToolTest, DragRecordsASixtyFourPointGestureAsOneStep)
{
    useLane(false);
    recordLine({ 0.6, 0.7 }, 20);
    EXPECT_TRUE(tool->isRecording());
    EXPECT_EQ(coordinator->morphRecording.anchor, 3);
    EXPECT_NEAR(anchor(3).x, 0.6, 0.01); // the anchor follows live
    EXPECT_NEAR(anchor(3).y, 0.7, 0.01);
    EXPECT_EQ(dotOf(coordinator->getSplineTool()->anchorIds[3])->pressed, true);
    release(*tool, screen(0.6, 0.7));

    EXPECT_FALSE(tool->isRecording());
    // The 20 moves are resampled to 64 points, so the length of the stored gesture does not depend
    // on how many moves came in.
    ASSERT_EQ(anchor(3).gesture.samples.size(), 64u);
    EXPECT_EQ(anchor(3).homeX, 0.5);
    EXPECT_EQ(anchor(3).homeY, 0.3);
    const auto& g = anchor(3).gesture.samples;
    EXPECT_EQ(g.front().x, 0.0);
    EXPECT_EQ(g.front().y, 0.0);
    // Samples are offsets from home: the drag ends at (0.6, 0.7) and home is (0.5, 0.3), which
    // gives (0.1, 0.4). The tolerance covers the rounding to screen pixels.
    EXPECT_NEAR(g.back().x, 0.1, 0.01);
    EXPECT_NEAR(g.back().y, 0.4, 0.01);
    // At morph 0 the anchor goes home.
    EXPECT_NEAR(anchor(3).x, 0.5, 1e-9);
    EXPECT_NEAR(anchor(3).y, 0.3, 1e-9);
    EXPECT_EQ(undoNames(), (std::vector<std::string> { "Record Morph Gesture" }));
    // Lane 1 and anchor 3 without a mirror at the press, then -1 throughout to say that the
    // recording has ended.
    EXPECT_EQ(recordings, (std::vector<Recording> { { 1, 3, -1 }, { -1, -1, -1 } }));
    EXPECT_EQ(coordinator->morphRecording.lane, -1);
    EXPECT_EQ(tool->getActiveAnchor(), -1);
    EXPECT_EQ(coordinator->lastPressedAnchorId, -1);

    undo.undo();
    EXPECT_FALSE(anchor(3).gesture.hasGesture());
}

TEST_F(MorphEditToolTest, PressAndReleaseWithoutMovementRecordsNothing)
{
    useLane(false);
    // A copy, since the live anchors change during a recording.
    const auto before = lane().splineAnchors;
    press(*tool, screen(0.5, 0.3));
    release(*tool, screen(0.5, 0.3));
    EXPECT_TRUE(undoNames().empty());
    EXPECT_FALSE(anchor(3).gesture.hasGesture());
    EXPECT_EQ(anchor(3).x, before[3].x);
    EXPECT_FALSE(controller.isGestureActive());
    // The start and the end are both reported although nothing was recorded, so a listener that
    // marks the anchor can clear its mark.
    EXPECT_EQ(recordings, (std::vector<Recording> { { 1, 3, -1 }, { -1, -1, -1 } }));
    EXPECT_EQ(tool->getHoveredAnchor(), 3); // still over the anchor
}

// Sampling stops at 256 samples or after 5 s; the anchor keeps following the pointer.
TEST_F(MorphEditToolTest, SamplingStopsAtItsCaps)
{
    useLane(false);
    press(*tool, screen(0.5, 0.3));
    for (int i = 1; i <= 300; ++i) // to and fro, every step longer than a pixel, within 0.3 s
    {
        // 300 moves of 1 ms take 0.3 s, far below the time limit, so it is the count of 256 that
        // stops the sampling.
        clockMs += 1.0;
        grs_test::mouseAt(*window, *tool, screen(0.5, i % 2 == 1 ? 0.4 : 0.3), true);
    }
    EXPECT_EQ(tool->getGestureSamples().size(), 256u);
    EXPECT_TRUE(tool->areSamplesFull());
    release(*tool, screen(0.5, 0.3));
    // Takes the first gesture away, so the second recording starts again from an anchor without
    // one.
    undo.undo();

    recordLine({ 0.5, 0.6 }, 10, 100.0); // 1 s of samples
    const auto collected = tool->getGestureSamples().size();
    // The press was 1 s ago, so this move comes at 6 s, past the limit of 5 s, while the count is
    // still small.
    clockMs += 5000.0;
    grs_test::mouseAt(*window, *tool, screen(0.5, 0.9), true);
    EXPECT_TRUE(tool->areSamplesFull());
    EXPECT_EQ(tool->getGestureSamples().size(), collected);
    EXPECT_NEAR(anchor(3).y, 0.9, 0.01);
    release(*tool, screen(0.5, 0.9));
    // The gesture spans the first 5 s only.
    EXPECT_NEAR(anchor(3).gesture.samples.back().y, 0.3, 0.01);
}

TEST_F(MorphEditToolTest, OddLaneMirrorsHomeAndGestureOntoThePartner)
{
    useLane(true);
    recordLine({ 0.6, 0.7 }, 10);
    // In a lane of five anchors the partner of index i is 4 - i, so 3 gives 1.
    EXPECT_EQ(tool->getMirrorAnchor(), 1);
    EXPECT_NEAR(anchor(1).x, -anchor(3).x, 1e-12);
    EXPECT_NEAR(anchor(1).y, -anchor(3).y, 1e-12);
    release(*tool, screen(0.6, 0.7));

    EXPECT_EQ(anchor(1).homeX, -0.5);
    EXPECT_EQ(anchor(1).homeY, -0.3);
    ASSERT_EQ(anchor(1).gesture.samples.size(), 64u);
    for (size_t i = 0; i < 64; ++i)
    {
        // Compared exactly, because the partner's gesture has to be the negated one point for
        // point and not merely close to it.
        EXPECT_EQ(anchor(1).gesture.samples[i].x, -anchor(3).gesture.samples[i].x);
        EXPECT_EQ(anchor(1).gesture.samples[i].y, -anchor(3).gesture.samples[i].y);
    }
    EXPECT_EQ(recordings.front(), (Recording { 1, 3, 1 }));
}

TEST_F(MorphEditToolTest, AnchorStaysBetweenItsNeighbours)
{
    useLane(false);
    recordLine({ -0.8, 0.3 }, 5);
    // The neighbours sit at 0 and 1, and the anchor stops 0.001 short of them: at 0.001 going left
    // and 0.999 going right. This keeps the anchors in order along x.
    EXPECT_NEAR(anchor(3).x, 0.001, 1e-12);
    grs_test::mouseAt(*window, *tool, screen(1.0, 0.3), true);
    EXPECT_NEAR(anchor(3).x, 0.999, 1e-12);
    release(*tool, screen(1.0, 0.3));
}

TEST_F(MorphEditToolTest, PressesThatRecordNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::Point<double> at;
    };
    const std::vector<Case> cases {
        { "beside every anchor", [] {}, { 0.25, -0.5 } },
        { "on a drawn lane", [this] { mixer.setLaneContentType(1, dsp_core::LaneContentType::Drawn); }, { 0.5, 0.3 } },
        { "without a selected lane", [this] { controller.selectLane(-1); }, { 0.5, 0.3 } },
    };
    for (const auto& c : cases)
    {
        useLane(false);
        // Runs after useLane, which sets the lane up as a spline lane and would undo the change of
        // this case.
        c.arrange();
        press(*tool, screen(c.at.x, c.at.y));
        EXPECT_FALSE(tool->isRecording()) << c.what;
        EXPECT_FALSE(controller.isGestureActive()) << c.what;
        release(*tool, screen(c.at.x, c.at.y));
        // The last case deselects the lane, so it is selected again for whatever follows.
        controller.selectLane(1);
    }
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(MorphEditToolTest, RightButtonAsksForTheMenuWithTheAnchorUnderThePointer)
{
    useLane(false);
    for (auto [x, y, expected] : std::vector<std::tuple<double, double, int>> { { 0.5, 0.3, 3 }, { 0.25, -0.5, -1 } })
    {
        window->pressAt(*tool, screen(x, y), juce::ModifierKeys::rightButtonModifier);
        window->releaseAt(*tool, screen(x, y));
        // The second point lies beside the anchors and must still ask for the menu, with -1 as its
        // anchor. Neither press may start a recording.
        EXPECT_EQ(menuAnchor, expected);
        EXPECT_FALSE(tool->isRecording());
    }
}

TEST_F(MorphEditToolTest, HoverMarksTheDotAndHidingAbortsARecording)
{
    useLane(false);
    // Dots are found by the id of the anchor and not by its index in the lane.
    const int id = coordinator->getSplineTool()->anchorIds[3];
    window->moveTo(*tool, screen(0.5, 0.3));
    EXPECT_EQ(tool->getHoveredAnchor(), 3);
    EXPECT_TRUE(dotOf(id)->hovered);
    window->moveTo(*tool, screen(0.25, -0.5));
    EXPECT_FALSE(dotOf(id)->hovered);

    const auto before = lane().splineAnchors;
    recordLine({ 0.6, 0.7 }, 5);
    // Hidden with the button still down, so there is no release to end the recording. The anchor
    // has to return to its place without leaving an undo step.
    tool->hide();
    EXPECT_FALSE(tool->isRecording());
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(anchor(3).x, before[3].x);
    EXPECT_EQ(anchor(3).y, before[3].y);
    EXPECT_TRUE(undoNames().empty());
    // The button is still down for the window, so it is let go before the next drag begins.
    release(*tool, screen(0.6, 0.7));

    // Shown again, selecting another spline lane aborts a recording too; the new selection stays.
    mixer.setLaneSplineAnchors(2, anchorsAt({ { -1.0, -1.0 }, { 1.0, 1.0 } }));
    // Lane 2 has two anchors, so index 3 of the running recording does not exist there. The abort
    // has to restore lane 1 and not the newly selected lane.
    mixer.setLaneContentType(2, dsp_core::LaneContentType::Spline);
    tool->showOver(visualiser);
    recordLine({ 0.6, 0.7 }, 5);
    controller.selectLane(2);
    EXPECT_FALSE(tool->isRecording());
    EXPECT_FALSE(controller.isGestureActive());
    EXPECT_EQ(controller.getSelectedLane(), 2);
    EXPECT_EQ(mixer.getLane(1)->splineAnchors[3].x, before[3].x);
    EXPECT_TRUE(undoNames().empty());
    release(*tool, screen(0.6, 0.7));
}

TEST(MorphGestureSmoothing, ResamplesAlongThePathLength)
{
    // An L of two legs, 0.3 and 0.1 long, with repeated samples that add nothing.
    const std::vector<GestureSample> raw { { 0, 0 }, { 0, 0 }, { 0.1, 0 }, { 0.3, 0 }, { 0.3, 0 }, { 0.3, 0.1 } };
    const auto points = MorphEditTool::smoothGesture(raw);
    // Points are spaced evenly along the path of 0.4, so point i lies at 0.4 * i / 63. Point 42 is
    // at 0.267, still on the first leg, and point 60 at 0.381, well up the second.
    ASSERT_EQ(points.size(), 64u);
    EXPECT_EQ(points.front().x, 0.0);
    EXPECT_NEAR(points.back().x, 0.3, 1e-9);
    EXPECT_NEAR(points.back().y, 0.1, 1e-9);
    // Three quarters of the length lie on the first leg.
    EXPECT_NEAR(points[42].y, 0.0, 0.01);
    EXPECT_GT(points[60].y, 0.05);

    // A path of length 0 has no direction to resample along and gives an empty result, which fits
    // a press without movement recording no gesture.
    EXPECT_TRUE(MorphEditTool::smoothGesture({ { 0, 0 }, { 0, 0 } }).empty());
    EXPECT_TRUE(MorphEditTool::smoothGesture({ { 0, 0 } }).empty());
}
} // namespace
