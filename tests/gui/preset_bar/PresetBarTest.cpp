// The preset bar over a preset manager of real files in a temporary home: its layout, its
// stepping, its save flow with the artist-name prompt and the chooser (answered by the test
// in place of the desktop's dialog), and the search box, in a real desktop window.
#include "gui/PresetPanel.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "services/preset_library/PresetManager.h"

#include "support/MessagePump.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/Screen.h"
#include "support/TempHome.h"

#include <memory>

namespace
{
using grs_test::TestWindow;
using Service::ArtistSettingsService;

// The owner of the manager, as the processor is: it makes the state, applies loaded files
// and keeps the current path.
struct Owner
{
    // The length of 12 leaves out the terminating null, so a saved file reads back as exactly
    // these characters.
    juce::MemoryBlock state { "preset bytes", 12 };
    juce::String currentPath;
    // The names of loaded files without extension, in the order in which the manager applied them.
    // Tests clear it before a step to see what that step alone loaded.
    juce::StringArray applied;
};

// Wires a real manager and bar to an owner that lives in the fixture. The manager and the bar are
// used by reference or through lambdas that capture the fixture, so the members are declared in
// order of dependence: home, owner, manager, window, bar.
class PresetBarTest : public grs_test::ScreenTest
{
protected:
    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        if (IsSkipped())
            return;
        factory = home.folder().getChildFile("factory");
        user = home.folder().getChildFile("user");
        factory.createDirectory();
        // The four callbacks are, in order: give the state to save, apply a loaded file, read the
        // current path and store it. Tests can therefore set owner.currentPath directly to pretend
        // that a preset is loaded.
        manager = std::make_unique<Service::PresetManager>(
            [this](juce::MemoryBlock& out) {
            // The framework's copy of an empty block is not defined behaviour.
            out.reset();
            out.append(owner.state.getData(), owner.state.getSize());
            },
            [this](const void*, int, const juce::File& file) {
            owner.applied.add(file.getFileNameWithoutExtension());
            owner.currentPath = file.getFullPathName();
        },
        [this] { return owner.currentPath; }, [this](const juce::String& path) { owner.currentPath = path; },
        "grspreset", factory, user);
        // Answers the same for whatever bytes it is given, so a loaded preset shows this artist
        // and description no matter what its file holds.
        manager->loadMetadata = [](const void*, int) {
            return Service::PresetManager::LoadMetadata { "Listed Artist", "Listed words" };
        };
        window = std::make_unique<TestWindow>(640, 400);
        bar = std::make_unique<Gui::PresetPanel>(*manager);
        window->add(*bar, { 20, 20, 300, 32 });
        // The chooser is answered by the test.
        bar->launchSaveChooser =
            [this](const Gui::PresetPanel::SaveChooserRequest& request, std::function<void(const juce::File&)> done) {
            // Only keeps the request and the callback, as a real chooser would answer later.
            // Nothing is written until the test calls answerChooser().
            requests.push_back(request);
            pendingChoice = std::move(done);
        };
        bar->onPresetSaved = [this](const juce::File& file) { savedFiles.add(file.getFullPathName()); };
    }

    void TearDown() override
    {
        // The bar goes before the window that shows it, and the manager it refers to stays until
        // the fixture is destroyed.
        bar.reset();
        window.reset();
        grs_test::pumpMessages(5);
    }

    // Puts a file on disk without telling the manager. The folder is made on demand, because
    // SetUp() creates only the factory folder.
    juce::File writePreset(const juce::File& folder, const juce::String& name)
    {
        const auto file = folder.getChildFile(name + ".grspreset");
        file.getParentDirectory().createDirectory();
        file.replaceWithText("bytes of " + name);
        return file;
    }

    // Plays the user's answer to the last chooser; an empty File stands for a cancelled one. Fails
    // if no chooser was asked for or if it was answered already.
    void answerChooser(const juce::File& file)
    {
        ASSERT_TRUE(pendingChoice != nullptr);
        // The callback is taken out and the member cleared before the call, so a chooser opened
        // from within it would not be wiped afterwards.
        auto done = std::move(pendingChoice);
        pendingChoice = nullptr;
        done(file);
    }

    juce::String shownName() { return bar->getPresetMenu().presetButton->getText(); }
    juce::String shownTooltip() { return bar->getPresetMenu().presetButton->getTooltip(); }
    juce::Component* button(const char* name) { return grs_test::findByName(*bar, name); }

    grs_test::TempHome home;
    juce::File factory, user;
    Owner owner;
    std::unique_ptr<Service::PresetManager> manager;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<Gui::PresetPanel> bar;
    std::vector<Gui::PresetPanel::SaveChooserRequest> requests;
    std::function<void(const juce::File&)> pendingChoice;
    juce::StringArray savedFiles;
};

//==============================================================================
TEST_F(PresetBarTest, BuildsItsButtonsAndLaysThemOutOnAGrid)
{
    struct Expect
    {
        const char* name;
        const char* tooltip;
        juce::Rectangle<int> bounds;
    };
    // Construction look: save column 40, gap 6.
    const Expect built[] = {
        { "previous preset", "Previous preset", { 0, 3, 25, 10 } },
        { "next preset", "Next preset", { 0, 18, 25, 10 } },
        { "save", "Save preset", { 260, 0, 40, 32 } },
    };
    for (const auto& e : built)
    {
        // The cast gives null both for a missing name and for a component of another type, so the
        // next line catches either.
        auto* b = dynamic_cast<ui_core::IconButton*>(button(e.name));
        ASSERT_NE(b, nullptr) << e.name;
        EXPECT_TRUE(b->hasIcon()) << e.name;
        EXPECT_EQ(b->getTooltip(), e.tooltip) << e.name;
        EXPECT_EQ(b->getBounds(), e.bounds) << e.name;
    }
    auto& menu = bar->getPresetMenu();
    // The menu fills what the two side columns leave: it starts at 25 + 6 = 31 and ends at 260 - 6
    // = 254, which makes 223 pixels.
    EXPECT_EQ(menu.getBounds(), juce::Rectangle<int>(31, 0, 223, 32));
    EXPECT_EQ(menu.presetButton->getName(), "presetButton");
    EXPECT_EQ(menu.presetButton->getBounds(), menu.getLocalBounds());
    EXPECT_EQ(menu.searchBox->getName(), "presetSearch");
    EXPECT_FALSE(menu.searchBox->isVisible());
    EXPECT_EQ(menu.searchBox->getTextToShowWhenEmpty(), "Search name, author, tag...");

    // The top strip's look: save column 28, gap 4; an equal style changes nothing.
    auto look = bar->getStyle();
    look.saveColumnWidth = 28;
    look.gap = 4;
    bar->setStyle(look);
    // With the narrower column, save starts at 300 - 28 = 272, and the menu runs from 25 + 4 = 29
    // to 272 - 4 = 268.
    EXPECT_EQ(button("save")->getBounds(), juce::Rectangle<int>(272, 0, 28, 32));
    EXPECT_EQ(menu.getBounds(), juce::Rectangle<int>(29, 0, 239, 32));
    bar->setStyle(look);
    EXPECT_EQ(bar->getStyle(), look);

    // A taller bar keeps the chevrons in a 25-pixel block at its middle.
    bar->setSize(300, 41);
    EXPECT_EQ(button("previous preset")->getBounds(), juce::Rectangle<int>(0, 8, 25, 10));
    EXPECT_EQ(button("next preset")->getBounds(), juce::Rectangle<int>(0, 23, 25, 10));
}

// With no preset loaded, the tooltip takes the artist from the settings; once one is loaded, it
// takes artist and description from that preset's metadata.
TEST_F(PresetBarTest, ShowsInitWithTheArtistSettingAndThenTheCurrentPreset)
{
    EXPECT_EQ(shownName(), "Init");
    EXPECT_EQ(shownTooltip(), "Init");

    ArtistSettingsService::setArtistName("Mira Sol");
    bar->updateArtistDisplay();
    EXPECT_EQ(shownTooltip(), "Init by Mira Sol");

    const auto warm = writePreset(user, "Warm");
    // Loads through the manager and not through the bar, so the bar has to be told by the two
    // calls that follow: one for the name, one for the tooltip.
    manager->loadPreset(warm);
    bar->getPresetMenu().refreshFromManager();
    bar->updateArtistDisplay();
    EXPECT_EQ(shownName(), "Warm");
    EXPECT_EQ(shownTooltip(), "Warm by Listed Artist : Listed words");
}

// The files are written after the manager was built, so stepping must work from a list read since
// then. A current path that is not in the list steps to the first preset going forward and to the
// last going back.
TEST_F(PresetBarTest, StepsThroughTheListWithWrapAround)
{
    const auto a = writePreset(user, "A");
    const auto b = writePreset(user, "B");
    const auto c = writePreset(user, "C");
    // Exists on disk but lies outside both preset folders, so it can be the current preset without
    // being in the list.
    const auto elsewhere = writePreset(home.folder().getChildFile("other"), "Elsewhere");

    struct Case
    {
        juce::File current;
        const char* button;
        const char* loads;
    };
    const Case cases[] = {
        { a, "next preset", "B" },
        { b, "next preset", "C" },
        { c, "next preset", "A" },
        { c, "previous preset", "B" },
        { a, "previous preset", "C" },
        { elsewhere, "next preset", "A" },
        { elsewhere, "previous preset", "C" },
        { juce::File(), "next preset", "A" },
        { juce::File(), "previous preset", "C" },
    };
    for (const auto& k : cases)
    {
        // Sets the starting point without a load, so that applied holds only what the click itself
        // loads. An empty File gives an empty path, which means no preset.
        owner.currentPath = k.current.getFullPathName();
        owner.applied.clear();
        window->click(*button(k.button));
        EXPECT_EQ(owner.applied, juce::StringArray(k.loads)) << k.current.getFileName() << " " << k.button;
        EXPECT_EQ(shownName(), k.loads) << k.current.getFileName() << " " << k.button;
    }

    // The owner steps first; only when it declines does the bar step itself.
    int asked = 0;
    // Counts the call and returns true, which tells the bar that the step has been handled.
    bar->onNext = [&] { return ++asked, true; };
    owner.applied.clear();
    window->click(*button("next preset"));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(owner.applied.isEmpty());
    // Returns false, so the bar goes on to step by itself, from B back to A.
    bar->onPrevious = [&] { return ++asked, false; };
    owner.currentPath = b.getFullPathName();
    window->click(*button("previous preset"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(owner.applied, juce::StringArray("A"));
}

// Both folders are empty here. The name shown comes from the current path alone, so it appears
// although no such file exists.
TEST_F(PresetBarTest, AnEmptyListLoadsNothing)
{
    owner.currentPath = "/gone/Old.grspreset";
    window->click(*button("next preset"));
    window->click(*button("previous preset"));
    EXPECT_TRUE(owner.applied.isEmpty());
    // The bar still refreshes from the manager.
    EXPECT_EQ(shownName(), "Old");
}

// The prompt appears only when there is neither a stored name nor a standing refusal. In the other
// three cases the click goes straight to the chooser.
TEST_F(PresetBarTest, SavesAtOnceWhenANameIsSetOrTheUserDeclinedForGood)
{
    struct Case
    {
        const char* name;
        bool doNotAskAgain;
        bool prompts;
    };
    const Case cases[] = {
        { "Nova", false, false }, { "", true, false }, { "Nova", true, false }, { "", false, true }
    };
    for (const auto& c : cases)
    {
        // A fresh home for each case keeps stored settings apart. Without it the name from the
        // first case would still be set in the last one, and no prompt would open.
        grs_test::TempHome settingsHome;
        if (juce::String(c.name).isNotEmpty())
            ArtistSettingsService::setArtistName(c.name);
        ArtistSettingsService::setDoNotAskAgain(c.doNotAskAgain);
        requests.clear();
        window->click(*button("save"));
        EXPECT_EQ(bar->getArtistDialog() != nullptr, c.prompts) << c.name << " " << c.doNotAskAgain;
        EXPECT_EQ(requests.size(), c.prompts ? 0u : 1u) << c.name << " " << c.doNotAskAgain;
        // Only the last case has a dialog to close; in the others the call must cope with there
        // being none.
        bar->dismissDialog();
    }
    grs_test::pumpMessages(10);
}

// Leaving the prompt never stops the save: the chooser follows each way out. The ways differ only
// in what is stored, which is the typed name for Save and Return, the refusal for Don't Ask Again,
// and nothing for the rest.
TEST_F(PresetBarTest, ThePromptShowsSaveSkipAndDontAskAgainAndEveryWayOutSaves)
{
    struct Case
    {
        const char* way;
        const char* typed;
        const char* storedName;
        bool storedDoNotAsk;
    };
    // The text "Ignored" is typed wherever it must not be stored. Save with an empty editor stores
    // no name and no refusal, so the prompt would come up again at the next save.
    const Case cases[] = {
        { "saveBtn", "Mira Sol", "Mira Sol", false }, { "saveBtn", "", "", false },
        { "skipBtn", "Ignored", "", false },          { "dnaBtn", "Ignored", "", true },
        { "escape", "Ignored", "", false },           { "beside", "Ignored", "", false },
        { "return", "Vega", "Vega", false },
    };
    for (const auto& c : cases)
    {
        grs_test::TempHome settingsHome;
        requests.clear();
        window->click(*button("save"));
        auto* overlay = bar->getArtistDialog();
        ASSERT_NE(overlay, nullptr) << c.way;
        EXPECT_EQ(overlay->getParentComponent(), &window->content()) << c.way;
        auto& dialog = overlay->dialog;
        EXPECT_TRUE(dialog.saveButton->isVisible());
        EXPECT_TRUE(dialog.skipButton->isVisible());
        EXPECT_TRUE(dialog.dontAskAgainButton->isVisible());
        EXPECT_FALSE(dialog.cancelButton->isVisible());
        EXPECT_EQ(dialog.skipButton->getBounds().getRight() + 4, dialog.saveButton->getX());
        // Escape and Return are sent to the window, so they reach the dialog only once its editor
        // has the focus.
        ASSERT_TRUE(grs_test::pumpUntil([&] { return dialog.nameEditor.hasKeyboardFocus(true); }, 2000)) << c.way;
        dialog.nameEditor.setText(c.typed);

        // Follows the overlay without owning it, as the raw pointer cannot tell when the bar's
        // retired overlay has been freed.
        juce::Component::SafePointer<juce::Component> alive(overlay);
        const juce::String way(c.way);
        if (way == "escape")
            window->key(juce::KeyPress(juce::KeyPress::escapeKey));
        else if (way == "return")
            window->key(juce::KeyPress(juce::KeyPress::returnKey));
        else if (way == "beside")
            window->click(*overlay, { 5.0f, 5.0f });
        else
            window->click(*grs_test::findByName(dialog, c.way));

        // Gone from the window at once, deleted on a later turn; the chooser is asked for.
        EXPECT_EQ(bar->getArtistDialog(), nullptr) << c.way;
        ASSERT_NE(alive.getComponent(), nullptr) << c.way;
        EXPECT_EQ(alive->getParentComponent(), nullptr) << c.way;
        EXPECT_EQ(requests.size(), 1u) << c.way;
        EXPECT_TRUE(grs_test::pumpUntil([&] { return alive == nullptr; }, 2000)) << c.way;

        EXPECT_EQ(ArtistSettingsService::getArtistName(), c.storedName) << c.way;
        EXPECT_EQ(ArtistSettingsService::getDoNotAskAgain(), c.storedDoNotAsk) << c.way;
        if (juce::String(c.storedName).isNotEmpty())
        {
            EXPECT_EQ(manager->currentArtist, c.storedName) << c.way;
        }
        // The chooser is left unanswered in this test; dropping the callback means no file is
        // written and the next case starts without one.
        pendingChoice = nullptr;
    }
}

// The extension is added unless the chosen name already ends in it, whatever its case. Another
// extension is kept as part of the name, so Notes.txt becomes Notes.txt.grspreset.
TEST_F(PresetBarTest, TheChooserSavesWithTheExtensionIntoTheUserFolder)
{
    ArtistSettingsService::setArtistName("Nova");
    window->click(*button("save"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Save Transfer Function Preset");
    EXPECT_EQ(requests[0].startFolder, user);
    EXPECT_EQ(requests[0].pattern, "*.grspreset");
    EXPECT_TRUE(requests[0].useNativeDialog);
    EXPECT_EQ(requests[0].flags, 134);

    struct Case
    {
        juce::String chosen, written;
    };
    const Case cases[] = {
        { "Mine", "Mine.grspreset" },
        { "Typed.grspreset", "Typed.grspreset" },
        { "Shout.GRSPRESET", "Shout.GRSPRESET" },
        { "Notes.txt", "Notes.txt.grspreset" },
    };
    for (const auto& c : cases)
    {
        savedFiles.clear();
        // Replaces the callback of the click above, which was used only to inspect the request and
        // is never answered.
        window->click(*button("save"));
        answerChooser(user.getChildFile(c.chosen));
        const auto written = user.getChildFile(c.written);
        EXPECT_TRUE(written.existsAsFile()) << c.chosen;
        EXPECT_EQ(written.loadFileAsString(), "preset bytes") << c.chosen;
        EXPECT_EQ(owner.currentPath, written.getFullPathName()) << c.chosen;
        EXPECT_EQ(savedFiles, juce::StringArray(written.getFullPathName())) << c.chosen;
        EXPECT_EQ(shownName(), written.getFileNameWithoutExtension()) << c.chosen;
        EXPECT_EQ(manager->currentArtist, "Nova") << c.chosen;
    }

    // Cancelled: nothing at all.
    savedFiles.clear();
    // Remembered because a cancelled chooser must leave the path of the last successful save in
    // place.
    const auto before = owner.currentPath;
    window->click(*button("save"));
    answerChooser(juce::File());
    EXPECT_TRUE(savedFiles.isEmpty());
    EXPECT_EQ(owner.currentPath, before);
}

// A target inside the factory folder is redirected to the same relative path in the user folder,
// here Pack/Edited.grspreset, including the Pack folder that did not exist. The callback and the
// current path must name the copy and not the file that was chosen.
TEST_F(PresetBarTest, ASaveIntoTheFactoryFolderWritesTheUserCopyAndReportsIt)
{
    ArtistSettingsService::setDoNotAskAgain(true);
    window->click(*button("save"));
    answerChooser(factory.getChildFile("Pack/Edited"));
    const auto copy = user.getChildFile("Pack/Edited.grspreset");
    EXPECT_TRUE(copy.existsAsFile());
    EXPECT_FALSE(factory.getChildFile("Pack/Edited.grspreset").exists());
    EXPECT_EQ(savedFiles, juce::StringArray(copy.getFullPathName()));
    EXPECT_EQ(owner.currentPath, copy.getFullPathName());
}

TEST_F(PresetBarTest, AFailedWriteIsReportedAndChangesNothingElse)
{
    const auto listed = writePreset(user, "Listed");
    // Starts from a loaded and listed preset, so that a failed save which altered the path, the
    // name or the list would show up against it.
    manager->loadPreset(listed);
    bar->getPresetMenu().refreshFromManager();
    const auto listBefore = manager->getAllPresets().size();
    ArtistSettingsService::setDoNotAskAgain(true);

    struct Case
    {
        const char* what;
        // A function and not a plain file, because the last case empties the owner's state as it
        // is evaluated. That state stays empty, so this case has to come last.
        std::function<juce::File()> target;
        bool diskFull;
    };
    const Case cases[] = {
        // As a full disk does (root may write into read-only folders).
        { "a disk that takes no more bytes", [&] { return user.getChildFile("Mine"); }, true },
        { "a folder that does not exist", [&] { return home.folder().getChildFile("none/Mine"); }, false },
        { "no state to write",
          [&] {
              owner.state.reset();
              return user.getChildFile("Empty");
          },
          false },
    };
    for (const auto& c : cases)
    {
        savedFiles.clear();
        window->click(*button("save"));
        {
            // The limit covers only the answer, when the file is written. It is lifted at the end
            // of this block, before the checks and the next case.
            std::unique_ptr<grs_test::ScopedFileSizeLimit> full;
            if (c.diskFull)
                full = std::make_unique<grs_test::ScopedFileSizeLimit>(0);
            answerChooser(c.target());
        }
        // Looks in the user folder, so it shows for the first case that the failed write left no
        // partial file behind.
        EXPECT_FALSE(user.getChildFile("Mine.grspreset").exists()) << c.what;
        auto* message = bar->getSaveErrorOverlay();
        ASSERT_NE(message, nullptr) << c.what;
        EXPECT_EQ(message->getName(), "saveErrorOverlay");
        EXPECT_EQ(message->title, "Could not save preset") << c.what;
        EXPECT_TRUE(message->message.contains("Mine") || message->message.contains("Empty")) << c.what;
        EXPECT_EQ(message->getParentComponent(), &window->content()) << c.what;
        EXPECT_TRUE(savedFiles.isEmpty()) << c.what;
        EXPECT_EQ(owner.currentPath, listed.getFullPathName()) << c.what;
        EXPECT_EQ(shownName(), "Listed") << c.what;
        EXPECT_EQ(manager->getAllPresets().size(), listBefore) << c.what;

        // Any press dismisses the message: gone at once, deleted later.
        juce::Component::SafePointer<juce::Component> alive(message);
        window->click(*message, { 10.0f, 10.0f });
        EXPECT_EQ(bar->getSaveErrorOverlay(), nullptr) << c.what;
        EXPECT_TRUE(grs_test::pumpUntil([&] { return alive == nullptr; }, 2000)) << c.what;
    }
}

TEST_F(PresetBarTest, TheSearchBoxReportsItsTextArrowsAndEscape)
{
    int toggles = 0, ups = 0, downs = 0;
    juce::StringArray typed;
    bar->onToggleBrowser = [&] { ++toggles; };
    window->click(*bar->getPresetMenu().presetButton);
    EXPECT_EQ(toggles, 1);

    auto& menu = bar->getPresetMenu();
    // Puts old text in the box without notifying anyone, to show that entering search mode empties
    // it.
    menu.searchBox->setText("stale", juce::dontSendNotification);
    bar->enterSearchMode();
    EXPECT_TRUE(menu.searchActive);
    EXPECT_FALSE(menu.presetButton->isVisible());
    EXPECT_TRUE(menu.searchBox->isVisible());
    EXPECT_TRUE(menu.searchBox->isEmpty());
    // The false asks for focus on the box itself and not on one of its children.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return menu.searchBox->hasKeyboardFocus(false); }, 2000));

    menu.onSearchTextChanged = [&](const juce::String& text) { typed.add(text); };
    bar->setSearchArrowCallbacks([&] { ++ups; }, [&] { ++downs; });
    // The framework's editor reports text changes from a posted message.
    window->key(juce::KeyPress('w', {}, 'w'));
    // Waits for each letter's report before the next key. Sent together, the two changes could be
    // reported once, and the list would not be "w", "wa".
    grs_test::pumpUntil([&] { return typed.size() == 1; });
    window->key(juce::KeyPress('a', {}, 'a'));
    grs_test::pumpUntil([&] { return typed.size() == 2; });
    window->key(juce::KeyPress(juce::KeyPress::upKey));
    window->key(juce::KeyPress(juce::KeyPress::downKey));
    window->key(juce::KeyPress(juce::KeyPress::downKey));
    EXPECT_EQ(typed, juce::StringArray({ "w", "wa" }));
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(downs, 2);
    window->key(juce::KeyPress(juce::KeyPress::escapeKey));
    // Escape in the box asks for the same toggle as the preset button. It does not end search mode
    // by itself here, which is why leaveSearchMode() is called next.
    EXPECT_EQ(toggles, 2);

    bar->leaveSearchMode();
    EXPECT_FALSE(menu.searchActive);
    EXPECT_TRUE(menu.presetButton->isVisible());
    EXPECT_FALSE(menu.searchBox->isVisible());
    // Leaving drops the text and arrow callbacks, so they have to be set again after the next
    // enterSearchMode().
    EXPECT_FALSE(menu.onSearchTextChanged);
    EXPECT_FALSE(menu.searchBox->onArrowUp);
    EXPECT_EQ(shownName(), "Init");
}

// The open prompt is a child of the window's content and not of the bar, so it would stay behind
// unless the bar deleted it. That happens at once, without pumping messages.
TEST_F(PresetBarTest, ABarDestroyedWithItsPromptOpenTakesThePromptAlong)
{
    window->click(*button("save"));
    juce::Component::SafePointer<juce::Component> alive(bar->getArtistDialog());
    ASSERT_NE(alive.getComponent(), nullptr);
    const int children = window->content().getNumChildComponents();
    bar.reset();
    EXPECT_EQ(alive.getComponent(), nullptr);
    // The bar and its overlay are the two children that are gone.
    EXPECT_EQ(window->content().getNumChildComponents(), children - 2);
}
} // namespace
