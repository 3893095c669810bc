#pragma once

#include <juce_core/juce_core.h>

namespace Service
{
/** Where a preset manager writes a file the user chose: the file itself, or the same
    relative path under the user folder for a file in the factory folder, which is never
    written. */
inline juce::File presetSaveTarget(const juce::File& chosen, const juce::File& factoryFolder,
                                   const juce::File& userFolder)
{
    if (factoryFolder != juce::File() && chosen.isAChildOf(factoryFolder))
        return userFolder.getChildFile(chosen.getRelativePathFrom(factoryFolder));
    return chosen;
}

/** The chosen file with ".<extension>" appended when its name does not end in it. The
    extension is appended, never put in place of a dotted part of the name: "Drive 0.5"
    becomes "Drive 0.5.tfunc". */
inline juce::File withSaveExtension(const juce::File& chosen, const juce::String& extension)
{
    if (chosen == juce::File() || chosen.hasFileExtension(extension))
        return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + "." + extension);
}
} // namespace Service
