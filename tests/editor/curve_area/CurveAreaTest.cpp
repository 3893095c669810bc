/*
 * Drives a complete editor window through mouse, key and tick input and checks what reaches the
 * lane mixer, the undo history, the saved state, the sound and the pixels. Each test builds its
 * own harness, acts on it, then compares the processor's model with what the window shows. The
 * fixture's static helpers hold the repeated sequences: selecting a lane, entering a tool mode,
 * picking a mixer mode, playing audio and writing images. Order matters throughout: a lane is
 * selected before its mode button is clicked, the layout animation is finished before positions
 * are used, and the editor is given focus before undo keys are sent.
 */
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/PointerAt.h"

#include "panels/lane_mixer/MixerBench.h"

#include "curve_editor/KorvelSkiGameOverlay.h"
#include "curve_editor/MorphEditTool.h"
#include "curve_editor/PlotMouseRouter.h"
#include "curve_editor/PresetTool.h"
#include "curve_editor/TransferFunctionPanel.h"
#include "plugin/ParameterIds.h"
#include "services/preset_library/PresetSerializationService.h"
#include "ui_core/ErrorOverlayPanel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace ids = plugin_core::param_ids;

using grs_test::EditorHarness;
using grs_test::EditorProbe;
using transfer_function_editor::EditingTool;
using transfer_function_editor::KorvelSkiGameOverlay;
using transfer_function_editor::TransferFunctionPanel;
using Bounds = juce::Rectangle<int>;
using MixerMode = dsp_core::LaneMixer::MixerMode;

// The command modifier is Ctrl on Windows and Linux and Cmd on macOS. With 0 as the text
// character, JUCE compares just the key code and the modifiers.
const juce::KeyPress kUndo { 'z', juce::ModifierKeys::commandModifier, 0 };

// Counts the host gestures of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // The listener interface requires this override; value changes don't count as gestures.
    void parameterValueChanged(int, float) override {}
    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // the member.
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }
    // Kept apart so that an unbalanced gesture shows: one clean drag leaves 1 and 1, a gesture
    // left open leaves 1 and 0.
    int begins = 0, ends = 0;
};

// The helpers are static and take the harness as an argument because a test may own more than one
// in turn, as the reopening test below does.
class CurveArea : public grs_test::EditorTest
{
protected:
    // The first test shows that the window has one.
    static TransferFunctionPanel& panelOf(EditorHarness& h) { return *h.find<TransferFunctionPanel>("curveArea"); }

    // Selects a lane as the mixer's labels do and lets the tool area open.
    static TransferFunctionPanel& selectLane(EditorHarness& h, int lane)
    {
        // Goes through the controller rather than a click, so a test can select a lane without
        // depending on where the mixer draws its labels.
        h.processor().getController().selectLane(lane);
        auto& panel = panelOf(h);
        // Selecting a lane moves the layout. Jumping to its end means that bounds and click
        // positions read afterwards are the final ones.
        panel.finishLayoutAnimation();
        return panel;
    }

    // Selects a lane and clicks a mode button: the mode's tool is active after.
    static TransferFunctionPanel& selectLaneInMode(EditorHarness& h, int lane, const char* button, EditingTool mode)
    {
        auto& panel = selectLane(h, lane);
        h.click(*h.find(button));
        // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which a
        // function returning a reference can't do. A failure here is reported and the test goes
        // on.
        EXPECT_EQ(panel.getToolCoordinator().getCurrentMode(), mode) << button;
        return panel;
    }

    // Picks a mode in the lane mixer's selector through its popup menu (n-th item, from 1).
    static void pickMixerMode(EditorHarness& h, int n)
    {
        // An ASSERT in this helper leaves the helper alone, not the calling test, so callers check
        // the mixer's mode themselves. Items count from 1 (1 Blend, 2 Scan, 3 Series) while the
        // saved mixerMode counts from 0, so picking item 3 is saved as 2.
        h.click(panelOf(h).getLaneMixerPanel().getModeSelector());
        auto* menu = lane_mixer_test::openMenu();
        ASSERT_NE(menu, nullptr);
        lane_mixer_test::pickWithKeys(*menu, n);
        // Waits up to two seconds for the popup to stop being modal; until then it would still
        // take the input meant for the editor.
        grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000);
        // The menu reports the pick from a posted call.
        grs_test::pumpPostedCalls();
    }

    // Reads the amplitudes from the state the processor would save, not from the live mixer, so a
    // test that compares them also covers saving. They come in the order of the lane children.
    static std::vector<double> savedAmplitudes(EditorHarness& h)
    {
        std::vector<double> amplitudes;
        const auto mixer = h.savedTree("LaneMixer");
        // Children of other types may sit beside the lanes, so the type is checked before the
        // amplitude is read.
        for (const auto& lane : mixer)
            if (lane.hasType("Lane"))
                amplitudes.push_back((double) lane.getProperty("amplitude"));
        return amplitudes;
    }

    // Brings the model to a known lane count with no lane selected, for tests whose expected
    // values depend on the count.
    static void setLaneCount(EditorHarness& h, int count)
    {
        auto& mixer = h.processor().getLaneMixer();
        {
            // The inner block ends the structural edit before the version is raised and the
            // selection changes, so both happen with the new lane count already in place.
            const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
            mixer.setNumLanes(count);
        }
        mixer.incrementVersion();
        // An index of -1 means no lane; clearing it also keeps an old index from pointing past a
        // shortened lane list.
        h.processor().getController().selectLane(-1);
    }

    // Plays blocks of a sine at 0.8 on this thread (the audio thread is not running) and
    // returns the last block's left channel.
    static std::vector<float> playBlocks(EditorHarness& h, int blocks)
    {
        // One buffer serves as input and output, since processBlock works in place. That is why it
        // has to be filled with the sine again before each block.
        juce::AudioBuffer<float> buffer(2, EditorHarness::kBlockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b)
        {
            // The phase starts from i = 0 in each block, so all blocks get the same input and the
            // last blocks of two calls can be compared sample by sample.
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample(c, i, 0.8f * (float) std::sin(0.05 * i));
            h.processor().processBlock(buffer, midi);
        }
        // Copied out because the buffer goes away on return.
        out.assign(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples());
        return out;
    }

    // The whole editor at twice its size into <build>/gallery/<name>.png.
    static void writeToGallery(EditorHarness& h, const juce::String& name)
    {
        // GRS_GALLERY_DIR is a path defined at build time; the folder is made if it isn't there
        // yet.
        const juce::File gallery(GRS_GALLERY_DIR);
        ASSERT_TRUE(gallery.createDirectory());
        // The scale of 2 doubles both sides: an editor of 530 by 615 gives an image of 1060 by
        // 1230 pixels.
        const auto image = h.editor().createComponentSnapshot(h.editor().getLocalBounds(), true, 2.0f);
        const auto file = gallery.getChildFile(name + ".png");
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
        // A JUCE FileOutputStream opens an existing file at its end. Without going back to 0 and
        // truncating, a second run would append its image to the old one.
        out.setPosition(0);
        out.truncate();
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out)) << name;
    }
};

TEST_F(CurveArea, FillsTheWindowBetweenItsBandsWithNoLaneSelected)
{
    EditorHarness h;
    ASSERT_NE(h.find<TransferFunctionPanel>("curveArea"), nullptr);
    auto& panel = panelOf(h);
    // Position and size: the area starts 32 pixels down and spans the whole width.
    EXPECT_EQ(h.boundsInEditor(panel), Bounds(0, 32, 530, 525));
    EXPECT_EQ(h.processor().getController().getSelectedLane(), -1);
    EXPECT_FALSE(panel.getEditorPanel().isVisible());
    EXPECT_TRUE(panel.getVisualizer().levelHighlightVisible);
    EXPECT_TRUE(panel.getVisualizer().tableMode);
    EXPECT_EQ(panel.getVisualizer().tableSize, 16384);
    h.editor().setSize(800, 700);
    // Growing the window feeds the area alone: of 700 pixels, 32 stay above it and 700 - 32 - 610
    // = 58 below.
    EXPECT_EQ(h.boundsInEditor(panel), Bounds(0, 32, 800, 610));
}

// In the window the lane mixer's poll rides on the window's tick, every second one (32 ms): a
// lane count written straight into the model (host state, preset load) raises no event and shows
// on the second tick.
TEST_F(CurveArea, TheWindowsTickPollsTheLaneMixerEverySecondTick)
{
    EditorHarness h;
    auto& mixerPanel = panelOf(h).getLaneMixerPanel();
    // The panel must not run a timer of its own here, or it could pick up a change between two
    // ticks and upset the count below.
    EXPECT_FALSE(mixerPanel.isTimerRunning());
    auto& mixer = h.processor().getLaneMixer();
    const int before = mixerPanel.getLaneColumnCount();
    ASSERT_EQ(before, mixer.getNumLanes());

    // The tick that picks up a change is a poll: the count starts there.
    const auto setCount = [&](int count) {
        // Unlike setLaneCount, this raises no version and touches no selection, so the poll is
        // left as the way for the panel to notice. The edit ends with the lambda.
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(count);
    };
    setCount(before + 1);
    // Nothing has ticked yet, so the panel must still show the old count.
    ASSERT_EQ(mixerPanel.getLaneColumnCount(), before);
    // It isn't known whether the next tick is a polling one, so up to two are tried. The loop
    // stops on the tick that polled, which fixes the rhythm for the second half.
    for (int i = 0; i < 2 && mixerPanel.getLaneColumnCount() != before + 1; ++i)
        h.tick();
    ASSERT_EQ(mixerPanel.getLaneColumnCount(), before + 1);

    // Counted from that poll, the first tick must leave the columns alone and the second must
    // update them. Starting from 8 lanes, the panel would show 9, 9, then 11.
    setCount(before + 3);
    h.tick();
    EXPECT_EQ(mixerPanel.getLaneColumnCount(), before + 1);
    h.tick();
    EXPECT_EQ(mixerPanel.getLaneColumnCount(), before + 3);
    EXPECT_EQ(mixerPanel.getContainer().getNumLabels(), before + 3);
    EXPECT_FALSE(mixerPanel.isTimerRunning());
}

// Checks that the mode change and the amplitudes it rewrites form a single undo step, so one key
// press brings both back.
TEST_F(CurveArea, BlendToSeriesIsOneChangeMixerModeStepThatCtrlZRestores)
{
    EditorHarness h;
    setLaneCount(h, 4);
    auto& mixer = h.processor().getLaneMixer();
    // Taken before the switch, because the undo has to return these exact values, whatever they
    // are.
    const auto before = savedAmplitudes(h);
    ASSERT_EQ(before.size(), 4u);

    auto& selector = panelOf(h).getLaneMixerPanel().getModeSelector();
    pickMixerMode(h, 3);
    ASSERT_EQ(mixer.getMixerMode(), MixerMode::Series);
    // Entering Series sets each of the four lanes to 0.5, whatever its Blend amplitude was.
    EXPECT_EQ(savedAmplitudes(h), std::vector<double>(4, 0.5));
    EXPECT_EQ((int) h.savedTree("LaneMixer").getProperty("mixerMode"), 2);
    EXPECT_EQ(h.processor().getUndoManager().getUndoDescription(), "Change Mixer Mode");

    // Key presses go to the focused component, so the editor needs the focus before the undo key
    // is sent.
    ASSERT_TRUE(h.window().focus(h.editor()));
    EXPECT_TRUE(h.key(kUndo));
    EXPECT_EQ(savedAmplitudes(h), before);
    EXPECT_EQ((int) h.savedTree("LaneMixer").getProperty("mixerMode"), 0);
    // The selector follows the mode through the processor's callback.
    EXPECT_EQ(selector.getSelectedId(), 1);
}

TEST_F(CurveArea, ScanToBlendGivesTheTwoNeighboursOneMinusFAndF)
{
    EditorHarness h;
    setLaneCount(h, 5);
    auto& mixer = h.processor().getLaneMixer();
    pickMixerMode(h, 2);
    ASSERT_EQ(mixer.getMixerMode(), MixerMode::Scan);
    // With five lanes the position spans four gaps: 0.3 * (5 - 1) = 1.2. The whole part picks lane
    // 1 and the fraction 0.2 is the share of lane 2.
    mixer.setScanPosition(0.3); // d = 1.2: lane 1 gets 0.8, lane 2 gets 0.2
    pickMixerMode(h, 1);
    ASSERT_EQ(mixer.getMixerMode(), MixerMode::Blend);
    // Leaving Scan writes its weights into the lanes as Blend amplitudes, so the mix carries over:
    // the two neighbours add up to 1 and the others drop to 0.
    const auto amplitudes = savedAmplitudes(h);
    ASSERT_EQ(amplitudes.size(), 5u);
    const double expected[] { 0.0, 0.8, 0.2, 0.0, 0.0 };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(amplitudes[(std::size_t) i], expected[i], 1e-9) << i;
}

TEST_F(CurveArea, SaveCurvePresetWritesAFileTheCurveReaderDecodes)
{
    EditorHarness h;
    auto& panel = selectLane(h, 0);
    auto& mixer = h.processor().getLaneMixer();
    panel.runMagicCommand(TransferFunctionPanel::invertVertical); // something to tell apart
    ASSERT_TRUE(h.find("presetEditor") != nullptr);
    h.click(*h.find("presetEditor"));
    ASSERT_EQ(panel.getToolCoordinator().getCurrentMode(), EditingTool::Preset);
    auto* tool = panel.getToolCoordinator().getPresetTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->onSave != nullptr);

    const auto folder = h.processor().getCurvePresetManager().userFolder;
    const auto file = folder.getChildFile("Inverted.tfunc");
    const int laneId = mixer.getLane(0)->laneId;
    // The path is passed without its extension on purpose. The lane is named by id, not by index,
    // so that a save finished later can tell whether that lane still exists.
    EditorProbe::saveLaneAsCurvePreset(h.editor(), folder.getChildFile("Inverted"), laneId);
    ASSERT_TRUE(file.existsAsFile()); // the extension is put right
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    const auto decoded = Service::PresetSerializationService::deserializeV3(bytes.getData(), (int) bytes.getSize(),
                                                                            16384);
    ASSERT_TRUE(decoded.success) << decoded.error;
    const auto& curve = mixer.getLane(0)->curve;
    ASSERT_EQ(decoded.table.size(), curve.size());
    // A step of 97 compares 169 of the 16384 points, from 0 to 16296, spread over the whole curve.
    for (std::size_t i = 0; i < curve.size(); i += 97)
        EXPECT_NEAR(decoded.table[i], curve[i], 1e-6) << i;
    // A successful save also links the lane to its file, and the tool shows the file name without
    // the extension.
    EXPECT_EQ(mixer.getLane(0)->presetSourcePath, file.getFullPathName());
    EXPECT_EQ(tool->getPresetName(), "Inverted");
}

TEST_F(CurveArea, AFailedCurveSaveChangesNothingAndSaysWhy)
{
    EditorHarness h;
    selectLane(h, 0);
    auto& mixer = h.processor().getLaneMixer();
    const auto pathBefore = mixer.getLane(0)->presetSourcePath;

    // A folder that cannot be made: its parent is a file.
    const auto blocker = h.processor().getCurvePresetManager().userFolder.getChildFile("not-a-folder");
    // Writing the text creates a plain file, so the path one level below it can't be created on
    // any platform.
    ASSERT_TRUE(blocker.replaceWithText("x"));
    EditorProbe::saveLaneAsCurvePreset(h.editor(), blocker.getChildFile("Curve.tfunc"), mixer.getLane(0)->laneId);
    // The lane must keep its old source path, or it would claim a file that was not written.
    EXPECT_EQ(mixer.getLane(0)->presetSourcePath, pathBefore);
    auto* overlay = h.find<ui_core::ErrorOverlayPanel>("curveAreaError");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isShowing());
    EXPECT_TRUE(overlay->message.contains("Curve.tfunc"));
    // A click takes it away at once.
    const juce::Component::SafePointer<juce::Component> closed(overlay);
    h.click(*overlay);
    EXPECT_EQ(h.find("curveAreaError"), nullptr);
    grs_test::waitUntilDeleted(closed);

    // A lane removed while the chooser showed: nothing is written.
    const int goneId = mixer.getLane(3)->laneId;
    h.processor().getController().removeLane(3);
    const auto target = h.processor().getCurvePresetManager().userFolder.getChildFile("Gone.tfunc");
    EditorProbe::saveLaneAsCurvePreset(h.editor(), target, goneId);
    EXPECT_FALSE(target.exists());
    // The first overlay is gone by now, so the one found here belongs to the second failure.
    ASSERT_NE(h.find<ui_core::ErrorOverlayPanel>("curveAreaError"), nullptr);
    EXPECT_TRUE(h.find<ui_core::ErrorOverlayPanel>("curveAreaError")->message.contains("removed"));
}

TEST_F(CurveArea, AnEditorReopenedInPresetModeHasWorkingPresetButtons)
{
    // Lives outside the block below, so the saved state outlasts the first processor and its
    // window.
    juce::MemoryBlock state;
    {
        EditorHarness h;
        selectLane(h, 1);
        h.click(*h.find("presetEditor"));
        ASSERT_EQ(h.processor().getEditingMode(), (int) EditingTool::Preset);
        // A curve in the lane, so that the lane opens with the Preset tool again.
        const auto bytes = Service::PresetSerializationService::serializeV5(std::vector<double>(16384, -0.5), 16384,
                                                                            "Someone");
        // Loads from the bytes in memory; the path merely says where they came from and needs no
        // file behind it.
        ASSERT_TRUE(h.editor().loadPresetIntoSelectedLaneFromData(bytes.data.getData(), (int) bytes.data.getSize(),
                                                                  "/nowhere/Half.tfunc"));
        EXPECT_EQ(h.processor().getLaneMixer().getLane(1)->contentType, dsp_core::LaneContentType::CurvePreset);
        EXPECT_EQ(h.processor().getUndoManager().getUndoDescription(), "Load Preset into Lane");
        // Data that isn't a preset is refused with false. The state is saved after this, so what
        // is restored later has been through the refused load too.
        EXPECT_FALSE(h.editor().loadPresetIntoSelectedLaneFromData("nonsense", 8, {}));
        state = h.saveState();
    }
    // Starts without a window, so that the files and the state are in place before open() builds
    // the editor. The buttons are then checked on an editor that opens directly in Preset mode.
    EditorHarness h(false);
    // Two curves in the user folder for the buttons to step through.
    const auto folder = h.processor().getCurvePresetManager().userFolder;
    for (const char* name : { "A.tfunc", "B.tfunc" })
    {
        const auto bytes = Service::PresetSerializationService::serializeV5(std::vector<double>(16384, 0.25), 16384,
                                                                            "Someone");
        ASSERT_TRUE(folder.getChildFile(name).replaceWithData(bytes.data.getData(), bytes.data.getSize()));
    }
    h.restoreState(state);
    // Lets calls posted by the restore run first, so the editor opens on the settled state.
    grs_test::pumpPostedCalls();
    h.open();
    auto& panel = panelOf(h);
    ASSERT_EQ(panel.getToolCoordinator().getCurrentMode(), EditingTool::Preset);
    auto* tool = panel.getToolCoordinator().getPresetTool();
    ASSERT_NE(tool, nullptr);
    // Loops over the addresses of the four callbacks, so the tool's own members are tested and not
    // copies of them.
    for (auto* callback : { &tool->onPrevious, &tool->onNext, &tool->onBrowse, &tool->onSave })
        EXPECT_TRUE(*callback != nullptr);

    selectLane(h, 1);
    ASSERT_TRUE(tool->isShowing());
    auto* browser = EditorProbe::laneBrowserController(h.editor());
    ASSERT_NE(browser, nullptr);
    // The first press comes before the library has been read, so the result is checked only after
    // waiting for it. With nothing selected before, the step lands on the first of the two files,
    // index 0.
    h.click(tool->nextButton);
    ASSERT_TRUE(h.waitForLibrary());
    EXPECT_FALSE(browser->visible); // the rows were filled with the browser closed
    ASSERT_EQ(browser->results.size(), 2u);
    EXPECT_EQ(browser->selectedIndex, 0);
    h.click(tool->nextButton);
    EXPECT_EQ(browser->selectedIndex, 1);
    h.click(tool->nextButton);
    EXPECT_EQ(browser->selectedIndex, 0); // round again
    // Stepping back from index 0 wraps to the last one: 0 becomes 1 with two results.
    h.click(tool->previousButton);
    EXPECT_EQ(browser->selectedIndex, 1);
    h.click(tool->nameButton);
    EXPECT_TRUE(browser->visible);
}

// Follows one edit along both of its ways out: through the renderer to the plotted curve, and
// through the audio side to the samples.
TEST_F(CurveArea, ALaneEditChangesThePlottedCurveAndIsHeard)
{
    EditorHarness h;
    auto& panel = selectLane(h, 0);
    auto& display = panel.getVisualizer();
    auto* dispatcher = h.processor().getTransferFunction().getDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    // Gives pending rendering time to finish, so the sound and the picture taken next are a steady
    // baseline.
    h.pump(50);
    const auto heardBefore = playBlocks(h, 4);
    const auto shownBefore = grs_test::snapshot(display);

    // Read before the command, so an update that arrives quickly still counts as newer.
    const auto updates = dispatcher->getUpdateCount();
    panel.runMagicCommand(TransferFunctionPanel::invertVertical);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return dispatcher->getUpdateCount() > updates; }, 3000));
    // The update count moves before the plot is redrawn; this leaves time for the display to
    // follow.
    h.pump(40);
    const auto shownAfter = grs_test::snapshot(display);
    int changed = 0;
    // Looks at every second pixel both ways, a quarter of the image. The tolerance of 24 keeps
    // slight colour differences from counting as change.
    for (int y = 0; y < shownAfter.getHeight(); y += 2)
        for (int x = 0; x < shownAfter.getWidth(); x += 2)
            if (! grs_test::near(grs_test::pixel(shownBefore, x, y), grs_test::pixel(shownAfter, x, y), 24))
                ++changed;
    EXPECT_GT(changed, 50);

    // The renderer hands the new table over; the audio side takes it within a few blocks.
    std::vector<float> heardAfter;
    grs_test::pumpUntil(
        [&] {
        // Plays inside the condition because the new table is taken over while blocks are
        // processed; waiting alone would not get it heard. Sample 100 is compared since its input,
        // 0.8 * sin(5.0), is about -0.77, well away from a zero crossing. The block size has to be
        // above 100 for this.
        heardAfter = playBlocks(h, 2);
        return std::abs(heardAfter[100] + heardBefore[100]) < 1e-3f && std::abs(heardBefore[100]) > 1e-3f;
        },
        3000);
    // The only lane in the mix was inverted: so is what is heard.
    EXPECT_NEAR(heardAfter[100], -heardBefore[100], 1e-3f);
}

TEST_F(CurveArea, APaintStrokeOnThePlotIsOneStep)
{
    EditorHarness h;
    auto& panel = selectLaneInMode(h, 0, "drawEditor", EditingTool::Paint);
    auto& display = panel.getVisualizer();
    auto& lane = *h.processor().getLaneMixer().getLane(0);
    // A copy, not a reference: the stroke changes lane.curve in place and would otherwise be
    // compared with itself.
    const auto before = lane.curve;
    const auto area = display.plotArea;
    // Both points come from the plot area in the display's own coordinates, so the stroke stays
    // inside the plot at any window size.
    const juce::Point<float> from { area.getX() + area.getWidth() * 0.3f, area.getY() + area.getHeight() * 0.2f };
    const juce::Point<float> to { area.getX() + area.getWidth() * 0.6f, area.getY() + area.getHeight() * 0.2f };
    // The last argument is the button: press at the first point, drag to the second, release
    // there. Leaving out the release would keep the stroke open and isPainting() true.
    grs_test::mouseAt(h.window(), display, from, true);
    grs_test::mouseAt(h.window(), display, to, true);
    grs_test::mouseAt(h.window(), display, to, false);
    EXPECT_NE(lane.curve, before);
    EXPECT_EQ(lane.contentType, dsp_core::LaneContentType::Drawn);
    EXPECT_EQ(h.processor().getUndoManager().getUndoDescription(), "Paint Stroke");
    EXPECT_FALSE(h.processor().getController().isPainting());
}

TEST_F(CurveArea, APlotDragWithNoLaneSelectedMovesMorphAsOneGesture)
{
    EditorHarness h;
    auto& display = panelOf(h).getVisualizer();
    auto* morph = h.processor().getValueTreeState().getParameter(ids::kMorph);
    ASSERT_NE(morph, nullptr);
    // A known start value, set before the listener is added so that only the drag is counted.
    morph->setValueNotifyingHost(0.2f);
    GestureCounter gestures;
    morph->addListener(&gestures);
    const juce::Point<float> start { 100.0f, 100.0f };
    grs_test::mouseAt(h.window(), display, start, true);
    grs_test::mouseAt(h.window(), display, start.translated(20.0f, 0.0f), true);
    grs_test::mouseAt(h.window(), display, start.translated(40.0f, -10.0f), true);
    grs_test::mouseAt(h.window(), display, start.translated(40.0f, -10.0f), false);
    // The parameter holds a plain pointer to the counter, which is a local, so it is taken off
    // before the counter goes out of scope.
    morph->removeListener(&gestures);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    // Right and up both add: 40 pixels right and 10 up make 50, divided by the plot's height. With
    // a height of 500 the value would go from 0.2 to 0.3.
    EXPECT_NEAR(morph->getValue(), 0.2f + 50.0f / (float) display.getHeight(), 1e-3f);
    // The saved state must hold the dragged value as well, not just the live parameter.
    EXPECT_NEAR((float) h.savedTree("PARAMETERS").getChildWithProperty("id", ids::kMorph).getProperty("value"),
                morph->getValue(), 1e-3f);
}

TEST_F(CurveArea, TheWholeEditorInEachModeGoesToTheGallery)
{
    EditorHarness h;
    // A fixed size keeps images from different runs comparable.
    h.editor().setSize(530, 615);
    auto& panel = selectLane(h, 1);
    // Pairs of the button to click and the ending of the image's file name.
    const std::pair<const char*, const char*> modes[] { { "drawEditor", "paint" },
                                                        { "splineEditor", "spline" },
                                                        { "equationEditor", "equation" },
                                                        { "presetEditor", "preset" },
                                                        { "harmonicEditor", "harmonic" } };
    // Checks that the images can be written; how they look is left for a person to judge. A failed
    // write leaves only the helper, so the remaining modes are still tried.
    for (const auto& [button, mode] : modes)
    {
        h.click(*h.find(button));
        panel.finishLayoutAnimation();
        h.pump(200); // a render and a display update
        writeToGallery(h, juce::String("editor-curve-area-") + mode);
    }
}

TEST_F(CurveArea, TheBrushRingShowsForTheOtherBrushesInPaintModeOnly)
{
    EditorHarness h;
    auto& panel = selectLaneInMode(h, 0, "drawEditor", EditingTool::Paint);
    auto& display = panel.getVisualizer();
    const auto& brushes = h.processor().getController().getBrushService();
    // Asks the brush service anew at each call, because the radius changes when another size is
    // chosen.
    const auto ringOfBrush = [&] {
        return transfer_function_editor::PlotMouseRouter::ringRadiusForBrush(brushes.getConfig().radius);
    };
    EXPECT_FALSE(display.brushCursorVisible); // the standard brush has none

    panel.applyBrushMenuResult(2); // Roller
    EXPECT_TRUE(display.brushCursorVisible);
    EXPECT_EQ(display.brushCursorRadius, ringOfBrush());
    // Copied before the size changes, to show that the ring grows and doesn't just agree with the
    // formula.
    const int mediumRing = display.brushCursorRadius;
    panel.applyBrushSizeMenuResult(3); // Large
    EXPECT_EQ(display.brushCursorRadius, ringOfBrush());
    EXPECT_GT(display.brushCursorRadius, mediumRing);

    // Over the plot the marker and the ring follow the pointer; leaving the plot hides both.
    grs_test::mouseAt(h.window(), display, display.plotArea.getCentre(), false);
    EXPECT_TRUE(display.hoverActive);
    EXPECT_TRUE(display.brushCursorVisible);
    h.window().moveAway();
    EXPECT_FALSE(display.hoverActive);
    EXPECT_FALSE(display.brushCursorVisible);

    // Back in Paint mode from another mode, the ring is shown without a move over the plot.
    panel.getToolCoordinator().transitionToMode(EditingTool::Harmonic);
    EXPECT_FALSE(display.brushCursorVisible);
    h.click(*h.find("drawEditor"));
    EXPECT_TRUE(display.brushCursorVisible);
    // The same round trip without the button: the ring follows the mode itself, not the click
    // handler.
    panel.getToolCoordinator().transitionToMode(EditingTool::Harmonic);
    EXPECT_FALSE(display.brushCursorVisible);
    panel.getToolCoordinator().transitionToMode(EditingTool::Paint);
    EXPECT_TRUE(display.brushCursorVisible);
    panel.applyBrushMenuResult(1); // Standard
    EXPECT_FALSE(display.brushCursorVisible);
}

// Covers the overlay's whole life: shown by its button, recording a drag, hidden by the button or
// by a change of mode, and its step undone.
TEST_F(CurveArea, MorphEditLiesOverThePlotInSplineModeAndRecordsAGesture)
{
    EditorHarness h;
    auto& panel = selectLaneInMode(h, 0, "splineEditor", EditingTool::Spline);
    auto& display = panel.getVisualizer();
    auto& tool = panel.getMorphEditTool();
    auto* button = h.find("morphEditor");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isShowing());
    EXPECT_FALSE(tool.isVisible());
    auto& content = h.window().content();
    // getComponentAt returns the topmost component that accepts the point, so asking the content
    // at the plot's centre tells who would receive the mouse.
    const auto plotCentre = content.getLocalPoint(&display, display.getLocalBounds().getCentre());
    EXPECT_NE(content.getComponentAt(plotCentre), &tool);

    h.click(*button);
    ASSERT_TRUE(tool.isShowing());
    EXPECT_EQ(content.getComponentAt(plotCentre), &tool);
    EXPECT_EQ(h.boundsInEditor(tool), h.boundsInEditor(display));

    // An anchor dragged through the window's peer records its path as one step.
    const auto& lane = *h.processor().getLaneMixer().getLane(0);
    // Three anchors at least make index 1 an inner one, not an end point.
    ASSERT_GE(lane.splineAnchors.size(), 3u);
    const auto& anchor = lane.splineAnchors[1];
    const auto from = tool.anchorToScreen(anchor.x, anchor.y);
    // Makes sure the press will land on anchor 1; a miss would start no drag of it and make the
    // later checks meaningless.
    ASSERT_EQ(tool.findAnchorAtScreenPosition(from), 1);
    grs_test::mouseAt(h.window(), tool, from, true);
    // Ten moves of 3 pixels each go up to -30, as screen y grows downwards. The release repeats
    // the last position, so it adds no movement.
    for (int i = 1; i <= 10; ++i)
        grs_test::mouseAt(h.window(), tool, from.translated(0.0f, -3.0f * (float) i), true);
    grs_test::mouseAt(h.window(), tool, from.translated(0.0f, -30.0f), false);
    EXPECT_EQ(h.processor().getUndoManager().getUndoDescription(), "Record Morph Gesture");
    // The press and ten moves are stored as kGesturePoints samples, whatever the number of mouse
    // events. The anchor is looked up again rather than through the earlier reference, which a
    // changed vector could leave dangling.
    EXPECT_EQ(lane.splineAnchors[1].gesture.samples.size(), (size_t) MorphEditTool::kGesturePoints);

    // Off again, the plot takes the mouse; on again and then another mode, it is gone too.
    h.click(*button);
    EXPECT_FALSE(tool.isVisible());
    EXPECT_NE(content.getComponentAt(plotCentre), &tool);
    h.click(*button);
    EXPECT_TRUE(tool.isShowing());
    h.click(*h.find("drawEditor"));
    EXPECT_FALSE(tool.isVisible());
    EXPECT_FALSE(panel.isMorphEditActive());

    // At morph 0 the anchor went back home: only its gesture tells the step apart, and undoing
    // the steps since takes the gesture away.
    ASSERT_TRUE(h.window().focus(h.editor()));
    // The mode changes may have added steps on top, so undo runs until the recorded gesture is the
    // next one. The ASSERT ends the test if a key press isn't taken, instead of looping on.
    while (h.processor().getUndoManager().getUndoDescription() != "Record Morph Gesture")
        ASSERT_TRUE(h.key(kUndo));
    EXPECT_TRUE(h.key(kUndo));
    EXPECT_FALSE(h.processor().getLaneMixer().getLane(0)->splineAnchors[1].gesture.hasGesture());
}

TEST_F(CurveArea, HoldingTheLogoRunsTheSkiGameAndLettingGoStopsItAtOnce)
{
    EditorHarness h;
    auto* game = h.find<KorvelSkiGameOverlay>("skiGame");
    ASSERT_NE(game, nullptr);
    auto* logo = h.find<juce::Button>("logo");
    ASSERT_NE(logo, nullptr);
    // Idle it covers the window on top of everything, drawing nothing and taking no clicks.
    EXPECT_EQ(game->getParentComponent(), &h.editor());
    EXPECT_TRUE(game->isAlwaysOnTop());
    EXPECT_EQ(game->getBounds(), h.editor().getLocalBounds());
    EXPECT_TRUE(game->isIdle());
    // The overlay covers the window even when idle, so the hit test has to pass through it to the
    // components below.
    EXPECT_NE(h.editor().getComponentAt(h.editor().getLocalBounds().getCentre()), game);
    // A tick with the logo up must not start the game.
    h.tick();
    EXPECT_TRUE(game->isIdle());

    const auto onLogo = logo->getLocalBounds().getCentre().toFloat();
    // The press alone starts nothing; the window reads the button's state on its tick, so pressing
    // and ticking belong together. The same goes for letting go.
    const auto hold = [&] {
        grs_test::mouseAt(h.window(), *logo, onLogo, true);
        ASSERT_EQ(logo->getState(), juce::Button::buttonDown);
        h.tick();
    };
    const auto letGo = [&] {
        grs_test::mouseAt(h.window(), *logo, onLogo, false);
        h.tick();
    };
    hold();
    EXPECT_EQ(game->getState(), KorvelSkiGameOverlay::State::OnSlope);
    EXPECT_TRUE(game->isShowing());
    EXPECT_TRUE(game->isTimerRunning());
    EXPECT_EQ(game->getTimerInterval(), KorvelSkiGameOverlay::kTickMs);
    EXPECT_TRUE(logo->getMouseCursor() == juce::MouseCursor::NoCursor);
    // While it runs the window below takes no clicks.
    EXPECT_EQ(h.editor().getComponentAt(h.editor().getLocalBounds().getCentre()), game);
    // Advances the game by hand, so the test doesn't wait for its timer.
    for (int t = 0; t < 40; ++t)
        game->tick();
    h.tick(); // still held: it goes on
    EXPECT_FALSE(game->isIdle());
    EXPECT_LT(game->getPosition().x, 0.9);
    writeToGallery(h, "editor-ski-game");
    // The game lies over the logo: the held button may move, even off the logo.
    grs_test::mouseAt(h.window(), *logo, onLogo.translated(2.0f, 1.0f), true);
    h.tick();
    EXPECT_FALSE(game->isIdle());
    grs_test::mouseAt(h.window(), h.editor(), h.editor().getLocalBounds().getCentre().toFloat(), true);
    h.tick();
    EXPECT_FALSE(game->isIdle());

    letGo();
    EXPECT_TRUE(game->isIdle());
    EXPECT_FALSE(game->isVisible());
    EXPECT_FALSE(game->isTimerRunning());
    EXPECT_TRUE(logo->getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_NE(h.editor().getComponentAt(h.editor().getLocalBounds().getCentre()), game);

    // A run that ends while the logo stays down starts again at the next tick; one that ended
    // just before the logo was let go still gives the cursor back.
    const auto playToTheEnd = [&] {
        // The limit of 6000 ticks keeps a run that doesn't end from hanging the test; the ASSERT
        // after it then reports that case.
        for (int t = 0; t < 6000 && ! game->isIdle(); ++t)
            game->tick();
        ASSERT_TRUE(game->isIdle());
    };
    hold();
    playToTheEnd();
    h.tick();
    EXPECT_EQ(game->getState(), KorvelSkiGameOverlay::State::OnSlope);
    // This time no window tick follows the end of the run, so the game is idle while the cursor is
    // still hidden when the logo is let go.
    playToTheEnd();
    letGo();
    EXPECT_TRUE(game->isIdle());
    EXPECT_TRUE(logo->getMouseCursor() == juce::MouseCursor::NormalCursor);
}
} // namespace
