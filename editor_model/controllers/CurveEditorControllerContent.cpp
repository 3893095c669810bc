/*
 * Builds a lane's sample table from a harmonic, a loaded curve, spline anchors or a typed
 * expression, and rebuilds spline and equation lanes when the morph value moves. Edits such as
 * loading a preset run inside perform, while the odd symmetry switch holds one gesture open around
 * several steps. Morph requests take another path: requestMorphUpdate leaves a value and raises a
 * generation counter, pollMorph notices the difference on its timer, and handleAsyncUpdate moves
 * the anchors first and renders the equations second. The handled generation and the earliest time
 * for the next pass link these methods.
 */
#include "editor_model/controllers/CurveEditorController.h"

#include "dsp/services/CompiledLaneEquation.h"
#include "dsp/services/ExpressionParser.h"
#include "dsp/services/SplineEvaluator.h"
#include "dsp/services/SplineFitter.h"
#include "dsp/services/SplineLaneLUT.h"

#include <algorithm>
#include <cmath>
#include <optional>

// The operations that change what a lane's curve is made of, and the deferred morph update.
namespace transfer_function_editor::Controllers
{
namespace
{
using dsp_core::LaneContentType;
using dsp_core::LaneMixer;
using dsp_core::SplineAnchor;

constexpr int kTableSize = LaneMixer::kCurveSize;
constexpr double kCentreTolerance = 1.0e-6;

bool laneHasMorphGesture(const dsp_core::Lane& lane)
{
    return std::any_of(lane.splineAnchors.begin(), lane.splineAnchors.end(),
                       [](const SplineAnchor& a) { return a.gesture.hasGesture(); });
}

// Puts an anchor back at its home position and forgets its gesture.
void clearGestureOf(SplineAnchor& a)
{
    // The home position has to be copied out before homeX and homeY are zeroed below, or the
    // anchor would land on the origin.
    a.x = a.homeX;
    a.y = a.homeY;
    a.gesture.samples.clear();
    a.homeX = 0.0;
    a.homeY = 0.0;
}

// The left half of a table stretched over the full sample count (x in [-1, 0]), by Catmull-Rom.
std::vector<double> resampleLeftHalf(const std::vector<double>& samples)
{
    const int n = static_cast<int>(samples.size());
    std::vector<double> out(static_cast<std::size_t>(n), 0.0);
    if (n < 2)
    {
        if (n == 1)
            out[0] = samples[0];
        return out;
    }
    // Indices past either end repeat the edge sample, so the four-point kernel needs no special
    // case there. Close to x = 0 it also reads samples from the right half.
    const auto at = [&](int i) { return samples[static_cast<std::size_t>(std::clamp(i, 0, n - 1))]; };
    for (int j = 0; j < n; ++j)
    {
        const double x = static_cast<double>(j) / (n - 1) - 1.0;
        // Works out to j / 2, so the output walks half the input. With n = 5 and j = 3, x is -0.25
        // and p is 1.5, midway between samples 1 and 2.
        const double p = (x + 1.0) * 0.5 * (n - 1);
        const int i = std::min(static_cast<int>(std::floor(p)), n - 1);
        const double f = p - i;
        const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // At f = 0 this reduces to p1, so stored samples are reproduced. For the table -1, -0.5,
        // 0, 0.5, 1 and p = 1.5, the four points are -1, -0.5, 0 and 0.5, and the result is -0.25,
        // which lies on the line.
        out[static_cast<std::size_t>(j)] = 0.5
                                           * (2.0 * p1 + (p2 - p0) * f + (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * f * f
                                              + (3.0 * p1 - p0 - 3.0 * p2 + p3) * f * f * f);
    }
    return out;
}

const std::vector<double>& tablePositions()
{
    // Filled on the first call and kept for the life of the program, so the returned reference
    // stays valid and later spline renders reuse the same positions.
    static const std::vector<double> xs = [] {
        std::vector<double> v(static_cast<std::size_t>(kTableSize));
        for (int i = 0; i < kTableSize; ++i)
            v[static_cast<std::size_t>(i)] = LaneMixer::tablePosition(i);
        return v;
    }();
    return xs;
}
} // namespace

bool CurveEditorController::coordinatorInSplineMode() const
{
    // A missing coordinator counts as not being in Spline mode. Callers then do the work
    // themselves: enterSplineTool fits the anchors and setSelectedLaneOddSymmetry mirrors the
    // table.
    return toolCoordinator != nullptr && toolCoordinator->getCurrentMode() == EditingTool::Spline;
}

// ---- Harmonic, preset and tool operations -------------------------------------------------------

void CurveEditorController::setSelectedLaneHarmonic(int harmonic)
{
    if (laneMixer == nullptr)
        return;
    perform("Set Lane Harmonic", [this, harmonic] {
        if (! selectedLaneIsValid())
            return;
        // The fill sets the harmonic number too.
        const double strength = laneMixer->getLane(selectedLane)->harmonicStrength;
        laneMixer->fillLaneWithHarmonic(selectedLane, harmonic, strength);
        laneMixer->setLaneContentType(selectedLane, LaneContentType::Harmonic);
        laneMixer->incrementVersionIfNotBatching();
    });
}

void CurveEditorController::setSelectedLaneHarmonicStrength(double strength)
{
    // A non-finite strength has to be turned away here, because the clamp further down would let
    // NaN through.
    if (laneMixer == nullptr || ! selectedLaneIsValid() || ! std::isfinite(strength))
        return;
    const auto& lane = *laneMixer->getLane(selectedLane);
    if (lane.contentType != LaneContentType::Harmonic || lane.harmonicNumber <= 0)
        return;
    // Copied by value, so the callback depends on the number and not on a reference into the
    // mixer's lane.
    const int harmonic = lane.harmonicNumber;
    const double s = std::clamp(strength, -1.0, 1.0);
    perform("Set Harmonic Strength", [this, harmonic, s] {
        if (! selectedLaneIsValid())
            return;
        laneMixer->fillLaneWithHarmonic(selectedLane, harmonic, s);
        laneMixer->setLaneContentType(selectedLane, LaneContentType::Harmonic);
        laneMixer->incrementVersionIfNotBatching();
    });
}

void CurveEditorController::loadCurveDataIntoSelectedLane(std::vector<double> curve, const juce::String& presetPath)
{
    if (laneMixer == nullptr || curve.empty())
        return;
    perform("Load Preset into Lane", [this, &curve, &presetPath] {
        if (! selectedLaneIsValid())
            return;
        // Brings input of another length to the table size: extra samples at the end are dropped
        // and missing ones become 0.0. Nothing is resampled, so a shorter curve is not stretched.
        curve.resize(static_cast<std::size_t>(kTableSize), 0.0);
        laneMixer->setLaneCurveData(selectedLane, curve);
        laneMixer->setLaneContentType(selectedLane, LaneContentType::CurvePreset);
        laneMixer->setLanePresetSourcePath(selectedLane, presetPath);
    });
}

void CurveEditorController::setEditingToolForUser(int mode, const juce::String& actionName)
{
    if (toolCoordinator == nullptr)
        return;
    // The integer is cast to EditingTool below, so it must lie between Paint and Preset. This test
    // relies on those two being the first and last modes of the enum.
    if (mode < static_cast<int>(EditingTool::Paint) || mode > static_cast<int>(EditingTool::Preset))
        return; // no such editing mode
    perform(actionName, [this, mode] {
        // Choosing the current tool again causes no transition, and neither does a call made while
        // a snapshot is being restored.
        if (toolCoordinator != nullptr && ! restoringSnapshot
            && mode != static_cast<int>(toolCoordinator->getCurrentMode()))
            toolCoordinator->performModeTransitionInternal(static_cast<EditingTool>(mode));
    });
}

void CurveEditorController::enterSplineTool(const juce::String& actionName)
{
    if (coordinatorInSplineMode())
        return;
    perform(actionName, [this] {
        if (toolCoordinator != nullptr && ! coordinatorInSplineMode())
            toolCoordinator->performModeTransitionInternal(EditingTool::Spline);
        if (laneMixer != nullptr && selectedLaneIsValid())
            laneMixer->setLaneContentType(selectedLane, LaneContentType::Spline);
        // With a coordinator the Spline tool builds the anchors itself when it is activated.
        if (toolCoordinator == nullptr)
            applySplineFit(dsp_core::SplineFitConfig {});
        std::vector<SplineAnchor> anchors;
        // Fetched after the transition or the fit, so that the event carries the new anchors.
        // Without a valid lane the list is empty, and the event still goes out.
        if (laneMixer != nullptr && selectedLaneIsValid())
            anchors = laneMixer->getLane(selectedLane)->splineAnchors;
        emit(tfe::events::SplineChanged { true, std::move(anchors) });
    });
}

// ---- Odd symmetry ---------------------------------------------------------------------------------

void CurveEditorController::setSelectedLaneOddSymmetry(bool enabled)
{
    if (laneMixer == nullptr || ! selectedLaneIsValid())
        return;
    // An unchanged setting returns before a gesture is opened, so listeners are not called for it
    // either.
    if (laneMixer->getLane(selectedLane)->oddSymmetryEnabled == enabled)
        return;

    // The flag, the mirrored table and whatever the listeners change during their call fall
    // between beginGesture and commitGesture, and so belong to one action. Disabling clears the
    // flag but leaves the samples as they are.
    beginGesture();
    laneMixer->setLaneOddSymmetryEnabled(selectedLane, enabled);
    // In Spline mode the Spline tool pairs its anchors itself when it is notified.
    if (enabled && ! coordinatorInSplineMode())
        enforceOddSymmetry();
    symmetryListeners.call([](SymmetrySettingsListener& l) { l.oddSymmetrySettingsChanged(); });
    commitGesture(enabled ? "Enable Odd Symmetry" : "Disable Odd Symmetry");
}

void CurveEditorController::enforceOddSymmetry()
{
    if (gestureActive)
        mirrorSelectedLane(); // recorded by the open gesture
    else
        perform("Enforce Odd Symmetry", [this] { mirrorSelectedLane(); });
}

void CurveEditorController::mirrorSelectedLane()
{
    if (laneMixer == nullptr || ! selectedLaneIsValid())
        return;
    {
        // In place, but never while the renderer mixes this table.
        LaneMixer::ScopedStructuralEdit edit(*laneMixer);
        auto& samples = laneMixer->getLane(selectedLane)->curve;
        const std::size_t n = samples.size();
        if (n == 0)
            return;
        // The left half is the source and the right half is overwritten. With n = 6, h is 3 and
        // samples 5, 4 and 3 take the negated values of 0, 1 and 2, after which sample 3 is set to
        // zero. With n = 5, sample 2 is the true middle and the loop does not touch it.
        const std::size_t h = n / 2;
        for (std::size_t i = 0; i < h; ++i)
            samples[n - 1 - i] = -samples[i];
        // The first sample right of x = 0 is the centre that the paint brushes of an odd lane
        // pin and stop short of: it is the curve's zero crossing.
        samples[h] = 0.0;
    }
    // Raised after the inner block has ended, so the structural edit is already released. An empty
    // table returns earlier and leaves the version alone.
    laneMixer->incrementVersion();
}

// ---- Spline anchors -------------------------------------------------------------------------------

void CurveEditorController::applySplineFit(const dsp_core::SplineFitConfig& config)
{
    if (laneMixer == nullptr || ! selectedLaneIsValid())
        return;
    const auto& lane = *laneMixer->getLane(selectedLane);
    const int n = static_cast<int>(lane.curve.size());
    if (n == 0)
        return;

    using dsp_core::Services::SplineFitter;
    dsp_core::Services::SplineFitResult result;
    if (! lane.oddSymmetryEnabled)
    {
        result = SplineFitter::fitCurve(lane.curve.data(), n, -1.0, 1.0, config);
    }
    else
    {
        // An odd lane is fitted on its left half alone, stretched to n samples so that the fitter
        // still gets a full-length table. The right half comes from mirroring the anchors, which
        // makes their positions exactly symmetric.
        const auto resampled = resampleLeftHalf(lane.curve);
        const auto fit = SplineFitter::fitCurve(resampled.data(), n, -1.0, 0.0, config);
        std::vector<SplineAnchor> anchors;
        anchors.reserve(fit.anchors.size() * 2);
        for (auto a : fit.anchors)
        {
            // An anchor this close to the centre is moved to exactly (0, 0). The curve then passes
            // through the origin, and the exact comparison in the mirror loop can recognise the
            // anchor.
            if (std::abs(a.x) < kCentreTolerance)
            {
                a.x = 0.0;
                a.y = 0.0;
            }
            anchors.push_back(std::move(a));
        }
        // The count is fixed before the loop because the loop appends to the same vector; testing
        // against the growing size would mirror the mirrors.
        const std::size_t fitted = anchors.size();
        for (std::size_t i = 0; i < fitted; ++i)
        {
            // The centre anchor is its own mirror image, and copying it would put two anchors at x
            // = 0. An anchor at (-0.5, -0.3) does gain a partner at (0.5, 0.3).
            if (anchors[i].x == 0.0)
                continue;
            SplineAnchor mirror;
            mirror.x = -anchors[i].x;
            mirror.y = -anchors[i].y;
            anchors.push_back(mirror);
        }
        // The mirrored anchors were appended in descending x when the fit was ascending, so the
        // list is put in order before tangents are computed from neighbouring anchors.
        std::sort(anchors.begin(), anchors.end(),
                  [](const SplineAnchor& a, const SplineAnchor& b) { return a.x < b.x; });
        SplineFitter::computeTangents(anchors, config);
        result.success = fit.success;
        result.anchors = std::move(anchors);
    }

    // A failed fit leaves the lane's anchors and table untouched and emits no event.
    if (result.success)
        updateSplineAnchorsDirect(result.anchors, config);
}

void CurveEditorController::updateSplineAnchorsDirect(const std::vector<SplineAnchor>& anchors,
                                                      const dsp_core::SplineFitConfig& config)
{
    // Tangents are recomputed on a private copy, so the caller's anchors stay unchanged and any
    // tangents they carry are replaced.
    auto copy = anchors;
    dsp_core::Services::SplineFitter::computeTangents(copy, config);

    if (laneMixer != nullptr && selectedLaneIsValid())
    {
        laneMixer->setLaneSplineAnchors(selectedLane, copy);
        std::vector<double> table(static_cast<std::size_t>(kTableSize));
        // The table is evaluated from the same anchors that were just stored, which keeps the
        // lane's two forms of the curve in step.
        dsp_core::Services::SplineEvaluator::evaluateBatch(copy, tablePositions().data(), table.data(), kTableSize);
        laneMixer->setLaneCurveData(selectedLane, table);
    }
    // Sent even when there is no valid lane to write to. The copy can be moved from here because
    // this is its last use.
    emit(tfe::events::SplineChanged { coordinatorInSplineMode(), std::move(copy) });
}

void CurveEditorController::applyMorphValueToAnchors(double value)
{
    // NaN or infinity becomes 0.0, and finite values are limited to 0 to 1, so 1.3 is kept as 1.0.
    // The value is stored before the mixer is checked.
    morphValue = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (laneMixer == nullptr)
        return;

    const int n = laneMixer->getNumLanes();
    std::vector<SplineAnchor> moved;
    std::vector<double> table;
    for (int j = 0; j < n; ++j)
    {
        const auto* lane = laneMixer->getLane(j);
        if (lane == nullptr || lane->contentType != LaneContentType::Spline || ! laneHasMorphGesture(*lane))
            continue;
        // Results go into separate buffers, so a lane whose synthesis fails keeps both its anchors
        // and its table.
        if (dsp_core::Services::synthesizeSplineLaneLUT(lane->splineAnchors, morphValue, kTableSize, moved, table))
        {
            laneMixer->setLaneSplineAnchors(j, std::move(moved));
            laneMixer->setLaneCurveData(j, table);
            // The vector was handed over above; assigning an empty one gives it a known state
            // before the next lane reuses it.
            moved = {};
        }
    }

    // Emitted after the loop so that the event shows the moved anchors. It goes out for a selected
    // Spline lane even if that lane has no gesture.
    if (selectedLane >= 0 && selectedLane < n)
    {
        const auto* lane = laneMixer->getLane(selectedLane);
        if (lane != nullptr && lane->contentType == LaneContentType::Spline)
            emit(tfe::events::SplineChanged { coordinatorInSplineMode(), lane->splineAnchors });
    }
}

void CurveEditorController::clearMorphGesture(int lane, int anchor)
{
    if (lane < 0 || laneMixer == nullptr || ! isValidLane(lane))
        return;
    const auto& anchors = laneMixer->getLane(lane)->splineAnchors;
    // The bounds tests must stay ahead of the subscript, since evaluation stops at the first one
    // that holds.
    if (anchor < 0 || anchor >= static_cast<int>(anchors.size())
        || ! anchors[static_cast<std::size_t>(anchor)].gesture.hasGesture())
        return;

    perform("Remove Morph Gesture", [this, lane, anchor] {
        auto edited = laneMixer->getLane(lane)->splineAnchors;
        clearGestureOf(edited[static_cast<std::size_t>(anchor)]);
        laneMixer->setLaneSplineAnchors(lane, std::move(edited));
    });
    applyMorphValueToAnchors(morphValue);
}

void CurveEditorController::clearAllMorphGesturesAllLanes()
{
    if (laneMixer == nullptr)
        return;
    perform("Clear All Morph Gestures", [this] {
        for (int j = 0; j < laneMixer->getNumLanes(); ++j)
        {
            const auto* lane = laneMixer->getLane(j);
            if (! laneHasMorphGesture(*lane))
                continue;
            auto edited = lane->splineAnchors;
            // Anchors without a gesture are passed over, because clearGestureOf would move them to
            // home coordinates that belong to a gesture.
            for (auto& a : edited)
                if (a.gesture.hasGesture())
                    clearGestureOf(a);
            laneMixer->setLaneSplineAnchors(j, std::move(edited));
        }
    });
    applyMorphValueToAnchors(morphValue);
}

// ---- Equations --------------------------------------------------------------------------------------

CurveEditorController::ExpressionResult CurveEditorController::applyUnifiedExpression(const juce::String& text,
                                                                                      bool normalise)
{
    ExpressionResult result;
    // The callback writes to the local result by reference, so this method depends on perform
    // running it before returning.
    perform("Apply Unified Expression", [this, &text, normalise, &result] {
        using namespace dsp_core::Services;
        const auto parsed = ExpressionParser::parse(text);
        if (parsed.hasShaping && parsed.hasHarmonic)
        {
            result = { false, "Combined f(x); f(n) is no longer supported. Use one expression per lane." };
            return;
        }
        if (! parsed.hasShaping && ! parsed.hasHarmonic)
        {
            result = { false, "Expression cannot be empty" };
            return;
        }

        // The target is the lane selected in the expression handler, not this controller's
        // selectedLane.
        const int lane = expressionHandler->getSelectedLane();
        if (! isValidLane(lane))
        {
            result = { false, "No lane selected" };
            return;
        }

        auto equation = std::make_unique<CompiledLaneEquation>();
        if (! compileLaneEquation(text, normalise, *equation))
        {
            result = { false, parsed.hasShaping ? "Invalid base expression: " + parsed.shapingExpression
                                                : "Invalid harmonic expression: " + parsed.harmonicExpression };
            return;
        }

        std::vector<double> table;
        // The whole table is computed before the lane is touched. A failure here or in the checks
        // above therefore leaves the old curve, content type and equation text in place.
        if (! synthesizeLaneLUT(*equation, expressionHandler->getMorphValue(), expressionHandler->getHarmonicLayer(),
                                kTableSize, table))
        {
            result = { false,
                       parsed.hasShaping
                           ? "Base expression produces invalid values (NaN or infinity) in the input range [-1, 1]"
                           : "Harmonic expression produces invalid values (NaN or infinity)" };
            return;
        }

        laneMixer->setLaneCurveData(lane, table);
        laneMixer->setLaneContentType(lane, LaneContentType::Equation);
        laneMixer->setLaneEquationText(lane, text);
        // Ownership passes to the handler last, as the synthesis above still needed the compiled
        // equation.
        expressionHandler->setEquation(lane, std::move(equation)); // discarded past the slots
        result = { true, {} };
    });
    return result;
}

// ---- Deferred morph update -------------------------------------------------------------------------

void CurveEditorController::requestMorphUpdate(double value) noexcept
{
    // Unlike applyMorphValueToAnchors, which turns a bad value into 0, this ignores it and keeps
    // the previous request.
    if (! std::isfinite(value))
        return;
    // The value is stored before the generation is raised, so a reader that sees the new
    // generation also finds that value or a later one. Three requests between two passes raise the
    // counter by 3 but need one pass, which renders the last value.
    pendingMorphValue.store(std::clamp(value, 0.0, 1.0));
    morphGeneration.fetch_add(1);
}

void CurveEditorController::setClock(std::function<double()> nowMs)
{
    // An empty function is ignored, because clock is called without a check in the polling and
    // pass code.
    if (nowMs)
        clock = std::move(nowMs);
}

bool CurveEditorController::hasPendingMorphRequest() const noexcept
{
    // Tested for inequality and not for order, so the check would survive the counter wrapping
    // round.
    return morphGeneration.load() != handledMorphGeneration;
}

void CurveEditorController::setMorphPollMayRest(bool mayRest)
{
    morphPollMayRest = mayRest;
    // The idle period is counted from this call, so allowing rest does not stop the timer at once
    // on account of old inactivity.
    lastMorphRequestSeenMs = clock();
    if (! mayRest)
        wakeMorphPoll();
}

void CurveEditorController::wakeMorphPoll()
{
    if (! morphPollTimer.isTimerRunning())
    {
        // Without a fresh time here, a poll restarted after a long rest could find the idle limit
        // already passed and stop again on its first tick.
        lastMorphRequestSeenMs = clock();
        morphPollTimer.startTimer(kMorphPollIntervalMs);
    }
}

void CurveEditorController::pollMorph()
{
    const double now = clock();
    // Noted before the dispatch, which may handle the request and make it look as if none had been
    // waiting.
    if (hasPendingMorphRequest())
        lastMorphRequestSeenMs = now;
    dispatchPendingMorphUpdate();
    // A request that waits out a rest keeps the poll going, as does anything that can move Morph.
    if (morphPollMayRest && ! hasPendingMorphRequest() && now - lastMorphRequestSeenMs >= kMorphPollRestAfterMs
        && ! (morphCanMove && morphCanMove()))
        morphPollTimer.stopTimer();
}

void CurveEditorController::dispatchPendingMorphUpdate()
{
    if (! hasPendingMorphRequest())
        return;
    // Under continuous modulation a request is always waiting: the passes are spaced so that
    // they take at most a share of the message thread. The request keeps waiting meanwhile,
    // and the last one of any movement is always rendered.
    if (clock() < nextMorphPassMs)
        return;
    handleAsyncUpdate();
}

void CurveEditorController::handleAsyncUpdate()
{
    if (recompileInProgress.exchange(true))
        return; // a pass is running further up this call stack; the request waits for the next

    const double started = clock();
    // Read before the value: a request that arrives from here on stays pending and gets a
    // pass of its own.
    const std::uint64_t generation = morphGeneration.load();
    const double m = pendingMorphValue.load();
    // Runs even without an expression handler, in which case spline lanes follow the value and no
    // equation pass is counted.
    applyMorphValueToAnchors(m);
    if (expressionHandler != nullptr)
    {
        renderEquationLanes(m);
        ++morphPassCount;
    }
    // Marked with the generation read at the start, not the current one. If 7 was read and 8
    // arrives during the render, 7 is recorded and 8 is still pending.
    handledMorphGeneration = generation;

    const double finished = clock();
    morphPassMilliseconds += finished - started;
    // The pause grows with the cost of the pass. A pass of d milliseconds is followed by
    // kMorphPassRestFactor times d of rest, so polled passes take at most about 1 / (1 + factor)
    // of the time.
    nextMorphPassMs = finished + kMorphPassRestFactor * (finished - started);
    recompileInProgress.store(false);
}

void CurveEditorController::renderEquationLanes(double m)
{
    if (laneMixer == nullptr)
        return;
    using namespace dsp_core::Services;

    struct Rendered
    {
        int lane;
        std::vector<double> table;
    };
    // Tables are collected first and written afterwards, which keeps compiling and evaluating
    // outside the structural lock. The caller must have checked that expressionHandler is set.
    std::vector<Rendered> rendered;
    const int count = laneMixer->getNumLanes();
    for (int j = 0; j < count; ++j)
    {
        const auto* lane = laneMixer->getLane(j);
        if (lane == nullptr || lane->contentType != LaneContentType::Equation)
            continue;

        auto* equation = expressionHandler->getEquation(j);
        // The slot is recompiled when it is empty, has no evaluator, or was built from a text
        // other than the one the lane now holds.
        if (equation == nullptr || equation->evaluator == nullptr || equation->sourceText != lane->equationText)
        {
            if (j >= Handlers::ExpressionOperationHandler::kNumSlots)
                continue;
            auto fresh = std::make_unique<CompiledLaneEquation>();
            if (! compileLaneEquation(lane->equationText, true, *fresh))
                continue; // the lane keeps its table, the slot what it held
            expressionHandler->setEquation(j, std::move(fresh));
            // Fetched again because the old pointer may be null or refer to the equation just
            // replaced. A fresh equation goes straight to rendering without the isRenderCurrent
            // test.
            equation = expressionHandler->getEquation(j);
        }
        else if (expressionHandler->isRenderCurrent(j, m, lane->curve))
        {
            continue; // rendering again would write the table the lane holds
        }

        std::vector<double> table;
        // A lane that yields no valid table is left out, so it keeps its samples and is not
        // remembered as rendered for this value.
        if (synthesizeLaneLUT(*equation, m, expressionHandler->getHarmonicLayer(), kTableSize, table))
            rendered.push_back({ j, std::move(table) });
    }
    // Leaves before the batch and the lock are taken when there is nothing to write.
    if (rendered.empty())
        return;

    // All tables in one published change, written under one hold of the structure lock: the
    // pass waits for a render in progress once, not once per lane.
    std::optional<dsp_core::LaneMixerBatchUpdateGuard> batch;
    // A batch that is already open is left to whoever opened it.
    if (! laneMixer->isBatching())
        batch.emplace(*laneMixer);
    // Declared after the batch guard and so destroyed before it: the lock is released first, then
    // the batch ends.
    const LaneMixer::ScopedStructuralEdit edit(*laneMixer);
    for (const auto& [lane, table] : rendered)
        if (lane < laneMixer->getNumLanes())
        {
            laneMixer->setLaneCurveData(lane, table);
            // Records the value and table that a later pass checks through isRenderCurrent, which
            // lets it skip a lane that is up to date.
            expressionHandler->rememberRender(lane, m, table);
        }
}
} // namespace transfer_function_editor::Controllers
