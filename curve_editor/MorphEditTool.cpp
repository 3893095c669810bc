/*
 * The user drags a spline anchor over the plot, and its path is recorded as the anchor's morph
 * gesture. A press opens a controller gesture, each drag moves the anchor live and collects
 * offsets from its start, and the release smooths the offsets, stores them and commits it all as
 * one step. A recording that is aborted or too short is cancelled, which puts the lane back. The
 * recording flag guards all of this: it is cleared before the controller gesture is closed,
 * because closing it can call back into the tool.
 */
#include "curve_editor/MorphEditTool.h"

#include "curve_editor/services/AnchorSymmetryService.h"
#include "dsp/SplineFitConfig.h"
#include "editor_model/controllers/CurveEditorController.h"

#include <algorithm>
#include <cmath>

namespace
{
using DisplayScale = ui_core::WaveformVisualizer::DisplayScale;
using dsp_core::GestureSample;

const juce::String kRecordMorphGesture("Record Morph Gesture");
// Anchors closer than this to each other's mirror image are partners on an odd lane.
constexpr double kPairTolerance = 1.0e-9;
// Raw samples closer than this to the last kept one add nothing to the path.
constexpr double kSameSample = 1.0e-9;

// The closed hand shown over an anchor. Drawn here: the framework's own dragging-hand cursor
// on Linux is decoded by a GIF reader that reads before its buffer.
juce::MouseCursor makeDraggingHandCursor()
{
    juce::Image image(juce::Image::ARGB, 16, 16, true);
    juce::Graphics g(image);
    juce::Path hand;
    hand.addRoundedRectangle(3.0f, 5.0f, 10.0f, 9.0f, 3.0f);
    // Four fingers 2.5 wide starting at 3 end at 13, exactly the width of the palm.
    for (int finger = 0; finger < 4; ++finger)
        hand.addRoundedRectangle(3.0f + 2.5f * (float) finger, 3.0f, 2.5f, 5.0f, 1.2f);
    hand.addRoundedRectangle(1.0f, 7.0f, 3.5f, 3.0f, 1.2f);
    g.setColour(juce::Colours::white);
    g.fillPath(hand);
    g.setColour(juce::Colours::black);
    g.strokePath(hand, juce::PathStrokeType(1.0f));
    // The last two numbers are the hotspot, near the middle of the hand, so the hand covers the
    // anchor it points at.
    return { image, 8, 7 };
}

double distance(const GestureSample& a, const GestureSample& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

MorphEditTool::MorphEditTool(transfer_function_editor::Controllers::CurveEditorController& c) : EditingToolBase(c)
{
    setInterceptsMouseClicks(true, false);
    setWantsKeyboardFocus(true);
    setVisible(false);
}

MorphEditTool::~MorphEditTool()
{
    // Dropped first, so that a lane selection announced by the cancel below cannot call into an
    // object being destroyed. The recording is closed here by hand because abortRecording would
    // also run the owner's callbacks.
    laneSelectionToken.reset();
    // A recording still open leaves the lane as it was at the press.
    if (recording)
    {
        recording = false;
        controller.cancelGesture();
    }
}

// ---- Activation ----------------------------------------------------------------------------

void MorphEditTool::activate(const transfer_function_editor::Snapshot&)
{
    // Besides ending a leftover recording, this reports -1 for lane and anchors, so a listener
    // starts from a cleared state.
    abortRecording();
    laneSelectionToken = controller.subscribeLaneSelectionChanged([this](const tfe::events::LaneSelectionChanged& e) {
        if (! recording)
            return;
        // The recorded lane goes back to its state at the press; that restore also
        // selects it again, so the new selection is made once more.
        abortRecording();
        // Runs after the restore and only if the restore moved the selection. The announcement
        // this causes finds recording false and returns at once, so it does not loop.
        if (controller.getSelectedLane() != e.laneIndex)
            controller.selectLane(e.laneIndex);
    });
}

void MorphEditTool::deactivate()
{
    // Unsubscribed before the abort, so the lane selection made by the restore is not answered by
    // the tool.
    laneSelectionToken.reset();
    abortRecording();
    if (hoveredAnchor != -1)
        setHovered(-1);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void MorphEditTool::showOver(const ui_core::WaveformVisualizer& visualiser)
{
    setBounds(visualiser.getBounds());
    // Only the address is kept, so the visualiser must outlive its use here.
    plot = &visualiser;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // The reach grows with the primary display's scale: at scale 2 it is twice kHitRadius. With no
    // display the scale counts as 1.
    hitRadius = kHitRadius * (display != nullptr ? (float) display->scale : 1.0f);
    const bool wasVisible = isVisible();
    setVisible(true);
    toFront(true);
    // Only on the change from hidden to shown. Calling this again while visible just moves the
    // tool to the new bounds; a second activate would abort a recording in progress.
    if (! wasVisible)
        activate(controller.captureSnapshot());
}

void MorphEditTool::hide()
{
    // Makes a repeated call harmless and pairs one deactivate with each activate.
    if (! isVisible())
        return;
    setVisible(false);
    deactivate();
}

// Safe to call with no recording open: then the lane, the active anchor and the cursor are left
// alone, but the fields are cleared and the listener is still told -1.
void MorphEditTool::abortRecording()
{
    const bool wasRecording = recording;
    // Cleared first: the restore below may announce a lane selection, which aborts again.
    recording = false;
    if (wasRecording)
        controller.cancelGesture();
    clearRecordingState();
    if (onRecordingChanged)
        onRecordingChanged(-1, -1, -1);
    if (wasRecording)
    {
        if (activeAnchor != -1)
            setActive(-1);
        setMouseCursor(juce::MouseCursor::NormalCursor);
    }
}

// Forgets the recording without touching the controller, so the gesture must be cancelled or
// committed before this is called.
void MorphEditTool::clearRecordingState()
{
    recording = false;
    recordAnchor = mirrorAnchor = recordLane = -1;
    gestureSamples.clear();
    samplesFull = false;
}

const juce::MouseCursor& MorphEditTool::handCursor()
{
    // Built at first use and then reused, so hovering does not draw the image again.
    if (! draggingHand.has_value())
        draggingHand = makeDraggingHandCursor();
    return *draggingHand;
}

void MorphEditTool::setHovered(int anchor)
{
    hoveredAnchor = anchor;
    if (onHoveredAnchorChanged)
        onHoveredAnchorChanged(anchor);
}

void MorphEditTool::setActive(int anchor)
{
    activeAnchor = anchor;
    if (onActiveAnchorChanged)
        onActiveAnchorChanged(anchor);
}

// ---- Geometry ------------------------------------------------------------------------------

juce::Rectangle<float> MorphEditTool::plotArea() const
{
    return plot != nullptr ? plot->plotArea : juce::Rectangle<float> {};
}

// The tool lies on the visualiser's bounds, so the visualiser's pixels are the tool's.
juce::Point<float> MorphEditTool::anchorToScreen(double x, double y) const
{
    if (plot == nullptr)
        return {};
    // Anchors run from -1 to 1 and the plot from 0 to 1: the anchor (-0.5, 1) is asked for at
    // (0.25, 1).
    return plot->normalizedToScreen({ (x + 1.0) * 0.5, (y + 1.0) * 0.5 });
}

// The inverse of anchorToScreen: the position in the plot area becomes a fraction, y is turned
// upward, a log axis is undone, and the result is spread over -1 to 1. In an area 400 wide
// starting at 10, pixel 110 gives 0.25 and so -0.5.
juce::Point<double> MorphEditTool::screenToAnchor(juce::Point<float> p) const
{
    const auto area = plotArea();
    const double w = area.getWidth(), h = area.getHeight();
    // Also covers a missing plot, whose area is empty, so plot is not null where its style is read
    // below.
    if (w <= 0.0 || h <= 0.0)
        return {};
    double fx = p.x - area.getX();
    double fy = p.y - area.getY();
    if (w > 1.0)
        fx /= w;
    if (h > 1.0)
        fy /= h;
    fy = 1.0 - fy;
    if (plot->style.xScale == DisplayScale::Log)
        fx = ui_core::WaveformVisualizer::inverseDisplayScale(fx, DisplayScale::Log);
    if (plot->style.yScale == DisplayScale::Log)
        fy = ui_core::WaveformVisualizer::inverseDisplayScale(fy, DisplayScale::Log);
    // A drag beyond the plot's edge leaves the anchor on that edge.
    return { std::clamp(2.0 * fx - 1.0, -1.0, 1.0), std::clamp(2.0 * fy - 1.0, -1.0, 1.0) };
}

const dsp_core::Lane* MorphEditTool::selectedLane() const
{
    const auto* mixer = controller.getLaneMixer();
    return mixer != nullptr ? mixer->getLane(controller.getSelectedLane()) : nullptr;
}

// Stricter than selectedLane: anchors can be hovered on whichever lane is selected, but only a
// spline lane can be recorded.
const dsp_core::Lane* MorphEditTool::recordableLane() const
{
    const auto* lane = selectedLane();
    return lane != nullptr && lane->contentType == dsp_core::LaneContentType::Spline ? lane : nullptr;
}

int MorphEditTool::findAnchorAtScreenPosition(juce::Point<float> position) const
{
    const auto* lane = selectedLane();
    if (lane == nullptr || plotArea().isEmpty())
        return -1;
    int best = -1;
    // Starts above the radius so that an anchor exactly at the radius still passes the strict
    // comparison. Of two equally near anchors the one with the lower index wins.
    float bestDistance = hitRadius + 1.0f;
    for (size_t i = 0; i < lane->splineAnchors.size(); ++i)
    {
        const auto& a = lane->splineAnchors[i];
        const float d = anchorToScreen(a.x, a.y).getDistanceFrom(position);
        if (d <= hitRadius && d < bestDistance)
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}

// ---- Mouse ---------------------------------------------------------------------------------

void MorphEditTool::mouseMove(const juce::MouseEvent& e)
{
    // The hidden cursor and the active anchor belong to the recording until the release.
    if (recording)
        return;
    const int anchor = findAnchorAtScreenPosition(e.position);
    if (anchor == hoveredAnchor)
        return;
    setMouseCursor(anchor >= 0 ? handCursor() : juce::MouseCursor::NormalCursor);
    setHovered(anchor);
}

void MorphEditTool::mouseExit(const juce::MouseEvent&)
{
    if (hoveredAnchor == -1)
        return;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    setHovered(-1);
}

void MorphEditTool::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The index is -1 when the click missed all anchors.
        if (onContextMenuRequested)
            onContextMenuRequested(e, findAnchorAtScreenPosition(e.position));
        return;
    }
    const auto* lane = recordableLane();
    if (lane == nullptr)
        return;
    const int anchor = findAnchorAtScreenPosition(e.position);
    if (anchor < 0)
        return;

    recordLane = controller.getSelectedLane();
    recordAnchor = anchor;
    // Stays -1 when the lane is not odd or the anchor has no partner; the drag and the release
    // then move this anchor alone.
    mirrorAnchor = -1;
    if (lane->oddSymmetryEnabled)
    {
        const auto pairs = transfer_function_editor::Services::AnchorSymmetryService::buildPairingMap(
            lane->splineAnchors, kPairTolerance);
        if (const auto found = pairs.find(anchor); found != pairs.end())
            mirrorAnchor = found->second;
    }
    // The place at the press becomes the anchor's home, and samples are offsets from it. Starting
    // at (0.2, 0.1) and moving to (0.5, 0.3) records (0.3, 0.2).
    startX = lane->splineAnchors[(size_t) anchor].x;
    startY = lane->splineAnchors[(size_t) anchor].y;
    startTime = clock();
    gestureSamples.clear();
    gestureSamples.reserve((size_t) kMaxSamples);
    // The path starts at home. This also guarantees that the drag has a last sample to compare
    // with.
    gestureSamples.push_back({ 0.0, 0.0 });
    samplesFull = false;
    recording = true;
    setMouseCursor(juce::MouseCursor::NoCursor);

    setHovered(-1);
    if (activeAnchor != anchor)
        setActive(anchor);
    // Opened before the listener is told and before the first drag changes the lane, so that
    // cancelling returns to the state at the press.
    controller.beginGesture(kRecordMorphGesture);
    if (onRecordingChanged)
        onRecordingChanged(recordLane, recordAnchor, mirrorAnchor);
}

void MorphEditTool::mouseDrag(const juce::MouseEvent& e)
{
    if (! recording)
        return;
    // An undo during the recording committed its gesture and went back before it: the
    // recording is over.
    if (! controller.isGestureActive())
    {
        abortRecording();
        return;
    }
    auto* mixer = controller.getLaneMixer();
    // Looked up afresh by the recorded index on each drag, not held from the press, since the
    // controller's edits and undo may change the lanes in between.
    const auto* lane = mixer != nullptr ? mixer->getLane(recordLane) : nullptr;
    if (lane == nullptr || recordAnchor < 0 || recordAnchor >= (int) lane->splineAnchors.size())
        return;
    const auto& anchors = lane->splineAnchors;

    auto [x, y] = screenToAnchor(e.position);
    // Between its neighbours; the upper bound wins where they leave no room.
    if (recordAnchor > 0)
        x = std::max(x, anchors[(size_t) recordAnchor - 1].x + kMinGap);
    // With both bounds the anchor keeps its place in the x order, so recordAnchor goes on naming
    // the same one.
    if (recordAnchor + 1 < (int) anchors.size())
        x = std::min(x, anchors[(size_t) recordAnchor + 1].x - kMinGap);

    // When time or space runs out only the recording of the path stops; the anchor still follows
    // the mouse until the release.
    if (! samplesFull)
    {
        if (clock() - startTime > kMaxRecordMs || gestureSamples.size() >= (size_t) kMaxSamples)
            samplesFull = true;
        else
        {
            // One plot pixel, in curve units.
            const double w = plotArea().getWidth();
            // The axis spans 2 units, so a plot 400 wide gives 0.005. The distance is taken from
            // the last kept sample, so several smaller moves add up until they count.
            const double minStep = w > 1.0 ? 2.0 / w : 2.0;
            const GestureSample offset { x - startX, y - startY };
            if (distance(offset, gestureSamples.back()) >= minStep)
                gestureSamples.push_back(offset);
        }
    }

    auto moved = anchors;
    moved[(size_t) recordAnchor].x = x;
    moved[(size_t) recordAnchor].y = y;
    if (mirrorAnchor >= 0 && mirrorAnchor < (int) moved.size())
    {
        // Odd symmetry turns the partner half a circle about the origin: (0.3, 0.4) puts it at
        // (-0.3, -0.4).
        moved[(size_t) mirrorAnchor].x = -x;
        moved[(size_t) mirrorAnchor].y = -y;
    }
    controller.updateSplineAnchorsDirect(moved, dsp_core::SplineFitConfig {});
}

void MorphEditTool::mouseUp(const juce::MouseEvent& e)
{
    // The gesture can also have been ended from outside with no drag since; there is then nothing
    // left to commit.
    if (recording && ! controller.isGestureActive())
        abortRecording();
    else if (recording)
        finishRecording(e.position);
}

void MorphEditTool::finishRecording(juce::Point<float> releasePoint)
{
    const auto gesture = smoothGesture(gestureSamples);
    auto* mixer = controller.getLaneMixer();
    const auto* lane = mixer != nullptr ? mixer->getLane(recordLane) : nullptr;
    const bool valid = lane != nullptr && recordAnchor >= 0 && recordAnchor < (int) lane->splineAnchors.size();

    // A click without movement has only the starting sample, so the smoothed path is empty.
    // Cancelling keeps it from leaving an undo step or erasing an earlier gesture.
    if (gesture.size() < 2 || ! valid)
    {
        recording = false;
        controller.cancelGesture();
    }
    else
    {
        auto anchors = lane->splineAnchors;
        auto& recorded = anchors[(size_t) recordAnchor];
        // Home is the place at the press, although the anchor still stands where the mouse let go;
        // the morph value below moves it onto the path.
        recorded.homeX = startX;
        recorded.homeY = startY;
        recorded.gesture.samples = gesture;
        if (mirrorAnchor >= 0 && mirrorAnchor < (int) anchors.size())
        {
            auto& mirror = anchors[(size_t) mirrorAnchor];
            mirror.homeX = -startX;
            mirror.homeY = -startY;
            // Taken from the smoothed samples just stored, so the line above that fills them must
            // come first.
            mirror.gesture.samples = recorded.gesture.mirrored();
        }
        controller.updateSplineAnchorsDirect(anchors, dsp_core::SplineFitConfig {});
        // The anchors take their place on the new gesture inside the step, so that its redo
        // shows what the user saw after the release.
        controller.applyMorphValueToAnchors(controller.getMorphValue());
        // Cleared before the commit, so that a lane selection it announces is not taken for a
        // reason to abort.
        recording = false;
        controller.commitGesture(kRecordMorphGesture);
    }

    clearRecordingState();
    if (onRecordingChanged)
        onRecordingChanged(-1, -1, -1);
    if (activeAnchor != -1)
        setActive(-1);
    // Tested after the morph value has moved the anchors, so the anchor just released may no
    // longer lie under the mouse.
    const int hovered = findAnchorAtScreenPosition(releasePoint);
    setMouseCursor(hovered >= 0 ? handCursor() : juce::MouseCursor::NormalCursor);
    if (hovered != hoveredAnchor)
        setHovered(hovered);
}

// ---- Smoothing -----------------------------------------------------------------------------

std::vector<GestureSample> MorphEditTool::smoothGesture(const std::vector<GestureSample>& raw)
{
    // Repeated samples are dropped first, since they would make segments of no length. The rest is
    // then resampled at equal distances along the path, so the speed of the hand leaves no trace.
    // The result is either empty or exactly kGesturePoints long.
    std::vector<GestureSample> kept;
    kept.reserve(raw.size());
    for (const auto& s : raw)
        if (kept.empty() || distance(s, kept.back()) > kSameSample)
            kept.push_back(s);
    const int count = (int) kept.size();
    if (count < 2)
        return {};

    // The distance travelled up to each sample: steps of 1 and 2 give 0, 1, 3.
    std::vector<double> length((size_t) count, 0.0);
    for (int i = 1; i < count; ++i)
        length[(size_t) i] = length[(size_t) i - 1] + distance(kept[(size_t) i], kept[(size_t) i - 1]);
    const double total = length.back();
    if (total < 1.0e-9)
        return {};

    std::vector<GestureSample> points((size_t) kGesturePoints);
    points[0] = { 0.0, 0.0 };
    for (int j = 1; j < kGesturePoints; ++j)
    {
        const double u = j * total / (kGesturePoints - 1);
        const auto above = std::upper_bound(length.begin(), length.end(), u);
        // The segment that holds u. With lengths 0, 1, 3 and u 1.5 it is segment 1, and t is 0.5 /
        // 2 = 0.25. At u 3 the search runs off the end, and the clamp brings it back to segment 1
        // with t 1, the last sample.
        const int k = std::clamp((int) (above - length.begin()) - 1, 0, count - 2);
        const double span = length[(size_t) k + 1] - length[(size_t) k];
        const double t = span > 1.0e-12 ? (u - length[(size_t) k]) / span : 0.0;
        // At either end of the path the missing outer neighbour is replaced by the end sample
        // itself.
        const auto& p0 = kept[(size_t) std::max(k - 1, 0)];
        const auto& p1 = kept[(size_t) k];
        const auto& p2 = kept[(size_t) k + 1];
        const auto& p3 = kept[(size_t) std::min(k + 2, count - 1)];
        // Gives b at t 0 and c at t 1, so the curve passes through the kept samples; a and d only
        // shape the bend between them.
        const auto catmullRom = [t](double a, double b, double c, double d) {
            return 0.5
                   * (2.0 * b + t * (c - a) + t * t * (2.0 * a - 5.0 * b + 4.0 * c - d)
                      + t * t * t * (3.0 * b - a - 3.0 * c + d));
        };
        points[(size_t) j] = { catmullRom(p0.x, p1.x, p2.x, p3.x), catmullRom(p0.y, p1.y, p2.y, p3.y) };
    }
    const auto origin = points[0];
    for (auto& p : points)
        p = { p.x - origin.x, p.y - origin.y };
    return points;
}
