// The top strip of the editor window through the editor harness: its pieces, the preset
// bar's save flow with the artist-name prompt and the chooser (answered by the test in place
// of the desktop's dialog), stepping through presets and curves, and files dropped on the
// window through its peer's drag-and-drop path.
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/ScopedFileSizeLimit.h"

#include "gui/PresetPanel.h"
#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/ArtistSettingsService.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using grs_test::EditorHarness;
using Bounds = juce::Rectangle<int>;

// Each test creates its own harness and hands it to the helpers, which lets a test close the
// editor halfway and still inspect the window.
class TopStrip : public grs_test::EditorTest
{
protected:
    Gui::PresetPanel& bar(EditorHarness& h)
    {
        auto* panel = h.find<Gui::PresetPanel>("presetPanel");
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // The chooser of the bar, answered by the test.
    void answerChoosersWith(EditorHarness& h, std::function<juce::File()> choose)
    {
        // The request is recorded before it is answered, and `done` runs inside the call, so a
        // save goes on without waiting for a dialog. `choose` is evaluated only when the bar asks
        // for a file; callers may therefore capture the harness by reference, as long as it
        // outlives the bar's use of the callback.
        bar(h).launchSaveChooser = [this, choose](const Gui::PresetPanel::SaveChooserRequest& request,
                                                  std::function<void(const juce::File&)> done) {
            requests.push_back(request);
            done(choose());
        };
    }

    juce::String shownName(EditorHarness& h) { return bar(h).getPresetMenu().presetButton->getText(); }
    static juce::String undoName(EditorHarness& h) { return h.processor().getUndoManager().getUndoDescription(); }

    // Real files, written by the processor's own managers from its current state.
    static juce::File savePreset(EditorHarness& h, const juce::File& file)
    {
        // Writes through the manager and not through the bar, so no prompt or chooser takes part.
        // The path is handed back to let a test create and name a file in one expression.
        EXPECT_TRUE(h.processor().getPluginPresetManager().savePreset(file)) << file.getFullPathName();
        return file;
    }
    static juce::File saveCurve(EditorHarness& h, const juce::File& file)
    {
        EXPECT_TRUE(h.processor().getCurvePresetManager().savePreset(file)) << file.getFullPathName();
        return file;
    }
    static juce::File userPresets(EditorHarness& h) { return h.processor().getPluginPresetManager().userFolder; }
    static juce::File userCurves(EditorHarness& h) { return h.processor().getCurvePresetManager().userFolder; }
    juce::File outside(EditorHarness& h, const juce::String& name)
    {
        // A folder in the harness's home that is neither of the two user preset folders, so files
        // placed here count as coming from elsewhere when they are dropped.
        const auto folder = h.home().folder().getChildFile("Desktop");
        folder.createDirectory();
        return folder.getChildFile(name);
    }

    // A drag through the window's peer, as the desktop delivers it.
    static bool dragOver(EditorHarness& h, const juce::StringArray& files)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = { 200, 200 };
        // The result tells whether something under the pointer takes these files; a refused drag
        // gives false.
        return h.window().peer().handleDragMove(info);
    }
    static void dragAway(EditorHarness& h, const juce::StringArray& files)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = { 200, 200 };
        h.window().peer().handleDragExit(info);
    }
    static void drop(EditorHarness& h, const juce::StringArray& files)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = { 200, 200 };
        // The move comes first, as in a real drag, so the target under the pointer has been
        // entered by the time the drop arrives.
        h.window().peer().handleDragMove(info);
        h.window().peer().handleDragDrop(info);
        // The framework hands the drop over from a posted call.
        grs_test::pumpPostedCalls();
    }

    static void writeGalleryPicture(juce::Component& component, const juce::String& name)
    {
        const auto folder = juce::File(GRS_GALLERY_DIR);
        folder.createDirectory();
        const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 2.0f);
        juce::FileOutputStream out(folder.getChildFile(name + ".png"));
        ASSERT_TRUE(out.openedOk());
        // The stream opens an existing file at its end. Without going back to the start and
        // truncating, a second run would append its picture to the old one.
        out.setPosition(0);
        out.truncate();
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    // What the bar asked of the chooser, in order. Its size shows whether a save got as far as the
    // chooser, and how often.
    std::vector<Gui::PresetPanel::SaveChooserRequest> requests;
};

//==============================================================================
TEST_F(TopStrip, ShowsMenuPresetNameSaveChevronsUndoAndRedoInOneRow)
{
    EditorHarness h;
    struct Piece
    {
        const char* name;
        const char* tooltip;
    };
    // Listed from left to right, because the loop requires each x to be greater than the one
    // before. "next preset" is left out for that reason: it shares its x with "previous preset"
    // and is checked separately below.
    const Piece pieces[] = { { "menu", "Menu" },         { "previous preset", "Previous preset" },
                             { "presetButton", "Init" }, { "save", "Save preset" },
                             { "undo", "Undo" },         { "redo", "Redo" } };
    int lastX = -1;
    for (const auto& p : pieces)
    {
        auto* c = h.find(p.name);
        ASSERT_NE(c, nullptr) << p.name;
        const auto b = h.boundsInEditor(*c);
        // The strip is the top 32 pixels of the 530 pixel wide editor, and each piece has to lie
        // wholly inside it.
        EXPECT_TRUE(Bounds(0, 0, 530, 32).contains(b)) << p.name << " " << b.toString();
        EXPECT_GT(b.getX(), lastX) << p.name;
        lastX = b.getX();
        EXPECT_EQ(EditorHarness::tooltipOf(*c), p.tooltip) << p.name;
    }
    EXPECT_EQ(shownName(h), "Init");

    // The chevrons are stacked in one column, previous above next.
    const auto previous = h.boundsInEditor(*h.find("previous preset"));
    const auto next = h.boundsInEditor(*h.find("next preset"));
    EXPECT_EQ(previous.getX(), next.getX());
    EXPECT_EQ(next.getY() - previous.getY(), 15);
    EXPECT_EQ(EditorHarness::tooltipOf(*h.find("next preset")), "Next preset");

    // The preset bar takes the spare width between the menu and undo.
    const auto presetBar = h.boundsInEditor(bar(h));
    EXPECT_GT(presetBar.getWidth(), 300);
    // The window grows by 800 - 530 = 270 pixels, of which the bar must receive more than 200. The
    // size is then put back so that the picture shows the strip at its usual width.
    h.editor().setSize(800, 700);
    EXPECT_GT(h.boundsInEditor(bar(h)).getWidth(), presetBar.getWidth() + 200);
    h.editor().setSize(530, 615);

    writeGalleryPicture(*h.find("topStrip"), "top-strip");
}

TEST_F(TopStrip, AFirstSaveAsksForTheArtistNameAndDontAskAgainIsStored)
{
    EditorHarness h;
    // The answer has no extension on purpose; the file expected further down is "Night
    // Drive.grspreset".
    answerChoosersWith(h, [&] { return userPresets(h).getChildFile("Night Drive"); });
    h.click(*h.find("save"));

    auto* overlay = bar(h).getArtistDialog();
    ASSERT_NE(overlay, nullptr);
    auto& dialog = overlay->dialog;
    EXPECT_EQ(dialog.title, "Set Artist Name");
    EXPECT_TRUE(overlay->isShowing());
    // The prompt covers the window's whole content, not just the strip it was opened from.
    EXPECT_EQ(overlay->getBounds(), h.window().content().getLocalBounds());
    for (const auto* name : { "saveBtn", "skipBtn", "dnaBtn" })
        EXPECT_TRUE(grs_test::findByName(dialog, name)->isVisible()) << name;
    // The dialog does contain a cancel button, but for this use it has to stay hidden.
    EXPECT_FALSE(grs_test::findByName(dialog, "cancelBtn")->isVisible());
    EXPECT_EQ(dialog.dontAskAgainButton->getText(), "Don't Ask Again");
    // The chooser must wait until the prompt has been answered, so nothing has been requested yet.
    EXPECT_TRUE(requests.empty());
    writeGalleryPicture(h.window().content(), "top-strip-artist-prompt");

    h.click(*dialog.dontAskAgainButton);
    EXPECT_EQ(bar(h).getArtistDialog(), nullptr);

    // The flag, in the framework's property file in ~/Korvel.
    const auto settings = h.home().folder().getChildFile("Korvel/artist-settings.xml");
    // Read back from disk instead of asking the service, which proves that the choice was stored
    // and not just remembered.
    const auto xml = juce::parseXML(settings);
    ASSERT_NE(xml, nullptr) << settings.getFullPathName();
    auto* value = xml->getChildByAttribute("name", "doNotAskAgain");
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->getBoolAttribute("val"));

    // The save went on: the chooser, then "<name>.grspreset" in the user folder.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].flags, 134);
    EXPECT_EQ(requests[0].pattern, "*.grspreset");
    EXPECT_EQ(requests[0].startFolder, userPresets(h));
    const auto written = userPresets(h).getChildFile("Night Drive.grspreset");
    ASSERT_TRUE(written.existsAsFile());
    // Existing is not enough: the bytes must parse as a value tree whose root has the preset type.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(written.loadFileAsData(bytes));
    EXPECT_TRUE(juce::ValueTree::readFromData(bytes.getData(), bytes.getSize())
                    .hasType(Presets::PluginPresetSerializer::kRootType));
    EXPECT_EQ(shownName(h), "Night Drive");
    EXPECT_EQ(h.processor().getPluginPresetManager().getCurrentPreset(), written);

    // Asked once: the next save goes straight to the chooser.
    h.click(*h.find("save"));
    EXPECT_EQ(bar(h).getArtistDialog(), nullptr);
    EXPECT_EQ(requests.size(), 2u);
    h.pump(20);
}

TEST_F(TopStrip, AFailedWriteShowsTheMessageAndLeavesTheBarAsItWas)
{
    EditorHarness h;
    Service::ArtistSettingsService::setArtistName("Nova");
    const auto before = savePreset(h, userPresets(h).getChildFile("Before.grspreset"));
    // The preset was written behind the bar's back, so the menu is told to read the manager's
    // current preset before its name is checked.
    bar(h).getPresetMenu().refreshFromManager();
    ASSERT_EQ(shownName(h), "Before");

    // The disk takes no more bytes, as when it is full (root may write into read-only folders).
    answerChoosersWith(h, [&] { return userPresets(h).getChildFile("Blocked"); });
    {
        // The limit of 0 bytes holds for this block only, so it covers the save and is lifted
        // before the rest of the test runs.
        grs_test::ScopedFileSizeLimit full(0);
        h.click(*h.find("save"));
    }
    auto* message = bar(h).getSaveErrorOverlay();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isShowing());
    EXPECT_EQ(message->title, "Could not save preset");
    // A failed save may not leave an empty or partial file behind under the new name.
    EXPECT_FALSE(userPresets(h).getChildFile("Blocked.grspreset").exists());
    EXPECT_EQ(shownName(h), "Before");
    EXPECT_EQ(h.processor().getPluginPresetManager().getCurrentPreset(), before);

    // The bar forgets the overlay at once, but the component itself may be deleted later. The safe
    // pointer turns null when that happens, which is what the wait at the end looks for.
    const juce::Component::SafePointer<juce::Component> closed(message);
    h.click(*message);
    EXPECT_EQ(bar(h).getSaveErrorOverlay(), nullptr);
    grs_test::waitUntilDeleted(closed);
}

TEST_F(TopStrip, StepsWrapAroundAndCrossFromPresetsIntoCurves)
{
    EditorHarness h;
    const auto a = savePreset(h, userPresets(h).getChildFile("A.grspreset"));
    const auto b = savePreset(h, userPresets(h).getChildFile("B.grspreset"));
    // Saving B last does not decide where stepping starts; loading A gives the steps below a known
    // position at the top of the list.
    h.processor().getPluginPresetManager().loadPreset(a);
    grs_test::pumpUntil([&] { return shownName(h) == "A"; });
    ASSERT_EQ(shownName(h), "A");

    // Only whole presets: previous from the first loads the last.
    h.click(*h.find("previous preset"));
    grs_test::pumpUntil([&] { return shownName(h) == "B"; });
    EXPECT_EQ(shownName(h), "B");
    EXPECT_EQ(undoName(h), "Load Plugin Preset: B");
    h.click(*h.find("next preset"));
    grs_test::pumpUntil([&] { return shownName(h) == "A"; });
    EXPECT_EQ(shownName(h), "A");

    // With curves, the list goes on into them; a curve loads as the whole plug-in state.
    saveCurve(h, userCurves(h).getChildFile("C.tfunc"));
    saveCurve(h, userCurves(h).getChildFile("D.tfunc"));
    // The folder is scanned again so that the two new curves are in the list before the first
    // step.
    h.processor().getCurvePresetManager().updatePresetFiles();
    struct Step
    {
        const char* button;
        const char* shows;
        const char* undo;
    };
    // The order is A, B, C, D and the bar stands on A. Previous wraps to D, next wraps back to A,
    // then B, across into the curves with C, on to D, and previous returns to C. Each row relies
    // on where the row before it ended.
    const Step steps[] = {
        { "previous preset", "D", "Load Transfer Function: D" },
        { "next preset", "A", "Load Plugin Preset: A" },
        { "next preset", "B", "Load Plugin Preset: B" },
        { "next preset", "C", "Load Transfer Function: C" },
        { "next preset", "D", "Load Transfer Function: D" },
        { "previous preset", "C", "Load Transfer Function: C" },
    };
    for (const auto& s : steps)
    {
        h.click(*h.find(s.button));
        grs_test::pumpUntil([&] { return shownName(h) == s.shows; });
        EXPECT_EQ(shownName(h), s.shows) << s.button << " " << s.shows;
        EXPECT_EQ(undoName(h), s.undo) << s.button << " " << s.shows;
    }
}

TEST_F(TopStrip, ClosingTheEditorWithThePromptOpenTakesItAlong)
{
    EditorHarness h;
    h.click(*h.find("save"));
    // Held through a safe pointer because the prompt is destroyed by close(); a plain pointer
    // could not be asked afterwards.
    juce::Component::SafePointer<juce::Component> prompt(bar(h).getArtistDialog());
    ASSERT_NE(prompt.getComponent(), nullptr);
    h.close();
    EXPECT_EQ(prompt.getComponent(), nullptr);
    // The prompt lies over the window's content, so closing must empty that as well and leave no
    // overlay behind.
    EXPECT_EQ(h.window().content().getNumChildComponents(), 0);
    h.pump(20);
}

//==============================================================================
TEST_F(TopStrip, DragsOfCurvesAndPresetsAreTakenAndTintTheStrip)
{
    EditorHarness h;
    // The upper-case extension is deliberate: the check on dragged names has to ignore case.
    const auto curve = saveCurve(h, outside(h, "Shout.TFUNC"));
    const auto text = outside(h, "notes.txt");
    text.replaceWithText("notes");

    auto& editor = h.editor();
    EXPECT_TRUE(editor.isInterestedInFileDrag({ curve.getFullPathName() }));
    // The test never creates these paths, so interest must be decided from the names alone,
    // without opening the files.
    EXPECT_TRUE(editor.isInterestedInFileDrag({ "/a/b.grspreset", "/c/d.tfunc" }));
    EXPECT_FALSE(editor.isInterestedInFileDrag({}));
    // One unsuitable file makes the whole drag unwelcome, even next to a good curve.
    EXPECT_FALSE(editor.isInterestedInFileDrag({ curve.getFullPathName(), text.getFullPathName() }));
    // Only the last extension counts; ".tfunc" in the middle of a name is not enough.
    EXPECT_FALSE(editor.isInterestedInFileDrag({ "/a/b.tfunc.bak" }));

    // One sample near the left edge halfway down the 32 pixel strip, and one far below it in the
    // area that must keep its colour. Each call takes a new snapshot, so the values follow the
    // drag.
    const auto stripPixel = [&] { return grs_test::pixel(grs_test::snapshot(editor), 3, 16); };
    const auto areaPixel = [&] { return grs_test::pixel(grs_test::snapshot(editor), 3, 300); };
    const auto plain = stripPixel();
    const auto area = areaPixel();
    EXPECT_FALSE(dragOver(h, { curve.getFullPathName(), text.getFullPathName() }));
    EXPECT_EQ(stripPixel(), plain);
    dragAway(h, { curve.getFullPathName(), text.getFullPathName() });
    EXPECT_TRUE(dragOver(h, { curve.getFullPathName() }));
    EXPECT_NE(stripPixel(), plain);
    // Only the strip: what lies below is untouched.
    EXPECT_EQ(areaPixel(), area);
    dragAway(h, { curve.getFullPathName() });
    EXPECT_EQ(stripPixel(), plain);
}

TEST_F(TopStrip, DroppedCurvesLoadAsOneStepNamedAfterThem)
{
    EditorHarness h;
    const auto one = saveCurve(h, outside(h, "Shout.TFUNC"));
    drop(h, { one.getFullPathName() });
    EXPECT_EQ(undoName(h), "Load Transfer Function: Shout");
    EXPECT_EQ(shownName(h), "Shout");

    juce::StringArray three;
    for (const auto* name : { "X.tfunc", "Y.tfunc", "Z.tfunc" })
        three.add(saveCurve(h, outside(h, name)).getFullPathName());
    // A file that is not a curve is left out; the others still load.
    const auto broken = outside(h, "Broken.tfunc");
    broken.replaceWithText("not a value tree");
    // Four files are dropped but the step must say 3: it counts the curves that loaded, not the
    // files handed over.
    three.add(broken.getFullPathName());
    drop(h, three);
    EXPECT_EQ(undoName(h), "Load 3 Transfer Functions");
    // One lane for each loaded curve. The lane count is exact, so nothing from the earlier drop
    // may remain beside them.
    EXPECT_EQ(h.processor().getLaneMixer().getNumLanes(), 3);
}

TEST_F(TopStrip, ADroppedPresetIsCopiedUnderAFreeNameAndLoaded)
{
    EditorHarness h;
    const auto folder = userPresets(h);
    savePreset(h, folder.getChildFile("Warm.grspreset"));
    savePreset(h, folder.getChildFile("Warm 2.grspreset"));
    const auto dropped = savePreset(h, outside(h, "Warm.grspreset"));
    // Makes "Warm" the current preset, so the checks after the drop cannot pass on a state left
    // over from the saves.
    h.processor().getPluginPresetManager().loadPreset(folder.getChildFile("Warm.grspreset"));
    grs_test::pumpPostedCalls();

    drop(h, { dropped.getFullPathName() });
    const auto copy = folder.getChildFile("Warm 3.grspreset");
    ASSERT_TRUE(copy.existsAsFile());
    // Equal sizes show that the file was copied whole; the bar's name alone would not reveal a
    // short copy.
    EXPECT_EQ(copy.getSize(), dropped.getSize());
    EXPECT_EQ(h.processor().getPluginPresetManager().getCurrentPreset(), copy);
    EXPECT_EQ(shownName(h), "Warm 3");
    EXPECT_EQ(undoName(h), "Load Plugin Preset: Warm 3");
    // The library lists it.
    bool listed = false;
    for (const auto& item : grs_test::EditorProbe::libraryIndex(h.editor())->getRows())
        listed = listed || item.file == copy;
    EXPECT_TRUE(listed);

    // A preset that lies in the target already loads as it is.
    const int filesBefore = folder.getNumberOfChildFiles(juce::File::findFiles);
    drop(h, { folder.getChildFile("Warm 2.grspreset").getFullPathName() });
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), filesBefore);
    EXPECT_EQ(shownName(h), "Warm 2");

    // A file larger than any preset can be is not read at all, like an unreadable one.
    const auto huge = outside(h, "Huge.grspreset");
    {
        juce::FileOutputStream out(huge);
        ASSERT_TRUE(out.openedOk());
    }
    // Extends the empty file to 65 * 1,048,576 = 68,157,440 bytes without writing them, which
    // keeps the test quick.
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), (off_t) (65 << 20)), 0);
    drop(h, { huge.getFullPathName() });
    // The refusal has to come before the copy: neither a file in the user folder nor a change of
    // the shown preset may result.
    EXPECT_FALSE(folder.getChildFile("Huge.grspreset").exists());
    EXPECT_EQ(shownName(h), "Warm 2");
}

TEST_F(TopStrip, ACurveAndAPresetDroppedTogetherLeaveThePresetLoaded)
{
    EditorHarness h;
    const auto curve = saveCurve(h, outside(h, "Edge.tfunc"));
    const auto preset = savePreset(h, outside(h, "Glow.grspreset"));
    // The preset is named first on purpose. It must still be the one that stays loaded, so the
    // order in the drop does not decide.
    drop(h, { preset.getFullPathName(), curve.getFullPathName() });
    EXPECT_EQ(shownName(h), "Glow");
    EXPECT_EQ(undoName(h), "Load Plugin Preset: Glow");
    // Undoing the preset uncovers the curve's own step, which shows that both were loaded, the
    // curve first, and as two separate steps.
    h.processor().getUndoManager().undo();
    grs_test::pumpUntil([&] { return undoName(h) == "Load Transfer Function: Edge"; });
    EXPECT_EQ(undoName(h), "Load Transfer Function: Edge");
}

TEST(DropNaming, TakesTheFirstFreeNameUpTo999)
{
    grs_test::TempHome home;
    const auto folder = home.folder().getChildFile("target");
    folder.createDirectory();
    const auto source = home.folder().getChildFile("Warm.grspreset");
    // Occupies a name by creating a file there, since a name counts as free when no such file
    // exists.
    const auto take = [&](const juce::String& name) { folder.getChildFile(name).replaceWithText("taken"); };

    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, source), folder.getChildFile("Warm.grspreset"));
    take("Warm.grspreset");
    // Numbering starts at 2; there is no "Warm 1".
    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, source), folder.getChildFile("Warm 2.grspreset"));
    take("Warm 2.grspreset");
    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, source), folder.getChildFile("Warm 3.grspreset"));
    // The extension keeps its own case.
    const auto shouted = home.folder().getChildFile("Warm.GRSPRESET");
    take("Warm.GRSPRESET");
    // "Warm 2.grspreset" is taken by now, yet "Warm 2.GRSPRESET" is expected to be free. This
    // holds where the file system tells upper and lower case apart.
    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, shouted), folder.getChildFile("Warm 2.GRSPRESET"));
    // A file already in the folder is its own destination.
    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, folder.getChildFile("Warm.grspreset")),
              folder.getChildFile("Warm.grspreset"));
    // 999 is the last number tried.
    for (int n = 3; n <= 998; ++n)
        take("Warm " + juce::String(n) + ".grspreset");
    // The plain name, 2 and 3 to 998 are all taken, which leaves 999 as the one remaining choice.
    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, source), folder.getChildFile("Warm 999.grspreset"));
    take("Warm 999.grspreset");
    // With every number used up, the answer is an empty File, which a caller has to check for
    // before copying.
    EXPECT_EQ(PluginProcessorEditor::dropDestination(folder, source), juce::File());
}
} // namespace
