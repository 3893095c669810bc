#pragma once

#include "dsp/Lane.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace transfer_function_editor
{
// One lane's description inside a Snapshot. The curve table itself lives in the content
// store under contentId; the amplitude is kept in the Snapshot's own list.
struct LaneSnapshot
{
    std::uint64_t contentId = 0;  // 0 for a harmonic lane with harmonic number >= 1 (rebuilt from it)
    std::int32_t contentType = 0; // dsp_core::LaneContentType
    std::int32_t harmonicNumber = 0;
    std::vector<dsp_core::SplineAnchor> anchors;
    juce::String equationText;
    juce::String presetSourcePath;
    juce::String customName; // empty: the label shows the lane's index
    bool oddSymmetryEnabled = false;
    std::int32_t laneId = 0;
    double blendDepth = 0.0;
    double harmonicStrength = 1.0;
    double modulationDepth1 = 0.0;
    double modulationDepth2 = 0.0;
};
} // namespace transfer_function_editor
