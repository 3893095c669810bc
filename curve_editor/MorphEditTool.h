#pragma once

#include "dsp/Lane.h"
#include "editor_model/SubscriptionToken.h"
#include "panels/EditingToolBase.h"
#include "ui_core/WaveformVisualizer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Records morph gestures: the user presses an anchor of the selected spline lane, drags it
// along a path and releases. The anchor follows the pointer live; the path, sampled for at
// most kMaxRecordMs and kMaxSamples points, is smoothed into kGesturePoints points and stored
// with the anchor's start position as its home (mirrored onto the partner anchor of an odd
// lane). One press-drag-release is one undo step. It lies transparent over the plot and draws
// nothing; the curve-editor panel owns it, shows it over the visualiser in Spline mode while
// its Morph Edit option is on, and wires its callbacks.
class MorphEditTool : public EditingToolBase
{
public:
    static constexpr int kGesturePoints = 64;
    static constexpr int kMaxSamples = 256;
    // Samples stop once more than this has passed since the press.
    static constexpr std::uint32_t kMaxRecordMs = 4999;
    static constexpr double kMinGap = 0.001;
    static constexpr float kHitRadius = 8.0f;

    explicit MorphEditTool(transfer_function_editor::Controllers::CurveEditorController& controller);
    ~MorphEditTool() override;

    // Both abort a recording; activate listens to lane selection (a change aborts too).
    void activate(const transfer_function_editor::Snapshot& snapshot) override;
    void deactivate() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Puts the tool over the visualiser (same parent), whose plot area and scales it then maps
    // through, with a pick radius for the display's scale; shows it in front with the keyboard
    // focus and activates it when it was hidden. The visualiser must outlive the tool's use.
    void showOver(const ui_core::WaveformVisualizer& visualiser);
    // Hides it, deactivating it (and so aborting a recording) when it was shown.
    void hide();

    // Cancels a recording in progress (the lane goes back to its state at the press).
    void abortRecording();
    // The selected lane's anchor nearest to the point within hitRadius, or -1.
    int findAnchorAtScreenPosition(juce::Point<float> position) const;

    // Anchor coordinates ([-1, 1]) to the tool's pixels and back, with the display warp.
    juce::Point<float> anchorToScreen(double x, double y) const;
    juce::Point<double> screenToAnchor(juce::Point<float> position) const;

    // The recorded offsets cleaned and resampled along their length into kGesturePoints points
    // (Catmull-Rom), relative to the first; empty when the path has no length.
    static std::vector<dsp_core::GestureSample> smoothGesture(const std::vector<dsp_core::GestureSample>& raw);

    // The millisecond counter of the recording limit; the framework's by default.
    void setClock(std::function<std::uint32_t()> nowMs) { clock = std::move(nowMs); }

    bool isRecording() const noexcept { return recording; }
    int getRecordLane() const noexcept { return recordLane; }
    int getRecordAnchor() const noexcept { return recordAnchor; }
    int getMirrorAnchor() const noexcept { return mirrorAnchor; }
    int getHoveredAnchor() const noexcept { return hoveredAnchor; }
    int getActiveAnchor() const noexcept { return activeAnchor; }
    const std::vector<dsp_core::GestureSample>& getGestureSamples() const noexcept { return gestureSamples; }
    bool areSamplesFull() const noexcept { return samplesFull; }

    // Right-button press, with the anchor under the pointer or -1.
    std::function<void(const juce::MouseEvent&, int)> onContextMenuRequested;
    // A recording started (lane, anchor, mirror anchor), or (-1, -1, -1) when it ended.
    std::function<void(int, int, int)> onRecordingChanged;
    // The anchor under the pointer, and the anchor being recorded; -1 for none.
    std::function<void(int)> onHoveredAnchorChanged;
    std::function<void(int)> onActiveAnchorChanged;

    float hitRadius = kHitRadius;

private:
    const dsp_core::Lane* recordableLane() const;
    const dsp_core::Lane* selectedLane() const;
    void setHovered(int anchor);
    void setActive(int anchor);
    void clearRecordingState();
    void finishRecording(juce::Point<float> releasePoint);
    const juce::MouseCursor& handCursor();
    // The plot area of the visualiser shown over, in the tool's pixels; empty before.
    juce::Rectangle<float> plotArea() const;

    const ui_core::WaveformVisualizer* plot = nullptr; // set by showOver
    bool recording = false;
    int recordAnchor = -1, mirrorAnchor = -1, recordLane = -1;
    int hoveredAnchor = -1, activeAnchor = -1;
    double startX = 0.0, startY = 0.0;
    std::uint32_t startTime = 0;
    std::vector<dsp_core::GestureSample> gestureSamples;
    bool samplesFull = false;
    tfe::SubscriptionToken laneSelectionToken;
    std::optional<juce::MouseCursor> draggingHand; // made on first use
    std::function<std::uint32_t()> clock { [] { return juce::Time::getMillisecondCounter(); } };

    JUCE_DECLARE_NON_COPYABLE(MorphEditTool)
};
