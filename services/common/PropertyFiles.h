#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace Service
{
/** Opens the framework's property files (the small settings files in the user's folder).

    The framework parses such a file's text as it stands: a file its parser is not safe on
    (see XmlFiles: malformed UTF-8, a misplaced processing instruction) is unreadable as a
    whole. It is removed and the settings read as empty, as for any file the framework cannot
    parse, and the next save writes it anew. Every settings file is written as XML. */
struct PropertyFiles
{
    static std::unique_ptr<juce::PropertiesFile> open(const juce::PropertiesFile::Options& options);
};
} // namespace Service
