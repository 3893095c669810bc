#pragma once

#include <cstdint>

namespace transfer_function_editor
{
// The curve editor's editing modes, one tool each.
enum class EditingTool : std::int32_t
{
    Paint = 0,
    Harmonic = 1,
    Spline = 2,
    Equation = 3,
    Preset = 4
};
} // namespace transfer_function_editor
