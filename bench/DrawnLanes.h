#pragma once

// Drawn lanes for the benchmarks that load whole presets: their tables are stored in the
// file and hashed by every snapshot, which is the costly case.
#include "dsp/LaneMixer.h"

#include <cmath>
#include <vector>

// Fills `lanes` drawn lanes whose curves and weights depend on `variant`.
inline void fillDrawnLanes(dsp_core::LaneMixer& mixer, int lanes, double variant)
{
    mixer.setNumLanes(lanes);
    std::vector<double> table(dsp_core::LaneMixer::kCurveSize);
    for (int lane = 0; lane < lanes; ++lane)
    {
        for (size_t i = 0; i < table.size(); ++i)
        {
            const double x = dsp_core::LaneMixer::tablePosition(static_cast<int>(i));
            table[i] = std::tanh((1.0 + lane + variant) * x) * (1.0 - 0.03 * lane);
        }
        mixer.setLaneCurveData(lane, table);
        mixer.setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
        mixer.setLaneAmplitude(lane, 0.1 * (lane + 1));
    }
    mixer.incrementVersionIfNotBatching();
}
