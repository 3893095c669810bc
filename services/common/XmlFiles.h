#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace Service
{
/** XML files of the user's folder (the catalog mirror, the factory overrides, property files),
    which may be damaged or edited by hand, read so that the framework's parser is safe on them.

    The parser trusts its text: malformed UTF-8 and a character reference it cannot finish
    (an unknown entity name, "&#x" without digits or ";") make it read past the end, and a
    processing instruction ("<?") inside an element that text follows makes it loop forever
    (it skips the instruction, finds the text, steps back before the instruction and skips
    it again). A file with any of them is unreadable as a whole, as any file the parser
    refuses; the files of this plug-in hold only the references the framework writes. */
struct XmlFiles
{
    /** The file's text (a leading byte-order mark skipped) when it is well-formed UTF-8 with no
        processing instruction after its first element opens and only the five named and the
        numeric character references; nothing otherwise, or when the file cannot be read. */
    static std::optional<juce::String> readableText(const juce::File& file);

    /** The file's document element; null when the file is unreadable or holds no XML. */
    static std::unique_ptr<juce::XmlElement> parse(const juce::File& file);
};
} // namespace Service
