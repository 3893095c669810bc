#include "services/common/AtomicFileWriter.h"

namespace Service
{
namespace
{
// Writes through the writer into the temporary file and renames it over the target.
// The stream does not report a short final write (a full disk, a size limit), so the
// file's size is compared with what was written before anything is renamed.
// replaceFileIn is a plain rename on this platform, unlike moveFileTo, which deletes
// the target first and would leave a moment without any file.
bool writeAndRename(const juce::File& temporary, const juce::File& target,
                    const std::function<bool(juce::OutputStream&)>& write, int bufferSize)
{
    bool written = false;
    juce::int64 expectedSize = -1;
    {
        juce::FileOutputStream out(temporary, static_cast<size_t>(juce::jmax(bufferSize, 1)));
        if (out.openedOk() && out.setPosition(0) && out.truncate().wasOk())
        {
            written = write(out);
            out.flush();
            written = written && out.getStatus().wasOk();
            expectedSize = out.getPosition();
        }
    }

    if (written && temporary.getSize() == expectedSize && temporary.replaceFileIn(target))
        return true;

    // Only a file is ours to remove (deleteFile would also take away an empty folder).
    if (temporary.existsAsFile())
        temporary.deleteFile();
    return false;
}
} // namespace

juce::File AtomicFileWriter::tmpSiblingOf(const juce::File& target)
{
    return target.getSiblingFile(target.getFileName() + ".tmp");
}

bool AtomicFileWriter::replaceViaTmpSibling(const juce::File& target,
                                            const std::function<bool(juce::OutputStream&)>& write, int bufferSize)
{
    if (target == juce::File() || target.isDirectory() || ! write)
        return false;

    // A folder under the temporary's name is someone's data, not a leftover of ours.
    const auto temporary = tmpSiblingOf(target);
    if (temporary.isDirectory())
        return false;
    if (temporary.exists() && ! temporary.deleteFile())
        return false;

    return writeAndRename(temporary, target, write, bufferSize);
}

bool AtomicFileWriter::replaceWithData(const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || (data == nullptr && numBytes > 0))
        return false;

    // The temporary's name is unique, so concurrent writers never share one; the object
    // only names it here, writeAndRename owns its removal.
    const juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    return writeAndRename(
        temporary.getFile(), target,
        [data, numBytes](juce::OutputStream& out) { return numBytes == 0 || out.write(data, numBytes); }, 16384);
}
} // namespace Service
