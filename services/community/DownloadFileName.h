#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** The name under which a downloaded preset is saved. The name comes from the service
    (its Content-Disposition header, or the row's slug), so it is reduced to a bare,
    bounded file name with the expected extension before it touches the disk. */
struct DownloadFileName
{
    /** The longest name kept, in UTF-8 bytes, leaving room below the file system's
        limit of 255 for a "(n)" suffix and a temporary sibling's ".tmp". */
    static constexpr int kMaxNameBytes = 200;
    /** The last resort when neither the service's name nor the slug leaves anything. */
    static inline const juce::String kLastResortStem { "download" };

    /** The name that a Content-Disposition value gives after "filename=" (found without
        regard to case): one leading double quote dropped, cut at the next double quote
        and at the first ";", trimmed. Empty when the value names none. */
    static juce::String fromContentDisposition(const juce::String& headerValue);

    /** The name used when the service names none: the slug, then "." and the extension
        when there is one. */
    static juce::String fallbackName(const juce::String& slug, const juce::String& extension);

    /** The safe form of a suggested name: only the text after the last "/" or "\",
        without control characters, surrounding blanks and leading dots and tildes (a
        leading "~" names a home folder to the framework's paths); when that leaves
        nothing, the same of the slug (then kLastResortStem). With an extension
        (given without a dot), the name ends in exactly "." and it: a different spelling
        of it is replaced, any other extension is kept and the expected one appended.
        The name part is cut to fit kMaxNameBytes. */
    static juce::String makeSafe(const juce::String& suggested, const juce::String& slug,
                                 const juce::String& extension);
};
} // namespace Service
