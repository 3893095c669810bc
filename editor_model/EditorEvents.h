#pragma once

#include "dsp/Lane.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The records carried by the editor event bus, one emitter per record.
namespace tfe::events
{
struct LaneSelectionChanged
{
    std::int32_t laneIndex = -1; // -1 for none
    std::int32_t laneId = 0;     // 0 when there is no such lane
};

struct SplineChanged
{
    bool splineMode = false;
    std::vector<dsp_core::SplineAnchor> anchors;
};

struct SettingsChanged
{
    bool snapEnabled = false;
    double gridSize = 0.0;
    bool oddSymmetry = false;
};

struct UndoStateChanged
{
    bool canUndo = false;
    bool canRedo = false;
    juce::String undoName;
    juce::String redoName;
};

struct PresetChanged
{
    juce::String presetPath;
};

struct EquationTextChanged
{
    juce::String equationText;
};

struct HarmonicsChanged
{
    std::vector<double> laneAmplitudes;
};

// The value fields of the three weight events carry the value as requested, before the
// lane model's clamp.
struct LaneAmplitudeChanged
{
    std::int32_t laneIndex = 0;
    std::int32_t laneId = 0;
    double amplitude = 0.0;
};

struct LaneBlendDepthChanged
{
    std::int32_t laneIndex = 0;
    std::int32_t laneId = 0;
    double blendDepth = 0.0;
};

struct LaneModulationDepthChanged
{
    std::int32_t laneIndex = 0;
    std::int32_t laneId = 0;
    std::int32_t slot = 0; // 0 or 1: modulator slot 1 or 2
    double depth = 0.0;
};

struct LaneAdded
{
    std::int32_t laneIndex = 0;
    std::int32_t laneId = 0;
};

struct LaneRemoved
{
    std::int32_t laneIndex = 0; // the index the removed lane had
    std::int32_t laneId = 0;
    std::int32_t selectedLane = 0; // the selection after the removal
};

struct LaneRenamed
{
    std::int32_t laneIndex = 0;
    juce::String name;
};

struct LaneCountChanged
{
    std::int32_t laneCount = 0;
};
} // namespace tfe::events
