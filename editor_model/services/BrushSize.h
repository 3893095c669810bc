/*
 * The numeric values serve as indices into BrushService's parameter arrays.
 */
#pragma once

#include <cstdint>

namespace transfer_function_editor::Services
{
enum class BrushSize : std::uint8_t
{
    Small = 0,
    Medium = 1,
    Large = 2
};
} // namespace transfer_function_editor::Services
