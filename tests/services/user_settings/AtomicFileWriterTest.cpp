/*
 * Checks that a file is replaced as a whole or not at all. New content goes to a sibling with
 * ".tmp" added to the name and takes the target's place once the write has succeeded. Each test
 * works in its own temporary home, provokes a success or a failure, then compares the target's
 * content and the number of files left in the folder. Failures come from a writer that returns
 * false, a file size limit, an unusable target and a folder in the temporary's place.
 */
#include <gtest/gtest.h>

#include "services/common/AtomicFileWriter.h"
#include "support/TempHome.h"

#include "support/ScopedFileSizeLimit.h"

using Service::AtomicFileWriter;

namespace
{
// The arguments ask for UTF-8 without a byte order mark and leave line endings as they are, so the
// file content equals the text.
bool writeText(juce::OutputStream& out, const juce::String& text)
{
    return out.writeText(text, false, false, nullptr);
}

// Includes hidden files but not folders. A count of 1 therefore means the target alone, with no
// temporary left behind.
int filesIn(const juce::File& folder)
{
    return folder.getNumberOfChildFiles(juce::File::findFiles, "*");
}
} // namespace

TEST(AtomicFileWriter, ReplacesThroughTheTmpSibling)
{
    grs_test::TempHome home;
    const auto target = home.folder().getChildFile("settings.xml");
    target.replaceWithText("old");
    // A stale temporary from an earlier crash is replaced, not appended to.
    AtomicFileWriter::tmpSiblingOf(target).replaceWithText("stale stale stale");
    EXPECT_EQ(AtomicFileWriter::tmpSiblingOf(target).getFileName(), "settings.xml.tmp");

    EXPECT_TRUE(AtomicFileWriter::replaceViaTmpSibling(target, [](auto& out) { return writeText(out, "new"); }));
    EXPECT_EQ(target.loadFileAsString(), "new");
    EXPECT_EQ(filesIn(home.folder()), 1);
}

TEST(AtomicFileWriter, KeepsTheOldFileWhenTheWriteFails)
{
    grs_test::TempHome home;
    const auto target = home.folder().getChildFile("settings.xml");
    target.replaceWithText("old content");

    // The writer gives up half-way.
    EXPECT_FALSE(AtomicFileWriter::replaceViaTmpSibling(target, [](auto& out) {
        // These bytes have already gone to the stream when the writer reports failure, so they
        // must end up neither in the target nor in a leftover file.
        writeText(out, "partial");
        return false;
    }));
    EXPECT_EQ(target.loadFileAsString(), "old content");
    EXPECT_EQ(filesIn(home.folder()), 1);

    // The disk fills up: the stream reports nothing, the size check catches it.
    const juce::String big = juce::String::repeatedString("0123456789", 5000);
    {
        // The text is 10 * 5000 = 50000 bytes against a limit of 1000, so neither write can
        // complete. The scope lifts the limit again before the checks.
        const grs_test::ScopedFileSizeLimit limit(1000);
        EXPECT_FALSE(AtomicFileWriter::replaceViaTmpSibling(target, [&](auto& out) { return writeText(out, big); }));
        EXPECT_FALSE(AtomicFileWriter::replaceWithData(target, big.toRawUTF8(), big.getNumBytesAsUTF8()));
    }
    EXPECT_EQ(target.loadFileAsString(), "old content");
    EXPECT_EQ(filesIn(home.folder()), 1);
    EXPECT_EQ(home.folder().getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
}

TEST(AtomicFileWriter, WholeFileReplaceWritesBytesAndNeverDeletes)
{
    grs_test::TempHome home;
    const auto target = home.folder().getChildFile("a.grspreset");
    // The zero bytes show that the given size decides how much is written, not the end of a C
    // string.
    const char bytes[] = { 1, 0, 2, 0, 3 };
    EXPECT_TRUE(AtomicFileWriter::replaceWithData(target, bytes, sizeof(bytes)));
    juce::MemoryBlock read;
    ASSERT_TRUE(target.loadFileAsData(read));
    EXPECT_EQ(read, juce::MemoryBlock(bytes, sizeof(bytes)));

    // Zero bytes give an empty file (the framework's own replace would delete it).
    EXPECT_TRUE(AtomicFileWriter::replaceWithData(target, nullptr, 0));
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_EQ(target.getSize(), 0);

    // A folder, or a folder that does not exist, is no target.
    EXPECT_FALSE(AtomicFileWriter::replaceWithData(home.folder(), bytes, sizeof(bytes)));
    EXPECT_FALSE(AtomicFileWriter::replaceWithData(home.folder().getChildFile("none/x.tfunc"), bytes, sizeof(bytes)));
    // Counting folders as well shows that the missing "none" folder was not created by the failed
    // call.
    EXPECT_EQ(home.folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST(AtomicFileWriter, AFolderNamedLikeTheTemporaryIsLeftAloneAndTheWriteFails)
{
    grs_test::TempHome home;
    const auto target = home.folder().getChildFile("settings.xml");
    target.replaceWithText("old");
    // Someone's folder that happens to carry the temporary's name, with and without content.
    const auto folder = AtomicFileWriter::tmpSiblingOf(target);
    // The empty case matters on its own: a plain delete fails on a folder with content but would
    // succeed on an empty one.
    for (const bool withContent : { true, false })
    {
        ASSERT_TRUE(folder.createDirectory());
        if (withContent)
            ASSERT_TRUE(folder.getChildFile("keep.txt").replaceWithText("mine"));

        EXPECT_FALSE(AtomicFileWriter::replaceViaTmpSibling(target, [](auto& out) { return writeText(out, "new"); }))
            << withContent;
        EXPECT_TRUE(folder.isDirectory()) << withContent;
        EXPECT_EQ(folder.getChildFile("keep.txt").existsAsFile(), withContent);
        EXPECT_EQ(target.loadFileAsString(), "old");
        // Clears the way for the second pass, which must begin without keep.txt.
        ASSERT_TRUE(folder.deleteRecursively());
    }
}
