#pragma once

namespace transfer_function_editor
{
// The plug-in's one undo history keeps 50 units, and never fewer than 50 transactions. The
// history and every controller that records into it use these.
inline constexpr int kUndoUnitsToKeep = 50;
inline constexpr int kUndoMinTransactions = 50;
} // namespace transfer_function_editor
