/*
 * Checks how catalog presets become browser rows, and how CommunityCatalogStore keeps them on disk
 * from one run to the next. applySyncResponse() takes presets into the store and writes two XML
 * files, one with the rows and one with the schema version and sync times; loadFromDisk() reads
 * both back. Some tests inspect the files that the store wrote, others write files by hand and
 * look at what a load makes of them. The stores get no client, and their folder lies in a
 * temporary home, so only the sync and load calls made here change them.
 */
#include <gtest/gtest.h>

#include "services/common/AtomicFileWriter.h"
#include "services/community/CommunityCatalogStore.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <ctime>

using Service::BrowserItem;
using Service::CommunityCatalogStore;
using Service::CommunityPreset;
using Service::PresetType;

namespace
{
/** Sets the process's time zone (POSIX TZ) for the life of the object. */
class ScopedTimeZone
{
public:
    // TZ belongs to the whole process, and tzset() makes the C library read it again. Code that
    // formats local times sees the zone from here until the destructor runs.
    explicit ScopedTimeZone(const char* zone)
    {
        // Kept as a copy, because the setenv() below may invalidate the pointer that getenv()
        // returned.
        if (const char* previous = std::getenv("TZ"))
            saved = previous;
        // An empty TZ is not the same as none, so the saved text alone could not tell the
        // destructor which of the two to bring back.
        hadZone = std::getenv("TZ") != nullptr;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the earlier value or removes the variable, then calls tzset() again so that the C
    // library follows.
    ~ScopedTimeZone()
    {
        if (hadZone)
            ::setenv("TZ", saved.toRawUTF8(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    juce::String saved;
    bool hadZone = false;
};

CommunityPreset preset(const juce::String& slug, const juce::String& type = "preset")
{
    CommunityPreset p;
    p.slug = slug;
    p.title = "Title " + slug;
    p.author = "Ann";
    p.description = "About " + slug;
    p.tags = { "Warm", "Tube" };
    p.type = type;
    p.fileSize = 4321;
    p.downloadCount = 12;
    // Creation and update time differ, so a check can tell which of them a value came from.
    p.createdAt = "2024-05-01T12:00:00Z";
    p.updatedAt = "2024-05-02T08:00:00Z";
    return p;
}

// juce::Time counts months from 0, so May is passed as 4. The final false makes it take the fields
// as UTC; otherwise the expected values would depend on the machine's time zone.
juce::int64 utcMs(int year, int month, int day, int hours, int minutes = 0)
{
    return juce::Time(year, month - 1, day, hours, minutes, 0, 0, false).toMilliseconds();
}

// Lists the names in document order, so that the order of the attributes can be checked and not
// just their presence.
juce::StringArray attributeNames(const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add(element.getAttributeName(i));
    return names;
}

class CatalogMirrorTest : public ::testing::Test
{
protected:
    juce::File catalogFile() const { return folder.getChildFile("community-catalog.xml"); }
    juce::File metaFile() const { return folder.getChildFile("community-catalog.meta.xml"); }

    // An empty text means that the file is not written, and one that already exists then stays. A
    // test that needs a file to be absent has to delete it itself.
    void writeFiles(const juce::String& meta, const juce::String& catalog) const
    {
        folder.createDirectory();
        if (meta.isNotEmpty())
            metaFile().replaceWithText(meta);
        if (catalog.isNotEmpty())
            catalogFile().replaceWithText(catalog);
    }

    // The order of these members matters: the folder is derived from the home, and the store is
    // built on the folder. Destruction runs the other way, so the store is gone before the
    // temporary home.
    grs_test::TempHome home;
    juce::File folder = home.folder().getChildFile("config/Korvel");
    CommunityCatalogStore store { nullptr, folder };
};

const juce::String kMetaV4 = R"(<?xml version="1.0" encoding="UTF-8"?>
<CommunityCatalogMeta schemaVersion="4" lastSyncIso="2024-05-02T08:00:00Z" lastPopularSyncIso="2024-05-03T00:00:00.000Z"/>)";

// Three elements, of which two become rows, since the type of "c" is unknown. "b" has no type and
// an unreadable creation time. In the first row &#10; is the line break that separates two tags.
const juce::String kCatalogTwoRows = R"(<?xml version="1.0" encoding="UTF-8"?>
<CommunityCatalog>
  <preset slug="a" title="Alpha" author="Ann" description="first" tags="Warm&#10;Tube" type="preset"
          fileSize="10" downloadCount="3" createdAt="2024-05-01T12:00:00.000Z" updatedAt="2024-05-02T08:00:00Z"/>
  <preset slug="b" title="Beta" author="Bob" description="" tags="" fileSize="20" downloadCount="4"
          createdAt="nonsense" updatedAt="u"/>
  <preset slug="c" title="Gamma" type="wavetable"/>
</CommunityCatalog>)";
} // namespace

//==============================================================================
TEST(PresetToItem, TypeDecidesTheRowKind)
{
    struct Case
    {
        juce::String type;
        bool hasRow;
        PresetType presetType;
        juce::String implicitTag;
    };
    // The type must match exactly, so "Curve" with a capital gives no row, just like an empty or
    // unknown type.
    const Case cases[] = {
        { "curve", true, PresetType::Curve, "Transfer Function" },
        { "preset", true, PresetType::WholePreset, "GRS" },
        { "Curve", false, {}, {} },
        { "", false, {}, {} },
        { "tfunc", false, {}, {} },
    };
    for (const auto& c : cases)
    {
        const auto item = Service::presetToItem(preset("s", c.type));
        // An assertion that stops the test, because the code below reads through the optional and
        // an empty one holds no row.
        ASSERT_EQ(item.has_value(), c.hasRow) << c.type;
        if (! c.hasRow)
            continue;
        EXPECT_EQ(item->presetType, c.presetType);
        EXPECT_EQ(item->implicitTags, juce::StringArray { c.implicitTag });
    }
}

TEST(PresetToItem, CreationTimesWithoutAZoneAreUtc)
{
    // A zone offset is taken off to reach UTC: 12:00 at +02:00 is 10:00, and at -05:00 it is
    // 17:00. A date alone means midnight, and a fraction adds its milliseconds. Text that cannot
    // be read gives 0, but the row is still made.
    const std::pair<juce::String, juce::int64> cases[] = {
        { "2024-05-01 12:00:00", utcMs(2024, 5, 1, 12) },
        { "2024-05-01T12:00:00Z", utcMs(2024, 5, 1, 12) },
        { "2024-05-01T12:00:00", utcMs(2024, 5, 1, 12) },
        { "2024-05-01T12:00:00.250", utcMs(2024, 5, 1, 12) + 250 },
        { "2024-05-01T12:00:00+02:00", utcMs(2024, 5, 1, 10) },
        { "2024-05-01T12:00:00-05:00", utcMs(2024, 5, 1, 17) },
        { "2024-05-01", utcMs(2024, 5, 1, 0) },
        { "", 0 },
        { "yesterday", 0 },
    };
    for (const auto& [text, expected] : cases)
    {
        auto p = preset("s");
        p.createdAt = text;
        EXPECT_EQ(Service::presetToItem(p)->timestamp, expected) << text;
    }
}

TEST(PresetToItem, FillsAnOnlineRow)
{
    auto p = preset("warm-tube", "curve");
    p.title = "Warm Tube";
    p.description = "";
    p.tags = { "Tube" };
    const auto item = Service::presetToItem(p).value();

    EXPECT_EQ(item.name, "Warm Tube");
    EXPECT_EQ(item.author, "Ann");
    EXPECT_EQ(item.remoteSlug, "warm-tube");
    EXPECT_EQ(item.fileSize, 4321);
    EXPECT_EQ(item.downloadCount, 12);
    EXPECT_EQ(item.updatedAt, "2024-05-02T08:00:00Z");
    EXPECT_TRUE(item.isOnline);
    EXPECT_FALSE(item.isFactory);
    // An online row has no local file, and its folder and override key stay empty as well.
    EXPECT_EQ(item.file, juce::File());
    EXPECT_TRUE(item.folderPath.isEmpty());
    EXPECT_TRUE(item.overrideKey.isEmpty());
    // The two blanks after "ann" come from the empty description: empty fields are joined like the
    // others and not skipped.
    EXPECT_EQ(item.searchText, "warm tube ann  tube transfer function");
}

//==============================================================================
TEST_F(CatalogMirrorTest, FilesHoldTheRowsInTheirAttributeOrder)
{
    auto curve = preset("b", "curve");
    curve.tags = {};
    // Both files are expected as soon as this call returns; the test waits for nothing.
    store.applySyncResponse({ preset("a"), curve });
    ASSERT_TRUE(catalogFile().existsAsFile());
    ASSERT_TRUE(metaFile().existsAsFile());

    const auto text = catalogFile().loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE(text.contains("\r\n<CommunityCatalog>\r\n"));
    // Once the CR LF pairs are gone, no line feed may be left. That also covers the break between
    // two tags, which must be written as an escape within its attribute.
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));

    const auto xml = juce::parseXML(catalogFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "CommunityCatalog");
    ASSERT_EQ(xml->getNumChildElements(), 2);
    const auto* first = xml->getChildElement(0);
    EXPECT_EQ(first->getTagName(), "preset");
    // The names are compared as an ordered list, so moving or adding an attribute in the writer
    // fails here.
    EXPECT_EQ(attributeNames(*first), juce::StringArray({ "slug", "title", "author", "description", "tags", "type",
                                                          "fileSize", "downloadCount", "createdAt", "updatedAt" }));
    EXPECT_EQ(first->getStringAttribute("slug"), "a");
    EXPECT_EQ(first->getStringAttribute("title"), "Title a");
    // The row's own tags only: the implicit one is derived again on load.
    EXPECT_EQ(first->getStringAttribute("tags"), "Warm\nTube");
    EXPECT_EQ(first->getStringAttribute("type"), "preset");
    EXPECT_EQ(first->getStringAttribute("fileSize"), "4321");
    EXPECT_EQ(first->getStringAttribute("downloadCount"), "12");
    EXPECT_EQ(first->getStringAttribute("updatedAt"), "2024-05-02T08:00:00Z");
    EXPECT_EQ(xml->getChildElement(1)->getStringAttribute("type"), "curve");
    EXPECT_EQ(xml->getChildElement(1)->getStringAttribute("tags"), "");

    const auto meta = juce::parseXML(metaFile());
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->getTagName(), "CommunityCatalogMeta");
    // No popular refresh yet: its attribute is left out.
    EXPECT_EQ(attributeNames(*meta), juce::StringArray({ "schemaVersion", "lastSyncIso" }));
    EXPECT_EQ(meta->getIntAttribute("schemaVersion"), 4);
    // The sync time is the rows' updatedAt and not the time at which the sync ran.
    EXPECT_EQ(meta->getStringAttribute("lastSyncIso"), "2024-05-02T08:00:00Z");
}

TEST_F(CatalogMirrorTest, CreationTimeIsWrittenInLocalTimeWithItsOffset)
{
    // In a POSIX TZ text the sign counts westwards, so "XYZ-02" is two hours ahead of UTC and
    // "XYZ+05" five hours behind. 12:00 UTC therefore becomes 14:00 with +02:00 and 07:00 with
    // -05:00, while an offset of zero is written as "Z".
    const std::pair<const char*, juce::String> zones[] = {
        { "XYZ-02", "2024-05-01T14:00:00.000+02:00" },
        { "XYZ+05", "2024-05-01T07:00:00.000-05:00" },
        { "UTC0", "2024-05-01T12:00:00.000Z" },
    };
    for (const auto& [zone, expected] : zones)
    {
        // Set before the sync, because the zone in force while writing decides the text. It ends
        // with each round, so the next one starts from the original zone.
        const ScopedTimeZone timeZone(zone);
        store.applySyncResponse({ preset("a") });
        const auto xml = juce::parseXML(catalogFile());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("createdAt"), expected) << zone;

        // Read back as the same instant.
        CommunityCatalogStore reader(nullptr, folder);
        reader.loadFromDisk();
        ASSERT_EQ(reader.getRows().size(), 1u);
        EXPECT_EQ(reader.getRows()[0].timestamp, utcMs(2024, 5, 1, 12)) << zone;
    }
}

TEST_F(CatalogMirrorTest, FilesAreReplacedWholeThroughATmpSibling)
{
    store.applySyncResponse({ preset("a") });
    const auto before = catalogFile().loadFileAsString();

    // A temporary left by an earlier crash does not survive the next write.
    Service::AtomicFileWriter::tmpSiblingOf(catalogFile()).replaceWithText("stale");
    store.applySyncResponse({ preset("b") });
    EXPECT_FALSE(Service::AtomicFileWriter::tmpSiblingOf(catalogFile()).exists());
    // Pins the name of the temporary: the complete file name with ".tmp" added, in the same
    // folder.
    EXPECT_EQ(catalogFile().getSiblingFile("community-catalog.xml.tmp"),
              Service::AtomicFileWriter::tmpSiblingOf(catalogFile()));
    EXPECT_NE(catalogFile().loadFileAsString(), before);
    // Taken after the second sync, as this is the state that the failing write must leave in
    // place.
    const auto written = catalogFile().loadFileAsString();

    // A write that fails (a full disk) keeps the previous files.
    std::vector<CommunityPreset> many;
    // Enough rows to push the catalog file past the limit set below.
    for (int i = 0; i < 50; ++i)
        many.push_back(preset("row" + juce::String(i)));
    {
        // The limit covers this one sync and is lifted at the end of the block.
        const grs_test::ScopedFileSizeLimit limit(600);
        store.applySyncResponse(many);
    }
    EXPECT_EQ(catalogFile().loadFileAsString(), written);
    // The two entries are the catalog and meta files; a temporary left by the failed write would
    // be a third.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 2);
}

TEST_F(CatalogMirrorTest, RowsAndSyncTimesSurviveARestart)
{
    auto curve = preset("b", "curve");
    curve.tags = { "Solo" };
    // The second row is made the newer one, so the sync time expected below must be the latest
    // updatedAt of all rows and not that of the first.
    curve.updatedAt = "2024-06-01T00:00:00Z";
    store.applySyncResponse({ preset("a"), curve });

    // A second store on the same folder stands for the restarted program: it shares nothing with
    // the first but the files.
    CommunityCatalogStore restarted(nullptr, folder);
    int notifications = 0;
    restarted.onCatalogChanged = [&] { ++notifications; };
    restarted.loadFromDisk();
    // Loading does not call onCatalogChanged, so whoever loads has to read the rows afterwards
    // without being told.
    EXPECT_EQ(notifications, 0);

    ASSERT_EQ(restarted.getRows().size(), 2u);
    // Comparing with the first store's rows also covers the implicit tags and the search text,
    // which are not in the file and must be derived again in the same way.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& loaded = restarted.getRows()[i];
        const auto& original = store.getRows()[i];
        EXPECT_EQ(loaded.remoteSlug, original.remoteSlug);
        EXPECT_EQ(loaded.name, original.name);
        EXPECT_EQ(loaded.author, original.author);
        EXPECT_EQ(loaded.description, original.description);
        EXPECT_EQ(loaded.tags, original.tags);
        EXPECT_EQ(loaded.implicitTags, original.implicitTags);
        EXPECT_EQ(loaded.presetType, original.presetType);
        EXPECT_EQ(loaded.fileSize, original.fileSize);
        EXPECT_EQ(loaded.downloadCount, original.downloadCount);
        EXPECT_EQ(loaded.timestamp, original.timestamp);
        EXPECT_EQ(loaded.updatedAt, original.updatedAt);
        EXPECT_EQ(loaded.searchText, original.searchText);
        EXPECT_TRUE(loaded.isOnline);
    }
    EXPECT_EQ(restarted.getLastSyncIso(), "2024-06-01T00:00:00Z");
    // The throttles measure from the newest server change after a restart.
    EXPECT_EQ(restarted.getLastSyncMs(), utcMs(2024, 6, 1, 0));
    EXPECT_EQ(restarted.getLastPopularSyncMs(), 0);
}

TEST_F(CatalogMirrorTest, LoadingReadsWhatTheFilesAllow)
{
    struct Case
    {
        const char* what;
        juce::String meta, catalog;
        size_t rows;
        juce::String lastSyncIso;
        juce::int64 lastPopularMs;
    };
    // Meta and catalog files are judged separately. Without a readable meta file the rows still
    // load and only the sync times are lost. One that can be read but has an older schema or
    // another root rejects the rows too. A missing or bad catalog file costs the rows but keeps
    // the sync times. The quotes in the replaced text limit the change to the version attribute.
    const Case cases[] = {
        { "both files", kMetaV4, kCatalogTwoRows, 2, "2024-05-02T08:00:00Z", utcMs(2024, 5, 3, 0) },
        { "no meta file", {}, kCatalogTwoRows, 2, {}, 0 },
        { "broken meta file", "not XML at all", kCatalogTwoRows, 2, {}, 0 },
        { "older schema", kMetaV4.replace("\"4\"", "\"3\""), kCatalogTwoRows, 0, {}, 0 },
        { "other meta root", "<Other schemaVersion=\"4\"/>", kCatalogTwoRows, 0, {}, 0 },
        { "no catalog file", kMetaV4, {}, 0, "2024-05-02T08:00:00Z", utcMs(2024, 5, 3, 0) },
        { "broken catalog file", kMetaV4, "<CommunityCatalog><preset", 0, "2024-05-02T08:00:00Z",
          utcMs(2024, 5, 3, 0) },
        { "other catalog root", kMetaV4, "<Catalog><preset slug=\"a\" type=\"preset\"/></Catalog>", 0,
          "2024-05-02T08:00:00Z", utcMs(2024, 5, 3, 0) },
    };

    for (const auto& c : cases)
    {
        // Loading replaces whatever the store held.
        folder.deleteRecursively();
        store.applySyncResponse({ preset("left-over") });
        // The sync above also wrote both files. They must go, as writeFiles() leaves a file in
        // place when its text is empty.
        metaFile().deleteFile();
        catalogFile().deleteFile();
        writeFiles(c.meta, c.catalog);

        store.loadFromDisk();
        EXPECT_EQ(store.getRows().size(), c.rows) << c.what;
        EXPECT_EQ(store.getLastSyncIso(), c.lastSyncIso) << c.what;
        EXPECT_EQ(store.getLastPopularSyncMs(), c.lastPopularMs) << c.what;
    }
}

TEST_F(CatalogMirrorTest, FilesTheXmlParserIsNotSafeOnReadAsBroken)
{
    // Writes the bytes as they are, without a juce::String in between, because one of the texts is
    // not valid UTF-8.
    const auto writeBytes = [](const juce::File& file, const std::string& bytes) {
        ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
    };
    // A lead byte whose continuation bytes are missing (the parser would read past the text),
    // and a processing instruction inside an element before text (it would loop forever).
    for (const std::string catalog : { std::string("<CommunityCatalog><preset slug=\"a\" type=\"preset\" title=\"T\xff\"/></CommunityCatalog>"),
                                       std::string("<CommunityCatalog><?x?>text<preset slug=\"a\" type=\"preset\"/></CommunityCatalog>") })
    {
        store.applySyncResponse({ preset("left-over") });
        // Replaces only the meta file; the catalog file follows as raw bytes.
        writeFiles(kMetaV4, {});
        writeBytes(catalogFile(), catalog);
        store.loadFromDisk();
        // The row synced before must be gone as well: a catalog that counts as broken empties the
        // store, while the sync time still comes from the intact meta file.
        EXPECT_TRUE(store.getRows().empty()) << catalog;
        EXPECT_EQ(store.getLastSyncIso(), "2024-05-02T08:00:00Z");
    }
}

TEST_F(CatalogMirrorTest, LoadedRowsTakeTheirFieldsFromTheAttributes)
{
    writeFiles(kMetaV4, kCatalogTwoRows);
    store.loadFromDisk();
    ASSERT_EQ(store.getRows().size(), 2u);

    const auto& a = store.getRows()[0];
    EXPECT_EQ(a.remoteSlug, "a");
    EXPECT_EQ(a.name, "Alpha");
    // The attribute is split at its line break into separate tags.
    EXPECT_EQ(a.tags, juce::StringArray({ "Warm", "Tube" }));
    EXPECT_EQ(a.presetType, PresetType::WholePreset);
    EXPECT_EQ(a.implicitTags, juce::StringArray { "GRS" });
    EXPECT_EQ(a.fileSize, 10);
    EXPECT_EQ(a.downloadCount, 3);
    EXPECT_EQ(a.timestamp, utcMs(2024, 5, 1, 12));
    // Rebuilt on load from name, author, description, tags and implicit tag, as the file has no
    // attribute for it.
    EXPECT_EQ(a.searchText, "alpha ann first warm tube grs");

    // No "type": a curve. An unreadable time: 0. The unknown type "wavetable" is skipped.
    const auto& b = store.getRows()[1];
    // The default applies to reading the file only: presetToItem() gives no row at all for an
    // empty type.
    EXPECT_EQ(b.presetType, PresetType::Curve);
    EXPECT_EQ(b.implicitTags, juce::StringArray { "Transfer Function" });
    EXPECT_TRUE(b.tags.isEmpty());
    EXPECT_EQ(b.timestamp, 0);
    // The update time is kept as the text found in the file, even where it is not a date.
    EXPECT_EQ(b.updatedAt, "u");
    // This is the lastSyncIso of the meta file in milliseconds; with no meta file it would not be
    // filled in from the rows.
    EXPECT_EQ(store.getLastSyncMs(), utcMs(2024, 5, 2, 8));
}
