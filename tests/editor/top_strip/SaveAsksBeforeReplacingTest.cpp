// Saving from the window never replaces a file without asking: the chooser's own warning
// only knows the name as typed, so a file that exists under the name with the extension
// added is asked about with "Replace" and "Cancel"; a dotted name keeps its dot.
#include "support/EditorHarness.h"
#include "support/EditorProbe.h"

#include "gui/DeleteConfirmDialog.h"
#include "gui/PresetPanel.h"
#include "services/preset_library/ArtistSettingsService.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;

class SaveAsksBeforeReplacing : public grs_test::EditorTest
{
protected:
    static DeleteConfirmDialogOverlay* question(EditorHarness& h)
    {
        return grs_test::findByName<DeleteConfirmDialogOverlay>(h.window().content(), "replaceFileOverlay");
    }
    static juce::Component& button(EditorHarness& h, const char* name)
    {
        auto* found = grs_test::findByName(*question(h), name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static juce::String contents(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes.toBase64Encoding();
    }
};

// The same flow for the preset bar's save and the curve save: `save` starts a save of the
// name as the user typed it in the folder.
struct Flow
{
    const char* what;
    const char* extension;
    std::function<juce::File(EditorHarness&)> folder;
    std::function<void(EditorHarness&, const juce::File& typed)> save;
};

TEST_F(SaveAsksBeforeReplacing, AnExistingFileUnderTheExtendedNameIsReplacedOnlyAfterReplace)
{
    EditorHarness h;
    Service::ArtistSettingsService::setArtistName("Nova");
    auto& bar = *h.find<Gui::PresetPanel>("presetPanel");
    juce::File typedForBar;
    bar.launchSaveChooser = [&typedForBar](const Gui::PresetPanel::SaveChooserRequest&,
                                           std::function<void(const juce::File&)> done) { done(typedForBar); };
    const Flow flows[] = {
        { "preset bar", "grspreset", [](EditorHarness& e) { return e.processor().getPluginPresetManager().userFolder; },
          [&](EditorHarness&, const juce::File& typed) {
              typedForBar = typed;
              bar.handleSave();
          } },
        { "curve save", "tfunc", [](EditorHarness& e) { return e.processor().getCurvePresetManager().userFolder; },
          [](EditorHarness& e, const juce::File& typed) {
              EditorProbe::saveLaneAsCurvePreset(e.editor(), typed, e.processor().getLaneMixer().getLane(0)->laneId);
          } },
    };
    for (const auto& flow : flows)
    {
        const auto folder = flow.folder(h);
        ASSERT_TRUE(folder.createDirectory()) << flow.what;
        const auto existing = folder.getChildFile(juce::String("Warm.") + flow.extension);
        ASSERT_TRUE(existing.replaceWithText("someone's earlier preset"));
        const auto before = contents(existing);

        // "Warm" typed: asked, and Cancel writes nothing.
        flow.save(h, folder.getChildFile("Warm"));
        ASSERT_NE(question(h), nullptr) << flow.what;
        EXPECT_TRUE(question(h)->isShowing()) << flow.what;
        EXPECT_TRUE(question(h)->dialog.getMessage().contains(existing.getFileName())) << flow.what;
        EXPECT_EQ(contents(existing), before) << flow.what;
        h.click(button(h, "cancelBtn"));
        EXPECT_EQ(question(h), nullptr) << flow.what;
        EXPECT_EQ(contents(existing), before) << flow.what;
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1) << flow.what;
        h.pump(20);

        // A click beside the card is a Cancel too.
        flow.save(h, folder.getChildFile("Warm"));
        ASSERT_NE(question(h), nullptr) << flow.what;
        h.window().click(*question(h), { 2.0f, 2.0f });
        EXPECT_EQ(question(h), nullptr) << flow.what;
        EXPECT_EQ(contents(existing), before) << flow.what;
        h.pump(20);

        // Replace writes.
        flow.save(h, folder.getChildFile("Warm"));
        ASSERT_NE(question(h), nullptr) << flow.what;
        EXPECT_EQ(grs_test::findByName<ui_core::TextButton>(*question(h), "replaceBtn")->getText(), "Replace");
        h.click(button(h, "replaceBtn"));
        EXPECT_EQ(question(h), nullptr) << flow.what;
        EXPECT_NE(contents(existing), before) << flow.what;
        h.pump(20);

        // The name as typed with its extension was the chooser's to ask about: no second question.
        ASSERT_TRUE(existing.replaceWithText("someone's earlier preset"));
        flow.save(h, existing);
        EXPECT_EQ(question(h), nullptr) << flow.what;
        EXPECT_NE(contents(existing), before) << flow.what;

        // A dotted name gets the extension appended, and the file it used to turn into stays.
        const auto lookalike = folder.getChildFile(juce::String("Drive 0.") + flow.extension);
        ASSERT_TRUE(lookalike.replaceWithText("another preset"));
        const auto lookalikeBefore = contents(lookalike);
        flow.save(h, folder.getChildFile("Drive 0.5"));
        EXPECT_EQ(question(h), nullptr) << flow.what;
        EXPECT_TRUE(folder.getChildFile(juce::String("Drive 0.5.") + flow.extension).existsAsFile()) << flow.what;
        EXPECT_EQ(contents(lookalike), lookalikeBefore) << flow.what;
    }
}

TEST_F(SaveAsksBeforeReplacing, AFactoryFileRedirectedOntoAnExistingUserCopyIsAskedAbout)
{
    EditorHarness h;
    Service::ArtistSettingsService::setArtistName("Nova");
    auto& manager = h.processor().getPluginPresetManager();
    auto& bar = *h.find<Gui::PresetPanel>("presetPanel");
    // The chooser asked about the factory file; the write goes to the user copy.
    const auto chosen = manager.factoryFolder.getChildFile("Warm.grspreset");
    bar.launchSaveChooser = [chosen](const Gui::PresetPanel::SaveChooserRequest&,
                                     std::function<void(const juce::File&)> done) { done(chosen); };
    ASSERT_TRUE(manager.userFolder.createDirectory());
    const auto copy = manager.userFolder.getChildFile("Warm.grspreset");
    ASSERT_TRUE(copy.replaceWithText("the user's own copy"));
    const auto before = contents(copy);

    bar.handleSave();
    ASSERT_NE(question(h), nullptr);
    h.click(button(h, "cancelBtn"));
    EXPECT_EQ(contents(copy), before);
    EXPECT_FALSE(chosen.exists());
}

TEST_F(SaveAsksBeforeReplacing, AWindowClosedWhileAskingWritesNothing)
{
    juce::File existing;
    juce::String before;
    {
        EditorHarness h;
        Service::ArtistSettingsService::setArtistName("Nova");
        const auto folder = h.processor().getCurvePresetManager().userFolder;
        ASSERT_TRUE(folder.createDirectory());
        existing = folder.getChildFile("Warm.tfunc");
        ASSERT_TRUE(existing.replaceWithText("someone's earlier preset"));
        before = contents(existing);
        EditorProbe::saveLaneAsCurvePreset(h.editor(), folder.getChildFile("Warm"),
                                           h.processor().getLaneMixer().getLane(0)->laneId);
        ASSERT_NE(question(h), nullptr);
        h.close();
        EXPECT_EQ(question(h), nullptr);
        h.pump(20);
        EXPECT_EQ(contents(existing), before);
    }
}
} // namespace
