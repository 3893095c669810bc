// The name a downloaded preset is saved under, from the service's Content-Disposition value
// and the row's slug: whatever they hold, the result is a plain file name with the expected
// extension that stays directly inside the download folder. Input: the header value, the
// slug and the extension, separated by NUL bytes (missing parts are empty).
#include "FuzzSupport.h"

#include "services/common/Utf8Text.h"
#include "services/community/DownloadFileName.h"

using Service::DownloadFileName;

namespace
{
juce::StringArray partsOf(const std::uint8_t* data, std::size_t size)
{
    // Header values and slugs reach the rule as text read strictly as UTF-8.
    juce::StringArray parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && parts.size() < 3; ++i)
        if (i == size || data[i] == 0)
        {
            parts.add(Service::Utf8Text::fromBytes(data + start, i - start));
            start = i + 1;
        }
    while (parts.size() < 3)
        parts.add({});
    return parts;
}

void expectPlainNameInside(const juce::String& name, const juce::String& extension, const juce::String& detail)
{
    GRS_FUZZ_CHECK(name.isNotEmpty(), detail);
    GRS_FUZZ_CHECK(! name.containsAnyOf("/\\"), "a separator in " + name);
    GRS_FUZZ_CHECK(name != "." && name != ".." && ! name.startsWithChar('.'), "a dot name: " + name);
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        GRS_FUZZ_CHECK(*p >= 0x20 && *p != 0x7f, "a control character in " + name);
    GRS_FUZZ_CHECK(name == name.trim(), "blanks around " + name);
    // Room for a "(n)" suffix and a temporary sibling below the file system's 255 bytes.
    GRS_FUZZ_CHECK(name.getNumBytesAsUTF8() <= 255, "too long for the file system: " + name);
    if (extension.isNotEmpty())
        GRS_FUZZ_CHECK(name.endsWith("." + extension), "extension of " + name);

    // Placed as the download places it: directly inside its folder.
    const auto folder = juce::File("/downloads/folder");
    const auto target = folder.getChildFile(name);
    GRS_FUZZ_CHECK(target.getParentDirectory() == folder, "outside its folder: " + name);
    GRS_FUZZ_CHECK(target.isAChildOf(folder), "outside its folder: " + name);
    GRS_FUZZ_CHECK(target.getFileName() == name, "the folder changes the name " + name);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const auto parts = partsOf(data, size);
    const auto& header = parts[0];
    const auto& slug = parts[1];
    // The extension is the plug-in's own (the kind of row downloaded), never the service's.
    const auto extension = parts[2] == "p" ? juce::String("grspreset") : parts[2] == "c" ? juce::String("tfunc") : juce::String();

    // As a download names its file: the header's name, else the slug's.
    const auto fromHeader = DownloadFileName::fromContentDisposition(header);
    const auto suggested = fromHeader.isNotEmpty() ? fromHeader : DownloadFileName::fallbackName(slug, extension);
    expectPlainNameInside(DownloadFileName::makeSafe(suggested, slug, extension), extension, "for " + suggested.quoted());
    // Any text at all as the suggestion.
    expectPlainNameInside(DownloadFileName::makeSafe(header, slug, extension), extension, "for the header");
    return 0;
}
