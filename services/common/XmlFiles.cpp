#include "services/common/XmlFiles.h"

#include "services/common/Utf8Text.h"


namespace Service
{
namespace
{
// Where the first element opens ("<" and a name), -1 when none does.
int firstElementStart(const juce::String& text)
{
    for (int at = text.indexOfChar('<'); at >= 0; at = text.indexOfChar(at + 1, '<'))
    {
        const auto next = text[at + 1];
        if (next != '?' && next != '!' && next != 0)
            return at;
    }
    return -1;
}
// Whether every "&" starts a reference the parser reads within the text: one of the five
// named entities, or a numeric one with its digits (1 to 12 decimal, 1 to 8 hexadecimal) and
// its ";". On others (an unknown name, a reference cut short) the parser steps past the end.
bool referencesAreWellFormed(const juce::String& text)
{
    for (int at = text.indexOfChar('&'); at >= 0; at = text.indexOfChar(at + 1, '&'))
    {
        const auto rest = text.substring(at + 1, at + 16);
        bool named = false;
        for (const char* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            named = named || rest.startsWith(name);
        if (named)
            continue;
        if (! rest.startsWithChar('#'))
            return false;
        const bool hex = rest[1] == 'x' || rest[1] == 'X';
        const auto digits = rest.substring(hex ? 2 : 1).initialSectionContainingOnly(hex ? "0123456789abcdefABCDEF"
                                                                                          : "0123456789");
        const auto end = (hex ? 2 : 1) + digits.length();
        if (digits.isEmpty() || digits.length() > (hex ? 8 : 12) || rest[end] != ';')
            return false;
    }
    return true;
}
} // namespace

std::optional<juce::String> XmlFiles::readableText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData(bytes))
        return std::nullopt;
    const auto text = Utf8Text::afterByteOrderMark(bytes.getData(), bytes.getSize());
    if (! Utf8Text::isWellFormed(text.data, text.size))
        return std::nullopt;

    auto decoded = Utf8Text::fromBytes(text.data, text.size);
    const auto start = firstElementStart(decoded);
    if ((start >= 0 && decoded.indexOf(start, "<?") >= 0) || ! referencesAreWellFormed(decoded))
        return std::nullopt;
    return decoded;
}

std::unique_ptr<juce::XmlElement> XmlFiles::parse(const juce::File& file)
{
    if (const auto text = readableText(file))
        return juce::parseXML(*text);
    return nullptr;
}
} // namespace Service
