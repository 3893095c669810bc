#pragma once

#include <juce_core/juce_core.h>

namespace Gui::DesktopActions
{
// Starts the program (found on the search path unless given with a path) with its
// arguments, not through a shell, and does not wait for it: an intermediate child starts it
// and ends at once, so the program is never left unreaped. False when it could not be
// started.
bool spawnDetached(const juce::StringArray& arguments);

// Opens an existing folder in the desktop's file manager: "xdg-open" is started with the
// folder's path as its one argument (no shell sees it, so no name can run a command) and
// left running on its own. False, starting nothing, for anything but an existing folder
// or when the program could not be started.
bool revealFolder(const juce::File& folder);

// The folder a file manager shows for a row: the folder itself, or the folder holding a file.
juce::File folderToReveal(const juce::File& fileOrFolder);

// The desktop trash's folders in the home folder ("~/.local/share/Trash").
juce::File trashFilesFolder();
juce::File trashInfoFolder();

// Moves a file into the desktop trash with its ".trashinfo" record, so that a file manager
// can restore it. False, the file untouched, when there is no trash ("files" missing) or
// the move fails.
bool moveToTrash(const juce::File& file);
} // namespace Gui::DesktopActions
