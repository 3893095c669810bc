/*
 * Turns a name suggested by the service into one fit for the disk. A header value passes through
 * fromContentDisposition, which only extracts text and cleans nothing; fallbackName builds a
 * substitute from the slug. Either result still has to go through makeSafe, which strips it with
 * bareName, settles the extension and cuts the stem with fitToBytes.
 */
#include "services/community/DownloadFileName.h"

namespace Service
{
namespace
{
juce::String bareName(const juce::String& text)
{
    // With no separator both searches give -1, so the tail starts at 0 and is the whole text.
    const auto lastSeparator = juce::jmax(text.lastIndexOfChar('/'), text.lastIndexOfChar('\\'));
    const auto tail = text.substring(lastSeparator + 1);

    juce::String kept;
    for (auto p = tail.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Drops the C0 controls, DEL and the C1 range 0x80-0x9f.
        if (c >= 0x20 && c != 0x7f && ! (c >= 0x80 && c < 0xa0))
            kept += juce::String::charToString(c);
    }

    kept = kept.trim();
    // A leading "~" would make the framework's file paths read the name as a home folder.
    while (kept.startsWithChar('.') || kept.startsWithChar('~'))
        kept = kept.substring(1).trimStart();
    return kept.trimEnd();
}

// Cuts at a character boundary so that the UTF-8 form fits the budget.
juce::String fitToBytes(const juce::String& text, int maxBytes)
{
    if ((int) text.getNumBytesAsUTF8() <= maxBytes)
        return text;

    juce::String kept;
    int bytes = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto character = juce::String::charToString(*p);
        const auto size = (int) character.getNumBytesAsUTF8();
        // Stops before a character that would cross the limit: at 195 of 196 bytes, a two-byte
        // letter is left out whole.
        if (bytes + size > maxBytes)
            break;
        kept += character;
        bytes += size;
    }
    return kept.trimEnd();
}
} // namespace

juce::String DownloadFileName::fromContentDisposition(const juce::String& headerValue)
{
    const auto start = headerValue.indexOfIgnoreCase("filename=");
    if (headerValue.isEmpty() || start < 0)
        return {};

    auto name = headerValue.substring(start + (int) juce::String("filename=").length());
    if (name.startsWithChar('"'))
        name = name.substring(1);
    // A missing mark leaves the text whole, so an unquoted "a.xml; size=5" passes this cut and
    // becomes "a.xml" at the next.
    name = name.upToFirstOccurrenceOf("\"", false, false);
    name = name.upToFirstOccurrenceOf(";", false, false);
    return name.trim();
}

juce::String DownloadFileName::fallbackName(const juce::String& slug, const juce::String& extension)
{
    return extension.isNotEmpty() ? slug + "." + extension : slug;
}

juce::String DownloadFileName::makeSafe(const juce::String& suggested, const juce::String& slug,
                                        const juce::String& extension)
{
    auto name = bareName(suggested);
    // The slug alone: the expected extension is added below.
    if (name.isEmpty())
        name = bareName(slug);
    if (name.isEmpty())
        name = kLastResortStem;

    auto stem = name;
    if (extension.isNotEmpty())
    {
        const auto dot = name.lastIndexOfChar('.');
        // For "xml", "Lead.XML" gives the stem "Lead" and ends as "Lead.xml", while "Lead.txt"
        // stays whole and becomes "Lead.txt.xml".
        if (dot > 0 && name.substring(dot + 1).equalsIgnoreCase(extension))
            stem = name.substring(0, dot);
    }

    const auto suffix = extension.isNotEmpty() ? "." + extension : juce::String();
    // Only the stem is shortened, so the extension survives: ".xml" leaves it 200 - 4 = 196 bytes.
    stem = fitToBytes(stem, kMaxNameBytes - (int) suffix.getNumBytesAsUTF8());
    if (stem.isEmpty())
        stem = kLastResortStem;
    return stem + suffix;
}
} // namespace Service
