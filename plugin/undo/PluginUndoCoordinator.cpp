#include "plugin/undo/PluginUndoCoordinator.h"

namespace plugin_undo
{
bool PluginUndoCoordinator::CompositeSnapshot::operator== (const CompositeSnapshot&) const { return true; }
PluginUndoCoordinator::PluginUndoCoordinator() = default;
PluginUndoCoordinator::~PluginUndoCoordinator() = default;
PluginUndoCoordinator::CompositeSnapshot PluginUndoCoordinator::captureCompositeSnapshot() const { return {}; }
void PluginUndoCoordinator::restoreCompositeSnapshot (const CompositeSnapshot&, plugin_core::ApplyReason) {}
} // namespace plugin_undo
