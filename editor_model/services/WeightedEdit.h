#pragma once

#include <cstdint>

namespace transfer_function_editor::Services
{
// One sample change proposed by a brush.
struct WeightedEdit
{
    std::int32_t index = 0; // table index
    double value = 0.0;     // new sample value (clamped when written)
    double weight = 0.0;    // brush weight that produced it
};
} // namespace transfer_function_editor::Services
