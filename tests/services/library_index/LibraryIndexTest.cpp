/*
 * Runs PresetLibraryIndex over real files in a temporary home and checks the rows it builds,
 * keeps, refreshes and searches. The fixture's two managers supply the folders to scan, while its
 * metadata reader answers from a map and counts the reads, which shows when a rebuild reused what
 * it knew. The tests of background rebuilds make an index of their own whose reader can be held at
 * a ReadGate. Their results arrive as messages, so nothing is delivered until the test pumps the
 * message loop.
 */
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "services/preset_library/FactoryOverrideService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetLibraryIndex.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSerializationService.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

using namespace Service;

namespace
{
// The four callbacks do nothing or return an empty string: the index tests need a manager for its
// extension, its folders and its file list, not for loading or saving.
PresetManager makeManager(const juce::String& extension, const juce::File& factory, const juce::File& user)
{
    return PresetManager([](juce::MemoryBlock&) {}, [](const void*, int, const juce::File&) {},
                         [] { return juce::String(); }, [](const juce::String&) {}, extension, factory, user);
}

/** A library on disk: factory and user folders of both kinds in a temporary home, curve
    files written by the real curve serializer, whole presets as plain files whose
    metadata the test's reader supplies. */
class LibraryIndexTest : public ::testing::Test
{
protected:
    // Stands first because members are initialised in declaration order and the folders below are
    // taken from the temporary home. It is also destroyed last, after the index and the managers
    // that point into it.
    grs_test::TempHome home;
    juce::File factoryPresets = home.folder().getChildFile("opt/Korvel/Grisan Vazododavi");
    juce::File factoryCurves = home.folder().getChildFile("opt/Korvel/Transfer Functions");
    juce::File userPresets = LibraryFolders::getUserPresetFolder(PresetType::WholePreset);
    juce::File userCurves = LibraryFolders::getUserPresetFolder(PresetType::Curve);
    PresetManager presets = makeManager(".grspreset", factoryPresets, userPresets);
    PresetManager curves = makeManager(".tfunc", factoryCurves, userCurves);
    std::map<juce::String, BrowserMetadata> metadata; // by full path
    std::map<juce::String, int> reads;                // by file name
    // The index keeps pointers to both managers, and its reader uses metadata and reads through
    // this, so all four are declared ahead of it. A file without an entry in the map gets default
    // metadata. Reads are counted by bare file name, so two files of the same name in different
    // folders would share a counter.
    PresetLibraryIndex index { &presets, &curves, [this](const juce::File& file) {
                                  ++reads[file.getFileName()];
                                  const auto found = metadata.find(file.getFullPathName());
                                  return found != metadata.end() ? found->second : BrowserMetadata {};
                              } };

    void SetUp() override
    {
        factoryPresets.createDirectory();
        factoryCurves.createDirectory();
    }

    // The text is the same six bytes each time, so rewriting a file changes its modification time
    // but not its size. The metadata entry is replaced too: a second call without meta resets it
    // to the defaults.
    juce::File writePreset(const juce::File& file, BrowserMetadata meta = {})
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText("preset");
        metadata[file.getFullPathName()] = std::move(meta);
        return file;
    }

    static juce::File writeCurve(const juce::File& file, const juce::String& artist = {})
    {
        file.getParentDirectory().createDirectory();
        // No entry goes into the metadata map here, so the fixture's reader returns defaults for a
        // curve unless a test adds one.
        const auto written = PresetSerializationService::serializeV5(std::vector<double>(16384, 0.25), 16384, artist);
        EXPECT_TRUE(written.success);
        file.replaceWithData(written.data.getData(), written.data.getSize());
        return file;
    }

    /** Written long ago, as a library the user has had for a while. */
    static juce::File aged(const juce::File& file)
    {
        // A file whose modification time is not older than its last read is read again at the next
        // rebuild. Tests that count reads therefore set it back by an hour, well clear of the
        // moment of reading.
        EXPECT_TRUE(file.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1)));
        return file;
    }

    // The pointer leads into the index's own rows, so it holds only until a rebuild or an
    // invalidate changes them; copy the row to compare it later. Null means the file has no row.
    const BrowserItem* rowOf(const juce::File& file) const
    {
        for (const auto& row : index.getRows())
            if (row.file == file)
                return &row;
        return nullptr;
    }
};

juce::StringArray namesOf(const std::vector<BrowserItem>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add(row.name);
    return names;
}

BrowserMetadata lanes(int laneCount, int mixMode)
{
    BrowserMetadata meta;
    meta.name = "Preset";
    meta.laneCount = laneCount;
    meta.mixMode = mixMode;
    return meta;
}
} // namespace

TEST_F(LibraryIndexTest, ImplicitTagsFollowKindAndLaneConfiguration)
{
    // With two or more lanes the mix mode picks the second tag: 0 is Blend, 1 is Scan, 2 is
    // Series, and the unknown 7 adds none. One lane gives Single even in mode 1, and a lane count
    // of 0 or -1 leaves GRS alone.
    struct Case
    {
        int laneCount, mixMode;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { 3, 1, { "GRS", "Scan" } },   { 2, 0, { "GRS", "Blend" } }, { 5, 2, { "GRS", "Series" } }, { 4, 7, { "GRS" } },
        { 1, 1, { "GRS", "Single" } }, { -1, 0, { "GRS" } },         { 0, 0, { "GRS" } },
    };
    for (const auto& c : cases)
    {
        const auto file = writePreset(userPresets.getChildFile("p.grspreset"), lanes(c.laneCount, c.mixMode));
        EXPECT_EQ(index.buildItem(file, PresetType::WholePreset, false).implicitTags, c.expected)
            << c.laneCount << " lanes, mode " << c.mixMode;
    }

    const auto curve = writeCurve(userCurves.getChildFile("c.tfunc"));
    EXPECT_EQ(index.buildItem(curve, PresetType::Curve, false).implicitTags, juce::StringArray { "Single" });
    // The type passed in decides, not the file: the same curve built as Any gets no implicit tag.
    EXPECT_TRUE(index.buildItem(curve, PresetType::Any, false).implicitTags.isEmpty());
}

TEST_F(LibraryIndexTest, TagsTextIsSplitTrimmedAndDeduplicatedCaseSensitively)
{
    BrowserMetadata meta;
    // Splitting at the commas gives Fuzz, Tape, an empty part, Fuzz and fuzz. The empty part and
    // the second Fuzz go, while fuzz stays because the case differs.
    meta.tags = " Fuzz , Tape,, Fuzz ,fuzz";
    const auto file = writePreset(userPresets.getChildFile("t.grspreset"), meta);
    EXPECT_EQ(index.buildItem(file, PresetType::WholePreset, false).tags,
              juce::StringArray({ "Fuzz", "Tape", "fuzz" }));
}

TEST_F(LibraryIndexTest, NameAuthorAndSearchText)
{
    BrowserMetadata meta;
    meta.artist = "Ann";
    meta.description = "Warm Tube";
    meta.tags = "Tube";
    meta.remoteSlug = "warm-1";
    const auto file = writePreset(userPresets.getChildFile("Warm Drive.grspreset"), meta);
    const auto item = index.buildItem(file, PresetType::WholePreset, false);
    EXPECT_EQ(item.name, "Warm Drive"); // no name in the metadata: the file name
    EXPECT_EQ(item.author, "Ann");
    EXPECT_EQ(item.remoteSlug, "warm-1");
    // The search text is lower-case and joins the name, author, description, tags and implicit
    // tags in that order. "tube" appears twice since it comes from the description and from a tag;
    // repeats are not removed.
    EXPECT_EQ(item.searchText, "warm drive ann warm tube tube grs");
    EXPECT_FALSE(item.isOnline);
}

TEST_F(LibraryIndexTest, TimestampFromMetadataOrFileCreationTime)
{
    BrowserMetadata meta;
    meta.createdAt = 1234567;
    const auto dated = writePreset(userPresets.getChildFile("d.grspreset"), meta);
    // A time from the metadata is taken as it is, with no rounding to seconds.
    EXPECT_EQ(index.buildItem(dated, PresetType::WholePreset, false).timestamp, 1234567);

    const auto undated = writePreset(userPresets.getChildFile("u.grspreset"));
    // A creation time is expected in whole seconds expressed in milliseconds: 5678 would become
    // 5000.
    const auto expected = undated.getCreationTime().toMilliseconds() / 1000 * 1000;
    EXPECT_GT(expected, 0);
    EXPECT_EQ(index.buildItem(undated, PresetType::WholePreset, false).timestamp, expected);

    EXPECT_EQ(index.buildItem(userPresets.getChildFile("missing.grspreset"), PresetType::WholePreset, false).timestamp,
              0);
}

TEST_F(LibraryIndexTest, FolderPathsPerRoot)
{
    const auto custom = home.folder().getChildFile("data/Mine");
    // The custom folder has to be registered before buildItem runs, as paths are worked out from
    // the manager's current folders.
    curves.customFolders.push_back(custom);

    struct Case
    {
        juce::File file;
        PresetType type;
        bool factory;
        juce::String expected;
    };
    // Rows from the user folder get "User" in front, factory rows start at their root with no
    // prefix, and a custom folder contributes its own name. A file outside these roots gets an
    // empty path. The backslash in "Back\slash" is part of a single folder name on disk, yet comes
    // out as a separator. The accented literals are split before "efe" because those letters are
    // hex digits and would be read as part of the escape.
    const Case cases[] = {
        { writePreset(userPresets.getChildFile("a.grspreset")), PresetType::WholePreset, false, "User" },
        { writePreset(userPresets.getChildFile("Bass/Heavy/a.grspreset")), PresetType::WholePreset, false,
          "User/Bass/Heavy" },
        { writePreset(factoryPresets.getChildFile("a.grspreset")), PresetType::WholePreset, true, "" },
        { writePreset(factoryPresets.getChildFile("Drive/a.grspreset")), PresetType::WholePreset, true, "Drive" },
        { writePreset(userPresets.getChildFile(juce::CharPointer_UTF8("B\xc3\xa4sse/T\xc3\xad"
                                                                      "efe/a.grspreset"))),
          PresetType::WholePreset, false,
          juce::CharPointer_UTF8("User/B\xc3\xa4sse/T\xc3\xad"
                                 "efe") },
        { writePreset(userPresets.getChildFile("Back\\slash/a.grspreset")), PresetType::WholePreset, false,
          "User/Back/slash" },
        // A folder whose name begins with the user folder's is not inside it.
        { writePreset(userPresets.getSiblingFile(userPresets.getFileName() + " Old/a.grspreset")),
          PresetType::WholePreset, false, "" },
        { writeCurve(custom.getChildFile("Dirt/c.tfunc")), PresetType::Curve, false, "Mine/Dirt" },
        { writeCurve(custom.getChildFile("c.tfunc")), PresetType::Curve, false, "Mine" },
        { writeCurve(home.folder().getChildFile("elsewhere/c.tfunc")), PresetType::Curve, false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.buildItem(c.file, c.type, c.factory).folderPath, c.expected) << c.file.getFullPathName();

    // Without managers there are no roots to measure from, so a file that gave "User/Bass/Heavy"
    // above now has an empty path.
    PresetLibraryIndex withoutManagers { nullptr, nullptr, {} };
    EXPECT_EQ(withoutManagers.buildItem(cases[1].file, PresetType::WholePreset, false).folderPath, "");
}

TEST_F(LibraryIndexTest, FactoryOverrideReplacesOnlyWhatItSets)
{
    BrowserMetadata meta;
    meta.name = "Factory Name";
    meta.tags = "Fuzz";
    const auto file = writePreset(factoryPresets.getChildFile("f.grspreset"), meta);
    // The key is computed from the file, its factory root and that root's name. The index must
    // arrive at the same key by itself, or the override would not be found.
    const auto key = FactoryOverrideService::computeKey(file, factoryPresets, factoryPresets.getFileName());

    FactoryOverrideService::Override override;
    // Just the description is set. The fields left unset must let the file's own name and tags
    // through.
    override.description = "Edited";
    FactoryOverrideService::setOverride(key, override);

    const auto item = index.buildItem(file, PresetType::WholePreset, true);
    EXPECT_EQ(item.overrideKey, key);
    EXPECT_EQ(item.name, "Factory Name");
    EXPECT_EQ(item.tags, juce::StringArray { "Fuzz" });
    EXPECT_EQ(item.description, "Edited");
}

TEST_F(LibraryIndexTest, RebuildListsBothLibrariesSortedAndDropsHiddenFactoryRows)
{
    writePreset(userPresets.getChildFile("zeta.grspreset"));
    const auto hidden = writePreset(factoryPresets.getChildFile("hidden.grspreset"));
    writePreset(factoryPresets.getChildFile("Beta.grspreset"));
    writeCurve(userCurves.getChildFile("alpha.tfunc"));

    FactoryOverrideService::Override override;
    override.hidden = true;
    FactoryOverrideService::setOverride(
        FactoryOverrideService::computeKey(hidden, factoryPresets, factoryPresets.getFileName()), override);

    index.rebuild();
    // Presets and curves are sorted together, ignoring case: a plain byte order would put "Beta"
    // ahead of "alpha". The hidden factory file is on disk but has no row.
    EXPECT_EQ(namesOf(index.getRows()), juce::StringArray({ "alpha", "Beta", "zeta" }));
    EXPECT_EQ(rowOf(userCurves.getChildFile("alpha.tfunc"))->presetType, PresetType::Curve);
    EXPECT_TRUE(rowOf(factoryPresets.getChildFile("Beta.grspreset"))->isFactory);
}

TEST_F(LibraryIndexTest, InvalidateAddsReplacesAndRemovesRows)
{
    writePreset(userPresets.getChildFile("b.grspreset"));
    index.rebuild();
    ASSERT_EQ(index.getRows().size(), 1u);

    // A new file: added, rows re-sorted.
    const auto added = writePreset(userPresets.getChildFile("a.grspreset"));
    index.invalidate(added);
    ASSERT_EQ(index.getRows().size(), 2u);
    EXPECT_EQ(index.getRows()[0].file, added);

    // An existing row: replaced in place, no re-sort.
    BrowserMetadata renamed;
    renamed.name = "zzz";
    metadata[added.getFullPathName()] = renamed;
    index.invalidate(added);
    // "zzz" belongs after "b" but stays in front, because replacing a row keeps its position. Code
    // that needs the order after a rename has to sort for itself.
    EXPECT_EQ(index.getRows()[0].name, "zzz");

    // A deleted file: removed.
    added.deleteFile();
    index.invalidate(added);
    EXPECT_EQ(index.getRows().size(), 1u);
    EXPECT_EQ(rowOf(added), nullptr);

    // A curve with an upper-case extension, outside every scanned folder.
    const auto loose = writeCurve(home.folder().getChildFile("x.TFUNC"));
    // invalidate() gets nothing but the file, so the kind has to follow from the extension, here
    // in upper case. The file lies under none of the library roots, hence the empty folder path.
    index.invalidate(loose);
    ASSERT_NE(rowOf(loose), nullptr);
    EXPECT_EQ(rowOf(loose)->presetType, PresetType::Curve);
    EXPECT_EQ(rowOf(loose)->folderPath, "");

    // A factory file that was just hidden.
    const auto factoryFile = writePreset(factoryPresets.getChildFile("f.grspreset"));
    index.invalidate(factoryFile);
    ASSERT_NE(rowOf(factoryFile), nullptr);
    // The factory flag is worked out from the file's location, as the caller does not pass it.
    EXPECT_TRUE(rowOf(factoryFile)->isFactory);
    FactoryOverrideService::Override override;
    override.hidden = true;
    // The key is taken from the row while the row still exists. Setting the override alone does
    // not touch the rows; the invalidate that follows removes this one.
    FactoryOverrideService::setOverride(rowOf(factoryFile)->overrideKey, override);
    index.invalidate(factoryFile);
    EXPECT_EQ(rowOf(factoryFile), nullptr);
}

TEST_F(LibraryIndexTest, RebuildReadsOnlyFilesAddedOrChangedSinceTheLastOne)
{
    BrowserMetadata kept;
    kept.name = "Kept";
    // All four files are set back in time, so after the first rebuild their reads count as settled
    // and nothing but a real change can cause another.
    const auto keptFile = aged(writePreset(userPresets.getChildFile("kept.grspreset"), kept));
    const auto changed = aged(writePreset(userPresets.getChildFile("Sub/changed.grspreset")));
    const auto removed = aged(writePreset(userPresets.getChildFile("removed.grspreset")));
    const auto curve = aged(writeCurve(userCurves.getChildFile("curve.tfunc")));
    index.rebuild();
    ASSERT_EQ(index.getRows().size(), 4u);
    // A copy, since the next rebuild may replace the row that the pointer leads to.
    const auto keptRow = *rowOf(keptFile);

    index.rebuild();
    // One read per file after two rebuilds: the second took the metadata from the first. The whole
    // map is compared, so a read of some other file would show as well.
    EXPECT_EQ(
        reads,
        (std::map<juce::String, int> {
            { "kept.grspreset", 1 }, { "changed.grspreset", 1 }, { "removed.grspreset", 1 }, { "curve.tfunc", 1 } }));
    EXPECT_EQ(rowOf(keptFile)->name, "Kept");
    EXPECT_EQ(rowOf(keptFile)->searchText, keptRow.searchText);
    EXPECT_EQ(rowOf(keptFile)->timestamp, keptRow.timestamp);
    EXPECT_EQ(rowOf(keptFile)->folderPath, "User");

    // Rewritten (the same size: the modification time tells), deleted, and a new file.
    BrowserMetadata renamed;
    renamed.name = "Renamed";
    // This file is not set back in time again, so its modification time moves from an hour ago to
    // now. That is the one sign of the change, as the size stays at six bytes.
    writePreset(changed, renamed);
    removed.deleteFile();
    const auto added = writePreset(userPresets.getChildFile("added.grspreset"));
    index.rebuild();

    EXPECT_EQ(reads["changed.grspreset"], 2);
    EXPECT_EQ(rowOf(changed)->name, "Renamed");
    EXPECT_EQ(rowOf(changed)->folderPath, "User/Sub");
    EXPECT_EQ(rowOf(removed), nullptr);
    EXPECT_EQ(reads["added.grspreset"], 1);
    ASSERT_NE(rowOf(added), nullptr);
    EXPECT_EQ(reads["kept.grspreset"], 1);
    EXPECT_EQ(reads["curve.tfunc"], 1);
    // kept, changed, added and curve: one file went and one came.
    EXPECT_EQ(index.getRows().size(), 4u);

    // A file that went and came back is read again, whatever its status.
    aged(writePreset(removed));
    index.rebuild();
    // What was read before is dropped along with the row when a rebuild finds the file gone.
    // Otherwise the returning file, with the same size and nearly the same time, could be taken
    // for the old one.
    EXPECT_EQ(reads["removed.grspreset"], 2);
}

TEST_F(LibraryIndexTest, RebuildReadsAgainAFileModifiedInTheSecondItWasRead)
{
    // A modification time at or after the read may hide a later write in the same second
    // (the times have whole seconds): such a file is read at every rebuild.
    const auto racy = writePreset(userPresets.getChildFile("racy.grspreset"));
    // A time an hour ahead is certain to lie at or after both reads, so the test does not depend
    // on how the clock falls within a second.
    ASSERT_TRUE(racy.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::hours(1)));
    index.rebuild();
    index.rebuild();
    EXPECT_EQ(reads["racy.grspreset"], 2);
}

TEST_F(LibraryIndexTest, RebuildAfterInvalidateKeepsTheFreshRow)
{
    const auto file = aged(writePreset(userPresets.getChildFile("p.grspreset")));
    index.rebuild();

    // The caller wrote the file (its status may look unchanged) and says so.
    BrowserMetadata edited;
    edited.name = "Edited";
    // The map changes while the file is left untouched, so its status alone would speak for the
    // metadata already read. invalidate() has to replace that as well, or the rebuild below would
    // bring the old name back.
    metadata[file.getFullPathName()] = edited;
    index.invalidate(file);
    EXPECT_EQ(rowOf(file)->name, "Edited");

    index.rebuild();
    EXPECT_EQ(rowOf(file)->name, "Edited");
}

TEST_F(LibraryIndexTest, RebuildAppliesTheCurrentOverridesAndFoldersToUnchangedFiles)
{
    BrowserMetadata meta;
    meta.name = "Factory Name";
    const auto factoryFile = aged(writePreset(factoryPresets.getChildFile("f.grspreset"), meta));
    const auto custom = home.folder().getChildFile("data/Mine");
    const auto inner = custom.getChildFile("Inner");
    const auto customCurve = aged(writeCurve(inner.getChildFile("c.tfunc")));
    // The folder registered first is the inner one, so the path starts at "Inner". Registering its
    // parent later keeps the curve within reach but changes its path to "Mine/Inner".
    curves.customFolders = { inner };
    index.rebuild();
    EXPECT_EQ(rowOf(customCurve)->folderPath, "Inner");

    FactoryOverrideService::Override override;
    override.name = "Renamed";
    const auto key = FactoryOverrideService::computeKey(factoryFile, factoryPresets, factoryPresets.getFileName());
    FactoryOverrideService::setOverride(key, override);
    curves.customFolders = { custom };
    index.rebuild();

    // Both rows differ from the first rebuild although each file was read once. Overrides and
    // folder paths are applied anew at each rebuild, on top of the metadata kept from the earlier
    // read.
    EXPECT_EQ(rowOf(factoryFile)->name, "Renamed");
    EXPECT_EQ(rowOf(customCurve)->folderPath, "Mine/Inner");
    EXPECT_EQ(reads["f.grspreset"], 1);
    EXPECT_EQ(reads["c.tfunc"], 1);

    override.hidden = true;
    FactoryOverrideService::setOverride(key, override);
    index.rebuild();
    EXPECT_EQ(rowOf(factoryFile), nullptr);
}

TEST_F(LibraryIndexTest, SearchFiltersCopiesAndSorts)
{
    BrowserMetadata fuzz;
    fuzz.name = "Fuzz Box";
    fuzz.tags = "Fuzz";
    writePreset(userPresets.getChildFile("1.grspreset"), fuzz);
    BrowserMetadata tape = fuzz;
    tape.name = "Another Fuzz";
    tape.tags = "Tape";
    writePreset(userPresets.getChildFile("2.grspreset"), tape);
    writeCurve(userCurves.getChildFile("curve.tfunc"));
    index.rebuild();

    BrowserQuery query;
    // Text made of blanks alone filters nothing, so the two presets and the curve are found.
    query.searchText = "  \t ";
    EXPECT_EQ(index.search(query).size(), 3u);

    // Upper-case text matches in any case. The second preset has no Fuzz tag and is found through
    // its name.
    query.searchText = "FUZZ";
    query.sortOrder = SortOrder::AToZ;
    const auto found = index.search(query);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "Another Fuzz");

    // The search text is still set, so both filters apply together. Tags given in a query match
    // ignoring case: "tape" finds the row tagged "Tape".
    query.tags = { "tape" };
    EXPECT_EQ(index.search(query).size(), 1u);
    // The reset clears the text and tag filters, which would otherwise hide the curve. Scope 2
    // leaves the curves.
    query = {};
    query.scope = 2;
    EXPECT_EQ(index.search(query).size(), 1u);
}

TEST_F(LibraryIndexTest, VisibleTagsByCount)
{
    BrowserQuery query;
    query.tags = { "Nowhere" };
    // The index has no rows yet. An active tag is still listed, with a count of 0, so that it can
    // be seen and switched off.
    auto counts = index.visibleTagsByCount(query);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], std::make_pair(juce::String("Nowhere"), 0));

    BrowserMetadata a;
    a.tags = "Fuzz, Tape";
    BrowserMetadata b;
    b.tags = "fuzz";
    writePreset(userPresets.getChildFile("a.grspreset"), a);
    writePreset(userPresets.getChildFile("b.grspreset"), b);
    writeCurve(userCurves.getChildFile("c.tfunc"));
    index.rebuild();

    // The active tag filter is ignored for counting, so Tape still shows what it would add.
    query.tags = { "Tape", "Nowhere" };
    counts = index.visibleTagsByCount(query);
    // Counts fall from top to bottom, and equal counts go by name ignoring case. GRS comes from
    // the two presets and Single from the curve, both as implicit tags. Fuzz and fuzz stay
    // separate entries because tags keep their case, and the active but unused Nowhere comes last
    // with 0.
    const std::vector<std::pair<juce::String, int>> expected = {
        { "GRS", 2 }, { "Fuzz", 1 }, { "fuzz", 1 }, { "Single", 1 }, { "Tape", 1 }, { "Nowhere", 0 },
    };
    ASSERT_EQ(counts.size(), expected.size());
    // Fuzz and fuzz tie in count and compare equal ignoring case: either order is allowed.
    EXPECT_EQ(counts[0], expected[0]);
    EXPECT_TRUE(counts[1].first.equalsIgnoreCase("fuzz") && counts[2].first.equalsIgnoreCase("fuzz"));
    EXPECT_EQ(counts[3], expected[3]);
    EXPECT_EQ(counts[4], expected[4]);
    EXPECT_EQ(counts[5], expected[5]);
}

namespace
{
// Compares row by row, so the order must match as well as the content. The size check guards the
// indexing below. A failed ASSERT leaves just this function, not the test that called it, so the
// caller goes on.
void expectSameRows(const std::vector<BrowserItem>& actual, const std::vector<BrowserItem>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const auto& a = actual[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.file.getFullPathName());
        EXPECT_EQ(a.file, e.file);
        EXPECT_EQ(a.presetType, e.presetType);
        EXPECT_EQ(a.isFactory, e.isFactory);
        EXPECT_EQ(a.name, e.name);
        EXPECT_EQ(a.author, e.author);
        EXPECT_EQ(a.description, e.description);
        EXPECT_EQ(a.tags, e.tags);
        EXPECT_EQ(a.implicitTags, e.implicitTags);
        EXPECT_EQ(a.timestamp, e.timestamp);
        EXPECT_EQ(a.overrideKey, e.overrideKey);
        EXPECT_EQ(a.folderPath, e.folderPath);
        EXPECT_EQ(a.searchText, e.searchText);
        EXPECT_EQ(a.remoteSlug, e.remoteSlug);
    }
}
} // namespace

TEST_F(LibraryIndexTest, RebuildOverManyFilesReadOnSeveralThreadsGivesTheRowsOfOneThread)
{
    // The metadata is the file's text: "name|tags|lanes|mix"; any other text gives the defaults.
    std::mutex mutex;
    std::set<std::thread::id> readers;
    const auto reader = [&](const juce::File& file) {
        {
            // The lock covers just the set of thread ids. Held during the file read as well, it
            // would make the threads take turns.
            const std::lock_guard lock(mutex);
            readers.insert(std::this_thread::get_id());
        }
        BrowserMetadata meta;
        juce::StringArray fields;
        fields.addTokens(file.loadFileAsString(), "|", "");
        // An unreadable file loads as empty text, which splits into no fields, so it ends up with
        // the same defaults as a corrupt one.
        if (fields.size() != 4)
            return meta;
        meta.name = fields[0];
        meta.tags = fields[1];
        meta.laneCount = fields[2].getIntValue();
        meta.mixMode = fields[3].getIntValue();
        return meta;
    };
    const auto write = [](const juce::File& file, const juce::String& text) {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithText(text));
        return aged(file);
    };

    std::vector<juce::File> files;
    for (int i = 0; i < 400; ++i)
    {
        // Ten of the 400 files go to the factory folder, the others into seven user folders. File
        // 41, for example, lies in "Folder 6" and holds "Preset 41|Fuzz, Tape,1|1|2". The names
        // repeat after 50 files, so many rows tie in the sort, and their order must still not
        // depend on which thread finished first.
        const auto folder = i % 40 == 0 ? factoryPresets : userPresets.getChildFile("Folder " + juce::String(i % 7));
        const auto text = i % 23 == 0 ? juce::String("\x01garbage") // corrupt
                                      : "Preset " + juce::String(i % 50) + "|Fuzz, Tape," + juce::String(i % 5) + "|"
                                            + juce::String(i % 4) + "|" + juce::String(i % 3);
        files.push_back(write(folder.getChildFile("p" + juce::String(i) + ".grspreset"), text));
    }
    for (int i = 0; i < 120; ++i)
        write(userCurves.getChildFile("c" + juce::String(i) + ".tfunc"), "Curve " + juce::String(i) + "|Soft|1|0");
    // Unreadable (unless the tests run with the rights to read anything).
    const auto locked = write(userPresets.getChildFile("locked.grspreset"), "Locked|x|1|0");
    ASSERT_TRUE(locked.setReadOnly(true));
    ::chmod(locked.getFullPathName().toRawUTF8(), 0);

    // Both indexes use the same managers and the same reader and differ in the number of threads
    // alone, so a difference in the rows comes from the threading.
    PresetLibraryIndex serial { &presets, &curves, reader };
    serial.setMaxReadThreads(1);
    PresetLibraryIndex parallel { &presets, &curves, reader };
    parallel.setMaxReadThreads(4);

    serial.rebuild();
    // Forgets the thread of the serial run, so that the set holds just the threads of the parallel
    // one.
    readers.clear();
    parallel.rebuild();
    // 400 presets, 120 curves and the locked file: corrupt and unreadable files keep their rows.
    ASSERT_EQ(parallel.getRows().size(), 521u);
    expectSameRows(parallel.getRows(), serial.getRows());
    // With one processor, or when the number is unknown and reported as 0, several reading threads
    // are not expected.
    if (std::thread::hardware_concurrency() > 1)
    {
        EXPECT_GT(readers.size(), 1u);
    }

    // Some changed (their modification time tells), some gone, some new, one made corrupt.
    for (int i = 0; i < 400; i += 9)
    {
        // The write helper sets the file back by an hour, just as at its first writing, so the
        // time is then moved to ten minutes ago. That differs from before and is still older than
        // the coming read.
        write(files[(size_t) i], "Changed " + juce::String(i) + "|Tube|2|1");
        ASSERT_TRUE(
            files[(size_t) i].setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::minutes(10)));
    }
    // Removes files 5, 102, 199, 296 and 393, the five subtracted below. None of them is among the
    // multiples of 9 changed above, and none is the file made corrupt next.
    for (int i = 5; i < 400; i += 97)
        files[(size_t) i].deleteFile();
    for (int i = 0; i < 60; ++i)
        write(userPresets.getChildFile("New/n" + juce::String(i) + ".grspreset"), "New|Amp|1|0");
    write(files[1], "broken|");
    ASSERT_TRUE(files[1].setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::minutes(10)));

    serial.rebuild();
    parallel.rebuild();
    EXPECT_EQ(parallel.getRows().size(), 521u - 5u + 60u);
    expectSameRows(parallel.getRows(), serial.getRows());

    ::chmod(locked.getFullPathName().toRawUTF8(), 0644);
}

namespace
{
/** A metadata reader that, once closed, holds every read until the test opens it, so a
    background rebuild can be caught while it runs. */
struct ReadGate
{
    // The true makes it a manual-reset event: one signal lets every waiting thread through, and
    // the gate stays open until close().
    juce::WaitableEvent opened { true };
    // Counts arrivals and is not lowered again, so a value above 0 says that a read has reached
    // the gate, not that one is still held there.
    std::atomic<int> waiting { 0 };

    ReadGate() { opened.signal(); }
    void close() { opened.reset(); }
    void open() { opened.signal(); }
    void pass()
    {
        // Counted before the wait, so a test that sees the number rise knows the reader has done
        // everything it does ahead of pass(). The wait has no time limit: the gate must be opened
        // before an index with a held read is destroyed, since that joins the worker.
        ++waiting;
        opened.wait();
    }
};
} // namespace

TEST_F(LibraryIndexTest, ABackgroundRebuildReplacesTheRowsOnTheMessageThreadAsRebuildDoes)
{
    const auto beta = writePreset(userPresets.getChildFile("Beta.grspreset"));
    writePreset(factoryPresets.getChildFile("Alpha.grspreset"));
    writeCurve(userCurves.getChildFile("curve.tfunc"));
    ASSERT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());

    // The gate and the flag are declared before the index, so they outlive the worker thread that
    // uses them.
    ReadGate gate;
    std::atomic<bool> readOnMessageThread { false };
    PresetLibraryIndex background { &presets, &curves, [&](const juce::File& file) {
                                       if (juce::MessageManager::existsAndIsCurrentThread())
                                           readOnMessageThread = true;
                                       gate.pass();
                                       return BrowserMetadata {};
                                   } };
    background.setMaxReadThreads(1);

    // The rows stay as they were until the new ones arrive on the message thread.
    gate.close();
    int rebuilt = 0;
    // By the time the callback runs, the new rows are already in place. The counter needs no lock,
    // because the callback and the test share the message thread.
    background.rebuildInBackground([&] {
        EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_EQ(background.getRows().size(), 3u);
        ++rebuilt;
    });
    EXPECT_TRUE(background.isRebuilding());
    EXPECT_TRUE(background.getRows().empty());
    ASSERT_TRUE(grs_test::pumpUntil([&] { return gate.waiting.load() > 0; }));
    // Pumping with the read still held gives a result delivered too early the chance to show
    // itself.
    grs_test::pumpMessages(20);
    EXPECT_EQ(rebuilt, 0);
    EXPECT_TRUE(background.getRows().empty());

    gate.open();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rebuilt == 1; }));
    EXPECT_FALSE(background.isRebuilding());
    EXPECT_FALSE(readOnMessageThread.load());

    // The same rows as a rebuild on the calling thread, and the managers' lists replaced.
    index.rebuild();
    expectSameRows(background.getRows(), index.getRows());
    // Puts a file that does not exist into the manager's list. The files on disk are unchanged, so
    // the second rebuild has no new rows to bring, but it must still replace this list with the
    // two real presets.
    presets.setPresetFiles({ PresetInfo { userPresets.getChildFile("gone.grspreset") } });
    background.rebuildInBackground([&] { ++rebuilt; });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rebuilt == 2; }));
    const auto listed = presets.getAllPresets();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].file == beta || listed[1].file == beta);
}

TEST_F(LibraryIndexTest, ABackgroundRebuildAskedWhileOneRunsFollowsIt)
{
    writePreset(userPresets.getChildFile("first.grspreset"));
    ReadGate gate;
    PresetLibraryIndex background { &presets, &curves, [&](const juce::File&) {
                                       gate.pass();
                                       return BrowserMetadata {};
                                   } };

    gate.close();
    juce::StringArray order;
    // Each callback records the number of rows at its turn, which shows both the order of the
    // calls and which scan each of them waited for.
    background.rebuildInBackground([&] { order.add("first:" + juce::String((int) background.getRows().size())); });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return gate.waiting.load() > 0; }));

    // Written after the running scan listed the folder: only the rebuild that follows sees it.
    writePreset(userPresets.getChildFile("second.grspreset"));
    background.rebuildInBackground([&] { order.add("second:" + juce::String((int) background.getRows().size())); });
    background.rebuildInBackground([&] { order.add("third:" + juce::String((int) background.getRows().size())); });
    gate.open();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return order.size() == 3; }));
    // The first callback sees the scan it asked for, with one row. The two later requests are not
    // answered by that scan but by one started afterwards, and their callbacks keep the order in
    // which they were asked.
    EXPECT_EQ(order, juce::StringArray({ "first:1", "second:2", "third:2" }));
    EXPECT_FALSE(background.isRebuilding());
}

TEST_F(LibraryIndexTest, AFileInvalidatedWhileABackgroundRebuildRunsKeepsItsFreshRow)
{
    const auto file = aged(writePreset(userPresets.getChildFile("file.grspreset")));
    ReadGate gate;
    std::mutex mutex;
    juce::String name = "Old";
    PresetLibraryIndex background { &presets, &curves, [&](const juce::File&) {
                                       BrowserMetadata meta;
                                       {
                                           // The name is copied before the gate is passed. Once
                                           // the gate reports a waiting read, that read is bound
                                           // to return "Old", whatever the name is changed to
                                           // later.
                                           const std::lock_guard lock(mutex);
                                           meta.name = name;
                                       }
                                       gate.pass();
                                       return meta;
                                   } };

    gate.close();
    bool rebuilt = false;
    background.rebuildInBackground([&] { rebuilt = true; });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return gate.waiting.load() > 0; }));

    // The scan has read the old name: the file changes and its row is refreshed meanwhile.
    {
        const std::lock_guard lock(mutex);
        name = "New";
    }
    // The gate opens before invalidate() because that call uses the same reader on this thread and
    // would otherwise wait for ever. The scan may finish meanwhile, but its rows arrive through
    // the message loop, which is not pumped until the next line but one, so they come after the
    // refreshed row.
    gate.open();
    background.invalidate(file);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rebuilt; }));
    ASSERT_EQ(background.getRows().size(), 1u);
    EXPECT_EQ(background.getRows()[0].name, "New");

    // And the next rebuild reads it again rather than keeping what the scan read.
    rebuilt = false;
    // The file was set back in time and has not been touched since, so its status gives no reason
    // to read it. The invalidate during the scan has to be that reason.
    background.rebuildInBackground([&] { rebuilt = true; });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rebuilt; }));
    EXPECT_EQ(background.getRows()[0].name, "New");
}

TEST_F(LibraryIndexTest, AnIndexDestroyedWhileABackgroundRebuildRunsStopsItAndReceivesNothing)
{
    for (int i = 0; i < 200; ++i)
        writePreset(userPresets.getChildFile("p" + juce::String(i) + ".grspreset"));
    ReadGate gate;
    // Atomic because two worker threads raise it. This local counter hides the fixture's map of
    // the same name.
    std::atomic<int> reads { 0 };
    auto background = std::make_unique<PresetLibraryIndex>(&presets, &curves, [&](const juce::File&) {
        gate.pass();
        ++reads;
        return BrowserMetadata {};
    });
    background->setMaxReadThreads(2);

    gate.close();
    bool called = false;
    background->rebuildInBackground([&] { called = true; });
    ASSERT_TRUE(grs_test::pumpUntil([&] { return gate.waiting.load() > 0; }));
    // Opened first, as destroying the index waits for its threads and a held read would keep them
    // from ending.
    gate.open();
    // Joined at once: the reads stop at the next file.
    background.reset();
    // The number depends on timing and may be small or large. What counts is that it no longer
    // changes once the index is gone, and that no callback arrives even though messages are
    // pumped.
    const auto readsAtDestruction = reads.load();
    grs_test::pumpMessages(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(reads.load(), readsAtDestruction);
}

TEST_F(LibraryIndexTest, RowsListedOnTheWorkerForAQueryAreThoseItsSearchFinds)
{
    // Newest first against A-Z, so that a listing by the newest must be sorted.
    const juce::StringArray newestFirst { "Delta Fuzz", "beta", "Alpha Fuzz", "Gamma" };
    for (const auto& name : newestFirst)
        writePreset(userPresets.getChildFile(name + ".grspreset"));
    writeCurve(userCurves.getChildFile("curve.tfunc"));
    PresetLibraryIndex background { &presets, &curves, [newestFirst](const juce::File& file) {
                                       BrowserMetadata meta;
                                       meta.name = file.getFileNameWithoutExtension();
                                       // Earlier names get later times: Delta Fuzz 10000, beta
                                       // 9000, Alpha Fuzz 8000, Gamma 7000. A name outside the
                                       // list has index -1 and gets 11000.
                                       meta.createdAt = 1000 * (10 - newestFirst.indexOf(meta.name));
                                       return meta;
                                   } };

    BrowserQuery presetsAToZ;
    presetsAToZ.scope = 1;
    BrowserQuery fuzzNewest;
    fuzzNewest.searchText = "fuzz";
    fuzzNewest.sortOrder = SortOrder::Newest;
    BrowserQuery curvesOnly;
    curvesOnly.scope = 2;

    struct Case
    {
        const char* what;
        const BrowserQuery& listed;
        const BrowserQuery& asked;
        bool removeGammaFirst; // a row changed after the worker listed it
    };
    const Case cases[] = {
        { "the query listed", presetsAToZ, presetsAToZ, false },
        { "sorted on the worker", fuzzNewest, fuzzNewest, false },
        { "another query", presetsAToZ, curvesOnly, false },
        { "a row gone since", presetsAToZ, presetsAToZ, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto gamma = userPresets.getChildFile("Gamma.grspreset");
        // Written again in each round, since a case may delete it; the cases then do not depend on
        // their order.
        writePreset(gamma);
        // A file gone since the rows were built: the background rebuild delivers new ones.
        const auto extra = writePreset(userPresets.getChildFile("Extra.grspreset"));
        // The rebuild on this thread still sees Extra, and the file goes right after it. The
        // background rebuild thus has a real difference to deliver.
        background.rebuild();
        extra.deleteFile();
        std::optional<std::vector<BrowserItem>> taken;
        background.rebuildInBackground(
            [&] {
                // Changing a row inside the callback, ahead of takeSearch(), makes the worker's
                // list outdated at the moment it is asked for. Gamma must then be absent from the
                // result, as it is from a fresh search. The optional also serves as the sign that
                // the callback has run.
                if (c.removeGammaFirst)
                {
                    gamma.deleteFile();
                    background.invalidate(gamma);
                }
                taken = background.takeSearch(c.asked);
            },
            c.listed);
        ASSERT_TRUE(grs_test::pumpUntil([&] { return taken.has_value(); }));

        const auto searched = background.search(c.asked);
        EXPECT_EQ(namesOf(*taken), namesOf(searched));
        // Taken once: the next search lists the rows anew.
        EXPECT_EQ(namesOf(background.takeSearch(c.asked)), namesOf(searched));
    }
    // Delta has the later time and comes first, while sorting by name would put Alpha ahead, so
    // this order shows that the newest-first setting took effect.
    EXPECT_EQ(namesOf(background.search(fuzzNewest)), juce::StringArray({ "Delta Fuzz", "Alpha Fuzz" }));
}

TEST_F(LibraryIndexTest, ListedRowsAreTheCurrentSearchOnlyWhenEqualAndInOrder)
{
    for (const auto* name : { "Alpha", "Beta", "Gamma" })
        writePreset(userPresets.getChildFile(juce::String(name) + ".grspreset"), [&] {
            BrowserMetadata meta;
            meta.name = name;
            return meta;
        }());
    index.rebuild();
    BrowserQuery all;
    BrowserQuery gammaOnly;
    gammaOnly.searchText = "gamma";
    BrowserQuery nothing;
    nothing.searchText = "zzz";

    const auto listed = index.search(all);
    ASSERT_EQ(listed.size(), 3u);
    // The variants start from a valid result and break one thing each: a field of one row, the
    // order, a row missing at the end, and a row added twice. In the first and second of these the
    // number of rows stays right, so comparing sizes would not be enough.
    auto renamed = listed;
    renamed[1].name = "Beta 2";
    auto reversed = listed;
    std::reverse(reversed.begin(), reversed.end());
    const std::vector<BrowserItem> missing(listed.begin(), listed.begin() + 2);
    auto extra = listed;
    extra.push_back(listed[0]);

    struct Case
    {
        const char* what;
        const BrowserQuery& query;
        const std::vector<BrowserItem>& rows;
        bool current;
    };
    // Two entries bind their rows to temporaries, the empty list and the search for gamma.
    // Initialised in braces like this, they live as long as the array; given a constructor, Case
    // would be left with dangling references.
    const Case cases[] = {
        { "as searched", all, listed, true },
        { "a copy of a row changed", all, renamed, false },
        { "out of order", all, reversed, false },
        { "a row missing", all, missing, false },
        { "a row too many", all, extra, false },
        { "another query's", gammaOnly, listed, false },
        { "its own query's", gammaOnly, index.search(gammaOnly), true },
        { "none for none", nothing, {}, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.isCurrentSearch(c.query, c.rows), c.current) << c.what;
}
