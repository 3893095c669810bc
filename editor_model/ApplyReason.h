#pragma once

#include <cstdint>

namespace plugin_core
{
// Why a snapshot is applied. Restoring behaves the same for every reason.
enum class ApplyReason : std::int32_t
{
    UndoRedo = 1, // undo, redo, a cancelled gesture
    Load = 2      // a curve file or curve preset was loaded
};
} // namespace plugin_core
