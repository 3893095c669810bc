#pragma once

#include "editor_model/LaneSnapshot.h"
#include "editor_model/services/BrushConfig.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace transfer_function_editor
{
// The complete editable state of the lanes and the curve editor, as a plain value. Lane
// tables are referenced by content id, never copied.
struct Snapshot
{
    static constexpr std::int32_t kFormatVersion = 17;
    static constexpr std::int32_t kTableSize = 16384;

    std::int32_t version = kFormatVersion;
    std::vector<double> laneAmplitudes; // one per lane, in lane order
    std::int32_t editingMode = 0;       // transfer_function_editor::EditingTool
    double gridSize = 0.25;
    bool snapEnabled = false;
    Services::BrushConfig brushConfig;
    juce::String presetPath; // the controller's current curve-preset path
    juce::String selectedEquationText;
    std::int32_t selectedLane = -1;
    std::vector<LaneSnapshot> lanes;
    std::int32_t numLanes = 0;
    std::int32_t nextLaneId = 0;
    std::int32_t mixerMode = 0; // dsp_core::LaneMixer::MixerMode
    std::int32_t tableSize = kTableSize;
    std::uint64_t firstLaneContentId = 0;
    juce::String actionName; // set by whoever records the snapshot in the history
    std::int64_t timestampMs = 0;

    // Equal states: compares everything except actionName and timestampMs, doubles within a
    // small tolerance, and anchors by position only.
    bool operator==(const Snapshot& other) const;
    bool operator!=(const Snapshot& other) const { return ! (*this == other); }
};
} // namespace transfer_function_editor
