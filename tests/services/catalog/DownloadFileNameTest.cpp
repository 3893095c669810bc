/*
 * Checks the two string steps that turn a service's download reply into a local file name: reading
 * the name out of a Content-Disposition header, and reducing a suggested name to one bare, bounded
 * file name. Both are plain calls without files or network, so the tables pair inputs with exact
 * results.
 */
#include <gtest/gtest.h>

#include "services/community/DownloadFileName.h"

using Service::DownloadFileName;

TEST(DownloadFileName, ContentDispositionNamesTheFile)
{
    // The value ends at the first semicolon even inside quotes, so "semi;colon.tfunc" yields
    // "semi"; "filename*=" does not count as "filename=".
    const std::pair<juce::String, juce::String> cases[] = {
        { "attachment; filename=\"Warm Tube.grspreset\"", "Warm Tube.grspreset" },
        { "attachment; filename=Warm.tfunc; size=10", "Warm.tfunc" },
        { "attachment; FileName=  spaced.tfunc  ", "spaced.tfunc" },
        { "attachment; filename=\"semi;colon.tfunc\"", "semi" },
        { "attachment", "" },
        { "", "" },
        { "attachment; filename*=UTF-8''x.tfunc", "" },
    };
    for (const auto& [header, expected] : cases)
        EXPECT_EQ(DownloadFileName::fromContentDisposition(header), expected) << header;
}

TEST(DownloadFileName, MakeSafeKeepsABareBoundedNameWithTheExpectedExtension)
{
    struct Case
    {
        juce::String suggested, slug, extension, expected;
    };
    // When cleaning leaves nothing, the slug goes through the same cleaning, and after that
    // "download" steps in: slug "../.." gives "download.grspreset". ". . .tfunc" loses its leading
    // dots and spaces, and the remaining "tfunc" then gains the extension. The literal split in
    // two keeps the "b" out of the \x1f escape.
    const Case cases[] = {
        { "Warm Tube.grspreset", "s", "grspreset", "Warm Tube.grspreset" },
        { "../../x.grspreset", "s", "grspreset", "x.grspreset" },
        { "a\\b\\c.tfunc", "s", "tfunc", "c.tfunc" },
        { "...hidden.tfunc", "s", "tfunc", "hidden.tfunc" },
        // A leading "~" reads as a home folder to the framework's paths.
        { "~", "warm", "grspreset", "warm.grspreset" },
        { "~root.grspreset", "s", "grspreset", "root.grspreset" },
        { ".~ ~.x.tfunc", "s", "tfunc", "x.tfunc" },
        { "a~b.tfunc", "s", "tfunc", "a~b.tfunc" },
        { ". . .tfunc", "s", "tfunc", "tfunc.tfunc" },
        { "..", "warm", "tfunc", "warm.tfunc" },
        { "dir/", "warm", "tfunc", "warm.tfunc" },
        { "", "", "tfunc", "download.tfunc" },
        { "", "../..", "grspreset", "download.grspreset" },
        { "", "a/b.c", "tfunc", "b.c.tfunc" },
        { "a\x01\x1f"
          "b\x7f.tfunc",
          "s", "tfunc", "ab.tfunc" },
        { "  padded.tfunc  ", "s", "tfunc", "padded.tfunc" },
        { "x.txt", "s", "tfunc", "x.txt.tfunc" },
        { "x.TFUNC", "s", "tfunc", "x.tfunc" },
        { ".tfunc", "warm", "tfunc", "tfunc.tfunc" },
        { "v1.2", "s", "grspreset", "v1.2.grspreset" },
        { "anything", "s", "", "anything" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadFileName::makeSafe(c.suggested, c.slug, c.extension), c.expected) << c.suggested;
}

TEST(DownloadFileName, LongNamesAreCutAtACharacterBoundary)
{
    // Two bytes per character in UTF-8: an odd budget must not split one.
    const auto umlauts = juce::String::repeatedString(juce::String::fromUTF8("\xc3\xbc"), 300);
    const auto name = DownloadFileName::makeSafe(umlauts + ".tfunc", "s", "tfunc");
    EXPECT_LE((int) name.getNumBytesAsUTF8(), DownloadFileName::kMaxNameBytes);
    EXPECT_TRUE(name.endsWith(".tfunc"));
    // 97 characters of two bytes plus the 6 of ".tfunc" make 200 bytes.
    EXPECT_EQ(name.length(), 97 + 6);
    EXPECT_EQ(juce::String::fromUTF8(name.toRawUTF8()), name);
}
