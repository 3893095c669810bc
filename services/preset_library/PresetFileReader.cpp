/*
 * Checks existence, opening and size in turn before reading, so refused files leave the block
 * empty.
 */
#include "services/preset_library/PresetFileReader.h"

namespace Service
{
bool PresetFileReader::readWhole(const juce::File& file, juce::MemoryBlock& out)
{
    out.reset();
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in(file);
    if (! in.openedOk())
        return false;

    const auto size = in.getTotalLength();
    // A file of exactly 64 MiB still passes.
    if (size < 0 || size > kMaxFileBytes)
        return false;

    if (in.readIntoMemoryBlock(out, static_cast<ssize_t>(size)) != static_cast<size_t>(size))
    {
        // A short read leaves partial bytes behind; callers get none.
        out.reset();
        return false;
    }
    return true;
}
} // namespace Service
