/*
 * Exercises a preset manager against real files in a temporary home, with a small fake standing in
 * for the object that owns the preset state. The manager reaches that owner through four
 * callbacks: one fetches the state to save, one receives loaded bytes, and two read and set the
 * current path. Listing tests put files on disk first and then compare the sorted result of a
 * scan, while load and save tests check both the disk and what the callbacks recorded. The listing
 * is cached once it is non-empty, so the order of creating files and asking for presets matters.
 */
#include <gtest/gtest.h>

#include "services/preset_library/FactoryOverrideService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSaveTarget.h"
#include "services/preset_library/PresetSerializationService.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempHome.h"

using Service::PresetInfo;
using Service::PresetManager;

namespace
{
/** The owner's side of one manager: its state, its current path and what it was handed. */
struct Owner
{
    // The length 11 leaves out the literal's terminating zero, so saved files are compared with
    // exactly these characters.
    juce::MemoryBlock state { "state-bytes", 11 };
    // When false, the state callback leaves the manager's block untouched, which is how a test
    // plays an owner with nothing to save.
    bool provideState = true;
    juce::String currentPath;
    // Kept apart from currentPath so that a test can tell "not called" from "called with the same
    // path".
    std::vector<juce::String> setPathCalls;
    struct Applied
    {
        juce::MemoryBlock bytes;
        juce::File file;
    };
    std::vector<Applied> applied;

    // The callbacks capture this, so the Owner has to outlive the manager and stay at the same
    // address. In the tests the Owner is a fixture member and the managers are locals of the test
    // body, which are destroyed first.
    PresetManager makeManager(const juce::String& extension, const juce::File& factory, const juce::File& user)
    {
        return PresetManager(
            [this](juce::MemoryBlock& block) {
            if (provideState)
                block = state;
            },
            [this](const void* data, int size, const juce::File& file) {
            // Copies the bytes, so the record stays valid whatever happens to the manager's buffer
            // after the call.
            applied.push_back({ juce::MemoryBlock(data, static_cast<size_t>(size)), file });
        },
            [this] { return currentPath; },
            [this](const juce::String& path) {
            setPathCalls.push_back(path);
            currentPath = path;
            }, extension, factory, user);
    }
};

class PresetManagerTest : public ::testing::Test
{
protected:
    // Declared first because members initialise in declaration order: the factory paths are built
    // from this folder, and the user folder lookup below is given no path, so the temporary home
    // must already be in place when it runs.
    grs_test::TempHome home;
    juce::File factoryRoot = home.folder().getChildFile("opt/Korvel");
    juce::File factory = factoryRoot.getChildFile("Transfer Functions");
    juce::File user = Service::LibraryFolders::getUserPresetFolder(Service::PresetType::Curve);
    Owner owner;

    // Creates the factory folder but not the user folder, because the constructor test needs to
    // see the manager create that one.
    void SetUp() override { factory.createDirectory(); }

    // Creates missing parent folders too, so tests can name nested paths directly, and returns the
    // file so that the call can be used inline.
    static juce::File touch(const juce::File& file, const juce::MemoryBlock& bytes = juce::MemoryBlock("x", 1))
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    }

    // Builds a curve of 16384 zero samples carrying the given artist. Equal artists are expected
    // to give equal bytes, which lets a test call this again to get the expected content.
    static juce::MemoryBlock curveFile(const juce::String& artist)
    {
        return Service::PresetSerializationService::serializeV5(std::vector<double>(16384, 0.0), 16384, artist).data;
    }

    // Keeps the order of the list, so comparing the result also checks the sorting.
    static std::vector<juce::String> paths(const std::vector<PresetInfo>& presets)
    {
        std::vector<juce::String> result;
        for (const auto& info : presets)
            result.push_back(info.file.getFullPathName());
        return result;
    }
};
} // namespace

TEST_F(PresetManagerTest, ConstructorCreatesTheUserFolderWithoutScanning)
{
    // Guards the next check: if the folder already existed, finding it after construction would
    // prove nothing.
    ASSERT_FALSE(user.exists());
    auto manager = owner.makeManager("tfunc", factory, user);
    EXPECT_TRUE(user.isDirectory());
    EXPECT_EQ(manager.extension, "tfunc");
    EXPECT_EQ(manager.factoryFolder, factory);
    EXPECT_EQ(manager.userFolder, user);
    EXPECT_TRUE(manager.customFolders.empty());

    // An empty folder path is tolerated.
    auto odd = owner.makeManager("tfunc", {}, {});
    EXPECT_TRUE(odd.getAllPresets().empty());
}

TEST_F(PresetManagerTest, ListsFactoryUserAndCustomFilesSortedByPath)
{
    const auto customFolder = home.folder().getChildFile("custom");
    touch(factory.getChildFile("Bass/Deep.tfunc"));
    touch(factory.getChildFile("b.tfunc"));
    touch(user.getChildFile("A.tfunc"));
    touch(user.getChildFile("b.tfunc")); // same name as a factory file: both listed
    touch(customFolder.getChildFile("c.tfunc"));

    auto manager = owner.makeManager("tfunc", factory, user);
    manager.customFolders = { customFolder };
    const auto presets = manager.getAllPresets();

    std::vector<juce::String> expected = {
        customFolder.getChildFile("c.tfunc").getFullPathName(),
        user.getChildFile("A.tfunc").getFullPathName(),
        user.getChildFile("b.tfunc").getFullPathName(),
        factory.getChildFile("b.tfunc").getFullPathName(),
        factory.getChildFile("Bass/Deep.tfunc").getFullPathName(),
    };
    // Sorting the expectation with the same case-insensitive comparison frees the test from
    // knowing how the three root folders sort against each other.
    std::sort(expected.begin(), expected.end(),
              [](const auto& a, const auto& b) { return a.compareIgnoreCase(b) < 0; });
    EXPECT_EQ(paths(presets), expected);

    // The flag follows from where a file lies, so the user's "b.tfunc" is not a factory preset
    // although a factory file shares its name.
    for (const auto& info : presets)
        EXPECT_EQ(info.isFactory, info.file.isAChildOf(factory)) << info.file.getFullPathName();
}

TEST_F(PresetManagerTest, SortsPathsIgnoringCase)
{
    const auto folder = home.folder().getChildFile("x");
    // The names are chosen so that a plain byte comparison would fail: "B" is 0x42 and "a" is
    // 0x61, which would put "B.tfunc" first.
    touch(folder.getChildFile("B.tfunc"));
    touch(folder.getChildFile("a.tfunc"));
    auto manager = owner.makeManager("tfunc", factory, user);
    manager.customFolders = { folder };
    EXPECT_EQ(paths(manager.getAllPresets()),
              (std::vector<juce::String> { folder.getChildFile("a.tfunc").getFullPathName(),
                                           folder.getChildFile("B.tfunc").getFullPathName() }));
}

TEST_F(PresetManagerTest, MatchesTheExtensionAsWrittenWithoutADot)
{
    struct Case
    {
        const char* name;
        bool listed;
    };
    // The extension acts as a case-sensitive suffix: "abctfunc" matches without any dot, "a.TFUNC"
    // fails on case, and "a.tfunc.bak" fails because the suffix is not at the end.
    const Case cases[] = {
        { "plain.tfunc", true }, { "abctfunc", true },     { ".hidden.tfunc", true },
        { "a.TFUNC", false },    { "a.tfunc.bak", false }, { "a.grspreset", false },
    };
    for (const auto& c : cases)
        touch(user.getChildFile(c.name));

    auto manager = owner.makeManager("tfunc", factory, user);
    const auto listed = paths(manager.getAllPresets());
    for (const auto& c : cases)
    {
        const bool found = std::find(listed.begin(), listed.end(), user.getChildFile(c.name).getFullPathName())
                           != listed.end();
        EXPECT_EQ(found, c.listed) << c.name;
    }
}

TEST_F(PresetManagerTest, HiddenFactoryFilesAreNotListed)
{
    touch(factory.getChildFile("Warm.tfunc"));
    touch(factory.getChildFile("Cold.tfunc"));
    touch(user.getChildFile("Warm.tfunc"));
    Service::FactoryOverrideService::Override hide;
    hide.hidden = true;
    // The key is the path relative to factoryRoot, so it starts with the factory folder's own
    // name. It hides the factory "Warm.tfunc" while the user file of the same name stays, leaving
    // two of the three files. It is set before the first listing, which would otherwise be cached
    // without it.
    Service::FactoryOverrideService::setOverride("Transfer Functions/Warm.tfunc", hide);

    auto manager = owner.makeManager("tfunc", factory, user);
    const auto presets = manager.getAllPresets();
    ASSERT_EQ(presets.size(), 2u);
    // The user folder (under ".config") sorts before the factory folder (under "opt").
    EXPECT_EQ(presets[0].file, user.getChildFile("Warm.tfunc"));
    EXPECT_FALSE(presets[0].isFactory);
    EXPECT_EQ(presets[1].file, factory.getChildFile("Cold.tfunc"));
    EXPECT_TRUE(presets[1].isFactory);
}

TEST_F(PresetManagerTest, CustomFoldersAddNoDuplicatesAndSkipMissingOnes)
{
    touch(user.getChildFile("u.tfunc"));
    const auto custom = home.folder().getChildFile("custom");
    touch(custom.getChildFile("c.tfunc"));

    auto manager = owner.makeManager("tfunc", factory, user);
    // The user folder is scanned anyway, "custom" appears twice and "gone" does not exist, yet the
    // two files must give two entries.
    manager.customFolders = { user, custom, custom, home.folder().getChildFile("gone") };
    const auto presets = manager.getAllPresets();
    EXPECT_EQ(paths(presets), (std::vector<juce::String> { user.getChildFile("u.tfunc").getFullPathName(),
                                                           custom.getChildFile("c.tfunc").getFullPathName() }));
    for (const auto& info : presets)
        EXPECT_FALSE(info.isFactory);
}

TEST_F(PresetManagerTest, EntriesCarryTheStatusTheScanRead)
{
    const auto small = touch(user.getChildFile("small.tfunc"));
    // Holds 300 zero bytes, a size that cannot be confused with the one-byte default. Its folder
    // "Deep" sorts before "small.tfunc", so it comes first in the list.
    const auto large = touch(user.getChildFile("Deep/large.tfunc"), juce::MemoryBlock(300, true));
    // A fixed time far from the moment of the test shows that the entry carries the file's own
    // time. It is a whole number of seconds, so it survives a file system with coarse timestamps.
    ASSERT_TRUE(large.setLastModificationTime(juce::Time(1700000000000)));

    auto manager = owner.makeManager("tfunc", factory, user);
    const auto presets = manager.getAllPresets();
    ASSERT_EQ(presets.size(), 2u);
    for (const auto& info : presets)
    {
        EXPECT_EQ(info.fileSize, info.file.getSize()) << info.file.getFullPathName();
        EXPECT_EQ(info.modifiedAt, info.file.getLastModificationTime().toMilliseconds());
        EXPECT_EQ(info.createdAt, info.file.getCreationTime().toMilliseconds());
    }
    EXPECT_EQ(presets[0].file, large);
    EXPECT_EQ(presets[0].fileSize, 300);
    EXPECT_EQ(presets[0].modifiedAt, 1700000000000);
    EXPECT_EQ(presets[1].file, small);
}

TEST_F(PresetManagerTest, ASymbolicLinkCycleInACustomFolderEndsTheScan)
{
    const auto custom = home.folder().getChildFile("loop");
    touch(custom.getChildFile("in.tfunc"));
    // Makes "loop/self" point back to "loop", so a scan that followed links without a limit would
    // descend through loop/self/self and so on.
    ASSERT_TRUE(custom.createSymbolicLink(custom.getChildFile("self"), true));

    auto manager = owner.makeManager("tfunc", factory, user);
    manager.customFolders = { custom };
    const auto presets = manager.getAllPresets();
    // The number of entries is left open, since the file may also be reached through the link. The
    // direct path sorts first in either case, because "in.tfunc" comes before "self".
    ASSERT_FALSE(presets.empty());
    EXPECT_EQ(presets.front().file, custom.getChildFile("in.tfunc"));
}

TEST_F(PresetManagerTest, AnEmptyLibraryRescansOnEveryListing)
{
    auto manager = owner.makeManager("tfunc", factory, user);
    // An empty result is not treated as a cached one, so the file created next shows up without an
    // explicit rescan.
    EXPECT_TRUE(manager.getAllPresets().empty());
    touch(user.getChildFile("new.tfunc"));
    EXPECT_EQ(manager.getAllPresets().size(), 1u);

    // A non-empty list is kept until the next rescan.
    touch(user.getChildFile("later.tfunc"));
    // The second file is already on disk here, but the cached list still has one entry until
    // updatePresetFiles runs.
    EXPECT_EQ(manager.getAllPresets().size(), 1u);
    manager.updatePresetFiles();
    EXPECT_EQ(manager.getAllPresets().size(), 2u);
}

TEST_F(PresetManagerTest, CurrentPresetComesFromTheOwner)
{
    auto manager = owner.makeManager("tfunc", factory, user);
    EXPECT_EQ(manager.getCurrentPreset(), juce::File());
    owner.currentPath = user.getChildFile("a.tfunc").getFullPathName();
    EXPECT_EQ(manager.getCurrentPreset(), user.getChildFile("a.tfunc"));

    // With null callbacks each operation has to degrade quietly: the current preset is an empty
    // File, loading does nothing harmful, and saving reports failure without creating the file.
    PresetManager noCallbacks(nullptr, nullptr, nullptr, nullptr, "tfunc", factory, user);
    EXPECT_EQ(noCallbacks.getCurrentPreset(), juce::File());
    noCallbacks.loadPreset(touch(user.getChildFile("a.tfunc")));
    EXPECT_FALSE(noCallbacks.savePreset(user.getChildFile("b.tfunc")));
    EXPECT_FALSE(user.getChildFile("b.tfunc").exists());
}

TEST_F(PresetManagerTest, LoadHandsTheBytesToTheOwnerWithTheCurveMetadata)
{
    const auto file = touch(user.getChildFile("Warm.tfunc"), curveFile("Nova"));
    auto manager = owner.makeManager("tfunc", factory, user);

    manager.loadPreset(file);
    ASSERT_EQ(owner.applied.size(), 1u);
    // Compares against a freshly built block, so the owner must receive the whole file unaltered,
    // metadata included.
    EXPECT_EQ(owner.applied[0].bytes, curveFile("Nova"));
    EXPECT_EQ(owner.applied[0].file, file);
    EXPECT_EQ(manager.currentArtist, "Nova");
    EXPECT_TRUE(manager.currentDescription.isEmpty());
    EXPECT_TRUE(owner.setPathCalls.empty()); // the owner records the current preset itself

    // Bytes without curve metadata clear both.
    manager.currentArtist = "Old";
    manager.currentDescription = "Old";
    // A single zero byte holds no curve metadata, yet the owner still receives it. Judging the
    // content is left to the owner, and the manager just drops the old artist and description so
    // they do not stick to the new preset.
    manager.loadPreset(touch(user.getChildFile("bare.tfunc"), juce::MemoryBlock("\0", 1)));
    EXPECT_EQ(owner.applied.size(), 2u);
    EXPECT_TRUE(manager.currentArtist.isEmpty());
    EXPECT_TRUE(manager.currentDescription.isEmpty());
}

TEST_F(PresetManagerTest, LoadUsesTheOwnersMetadataReaderWhenSet)
{
    const auto file = touch(user.getChildFile("p.tfunc"), curveFile("Nova"));
    auto manager = owner.makeManager("tfunc", factory, user);
    int sizeSeen = 0;
    // The file itself names "Nova", so seeing "Reader" afterwards proves that this callback
    // replaced the built-in reading rather than adding to it.
    manager.loadMetadata = [&](const void*, int size) {
        sizeSeen = size;
        return PresetManager::LoadMetadata { "Reader", "Described" };
    };
    manager.loadPreset(file);
    EXPECT_EQ(sizeSeen, static_cast<int>(file.getSize()));
    EXPECT_EQ(manager.currentArtist, "Reader");
    EXPECT_EQ(manager.currentDescription, "Described");
}

TEST_F(PresetManagerTest, LoadSkipsTheCurrentPresetAndUnreadableFiles)
{
    const auto file = touch(user.getChildFile("Warm.tfunc"), curveFile("Nova"));
    auto manager = owner.makeManager("tfunc", factory, user);
    // Setting the path directly makes the file current without a load, so an empty applied list
    // afterwards means that loadPreset returned early.
    owner.currentPath = file.getFullPathName();

    manager.loadPreset(file);
    EXPECT_TRUE(owner.applied.empty());

    // The same path in another case is another file to compare, so it loads when it exists.
    const auto upper = touch(user.getChildFile("WARM.tfunc"), curveFile("Vega"));
    manager.loadPreset(upper);
    ASSERT_EQ(owner.applied.size(), 1u);
    EXPECT_EQ(manager.currentArtist, "Vega");

    // A missing file, a folder and an empty File must all stop before the owner is called. The
    // artist from the last good load has to remain, so metadata may not be cleared until a file
    // has been read.
    manager.loadPreset(user.getChildFile("missing.tfunc"));
    manager.loadPreset(user);
    manager.loadPreset({});
    EXPECT_EQ(owner.applied.size(), 1u);
    EXPECT_EQ(manager.currentArtist, "Vega");
}

TEST_F(PresetManagerTest, SaveWritesTheStateMakesItCurrentAndRescans)
{
    auto manager = owner.makeManager("tfunc", factory, user);
    const auto target = user.getChildFile("Mine.tfunc");
    EXPECT_TRUE(manager.savePreset(target));

    juce::MemoryBlock written;
    ASSERT_TRUE(target.loadFileAsData(written));
    EXPECT_EQ(written, owner.state);
    EXPECT_EQ(owner.setPathCalls, std::vector<juce::String> { target.getFullPathName() });
    EXPECT_EQ(paths(manager.getAllPresets()), std::vector<juce::String> { target.getFullPathName() });

    // Saving over the file replaces it whole.
    owner.state = juce::MemoryBlock("v2", 2);
    EXPECT_TRUE(manager.savePreset(target));
    // loadFileAsData appends to the block it is given, so without this reset the old content would
    // precede the new.
    written.reset();
    ASSERT_TRUE(target.loadFileAsData(written));
    EXPECT_EQ(written, juce::MemoryBlock("v2", 2));
}

TEST_F(PresetManagerTest, SavingIntoTheFactoryFolderWritesToTheUserFolder)
{
    auto manager = owner.makeManager("tfunc", factory, user);
    // Neither "Pack" nor "Deep" exists in either folder yet. The redirected save keeps the path
    // relative to the factory folder and has to create those subfolders under the user folder.
    const auto chosen = factory.getChildFile("Pack/Deep/Edited.tfunc");
    EXPECT_TRUE(manager.savePreset(chosen));

    const auto target = user.getChildFile("Pack/Deep/Edited.tfunc");
    EXPECT_EQ(Service::presetSaveTarget(chosen, factory, user), target);
    // A path outside the factory folder comes back unchanged, so applying the redirection twice is
    // harmless.
    EXPECT_EQ(Service::presetSaveTarget(target, factory, user), target);
    EXPECT_TRUE(target.existsAsFile());
    EXPECT_FALSE(chosen.exists());
    EXPECT_EQ(owner.currentPath, target.getFullPathName());
}

TEST_F(PresetManagerTest, AFailedSaveChangesNothing)
{
    // Has to exist before the listing below, so that listedBefore contains it and the later
    // comparison is not between two empty lists.
    const auto existing = touch(user.getChildFile("Keep.tfunc"), juce::MemoryBlock("old", 3));
    auto manager = owner.makeManager("tfunc", factory, user);
    // Assigned directly rather than through the callback, so setPathCalls stays empty and any
    // entry in it must come from a failed save.
    owner.currentPath = "/previous.tfunc";
    const auto listedBefore = paths(manager.getAllPresets());

    struct Case
    {
        const char* what;
        std::function<bool()> save;
    };
    // The cases share one owner and one manager, so each that alters the owner restores it before
    // returning.
    const Case cases[] = {
        { "the owner produces no state",
          [&] {
              owner.provideState = false;
              const bool saved = manager.savePreset(existing);
              owner.provideState = true;
              return saved;
          } },
        { "the folder does not exist", [&] { return manager.savePreset(home.folder().getChildFile("none/x.tfunc")); } },
        { "the disk is full",
          [&] {
              // Grows the state to 100000 bytes, far above the 1000-byte limit set next, so the
              // write fails after the save has begun. The limit object lives until the lambda
              // returns, and the checks in the loop run without it.
              owner.state.setSize(100000, true);
              const grs_test::ScopedFileSizeLimit limit(1000);
              const bool saved = manager.savePreset(existing);
              owner.state = juce::MemoryBlock("state-bytes", 11);
              return saved;
          } },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE(c.save()) << c.what;
        juce::MemoryBlock bytes;
        ASSERT_TRUE(existing.loadFileAsData(bytes)) << c.what;
        EXPECT_EQ(bytes, juce::MemoryBlock("old", 3)) << c.what;
        EXPECT_EQ(owner.currentPath, "/previous.tfunc") << c.what;
        EXPECT_TRUE(owner.setPathCalls.empty()) << c.what;
        EXPECT_EQ(paths(manager.getAllPresets()), listedBefore) << c.what;
        // Counting every file in the folder catches a partly written temporary file left beside
        // the original, which the preset listing would miss if its name lacked the extension.
        EXPECT_EQ(user.getNumberOfChildFiles(juce::File::findFiles, "*"), 1) << c.what;
    }
}
