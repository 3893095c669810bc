#pragma once

#include <functional>

#include <juce_core/juce_core.h>

namespace Service
{
/** Replaces files whole, so a reader sees either the old content or the new one and a
    failed write (full disk, missing rights) leaves the old file as it was. */
struct AtomicFileWriter
{
    /** Writes the sibling "<name>.tmp" through the given writer (which returns false to
        abandon the write), checks the stream and renames it over the target. The
        temporary file is removed on every failure. A folder of that name is left alone
        and the write fails. */
    static bool replaceViaTmpSibling(const juce::File& target, const std::function<bool(juce::OutputStream&)>& write,
                                     int bufferSize = 16384);

    /** Writes the bytes to a hidden temporary sibling with a unique name and renames it
        over the target. Zero bytes write an empty file (the target is never deleted). */
    static bool replaceWithData(const juce::File& target, const void* data, size_t numBytes);

    /** The sibling the settings and metadata rewrites use. */
    static juce::File tmpSiblingOf(const juce::File& target);
};
} // namespace Service
