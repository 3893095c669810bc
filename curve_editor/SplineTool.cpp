/*
 * Edits the spline anchors of the selected lane by mouse and keys. The tool works on its own copy
 * of the anchors, sorted by x, with a parallel list of stable ids; an edit changes the copy, apply
 * hands it to the controller, and a gesture around both makes the undo step. Selection, pairs and
 * drag maps hold indices into the copy, so they must be rebuilt or cleared when anchors are
 * inserted or removed. On an odd lane, paired anchors are kept mirrored through the origin. The
 * overlay is told about changes by id, never by index.
 */
#include "curve_editor/SplineTool.h"

#include "curve_editor/services/AnchorSymmetryService.h"
#include "dsp/services/AnchorConstraintService.h"
#include "dsp/services/SplineFitter.h"
#include "dsp/services/SymmetryAnalyzer.h"
#include "ui_core/WaveformVisualizer.h"

#include <algorithm>
#include <cmath>

namespace
{
using transfer_function_editor::SplineStateUpdate;
using transfer_function_editor::Services::AnchorSymmetryService;
using DisplayScale = ui_core::WaveformVisualizer::DisplayScale;

const juce::String kDragAnchor("Drag Anchor");
const juce::String kDragAnchors("Drag Anchors");
const juce::String kNudgeAnchors("Nudge Anchors");
const juce::String kAddAnchor("Add Anchor");
const juce::String kRemoveAnchor("Remove Anchor");
const juce::String kDeleteAnchors("Delete Anchors");
const juce::String kEnforceSymmetry("Enforce Anchor Symmetry");

// Thresholds of the odd-symmetry analysis a lane gets when the tool first meets it.
const dsp_core::Services::SymmetryAnalyzer::Config kOddAnalysis { 0.99, 0.9, 128 };

dsp_core::SplineAnchor newAnchorAt(juce::Point<double> p)
{
    dsp_core::SplineAnchor a;
    a.x = p.x;
    a.y = p.y;
    return a;
}

juce::Point<double> positionOf(const dsp_core::SplineAnchor& a)
{
    return { a.x, a.y };
}

// Stable, so anchors with equal x keep their order and the parallel id list still fits them.
void sortByX(std::vector<dsp_core::SplineAnchor>& anchors)
{
    std::stable_sort(anchors.begin(), anchors.end(),
                     [](const dsp_core::SplineAnchor& a, const dsp_core::SplineAnchor& b) { return a.x < b.x; });
}
} // namespace

SplineTool::SplineTool(transfer_function_editor::Controllers::CurveEditorController& c) : EditingToolBase(c)
{
    setWantsKeyboardFocus(true);
    setInterceptsMouseClicks(true, false);
}

SplineTool::~SplineTool()
{
    splineChangedToken.reset();
    laneSelectionToken.reset();
    stopTimer();
}

// ---- Activation --------------------------------------------------------------------------------

void SplineTool::activate(const transfer_function_editor::Snapshot&)
{
    // Subscribed before the anchors are loaded, because a lane without stored anchors gets its
    // fitted ones through this event.
    splineChangedToken = controller.subscribeSplineChanged([this](const tfe::events::SplineChanged& e) {
        if (! e.splineMode || applyingSplineChange)
            return;
        // Set while the event is taken over, so that a nested event is ignored by the test above.
        applyingSplineChange = true;
        anchors = e.anchors;
        // Ids are made only when there are none. An event that arrives later replaces the anchors
        // and leaves the ids by position, so the overlay's selection and hover stay attached.
        if (anchorIds.empty())
            for (std::size_t i = 0; i < anchors.size(); ++i)
                anchorIds.push_back(nextAnchorId++);
        applyingSplineChange = false;
    });
    loadAnchorsForCurrentLane();
    clearSelection();
    // A new lane starts from nothing: old indices and ids mean nothing there, and numbering begins
    // at 0 again. Pairs come last, since they are built from the anchors just loaded.
    laneSelectionToken = controller.subscribeLaneSelectionChanged([this](const tfe::events::LaneSelectionChanged&) {
        anchors.clear();
        anchorIds.clear();
        nextAnchorId = 0;
        clearSelection();
        hoveredAnchor = -1;
        loadAnchorsForCurrentLane();
        createAnchorPairs();
    });
    controller.addSymmetryListener(this); // a listener list keeps no duplicates
    if (isOddLane())
    {
        // Symmetry comes first because it may replace the whole anchor list, and the pairs hold
        // indices into that list.
        enforceAnchorSymmetryDirect();
        createAnchorPairs();
    }
    // JUCE grants the keyboard focus only to a component that is on screen.
    if (isShowing())
        grabKeyboardFocus();
}

void SplineTool::deactivate()
{
    // An open gesture, such as a nudge still waiting for its idle time, is committed here, so the
    // edit is kept as an undo step when the tool is left.
    if (controller.isGestureActive())
    {
        stopTimer();
        controller.commitGesture(kNudgeAnchors);
    }
    clearSelection();
    controller.removeSymmetryListener(this);
    anchorPairs.clear();
    bandActive = false;
    bandRect = {};
    anchors.clear();
    anchorIds.clear();
    hoveredAnchor = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    splineChangedToken.reset();
    laneSelectionToken.reset();
}

juce::String SplineTool::getContextualDragInfo() const
{
    if (dragAnchorId < 0)
        return {};
    return juce::String::formatted("X: %.2f  Y: %.2f", dragPosition.x, dragPosition.y);
}

// Fills the anchors from the lane when it is a spline lane that has some. In other cases the
// odd-symmetry flag is first derived from the curve and a spline is then fitted to it; the flag is
// set before the fit. With no valid lane the fit is still requested.
void SplineTool::loadAnchorsForCurrentLane()
{
    auto* mixer = controller.getLaneMixer();
    const int lane = controller.getSelectedLane();
    if (mixer != nullptr && lane >= 0 && lane < mixer->getNumLanes())
    {
        auto* l = mixer->getLane(lane);
        if (l->contentType == dsp_core::LaneContentType::Spline && ! l->splineAnchors.empty())
        {
            anchors = l->splineAnchors;
            // With 5 ids and 4 anchors the list grows to 9 and is then cut to its first 4, so
            // reloading a lane keeps the earlier ids by position instead of renumbering.
            for (std::size_t i = 0; i < anchors.size(); ++i)
                anchorIds.push_back(nextAnchorId++);
            // Only the leading ids are ever read: repeated refreshes must not grow the list.
            anchorIds.resize(anchors.size());
            return;
        }
        // During a restore the lane's flag is not derived again, so the analysis cannot override
        // the state being restored.
        if (! controller.isRestoringSnapshot())
        {
            const auto result = dsp_core::Services::SymmetryAnalyzer::analyzeOddSymmetry(l->curve, kOddAnalysis);
            mixer->setLaneOddSymmetryEnabled(lane, result.classification == 0);
        }
    }
    // The fitted anchors arrive through the SplineChanged subscription.
    controller.applySplineFit(fitConfig);
}

// ---- Helpers -----------------------------------------------------------------------------------

bool SplineTool::hasValidLane() const
{
    const auto* mixer = controller.getLaneMixer();
    const int lane = controller.getSelectedLane();
    return mixer != nullptr && lane >= 0 && lane < mixer->getNumLanes();
}

bool SplineTool::isOddLane() const
{
    return hasValidLane() && controller.getLaneMixer()->isLaneOddSymmetryEnabled(controller.getSelectedLane());
}

// Returns -1, the overlay's value for none, for an invalid index and for an anchor that has no id
// yet, since the id list can be the shorter one.
int SplineTool::idOf(int index) const
{
    if (! isValidIndex(index) || index >= (int) anchorIds.size())
        return -1;
    return anchorIds[(std::size_t) index];
}

int SplineTool::partnerOf(int index) const
{
    const auto found = anchorPairs.find(index);
    return found != anchorPairs.end() && found->second >= 0 ? found->second : -1;
}

// Positions within kMinGap of the centre belong to neither side, so a tiny offset does not make a
// centre anchor a left or right one.
int SplineTool::sideOf(double x) noexcept
{
    return x < -kMinGap ? -1 : (x > kMinGap ? 1 : 0);
}

void SplineTool::apply()
{
    controller.updateSplineAnchorsDirect(anchors, fitConfig);
}

// Only the fields named by the flags count for the receiver. Raising a flag with its argument left
// out therefore clears that state: no hovered anchor, no pressed anchor or an empty band.
void SplineTool::sendState(int flags, int hoveredId, int pressedId, juce::Rectangle<float> rect)
{
    if (! onStateUpdate)
        return;
    SplineStateUpdate update;
    update.flags = flags;
    update.hoveredId = hoveredId;
    update.pressedId = pressedId;
    update.selectionRect = rect;
    onStateUpdate(update);
}

double SplineTool::snapToGrid(double v) const
{
    // On a grid of 0.25 the value 0.4 is 1.6 steps, rounds to 2 and gives 0.5. A grid size of zero
    // or less leaves the value as it is.
    const double g = controller.getGridSnap().gridSize;
    return g > 0.0 ? std::round(v / g) * g : v;
}

// The warp works on the 0 to 1 range, so it is applied between the two conversions. On a linear
// plot at (10, 20), 200 by 100, the anchor (0.5, -0.5) lands on pixel (160, 95).
juce::Point<float> SplineTool::anchorToPixel(juce::Point<double> anchor) const
{
    if (plotArea.getWidth() <= 0.0f || plotArea.getHeight() <= 0.0f)
        return {};
    double u = (anchor.x + 1.0) * 0.5;
    double v = (anchor.y + 1.0) * 0.5;
    if (logX)
        u = ui_core::WaveformVisualizer::applyDisplayScale(u, DisplayScale::Log);
    if (logY)
        v = ui_core::WaveformVisualizer::applyDisplayScale(v, DisplayScale::Log);
    return { plotArea.getX() + (float) u * plotArea.getWidth(),
             plotArea.getY() + (1.0f - (float) v) * plotArea.getHeight() };
}

// Inverse of anchorToPixel. It divides by the plot's size, so callers must check that the area is
// not empty. Positions outside the plot are clamped to its edge, after the warp is undone.
juce::Point<double> SplineTool::pixelToAnchor(juce::Point<float> pixel) const
{
    double u = (pixel.x - plotArea.getX()) / (double) plotArea.getWidth();
    double v = 1.0 - (pixel.y - plotArea.getY()) / (double) plotArea.getHeight();
    if (logX)
        u = ui_core::WaveformVisualizer::inverseDisplayScale(u, DisplayScale::Log);
    if (logY)
        v = ui_core::WaveformVisualizer::inverseDisplayScale(v, DisplayScale::Log);
    const double x = 2.0 * std::clamp(u, 0.0, 1.0) - 1.0;
    const double y = v < 0.0 ? -1.0 : (v > 1.0 ? 1.0 : 2.0 * v - 1.0);
    return { x, y };
}

// ---- Selection and picking ---------------------------------------------------------------------

void SplineTool::setSelectedAnchors(const std::set<int>& indices, int primary)
{
    // On an odd lane each selected anchor brings its partner along: with 0 and 4 paired, asking
    // for 0 selects both. Deleting and dragging rely on this.
    std::set<int> next = indices;
    if (isOddLane())
        for (const int i : indices)
            if (const int p = partnerOf(i); p >= 0)
                next.insert(p);
    // An unchanged selection sends nothing to the overlay. Code that needs a fresh report must
    // empty selectedAnchors first.
    if (next == selectedAnchors && primary == primaryAnchor)
        return;
    selectedAnchors = std::move(next);
    primaryAnchor = primary;
    if (! onStateUpdate)
        return;
    SplineStateUpdate update;
    update.flags = SplineStateUpdate::PrimaryChanged | SplineStateUpdate::SelectionChanged;
    for (const int i : selectedAnchors)
        if (const int id = idOf(i); id >= 0)
            update.selectedIds.insert(id);
    update.primaryId = idOf(primaryAnchor);
    onStateUpdate(update);
}

// Picks the nearest anchor within the radius; at equal distance the lower index wins. An empty
// plot area is refused because anchorToPixel then puts all anchors at (0, 0), where a pointer near
// that corner would hit them.
int SplineTool::findAnchorAtPosition(juce::Point<float> position, float radius) const
{
    if (anchors.empty() || plotArea.getWidth() <= 0.0f || plotArea.getHeight() <= 0.0f)
        return -1;
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < (int) anchors.size(); ++i)
    {
        const float d = anchorToPixel(positionOf(anchors[(std::size_t) i])).getDistanceFrom(position);
        if (d <= radius && (best < 0 || d < bestDistance))
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Appends the anchor, sorts the list and finds the anchor again by position, since sorting moves
// it. The new id goes in at the index found, which keeps both lists parallel. The returned index
// holds only until the next insertion or removal.
int SplineTool::insertAnchorAndAssignId(juce::Point<double> position)
{
    // Ids of anchors that had none yet, so the new id lands beside its own anchor.
    while (anchorIds.size() < anchors.size())
        anchorIds.push_back(nextAnchorId++);
    anchors.push_back(newAnchorAt(position));
    sortByX(anchors);
    for (int i = 0; i < (int) anchors.size(); ++i)
    {
        if (positionOf(anchors[(std::size_t) i]).getDistanceFrom(position) <= kMinGap)
        {
            anchorIds.insert(anchorIds.begin() + i, nextAnchorId++);
            return i;
        }
    }
    return -1;
}

// Takes the anchor and its id out together. Later indices move down by one, so callers must remove
// from the highest index down and then renew the pairs and the selection.
void SplineTool::removeAnchorAt(int index)
{
    if (! isValidIndex(index))
        return;
    anchors.erase(anchors.begin() + index);
    if (index < (int) anchorIds.size())
        anchorIds.erase(anchorIds.begin() + index);
}

// ---- Mouse -------------------------------------------------------------------------------------

void SplineTool::mouseDown(const juce::MouseEvent& e)
{
    // Handled before picking, so a right press leaves the selection and any band as they are.
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick(e);
        return;
    }

    const int f = findAnchorAtPosition(e.position, hitRadius);
    if (f < 0)
    {
        // A press on empty plot starts a rubber band. Ctrl keeps the present selection so that the
        // band can add to it.
        if (! e.mods.isCtrlDown())
            clearSelection();
        bandActive = true;
        bandRect = {};
        bandStart = e.position;
        return;
    }

    // Ctrl toggles the anchor and starts no drag. After a removal the lowest remaining index
    // becomes the primary one, or -1 when none is left.
    if (e.mods.isCtrlDown())
    {
        auto selection = selectedAnchors;
        int primary = f;
        if (selection.erase(f) != 0)
            primary = selection.empty() ? -1 : *selection.begin();
        else
            selection.insert(f);
        setSelectedAnchors(selection, primary);
        return;
    }

    // Shift adds the whole range between the primary anchor and the pressed one: primary 2 and a
    // press on 5 add 2 to 5. The primary stays, so the next Shift press measures from the same
    // anchor.
    if (e.mods.isShiftDown() && primaryAnchor >= 0)
    {
        auto selection = selectedAnchors;
        for (int i = std::min(f, primaryAnchor); i <= std::max(f, primaryAnchor); ++i)
            selection.insert(i);
        setSelectedAnchors(selection, primaryAnchor);
        return;
    }

    // Pressing an anchor that is already selected keeps the group, so that all of it can be
    // dragged; only the primary changes.
    if (selectedAnchors.count(f) != 0)
        setSelectedAnchors(selectedAnchors, f);
    else
        setSelectedAnchors({ f }, f);

    // A nudge still waiting for its idle time is its own step, not part of this drag.
    commitPendingNudge();

    dragIndex = f;
    isDragging = true;
    dragMoved = false;
    dragAnchorId = idOf(f);
    dragPosition = positionOf(anchors[(std::size_t) f]);
    controller.beginGesture(selectedAnchors.size() < 2 ? kDragAnchor : kDragAnchors);

    // Maps left from an earlier drag would move anchors that are not part of this one, so they are
    // emptied before being filled from the selection.
    dragStartPositions.clear();
    dragStartHomes.clear();
    idealPositions.clear();
    dragStartSides.clear();
    const bool odd = isOddLane();
    for (const int k : selectedAnchors)
    {
        if (! isValidIndex(k))
            continue;
        const auto& a = anchors[(std::size_t) k];
        dragStartPositions[k] = positionOf(a);
        idealPositions[k] = positionOf(a);
        // Only anchors with a recorded gesture of at least two samples have a home that must
        // travel with them.
        if (a.gesture.samples.size() > 1)
            dragStartHomes[k] = { a.homeX, a.homeY };
        // The side is fixed at the press. An anchor that crosses the centre during the drag thus
        // keeps its group and does not suddenly change direction.
        if (odd)
            dragStartSides[k] = sideOf(a.x);
    }
    // Movement is measured from the primary anchor, not from the press point, so the first update
    // brings that anchor to the pointer even if the press was slightly off it.
    dragReference = isValidIndex(primaryAnchor) ? positionOf(anchors[(std::size_t) primaryAnchor]) : dragPosition;
    sendState(SplineStateUpdate::PressedChanged, -1, dragAnchorId);
    setMouseCursor(juce::MouseCursor::NoCursor);
}

void SplineTool::mouseDrag(const juce::MouseEvent& e)
{
    if (bandActive)
    {
        // The band is tested afresh on each event, so anchors it no longer covers drop out. Its
        // left and top edges count as inside, its right and bottom edges do not. With Ctrl the
        // present selection is merged in, so anchors once covered stay selected.
        bandRect = juce::Rectangle<float>(bandStart, e.position);
        std::set<int> selection;
        for (int i = 0; i < (int) anchors.size(); ++i)
        {
            const auto p = anchorToPixel(positionOf(anchors[(std::size_t) i]));
            if (p.x >= bandRect.getX() && p.x < bandRect.getRight() && p.y >= bandRect.getY()
                && p.y < bandRect.getBottom())
                selection.insert(i);
        }
        if (e.mods.isCtrlDown())
            selection.insert(selectedAnchors.begin(), selectedAnchors.end());
        setSelectedAnchors(selection, selection.empty() ? -1 : *selection.begin());
        sendState(SplineStateUpdate::SelectionRectChanged, -1, -1, bandRect);
        return;
    }
    if (! isDragging)
        return;
    // An undo or a restore during the drag closed its gesture and may have shortened the
    // anchors under it: the drag ends there, and the anchors stay as restored.
    if (! controller.isGestureActive() || ! isValidIndex(dragIndex))
    {
        endDrag(e.position);
        return;
    }

    // Set before the rate limit below, so a short drag whose updates are all skipped still counts
    // as a drag and not as a click.
    dragMoved = true;
    const double now = clock();
    if (now - lastDragUpdateMs < kDragIntervalMs)
        return;
    lastDragUpdateMs = now;
    if (plotArea.getWidth() <= 0.0f || plotArea.getHeight() <= 0.0f)
        return;

    const auto pointer = pixelToAnchor(e.position);
    const bool alt = e.mods.isAltDown();
    // The reference follows the primary's ideal position, so this is the distance still open, not
    // the distance since the press. Alt covers a tenth of it per update: a gap of 0.2 moves by
    // 0.02.
    auto delta = pointer - dragReference;
    if (alt)
        delta *= 0.1;
    const auto& grid = controller.getGridSnap();
    // Alt inverts snapping: it suspends an enabled grid and switches on a disabled one.
    if (grid.snapEnabled != alt && grid.gridSize > 0.0)
    {
        // The target is snapped rather than the movement. From 0.1 towards 0.4 on a grid of 0.25
        // the target becomes 0.5 and the movement 0.4, so the primary meets the grid and the
        // others keep their distance to it.
        const auto target = dragReference + delta;
        delta = juce::Point<double>(snapToGrid(target.x), snapToGrid(target.y)) - dragReference;
    }

    const bool odd = isOddLane();
    const auto atOrigin = [this](int k) { return AnchorSymmetryService::isAtOrigin(anchors[(std::size_t) k]); };
    const auto sideAt = [this](int k) {
        const auto found = dragStartSides.find(k);
        return found != dragStartSides.end() ? found->second : sideOf(anchors[(std::size_t) k].x);
    };

    bool moved = false;
    // On an odd lane the movement applies to the primary's side, and the other side mirrors it.
    // Adding the same movement to both halves would break the symmetry.
    if (odd && isValidIndex(primaryAnchor))
    {
        const int u = sideAt(primaryAnchor);
        std::vector<int> same, opposite;
        for (const int k : selectedAnchors)
        {
            if (! isValidIndex(k))
                continue;
            const int s = sideAt(k);
            if (s == u)
                same.push_back(k);
            else if (s != 0)
                opposite.push_back(k);
        }
        if (! same.empty())
        {
            const std::set<int> sameSet(same.begin(), same.end());
            // An unpaired anchor at the origin is its own mirror image and is pinned there.
            for (const int k : same)
                idealPositions[k] = atOrigin(k) && partnerOf(k) < 0 ? juce::Point<double>() : idealPositions[k] + delta;
            // An opposite anchor whose partner is not on the moving side keeps its ideal position.
            // With a centre anchor as primary, the pairs left and right of it therefore stay where
            // they are.
            for (const int k : opposite)
            {
                const int p = partnerOf(k);
                if (p >= 0 && sameSet.count(p) != 0)
                    idealPositions[k] = -idealPositions[p];
                else if (p < 0 && atOrigin(k))
                    idealPositions[k] = {};
            }
            moved = true;
        }
    }
    // Used when the lane is not odd or has no valid primary anchor: the whole selection moves by
    // the same amount.
    if (! moved)
    {
        for (const int k : selectedAnchors)
        {
            if (! isValidIndex(k))
                continue;
            idealPositions[k] = odd && atOrigin(k) && partnerOf(k) < 0 ? juce::Point<double>()
                                                                       : idealPositions[k] + delta;
        }
        // Partners outside the selection are given a mirrored ideal position too, so that they
        // follow.
        if (odd)
            for (const int k : selectedAnchors)
                if (const int p = partnerOf(k); p >= 0 && selectedAnchors.count(p) == 0 && isValidIndex(k))
                    idealPositions[p] = -idealPositions[k];
    }

    // Ideal positions ignore the neighbours; the projection turns them into allowed ones with
    // kMinGap. They are kept between updates, so an anchor held at 0.4 with an ideal of 0.5
    // follows a pointer that comes back to 0.45 from there, without a lasting offset.
    std::map<int, dsp_core::Services::AnchorConstraintService::Point> ideal;
    for (const auto& [k, p] : idealPositions)
        ideal[k] = { p.x, p.y };
    const auto projected = dsp_core::Services::AnchorConstraintService::projectIdealToActual(ideal, anchors,
                                                                                             selectedAnchors, kMinGap);
    for (const auto& [k, x] : projected.x)
        anchors[(std::size_t) k].x = x;
    for (const auto& [k, y] : projected.y)
        anchors[(std::size_t) k].y = y;

    // The home moves by the same distance as its anchor since the press: a home of 0.1 with an
    // anchor dragged from 0.2 to 0.5 becomes 0.4. Starting from the stored values avoids summing
    // up errors over many updates.
    for (const auto& [k, home] : dragStartHomes)
    {
        if (! isValidIndex(k))
            continue;
        auto& a = anchors[(std::size_t) k];
        const auto start = dragStartPositions[k];
        a.homeX = home.x + (a.x - start.x);
        a.homeY = home.y + (a.y - start.y);
    }

    // The projection can limit two partners differently. Averaging restores the mirror: x values
    // of 0.4 and -0.36 become 0.38 and -0.38. The set of finished indices keeps a pair from being
    // handled twice.
    if (odd)
    {
        std::set<int> done;
        for (const auto& [k, p] : idealPositions)
        {
            const int partner = partnerOf(k);
            if (partner < 0 || done.count(k) != 0 || idealPositions.count(partner) == 0 || ! isValidIndex(k)
                || ! isValidIndex(partner))
                continue;
            auto& a = anchors[(std::size_t) k];
            auto& b = anchors[(std::size_t) partner];
            const double ax = (a.x - b.x) * 0.5, ay = (a.y - b.y) * 0.5;
            a.x = ax;
            a.y = ay;
            b.x = -ax;
            b.y = -ay;
            done.insert(k);
            done.insert(partner);
        }
    }

    // Takes the ideal and not the projected position, so that blocked movement is not counted
    // again in the next update.
    if (idealPositions.count(primaryAnchor) != 0)
        dragReference = idealPositions[primaryAnchor];
    dragPosition = positionOf(anchors[(std::size_t) dragIndex]);
    apply();
}

void SplineTool::mouseUp(const juce::MouseEvent& e)
{
    if (bandActive)
    {
        bandActive = false;
        bandRect = {};
        sendState(SplineStateUpdate::SelectionRectChanged);
    }
    if (! isDragging)
        return;
    // The gesture was closed from elsewhere, so nothing is applied: the tool's anchors must not
    // overwrite the restored ones.
    if (! controller.isGestureActive() || ! isValidIndex(dragIndex))
    {
        endDrag(e.position);
        return;
    }

    apply();
    if (! dragMoved)
    {
        // A plain click leaves no step. Going back to the start state reloads this tool,
        // which must not lose the selection the click just made.
        const auto selection = selectedAnchors;
        const int primary = primaryAnchor;
        controller.cancelGesture();
        std::set<int> valid;
        // Cancelling can reload the anchors, so indices are checked against the list as it is now.
        for (const int k : selection)
            if (isValidIndex(k))
                valid.insert(k);
        setSelectedAnchors(valid, isValidIndex(primary) ? primary : -1);
    }
    else if (controller.isGestureActive())
        controller.commitGesture(selectedAnchors.size() < 2 ? kDragAnchor : kDragAnchors);
    endDrag(e.position);
}

// Common end of a drag, whether committed, cancelled or broken off. Hover is looked up again at
// the end because mouseMove does not update it while a drag is running.
void SplineTool::endDrag(juce::Point<float> pointer)
{
    sendState(SplineStateUpdate::PressedChanged);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    dragIndex = -1;
    isDragging = false;
    dragAnchorId = -1;
    dragStartPositions.clear();
    dragStartHomes.clear();
    idealPositions.clear();
    dragStartSides.clear();
    updateHover(pointer);
}

void SplineTool::updateHover(juce::Point<float> position)
{
    const int f = findAnchorAtPosition(position, hitRadius);
    // Compared by index, so the cursor and the overlay change only when the pointer reaches
    // another anchor or leaves one.
    if (f == hoveredAnchor)
        return;
    hoveredAnchor = f;
    setMouseCursor(f >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    sendState(SplineStateUpdate::HoverChanged, idOf(f));
}

void SplineTool::mouseMove(const juce::MouseEvent& e)
{
    if (! isDragging)
        updateHover(e.position);
}

void SplineTool::mouseExit(const juce::MouseEvent&)
{
    if (hoveredAnchor < 0)
        return;
    hoveredAnchor = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    sendState(SplineStateUpdate::HoverChanged);
}

void SplineTool::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int f = findAnchorAtPosition(e.position, hitRadius);
    if (f >= 0)
        removeAnchorByDoubleClick(f);
    else if (plotArea.getWidth() > 0.0f && plotArea.getHeight() > 0.0f)
        addAnchorsAt(pixelToAnchor(e.position));
}

void SplineTool::addAnchorsAt(juce::Point<double> p)
{
    const auto& grid = controller.getGridSnap();
    if (grid.snapEnabled && grid.gridSize > 0.0)
        p = { snapToGrid(p.x), snapToGrid(p.y) };

    const bool odd = isOddLane();
    // A point on an odd lane brings its mirror image -p. Only the exact origin is added alone, as
    // it would be its own twin.
    const bool pair = odd && ! (p.x == 0.0 && p.y == 0.0);
    const int count = (int) anchors.size();
    // Two places must be free for a pair and one for a single anchor, so a pair is refused as a
    // whole rather than added by half.
    if (count > (pair ? kMaxAnchors - 2 : kMaxAnchors - 1))
    {
        if (onStatusMessage)
            onStatusMessage("Maximum " + juce::String(kMaxAnchors) + " control points");
        return;
    }

    // The waiting nudge is closed first; otherwise the new anchor would fall into its gesture.
    commitPendingNudge();
    controller.beginGesture();
    if (pair)
    {
        const int first = insertAnchorAndAssignId(p);
        if (first < 0)
        {
            controller.cancelGesture();
            return;
        }
        if (insertAnchorAndAssignId(-p) < 0)
        {
            // Without its mirror image the first anchor must not stay, so it is taken out before
            // the gesture is cancelled.
            removeAnchorAt(first);
            controller.cancelGesture();
            return;
        }
    }
    else if (insertAnchorAndAssignId(p) < 0)
    {
        controller.cancelGesture();
        return;
    }

    // The index is looked up again because adding the mirror image may have shifted it: an anchor
    // at x 0.5 moves up by one when its twin goes in at -0.5.
    int j = -1;
    for (int i = 0; i < (int) anchors.size() && j < 0; ++i)
        if (positionOf(anchors[(std::size_t) i]).getDistanceFrom(p) <= kMinGap)
            j = i;
    if (j < 0)
    {
        controller.cancelGesture();
        return;
    }
    apply();
    if (odd)
        createAnchorPairs();
    controller.commitGesture(pair ? kAddAnchor + "s" : kAddAnchor);
    // Selected after the pairs are rebuilt, so that on an odd lane the twin joins the selection.
    setSelectedAnchors({ j }, j);
}

void SplineTool::removeAnchorByDoubleClick(int index)
{
    const int partner = partnerOf(index);
    // Two anchors must remain: a single removal needs at least 3 and a pair at least 4.
    if ((int) anchors.size() < (partner >= 0 ? 4 : 3))
    {
        if (onStatusMessage)
            onStatusMessage("Minimum " + juce::String(kMinAnchors) + " control points required");
        return;
    }
    commitPendingNudge();
    controller.beginGesture();
    if (partner >= 0)
    {
        anchorPairs.erase(index);
        anchorPairs.erase(partner);
    }
    // The higher index goes first, so the lower one still points at its anchor: for 1 and 4, first
    // 4, then 1. Without a partner the maximum is the index itself.
    removeAnchorAt(std::max(index, partner));
    if (partner >= 0)
        removeAnchorAt(std::min(index, partner));
    if (isOddLane())
        createAnchorPairs();
    apply();
    controller.commitGesture(partner >= 0 ? kRemoveAnchor + "s" : kRemoveAnchor);
    clearSelection();
}

// ---- Keys ----------------------------------------------------------------------------------------

bool SplineTool::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    const int code = key.getKeyCode();

    // Delete and Escape act only without modifiers and with a selection, so other combinations are
    // not consumed here.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain
        && ! selectedAnchors.empty())
        return deleteSelection();
    if (code == juce::KeyPress::escapeKey && plain && ! selectedAnchors.empty())
    {
        clearSelection();
        return true;
    }

    // Arrow keys need a primary anchor. Returning false leaves the key to other components.
    if (! isValidIndex(primaryAnchor))
        return false;
    const double step = mods.isShiftDown() ? 0.001 : 0.01;
    if (code == juce::KeyPress::leftKey)
        return nudge(-step, 0.0);
    if (code == juce::KeyPress::rightKey)
        return nudge(step, 0.0);
    if (code == juce::KeyPress::upKey)
        return nudge(0.0, step);
    if (code == juce::KeyPress::downKey)
        return nudge(0.0, -step);
    return false;
}

bool SplineTool::deleteSelection()
{
    const bool odd = isOddLane();
    // A set, so a partner that is also selected is counted and removed only once.
    std::set<int> doomed;
    for (const int k : selectedAnchors)
    {
        if (! isValidIndex(k))
            continue;
        doomed.insert(k);
        if (odd)
            if (const int p = partnerOf(k); p >= 0 && isValidIndex(p))
                doomed.insert(p);
    }
    // At least two anchors must remain: with 5 anchors, deleting 4 is refused. The key still
    // counts as handled.
    if ((int) anchors.size() - (int) doomed.size() <= 1)
    {
        if (onStatusMessage)
            onStatusMessage("Cannot delete: minimum " + juce::String(kMinAnchors) + " control points required");
        return true;
    }
    commitPendingNudge();
    controller.beginGesture();
    for (const int k : doomed)
        anchorPairs.erase(k);
    // From the highest index down, so that the indices still to be removed stay right.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        removeAnchorAt(*it);
    if (odd)
        createAnchorPairs();
    apply();
    controller.commitGesture(kDeleteAnchors);
    clearSelection();
    return true;
}

bool SplineTool::nudge(double dx, double dy)
{
    // The first key press opens the gesture and later ones reuse it, so a run of presses becomes
    // one undo step.
    if (! controller.isGestureActive())
        controller.beginGesture(kNudgeAnchors);

    // Keeps the anchor in [-1, 1] and kMinGap away from both neighbours, so nudging cannot change
    // the order by x that indices and ids depend on.
    const auto moveBy = [this](int k, double ddx, double ddy) {
        auto& a = anchors[(std::size_t) k];
        double x = std::clamp(a.x + ddx, -1.0, 1.0);
        if (k > 0)
            x = std::max(x, anchors[(std::size_t) k - 1].x + kMinGap);
        if (k + 1 < (int) anchors.size())
            x = std::min(x, anchors[(std::size_t) k + 1].x - kMinGap);
        a.x = x;
        a.y = std::clamp(a.y + ddy, -1.0, 1.0);
    };

    const bool odd = isOddLane();
    const int partner = odd ? partnerOf(primaryAnchor) : -1;
    auto& primary = anchors[(std::size_t) primaryAnchor];
    // An unpaired origin anchor cannot move without breaking odd symmetry, so it is set to exactly
    // zero.
    if (odd && AnchorSymmetryService::isAtOrigin(primary) && partner < 0)
    {
        primary.x = 0.0;
        primary.y = 0.0;
    }
    else
    {
        moveBy(primaryAnchor, dx, dy);
        if (partner >= 0 && isValidIndex(partner))
            moveBy(partner, -dx, -dy);
    }
    apply();
    // Each press restarts the idle time; the step is committed only after a pause of kNudgeIdleMs.
    startTimer(kNudgeIdleMs);
    return true;
}

void SplineTool::timerCallback()
{
    stopTimer();
    if (controller.isGestureActive())
        controller.commitGesture(kNudgeAnchors);
}

void SplineTool::commitPendingNudge()
{
    // A running timer is the sign of a nudge not yet committed. Calling the callback directly
    // commits it now and stops the timer.
    if (isTimerRunning())
        timerCallback();
}

// ---- Symmetry ------------------------------------------------------------------------------------

void SplineTool::createAnchorPairs()
{
    // Pairs are indices, so this must run after each insertion or removal on an odd lane. On other
    // lanes the map stays empty.
    anchorPairs.clear();
    if (isOddLane())
        anchorPairs = AnchorSymmetryService::buildPairingMap(anchors, kPairTolerance);
}

// Replaces the anchors by their symmetric form and applies it, carrying ids over. It opens no
// gesture; a caller that wants an undo step must do so. An empty result leaves everything as it
// was.
void SplineTool::enforceAnchorSymmetryDirect()
{
    if (anchors.empty())
        return;
    auto result = AnchorSymmetryService::enforceSymmetry(anchors);
    if (result.empty())
        return;
    dsp_core::Services::SplineFitter::computeTangents(result, fitConfig);

    std::vector<int> ids;
    ids.reserve(result.size());
    // Marks ids already handed on, so two new anchors at the same place cannot both get the same
    // one.
    std::vector<bool> taken(anchors.size(), false);
    for (const auto& r : result)
    {
        int id = -1;
        for (std::size_t i = 0; i < anchors.size(); ++i)
        {
            if (taken[i] || i >= anchorIds.size())
                continue;
            // An anchor that kept its place keeps its id. If (0.5, 0.2) has id 3 and its missing
            // mirror image is added, the first stays 3 and (-0.5, -0.2) gets the next free id.
            if (std::abs(anchors[i].x - r.x) < 1.0e-4 && std::abs(anchors[i].y - r.y) < 1.0e-4)
            {
                id = anchorIds[i];
                taken[i] = true;
                break;
            }
        }
        ids.push_back(id >= 0 ? id : nextAnchorId++);
    }
    anchorIds = std::move(ids);
    anchors = std::move(result);
    apply();
}

void SplineTool::oddSymmetrySettingsChanged()
{
    if (controller.isRestoringSnapshot())
    {
        createAnchorPairs(); // empties the pairs when the lane is not odd
        return;
    }
    if (isOddLane())
    {
        // Inside a gesture the correction becomes part of that step; otherwise it gets a step of
        // its own.
        if (controller.isGestureActive())
        {
            enforceAnchorSymmetryDirect();
        }
        else
        {
            controller.beginGesture();
            enforceAnchorSymmetryDirect();
            controller.commitGesture(kEnforceSymmetry);
        }
        createAnchorPairs();
    }
    else
    {
        anchorPairs.clear();
    }
    if (! selectedAnchors.empty())
    {
        // Applied again so that partners join (or leave) the selection.
        const auto selection = selectedAnchors;
        const int primary = primaryAnchor;
        // Emptied first, because setSelectedAnchors returns early on an unchanged selection and
        // the overlay would miss ids that were just replaced.
        selectedAnchors.clear();
        setSelectedAnchors(selection, primary);
    }
}
