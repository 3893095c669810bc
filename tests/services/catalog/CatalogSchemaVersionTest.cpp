#include <gtest/gtest.h>

#include "services/community/CommunityCatalogStore.h"
#include "support/TempHome.h"

// The meta file's schema version must be exactly the store's: a number that only wraps
// or truncates to it is another schema, and the cached catalog is not taken.
TEST(CatalogSchemaVersion, OnlyTheExactVersionKeepsTheCatalog)
{
    grs_test::TempHome home;
    const auto folder = home.folder().getChildFile("config/Korvel");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("community-catalog.xml")
                    .replaceWithText("<CommunityCatalog><preset slug=\"a\" title=\"Alpha\" type=\"preset\"/>"
                                     "</CommunityCatalog>"));
    const auto version = juce::String(Service::CommunityCatalogStore::kSchemaVersion);
    struct Case
    {
        juce::String schemaVersion;
        size_t rows;
    };
    const Case cases[] = {
        { version, 1 },
        { "4294967300", 0 }, // 2^32 + 4
        { "99999999999999999999", 0 },
        { version + ".9", 0 },
        { "-" + version, 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(folder.getChildFile("community-catalog.meta.xml")
                        .replaceWithText("<CommunityCatalogMeta schemaVersion=\"" + c.schemaVersion
                                         + "\" lastSyncIso=\"2024-05-02T08:00:00Z\"/>"));
        Service::CommunityCatalogStore store { nullptr, folder };
        store.loadFromDisk();
        EXPECT_EQ(store.getRows().size(), c.rows) << c.schemaVersion;
    }
}
