/*
 * Starts programs in the desktop session and moves files into the home folder's trash. Revealing a
 * folder is a thin check in front of spawnDetached, which forks twice so that the caller waits
 * only for a short-lived child. Trashing works in a fixed order: the folders are checked, the
 * record text is built once, a free name is claimed by creating its record, and only then does the
 * file move. No state is kept between calls, and failures come back as false.
 */
#include "gui/DesktopActions.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace Gui::DesktopActions
{
namespace
{
// The "Path" value of a trash record: the absolute path with every byte outside the
// unreserved set and "/" percent-encoded.
juce::String encodeTrashPath(const juce::String& path)
{
    juce::String encoded;
    const auto* utf8 = path.toRawUTF8();
    for (auto* p = utf8; *p != 0; ++p)
    {
        // The unsigned cast keeps bytes from 0x80 up positive, so each gives two hex digits: a
        // space becomes "%20" and "é", two bytes in UTF-8, becomes "%C3%A9".
        const auto c = (unsigned char) *p;
        if (juce::CharacterFunctions::isLetterOrDigit((char) c) || c == '/' || c == '-' || c == '_' || c == '.'
            || c == '~')
            encoded << (char) c;
        else
            encoded << "%" << juce::String::toHexString((int) c).paddedLeft('0', 2).toUpperCase();
    }
    return encoded;
}

// Creates the record exclusively, so that two deletes never claim one name.
bool writeRecordExclusively(const juce::File& record, const juce::String& text)
{
    const int fd = ::open(record.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const auto* bytes = text.toRawUTF8();
    const auto size = (ssize_t) text.getNumBytesAsUTF8();
    const bool written = ::write(fd, bytes, (size_t) size) == size;
    // The close stands first in the expression so that the descriptor is released even when the
    // write failed or came up short.
    return ::close(fd) == 0 && written;
}
} // namespace

bool spawnDetached(const juce::StringArray& arguments)
{
    // Everything the children touch is prepared before fork: after it only exec and _exit run.
    std::vector<std::string> storage;
    // All strings are stored before any pointer is taken: a growing vector moves its strings,
    // which would leave earlier pointers dangling.
    for (const auto& argument : arguments)
        storage.emplace_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back(argument.data());
    // execvp finds the end of the argument list by this null entry.
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    // A signal can interrupt the wait, which is then repeated; any other error means the child's
    // result cannot be known.
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

juce::File folderToReveal(const juce::File& fileOrFolder)
{
    // A path that does not exist is no directory either, so it yields its parent.
    return fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();
}

bool revealFolder(const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;
    return spawnDetached({ "xdg-open", folder.getFullPathName() });
}

juce::File trashFilesFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share/Trash/files");
}

juce::File trashInfoFolder()
{
    return trashFilesFolder().getSiblingFile("info");
}

bool moveToTrash(const juce::File& file)
{
    const auto files = trashFilesFolder();
    const auto info = trashInfoFolder();
    if (! file.existsAsFile() || ! files.isDirectory() || (! info.isDirectory() && info.createDirectory().failed()))
        return false;

    const auto record = "[Trash Info]\nPath=" + encodeTrashPath(file.getFullPathName())
                        + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted("%Y-%m-%dT%H:%M:%S") + "\n";

    const auto stem = file.getFileNameWithoutExtension();
    const auto extension = file.getFileExtension();
    // The names tried for "a.txt" are "a.txt", "a 2.txt", "a 3.txt" and so on up to "a 999.txt".
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        const auto name = (attempt == 1 ? stem : stem + " " + juce::String(attempt)) + extension;
        const auto target = files.getChildFile(name);
        const auto recordFile = info.getChildFile(name + ".trashinfo");
        // The target is tested first, so a trashed file that has lost its record is not
        // overwritten and gets no new record.
        if (target.exists() || ! writeRecordExclusively(recordFile, record))
            continue;
        if (file.moveFileTo(target))
            return true;
        // The record was written for a file that did not arrive, so it is taken back; otherwise
        // the trash would list an entry with no content.
        recordFile.deleteFile();
        return false;
    }
    return false;
}
} // namespace Gui::DesktopActions
