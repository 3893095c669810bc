#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** Reads a preset or curve file whole. Files come from downloads, drops and custom
    folders, so a file larger than any preset can be is refused rather than loaded. */
struct PresetFileReader
{
    /** Far above the largest whole preset (100 lanes with their tables and anchors). */
    static constexpr juce::int64 kMaxFileBytes = juce::int64 { 64 } << 20;

    /** True when the file exists, is at most kMaxFileBytes and was read whole. */
    static bool readWhole(const juce::File& file, juce::MemoryBlock& out);
};
} // namespace Service
