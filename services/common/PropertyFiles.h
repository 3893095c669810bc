#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace Service
{
/** Opens the framework's property files (the small settings files in the user's folder).

    The framework parses such a file's text as it stands, and a file whose bytes are not
    well-formed UTF-8 (damaged on disk, or edited with another encoding) makes its parser
    read past the end of the text. Such a file is unreadable as a whole: it is removed and
    the settings read as empty, as any file the framework cannot parse does, and the next
    save writes it anew. */
struct PropertyFiles
{
    static std::unique_ptr<juce::PropertiesFile> open(const juce::PropertiesFile::Options& options);
};
} // namespace Service
