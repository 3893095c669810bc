// The sign-in token store against the desktop secret service. Run through
// run-with-keyring.sh, which provides a private, unlocked gnome-keyring; the
// NoSessionBus cases run without any session bus.
#include <gtest/gtest.h>

#include "services/community/KorvelAuthStore.h"
#include "support/SecretTool.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using Service::KorvelAuthStore;

namespace
{
using grs_test::keyringLookup;
using grs_test::runCommand;

/** Stores an item as an earlier version of the plug-in did: with the same schema. */
bool keyringStore(const juce::String& key, const juce::String& value)
{
    // The value and key go in as positional parameters after the "sh" that fills $0, so the value
    // is $1 and the key is $2, and the shell does not parse their text as script. printf adds no
    // newline, which would otherwise become part of the secret. An empty optional from runCommand
    // turns into false.
    return runCommand(
               { "sh", "-c",
                 "printf %s \"$1\" | secret-tool store --label=\"Korvel: $2\" xdg:schema com.korvel.auth service com.korvel.auth key \"$2\"",
                 "sh", value, key })
        .has_value();
}

// Matches on service and key alone, without the schema attribute that keyringStore() sets. The
// result is dropped because there is often no item to clear, as at the start of a test.
void keyringClear(const juce::String& key)
{
    runCommand({ "secret-tool", "clear", "service", "com.korvel.auth", "key", key });
}

/** A dashed, lower-case version-4 UUID: 8-4-4-4-12 hexadecimal digits. */
bool isVersion4Uuid(const juce::String& text)
{
    // The length is checked first so that the fixed indexes used below, up to 35, stay inside the
    // text.
    if (text.length() != 36)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        // The dashes follow from the group lengths: 8 digits put the first at index 8, then each
        // group of 4 and its dash moves on by 5, to 13, 18 and 23. The last 12 digits fill 24 to
        // 35.
        const auto c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : ! juce::String("0123456789abcdef").containsChar(c))
            return false;
    }
    // Index 14 is the first digit of the third group and holds the version. Index 19 starts the
    // fourth group, whose top two bits are the variant 10, which leaves 8, 9, a or b.
    return text[14] == '4' && juce::String("89ab").containsChar(text[19]);
}

/** A throw-away home folder, where the property file "Korvel/korvel-auth.xml" lives. */
class ScopedHome
{
public:
    // Spelled out from the home folder, while writeValues() takes its path from the store's own
    // options. The two must name the same file, or the checks on saved values would look in the
    // wrong place.
    juce::File propertyFile() const { return home.folder().getChildFile("Korvel").getChildFile("korvel-auth.xml"); }

    /** The values in the property file as saved on disk. */
    juce::StringPairArray savedValues() const
    {
        // Parsed from disk on each call, so changes that a store holds in memory but has not saved
        // do not show. A missing or unreadable file gives an empty array, so a check that a key is
        // absent also passes when there is no file.
        juce::StringPairArray values;
        if (auto xml = juce::parseXML(propertyFile()))
            for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
                values.set(value->getStringAttribute("name"), value->getStringAttribute("val"));
        return values;
    }

    /** Writes the property file as an earlier version left it. */
    void writeValues(const juce::StringPairArray& values) const
    {
        // Using the store's own options puts the file where the store will look for it, in the
        // format it reads. Call this before the store's first use, since that is when the file is
        // loaded.
        juce::PropertiesFile file(KorvelAuthStore::propertyFileOptions());
        for (const auto& key : values.getAllKeys())
            file.setValue(key, values[key]);
        // A fatal assertion in a helper returns from the helper alone. The calling test is marked
        // as failed but runs on.
        ASSERT_TRUE(file.save());
    }

private:
    grs_test::TempHome home;
};

// The property file is new for each test because the home folder belongs to the fixture object.
// The keyring is shared by the whole run, so its two items have to be cleared by hand around each
// test.
class AuthStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // missing bus.
        ASSERT_TRUE(juce::SystemStats::getEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
            << "run through run-with-keyring.sh";
        keyringClear("refresh_token");
        keyringClear("installation_id");
    }

    void TearDown() override
    {
        keyringClear("refresh_token");
        keyringClear("installation_id");
    }

    // Built before SetUp() and destroyed after TearDown(), so the folder outlives the stores,
    // which are local to the test bodies.
    ScopedHome home;
};

TEST_F(AuthStoreTest, StoresLooksUpAndClearsTheRefreshToken)
{
    {
        // The inner scope destroys this instance before the next one is built, as a host restart
        // would.
        KorvelAuthStore store;
        EXPECT_TRUE(store.getRefreshToken().isEmpty());

        store.setRefreshToken("ref-1");
        EXPECT_EQ(store.getRefreshToken(), "ref-1");
        // Asks the keyring from outside the store. The getter above could answer from its cached
        // token, so it would not prove that the token was stored.
        EXPECT_EQ(keyringLookup("refresh_token"), juce::String("ref-1"));
    }

    // The next instance (a host restart) is signed in again.
    KorvelAuthStore restarted;
    EXPECT_EQ(restarted.getRefreshToken(), "ref-1");

    // Error output is folded in so that the label is found on whichever stream it is printed. If
    // the command fails, the empty string makes the expectation below fail instead of reading an
    // empty optional.
    const auto searchText = runCommand({ "sh", "-c",
                                         "secret-tool search --all service com.korvel.auth key refresh_token 2>&1" })
                                .value_or(juce::String());
    EXPECT_TRUE(searchText.contains("Korvel: refresh_token")) << searchText;

    // An empty token means removal: the keyring item goes away and is not kept with an empty
    // value. A new instance then finds nothing either.
    restarted.setRefreshToken("");
    EXPECT_TRUE(restarted.getRefreshToken().isEmpty());
    EXPECT_FALSE(keyringLookup("refresh_token").has_value());
    EXPECT_TRUE(KorvelAuthStore().getRefreshToken().isEmpty());
}

TEST_F(AuthStoreTest, ClearSignsOutButKeepsTheInstallationId)
{
    KorvelAuthStore store;
    const auto id = store.getOrCreateInstallationId();
    store.setRefreshToken("ref-2");
    store.getProperties().setValue(KorvelAuthStore::kUserHandleKey, "ann");
    // Saving first puts the handle on disk, so its absence after clear() shows that clear()
    // removed it and saved the file again.
    store.getProperties().save();

    store.clear();

    EXPECT_TRUE(store.getRefreshToken().isEmpty());
    EXPECT_FALSE(keyringLookup("refresh_token").has_value());
    const auto saved = home.savedValues();
    EXPECT_FALSE(saved.containsKey("user_handle"));
    EXPECT_EQ(saved["installation_id"], id);
    EXPECT_EQ(store.getOrCreateInstallationId(), id);
}

TEST_F(AuthStoreTest, TokenNeverReachesThePropertyFile)
{
    // The id and the handle are saved so that the file has content. A missing file loads as an
    // empty string and would pass the check without proving anything.
    KorvelAuthStore store;
    store.getOrCreateInstallationId();
    store.setRefreshToken("ref-secret-3");
    store.getProperties().setValue(KorvelAuthStore::kUserHandleKey, "ann");
    store.getProperties().save();

    // Searches the raw text, not the parsed values, so the token would be found under any name.
    EXPECT_FALSE(home.propertyFile().loadFileAsString().contains("ref-secret-3"));
}

TEST_F(AuthStoreTest, OldInstallationIdMovesFromTheKeyringIntoTheFile)
{
    ASSERT_TRUE(keyringStore("installation_id", "old-id-1"));
    ASSERT_EQ(keyringLookup("installation_id"), juce::String("old-id-1"));

    KorvelAuthStore store;
    (void) store.getRefreshToken(); // the first use does the start-up work

    // The file and the keyring are checked before getOrCreateInstallationId() is called, so the
    // move must have come from the first use.
    EXPECT_EQ(home.savedValues()["installation_id"], "old-id-1");
    EXPECT_FALSE(keyringLookup("installation_id").has_value());
    EXPECT_EQ(store.getOrCreateInstallationId(), "old-id-1");
}

TEST_F(AuthStoreTest, KeyringCopyOfTheInstallationIdIsDroppedWhenTheFileHasOne)
{
    juce::StringPairArray values;
    // The two ids differ on purpose, so the result shows which copy won: the one in the file.
    values.set("installation_id", "file-id-1");
    home.writeValues(values);
    ASSERT_TRUE(keyringStore("installation_id", "old-id-2"));

    KorvelAuthStore store;
    (void) store.getRefreshToken(); // the first use does the start-up work

    EXPECT_FALSE(keyringLookup("installation_id").has_value());
    EXPECT_EQ(home.savedValues()["installation_id"], "file-id-1");
    EXPECT_EQ(store.getOrCreateInstallationId(), "file-id-1");
}

TEST_F(AuthStoreTest, OldBearerTokenIsRemovedFromTheFile)
{
    juce::StringPairArray values;
    values.set("bearer_token", "plain-old-token");
    // The handle sits beside the old token to show that the clean-up drops one entry and leaves
    // its neighbour.
    values.set("user_handle", "ann");
    home.writeValues(values);

    KorvelAuthStore store;
    (void) store.getRefreshToken(); // the first use does the start-up work

    const auto saved = home.savedValues();
    EXPECT_FALSE(saved.containsKey("bearer_token"));
    EXPECT_EQ(saved["user_handle"], "ann");
    EXPECT_FALSE(home.propertyFile().loadFileAsString().contains("plain-old-token"));
}

TEST_F(AuthStoreTest, InstallationIdIsAVersion4UuidThatPersists)
{
    juce::String first;
    {
        KorvelAuthStore store;
        // getInstallationId() reports an id but does not create one, so it is empty until
        // getOrCreateInstallationId() has run.
        EXPECT_FALSE(store.getInstallationId().has_value());
        first = store.getOrCreateInstallationId();
        EXPECT_EQ(store.getOrCreateInstallationId(), first);
        EXPECT_EQ(store.getInstallationId(), std::optional<juce::String>(first));
    }
    EXPECT_TRUE(isVersion4Uuid(first)) << first;
    EXPECT_EQ(home.savedValues()["installation_id"], first);

    // Signing out keeps it; a second start uses it again.
    {
        KorvelAuthStore store;
        store.clear();
        EXPECT_EQ(store.getOrCreateInstallationId(), first);
    }

    // A lost property file gives a new one.
    ASSERT_TRUE(home.propertyFile().deleteFile());
    // Neither source of an old id is left: the file is gone and the fixture emptied the keyring.
    // The store therefore has to generate a new id.
    KorvelAuthStore fresh;
    const auto second = fresh.getOrCreateInstallationId();
    EXPECT_TRUE(isVersion4Uuid(second)) << second;
    EXPECT_NE(second, first);
}

TEST_F(AuthStoreTest, WorkerAndMessageThreadMayBothWriteTheToken)
{
    KorvelAuthStore store;
    // The lambda refers to the store on this thread's stack, so the join below must come before
    // the store is destroyed.
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i)
            store.setRefreshToken("rotated-" + juce::String(i));
    });
    // The values read here are ignored because each depends on timing. What counts is that reads
    // and writes may overlap.
    for (int i = 0; i < 5; ++i)
        (void) store.getRefreshToken();
    worker.join();

    // One thread writes, in the order 0 to 4, so after the join both the cache and the keyring
    // must hold "rotated-4".
    EXPECT_EQ(store.getRefreshToken(), "rotated-4");
    EXPECT_EQ(keyringLookup("refresh_token"), juce::String("rotated-4"));
}

TEST(NoSecretStore, TokenCallsDoNothing)
{
    ScopedHome home;
    // With a null secret store a token is not even cached, so the getter stays empty after a set.
    // The property file still works, which is why clear() and the installation id are checked too.
    KorvelAuthStore store(nullptr);

    store.setRefreshToken("ref-x");
    EXPECT_TRUE(store.getRefreshToken().isEmpty());
    store.getProperties().setValue(KorvelAuthStore::kUserHandleKey, "ann");
    store.clear();
    EXPECT_FALSE(home.savedValues().containsKey("user_handle"));
    EXPECT_TRUE(store.getOrCreateInstallationId().isNotEmpty());
}

/** A secret store in memory that counts every call. */
class CountingSecretStore final : public Service::SecretStore
{
public:
    // Both arguments are held by reference because the auth store takes ownership of this object,
    // while the test still has to inspect the items and the count. They must outlive the store.
    // Nothing here is locked, so a test with two threads relies on the auth store to make its
    // calls one at a time.
    explicit CountingSecretStore(std::map<juce::String, juce::String>& itemsToUse, int& callsToCount)
        : items(itemsToUse), calls(callsToCount)
    {
    }

    bool store(const juce::String& key, const juce::String& value) override
    {
        ++calls;
        items[key] = value;
        return true;
    }

    std::optional<juce::String> retrieve(const juce::String& key) override
    {
        ++calls;
        const auto found = items.find(key);
        return found != items.end() ? std::optional<juce::String>(found->second) : std::nullopt;
    }

    // Counts and reports success even when the key is absent. The expected total in
    // ConcurrentFirstUsesLoadOnce includes such a removal.
    bool remove(const juce::String& key) override
    {
        ++calls;
        items.erase(key);
        return true;
    }

private:
    std::map<juce::String, juce::String>& items;
    int& calls;
};

// A host scanning plug-ins, or a session with many instances, builds the store without
// using it: nothing may be read, written or asked of the keyring until then. Each first
// use then does the whole start-up work, once.
TEST(FirstUse, ConstructionTouchesNothingAndEachFirstUseLoadsOnce)
{
    using Use = std::function<void(KorvelAuthStore&)>;
    // One row for each call that triggers the loading. Where the call returns a value, the row
    // also checks that it already sees the loaded data.
    const std::vector<std::pair<const char*, Use>> firstUses {
        { "getRefreshToken", [](KorvelAuthStore& s) { EXPECT_EQ(s.getRefreshToken(), "kept-token"); } },
        { "setRefreshToken", [](KorvelAuthStore& s) { s.setRefreshToken("new-token"); } },
        { "clear", [](KorvelAuthStore& s) { s.clear(); } },
        { "getProperties", [](KorvelAuthStore& s) { (void) s.getProperties(); } },
        { "getOrCreateInstallationId", [](KorvelAuthStore& s) { EXPECT_EQ(s.getOrCreateInstallationId(), "old-id"); } },
    };

    for (const auto& [name, use] : firstUses)
    {
        SCOPED_TRACE(name);
        ScopedHome home;
        juce::StringPairArray values;
        values.set("bearer_token", "plain-old-token");
        home.writeValues(values);
        // Content and modification time are both kept, because a rewrite with the same content
        // would show in the time alone.
        const auto before = home.propertyFile().loadFileAsString();
        const auto modified = home.propertyFile().getLastModificationTime();

        std::map<juce::String, juce::String> items { { "refresh_token", "kept-token" },
                                                     { "installation_id", "old-id" } };
        int calls = 0;
        KorvelAuthStore store(std::make_unique<CountingSecretStore>(items, calls));
        EXPECT_EQ(calls, 0);
        // This getter is no first use: it answers empty although the secret store holds "old-id",
        // and the file is still unchanged after it.
        EXPECT_FALSE(store.getInstallationId().has_value());
        EXPECT_EQ(home.propertyFile().loadFileAsString(), before);
        EXPECT_EQ(home.propertyFile().getLastModificationTime(), modified);

        use(store);

        // The start-up work as it always was: old entries moved or dropped, token cached.
        EXPECT_FALSE(home.savedValues().containsKey("bearer_token"));
        EXPECT_EQ(home.savedValues()["installation_id"], "old-id");
        EXPECT_EQ(items.count("installation_id"), 0u);
        // Taken after the use because the rows differ in their number of calls; setting a token
        // adds a store, for example. What matters is that the next two accesses add none.
        const int callsAfterLoad = calls;
        (void) store.getRefreshToken();
        (void) store.getProperties();
        EXPECT_EQ(calls, callsAfterLoad) << "loaded again";
    }
}

TEST(FirstUse, ConcurrentFirstUsesLoadOnce)
{
    ScopedHome home;
    std::map<juce::String, juce::String> items { { "refresh_token", "kept-token" } };
    int calls = 0;
    KorvelAuthStore store(std::make_unique<CountingSecretStore>(items, calls));

    // The worker rotating the token while the message thread reads it for the first time.
    std::thread worker([&] { store.setRefreshToken("rotated"); });
    // Either order is valid. If this read comes first, it loads and returns "kept-token"; if the
    // worker has finished first, it returns "rotated".
    const auto seen = store.getRefreshToken();
    worker.join();

    EXPECT_TRUE(seen == "kept-token" || seen == "rotated") << seen;
    EXPECT_EQ(store.getRefreshToken(), "rotated");
    // The items and the count are plain variables, so they are read after the join. A second load
    // would add three more calls and give 7.
    EXPECT_EQ(items["refresh_token"], "rotated");
    // One load (lookup of the old id, its removal, the token lookup) and one store.
    EXPECT_EQ(calls, 4);
}

TEST(NoSessionBus, StoreStillBuildsWithNoToken)
{
    // The opposite condition to AuthStoreTest, so one test program serves both environments: this
    // test skips itself when there is a bus, while the fixture fails without one.
    if (juce::SystemStats::getEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS", {}).isNotEmpty())
        GTEST_SKIP() << "a session bus is present";

    ScopedHome home;
    KorvelAuthStore store;
    EXPECT_TRUE(store.getRefreshToken().isEmpty());

    // Storing fails silently; the token is still cached for this instance.
    store.setRefreshToken("ref-y");
    // Unlike a store built with a null secret store, this one has a backend that fails, and it
    // keeps the token in memory until clear().
    EXPECT_EQ(store.getRefreshToken(), "ref-y");
    store.clear();
    EXPECT_TRUE(store.getRefreshToken().isEmpty());
    EXPECT_TRUE(store.getOrCreateInstallationId().isNotEmpty());
}
} // namespace
