// The logo menu's targets that come with the update and account dialogs: until those are
// built the two entries only close the menu.
#include "editor/PluginProcessorEditor.h"

void PluginProcessorEditor::checkForUpdates() {}

void PluginProcessorEditor::showManageAccountDialog() {}
