// What comes with the update, account and sign-in dialogs: until those are built the logo
// menu's two entries only close the menu, and publishing while signed out does nothing.
#include "editor/PluginProcessorEditor.h"

void PluginProcessorEditor::checkForUpdates() {}

void PluginProcessorEditor::showManageAccountDialog() {}

void PluginProcessorEditor::launchDeviceAuthThen(std::function<void()>) {}
