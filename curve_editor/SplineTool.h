#pragma once

#include "panels/EditingToolBase.h"
#include "curve_editor/SplineStateUpdate.h"
#include "dsp/Lane.h"
#include "dsp/SplineFitConfig.h"
#include "editor_model/SubscriptionToken.h"
#include "editor_model/controllers/CurveEditorController.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

// Edits the selected lane as a spline through 2 to 64 anchors: click, drag, rubber-band
// selection, double-click to add or remove, arrow keys to nudge. Every change is written to
// the lane at once through the controller; the controller's gestures make the undo steps.
// It lies transparent over the visualiser and draws nothing: the visualiser's anchor dots
// show the anchors, and onStateUpdate reports hover, press, selection and the band.
class SplineTool : public EditingToolBase,
                   public transfer_function_editor::Controllers::CurveEditorController::SymmetrySettingsListener,
                   public juce::Timer
{
public:
    static constexpr int kMinAnchors = 2;
    static constexpr int kMaxAnchors = 64;
    static constexpr int kNudgeIdleMs = 500;
    static constexpr double kDragIntervalMs = 8.3;
    static constexpr double kMinGap = 0.001;
    static constexpr double kPairTolerance = 1.0e-4;

    explicit SplineTool(transfer_function_editor::Controllers::CurveEditorController& controller);
    ~SplineTool() override;

    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    void deactivate() override;
    juce::String getContextualDragInfo() const override;
    void oddSymmetrySettingsChanged() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    // The nudge timer: no arrow key for kNudgeIdleMs closes the nudge as one step.
    void timerCallback() override;

    void setSelectedAnchors(const std::set<int>& indices, int primary);
    int findAnchorAtPosition(juce::Point<float> position, float radius) const;
    int insertAnchorAndAssignId(juce::Point<double> position);
    void loadAnchorsForCurrentLane();
    // Pairs of mirror anchors on an odd lane (empty otherwise).
    void createAnchorPairs();
    // Makes the anchors a symmetric set, keeping ids by position; opens no gesture.
    void enforceAnchorSymmetryDirect();

    // Anchor coordinates ([-1, 1]) to the tool's pixels and back, with the display warp.
    juce::Point<float> anchorToPixel(juce::Point<double> anchor) const;
    juce::Point<double> pixelToAnchor(juce::Point<float> pixel) const;

    // The millisecond clock of the drag throttle; the high-resolution counter by default.
    void setClock(std::function<double()> nowMs) { clock = std::move(nowMs); }

    const std::set<int>& getSelectedAnchors() const noexcept { return selectedAnchors; }
    int getPrimaryAnchor() const noexcept { return primaryAnchor; }
    int getHoveredAnchor() const noexcept { return hoveredAnchor; }
    const std::map<int, int>& getAnchorPairs() const noexcept { return anchorPairs; }
    bool isDraggingAnchor() const noexcept { return isDragging; }
    bool isBandActive() const noexcept { return bandActive; }

    std::function<void(const transfer_function_editor::SplineStateUpdate&)> onStateUpdate;
    std::function<void(const juce::String&)> onStatusMessage;
    std::function<void(const juce::MouseEvent&)> onRightClick;

    // The selected lane's anchors, sorted by x, and a stable id per anchor (the list may be
    // longer than the anchors; only the leading entries count). The editor builds the
    // overlay's dots from both.
    std::vector<dsp_core::SplineAnchor> anchors;
    std::vector<int> anchorIds;

    // Placed by the curve-editor panel whenever it lays the tool over the visualiser.
    juce::Rectangle<float> plotArea;
    bool logX = false, logY = false;
    float hitRadius = 8.0f;

    const dsp_core::SplineFitConfig fitConfig {};

private:
    bool isOddLane() const;
    bool hasValidLane() const;
    int idOf(int index) const;
    int partnerOf(int index) const;
    static int sideOf(double x) noexcept;
    bool isValidIndex(int index) const noexcept { return index >= 0 && index < (int) anchors.size(); }
    void apply();
    void sendState(int flags, int hoveredId = -1, int pressedId = -1, juce::Rectangle<float> rect = {});
    void clearSelection() { setSelectedAnchors({}, -1); }
    void updateHover(juce::Point<float> position);
    void removeAnchorAt(int index);
    void addAnchorsAt(juce::Point<double> position);
    void removeAnchorByDoubleClick(int index);
    bool deleteSelection();
    bool nudge(double dx, double dy);
    // Leaves the drag state after a release, or when the drag's gesture was closed under it.
    void endDrag(juce::Point<float> pointer);
    void commitPendingNudge();
    double snapToGrid(double v) const;

    int nextAnchorId = 0;
    bool applyingSplineChange = false;
    tfe::SubscriptionToken splineChangedToken, laneSelectionToken;

    int dragIndex = -1;
    bool isDragging = false, dragMoved = false;
    int dragAnchorId = -1;
    juce::Point<double> dragPosition;
    std::map<int, juce::Point<double>> dragStartPositions;
    std::map<int, juce::Point<double>> dragStartHomes;
    juce::Point<double> dragReference;
    std::map<int, juce::Point<double>> idealPositions;
    std::map<int, int> dragStartSides;
    std::set<int> selectedAnchors;
    int primaryAnchor = -1;
    bool bandActive = false;
    juce::Point<float> bandStart;
    juce::Rectangle<float> bandRect;
    int hoveredAnchor = -1;
    double lastDragUpdateMs = -1.0e300;
    std::map<int, int> anchorPairs;
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };

    JUCE_DECLARE_NON_COPYABLE(SplineTool)
};
