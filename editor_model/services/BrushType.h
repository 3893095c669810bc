/*
 * Selects which strategy BrushService creates and which parameters it assigns.
 */
#pragma once

#include <cstdint>

namespace transfer_function_editor::Services
{
enum class BrushType : std::uint8_t
{
    Standard = 0,
    Roller = 1,
    Spray = 2,
    Smudge = 3,
    Texture = 4
};
} // namespace transfer_function_editor::Services
