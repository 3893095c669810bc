/*
 * Drives a real plugin editor inside a harness window and checks its layout, keys, undo, metering,
 * settings files and community client. Each test builds its own EditorHarness, acts through keys,
 * clicks, ticks or audio, and then reads the result from a component, the saved state or a store.
 * EditorHarness(false) leaves the editor closed, so files, secrets and the base URL can be put in
 * place before open() reads them. Results that arrive through the message loop must be pumped
 * before they are read.
 */
#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/ProcessorProbe.h"
#include "support/ScopedBaseUrl.h"
#include "support/ThemeScope.h"

#include "FakeCommunityService.h"
#include "editor/ThemeSettings.h"
#include "services/community/KorvelAuthStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;
using Bounds = juce::Rectangle<int>;

// commandModifier is Cmd on macOS and Ctrl elsewhere. The text character is 0 because these are
// shortcuts and type nothing.
const juce::KeyPress kUndo { 'z', juce::ModifierKeys::commandModifier, 0 };
const juce::KeyPress kRedoShift { 'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0 };
const juce::KeyPress kRedo { 'y', juce::ModifierKeys::commandModifier, 0 };
const juce::KeyPress kGridSnap { 'g', juce::ModifierKeys::commandModifier, 0 };
const juce::KeyPress kInitPreset { 'n', juce::ModifierKeys::commandModifier, 0 };
// Plus and equals share the key code '=' and differ in Shift and in the character typed. A focused
// text field inserts that character, so it has to be right here.
const juce::KeyPress kPlus { '=', juce::ModifierKeys::shiftModifier, '+' };
const juce::KeyPress kEquals { '=', {}, '=' };
const juce::KeyPress kDelete { juce::KeyPress::deleteKey };
const juce::KeyPress kBackspace { juce::KeyPress::backspaceKey };

using grs_test::ScopedBaseUrl;

// Dashed, lower case, 8-4-4-4-12 hexadecimal digits, version 4, RFC 4122 variant.
bool isDashedUuidV4(const juce::String& id)
{
    // The length is settled first, so the fixed indices below stay inside the string.
    if (id.length() != 36)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        // Groups of 8, 4, 4, 4 and 12 digits put the dashes at indices 8, 13, 18 and 23.
        // Upper-case digits are rejected.
        const auto c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
                return false;
        }
        else if (! juce::String("0123456789abcdef").containsChar(c))
        {
            return false;
        }
    }
    // Index 14 opens the third group and holds the version digit. Index 19 opens the fourth, where
    // the variant bits 10xx leave only 8, 9, a or b.
    return id[14] == '4' && juce::String("89ab").containsChar(id[19]);
}

// Reads the count from the saved state rather than from the live mixer, so the lane tests also
// cover what gets stored. A missing property gives -1, which matches no count expected here.
int savedLaneCount(EditorHarness& h)
{
    return (int) h.savedTree("LaneMixer").getProperty("numLanes", -1);
}

void setLaneCount(EditorHarness& h, int count)
{
    auto& mixer = h.processor().getLaneMixer();
    // The edit guard must be a named local: it then lasts until the function returns and spans
    // setNumLanes. An unnamed temporary would end before the call.
    const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
    mixer.setNumLanes(count);
}

// Adds nothing to the base fixture and only gives these tests their own suite name.
class EditorWindow : public grs_test::EditorTest
{
};

TEST_F(EditorWindow, OpensAt530By615WithinTheHostLimitsAndLaysOutItsBands)
{
    EditorHarness h;
    auto& editor = h.editor();
    EXPECT_EQ(editor.getWidth(), 530);
    EXPECT_EQ(editor.getHeight(), 615);
    EXPECT_TRUE(editor.isResizable());
    // Resizing is allowed, but JUCE's own corner grip is absent.
    EXPECT_EQ(editor.resizableCorner, nullptr);
    ASSERT_NE(editor.getConstrainer(), nullptr);
    EXPECT_EQ(editor.getConstrainer()->getMinimumWidth(), 510);
    EXPECT_EQ(editor.getConstrainer()->getMinimumHeight(), 500);
    EXPECT_EQ(editor.getConstrainer()->getMaximumWidth(), 1600);
    EXPECT_EQ(editor.getConstrainer()->getMaximumHeight(), 2000);

    struct Expected
    {
        const char* name;
        Bounds at530, at800;
    };
    // The lower pieces hang from the bottom edge: the logo's top is 615 - 58 = 557, and 700 - 58 =
    // 642 after the resize. The settings strip fills the width beside the logo, 530 - 58 = 472 and
    // 800 - 58 = 742. The status line starts right below that strip, at 557 + 40 = 597.
    const Expected pieces[] = {
        { "topStrip", { 0, 0, 530, 32 }, { 0, 0, 800, 32 } },
        { "logo", { 0, 557, 58, 58 }, { 0, 642, 58, 58 } },
        { "settingsStrip", { 58, 557, 472, 40 }, { 58, 642, 742, 40 } },
        // The status line: 4 pixels in from the logo and from the indicator cell, 14 high.
        { "statusLine", { 62, 597, 406, 14 }, { 62, 682, 676, 14 } },
    };
    for (const auto& piece : pieces)
    {
        auto* component = h.find(piece.name);
        ASSERT_NE(component, nullptr) << piece.name;
        EXPECT_EQ(h.boundsInEditor(*component), piece.at530) << piece.name;
    }
    // The second pass can dereference find() directly because the first loop has asserted that
    // each piece exists.
    editor.setSize(800, 700);
    for (const auto& piece : pieces)
        EXPECT_EQ(h.boundsInEditor(*h.find(piece.name)), piece.at800) << piece.name;
}

TEST_F(EditorWindow, TopBarButtonsAndLogoCarryTheirNamesAndTooltips)
{
    EditorHarness h;
    for (const auto* name : { "menu", "undo", "redo" })
    {
        auto* button = h.find<ui_core::IconButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->getWidth(), 24) << name;
        EXPECT_TRUE(button->hasIcon()) << name;
        // Inside the 32-pixel top band.
        EXPECT_TRUE(Bounds(0, 0, 530, 32).contains(h.boundsInEditor(*button))) << name;
    }
    EXPECT_EQ(EditorHarness::tooltipOf(*h.find("menu")), "Menu");
    auto* logo = h.find<ui_core::MultiLayerLogoButton>("logo");
    ASSERT_NE(logo, nullptr);
    // The version is part of the expected text, so this line has to change along with the tooltip.
    EXPECT_EQ(EditorHarness::tooltipOf(*logo), "Korvel Grisan Vazododavi v1.1.12");
}

TEST_F(EditorWindow, InitPresetUndoAndRedoShowInTheUndoButtons)
{
    EditorHarness h;
    setLaneCount(h, 3); // something for the initial preset to reset
    // Clears whatever the set-up may have recorded, so the preset is the only step the buttons can
    // name.
    h.processor().getUndoManager().clearUndoHistory();
    // The buttons follow the undo manager's change messages, posted to the message loop.
    grs_test::pumpPostedCalls();
    auto& undo = *h.find("undo");
    auto& redo = *h.find("redo");
    EXPECT_EQ(EditorHarness::tooltipOf(undo), "Undo");
    EXPECT_FALSE(undo.isEnabled());

    EXPECT_TRUE(h.key(kInitPreset));
    grs_test::pumpPostedCalls();
    EXPECT_EQ(EditorHarness::tooltipOf(undo), "Undo: Initialize Preset");
    EXPECT_TRUE(undo.isEnabled());
    EXPECT_EQ(EditorHarness::tooltipOf(redo), "Redo");
    EXPECT_FALSE(redo.isEnabled());

    EXPECT_TRUE(h.key(kUndo));
    grs_test::pumpPostedCalls();
    EXPECT_EQ(EditorHarness::tooltipOf(undo), "Undo");
    EXPECT_FALSE(undo.isEnabled());
    EXPECT_EQ(EditorHarness::tooltipOf(redo), "Redo: Initialize Preset");
    EXPECT_TRUE(redo.isEnabled());

    EXPECT_TRUE(h.key(kRedo));
    grs_test::pumpPostedCalls();
    EXPECT_EQ(EditorHarness::tooltipOf(undo), "Undo: Initialize Preset");
    EXPECT_EQ(EditorHarness::tooltipOf(redo), "Redo");

    // The buttons do the same when clicked, and Ctrl+Shift+Z redoes.
    h.click(undo);
    grs_test::pumpPostedCalls();
    EXPECT_EQ(EditorHarness::tooltipOf(redo), "Redo: Initialize Preset");
    EXPECT_TRUE(h.key(kRedoShift));
    grs_test::pumpPostedCalls();
    EXPECT_EQ(EditorHarness::tooltipOf(undo), "Undo: Initialize Preset");
    h.click(undo);
    h.click(redo);
    grs_test::pumpPostedCalls();
    EXPECT_EQ(EditorHarness::tooltipOf(undo), "Undo: Initialize Preset");
}

// A false return from key() means nobody consumed the key press. With an empty history the undo
// and redo shortcuts must behave like Ctrl+Q, which has no action here.
TEST_F(EditorWindow, UndoAndRedoWithNothingToDoAreNotConsumed)
{
    EditorHarness h;
    h.processor().getUndoManager().clearUndoHistory();
    EXPECT_FALSE(h.key(kUndo));
    EXPECT_FALSE(h.key(kRedo));
    EXPECT_FALSE(h.key(kRedoShift));
    EXPECT_FALSE(h.key(juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F(EditorWindow, GridSnapToggleIsOneUndoStepEachWay)
{
    EditorHarness h;
    auto& controller = h.processor().getController();
    auto& undoManager = h.processor().getUndoManager();
    const bool before = controller.getGridSnap().snapEnabled;
    bool emitted = ! before;
    // The callback writes to a local by reference, so it must not be called after this test's
    // locals are gone.
    const auto token = controller.subscribeSettingsChanged(
        [&](const tfe::events::SettingsChanged& e) { emitted = e.snapEnabled; });

    EXPECT_TRUE(h.key(kGridSnap));
    EXPECT_EQ(controller.getGridSnap().snapEnabled, ! before);
    EXPECT_EQ(emitted, ! before);
    // The description names the change made, not the state before it: if snap was on, the first
    // toggle reads "Disable Grid Snap".
    EXPECT_EQ(undoManager.getUndoDescription(), before ? "Disable Grid Snap" : "Enable Grid Snap");

    EXPECT_TRUE(h.key(kGridSnap));
    EXPECT_EQ(controller.getGridSnap().snapEnabled, before);
    EXPECT_EQ(undoManager.getUndoDescription(), before ? "Enable Grid Snap" : "Disable Grid Snap");

    // One undo takes back the second toggle only. The state returns to that after the first
    // toggle, and the first toggle's description is on top again, which shows that the two were
    // not merged.
    EXPECT_TRUE(h.key(kUndo));
    EXPECT_EQ(controller.getGridSnap().snapEnabled, ! before);
    EXPECT_EQ(undoManager.getUndoDescription(), before ? "Disable Grid Snap" : "Enable Grid Snap");
}

// Starting from 3, plus and equals each add a lane (4, 5), and Delete and Backspace each remove
// one (4, 3). At 100 or at 1 a key that would cross the limit is not consumed and leaves the count
// alone.
TEST_F(EditorWindow, LaneKeysChangeTheSavedLaneCountWithinOneToAHundred)
{
    EditorHarness h;
    setLaneCount(h, 3);
    ASSERT_EQ(savedLaneCount(h), 3);

    EXPECT_TRUE(h.key(kPlus));
    EXPECT_EQ(savedLaneCount(h), 4);
    EXPECT_TRUE(h.key(kEquals));
    EXPECT_EQ(savedLaneCount(h), 5);
    EXPECT_TRUE(h.key(kDelete));
    EXPECT_EQ(savedLaneCount(h), 4);
    EXPECT_TRUE(h.key(kBackspace));
    EXPECT_EQ(savedLaneCount(h), 3);
    // Delete with a modifier is no lane key.
    EXPECT_FALSE(h.key(juce::KeyPress(juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(savedLaneCount(h), 3);

    setLaneCount(h, 100);
    EXPECT_FALSE(h.key(kPlus));
    EXPECT_EQ(savedLaneCount(h), 100);

    setLaneCount(h, 1);
    EXPECT_FALSE(h.key(kDelete));
    EXPECT_FALSE(h.key(kBackspace));
    EXPECT_EQ(savedLaneCount(h), 1);
}

// Covers both ways a key can go while a field has focus: passed up to the editor, which must
// decline it, or consumed by the field itself.
TEST_F(EditorWindow, KeysTypedIntoATextFieldNeverReachTheLaneKeys)
{
    EditorHarness h;
    setLaneCount(h, 3);
    auto& editor = h.editor();

    // A field that lets typed keys pass on to its parents.
    juce::TextEditor readOnly("readOnly");
    readOnly.setReadOnly(true);
    readOnly.setText("text", false);
    editor.addAndMakeVisible(readOnly);
    readOnly.setBounds(100, 100, 120, 24);
    // Focus is asserted because the keys below prove nothing if they start from another component.
    ASSERT_TRUE(h.window().focus(readOnly));
    EXPECT_FALSE(h.key(kPlus));
    EXPECT_FALSE(h.key(kDelete));
    EXPECT_EQ(savedLaneCount(h), 3);

    // A field that takes them.
    juce::TextEditor typing("typing");
    editor.addAndMakeVisible(typing);
    typing.setBounds(100, 140, 120, 24);
    ASSERT_TRUE(h.window().focus(typing));
    // Here true means the field took the key: the '+' lands in its text, Backspace removes it
    // again, and the lane count stays at 3.
    EXPECT_TRUE(h.key(kPlus));
    EXPECT_EQ(typing.getText(), "+");
    EXPECT_TRUE(h.key(kBackspace));
    EXPECT_EQ(typing.getText(), "");
    EXPECT_EQ(savedLaneCount(h), 3);

    // Shortcuts still work from inside a field; the lane keys again once it lets go.
    ASSERT_TRUE(h.window().focus(editor));
    EXPECT_TRUE(h.key(kPlus));
    EXPECT_EQ(savedLaneCount(h), 4);
}

TEST_F(EditorWindow, TheMeterFollowsTheAudioReachingTheWaveshaper)
{
    EditorHarness h;
    const auto& meter = EditorProbe::meter(h.editor());
    // Ticks are issued by hand in this test, so the hold and the fall can be counted exactly.
    h.tick();
    EXPECT_EQ(meter.meterLevel, 0.0);

    // Full scale: shown as 1.0, held five ticks once the input stops, then falling.
    h.startAudio(1.0);
    ASSERT_TRUE(h.waitForBlocks(4));
    // Audio stops before the tick, so that one tick takes up the peak and the following ones see
    // no new input. With a hold of five, the first six ticks read 1.0 and the seventh is the first
    // to fall.
    h.stopAudio();
    h.tick();
    EXPECT_EQ(meter.meterLevel, 1.0);
    for (int i = 0; i < InputLevelMeter::kHoldTicks; ++i)
    {
        h.tick();
        EXPECT_EQ(meter.meterLevel, 1.0) << "hold tick " << i;
    }
    h.tick();
    // A tolerance is used because this value comes from a floating-point subtraction, whereas the
    // held level is compared exactly.
    EXPECT_NEAR(meter.meterLevel, 1.0 - InputLevelMeter::kDecayPerTick, 1e-12);

    // A steady lower level is taken up once the fall has gone below it.
    h.startAudio(0.5);
    // Waiting for a block before each tick gives every tick fresh input. The twenty turns must
    // cover the fall from 1.0 - kDecayPerTick to 0.5, so a much slower decay would need more of
    // them.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(h.waitForBlocks(1));
        h.tick();
    }
    EXPECT_EQ(meter.meterLevel, 0.5);
    h.stopAudio();
}

// On its own the tick rides the window's display refresh: the timer standing in stops once
// the first refresh arrives, and the tick still runs (the meter takes the audio up and lets
// it fall). Out of its window the timer takes over again.
TEST_F(EditorWindow, TheTickRidesTheDisplayRefreshAndTheTimerStandsInWithoutAWindow)
{
    EditorHarness h;
    auto& e = h.editor();
    const auto& meter = EditorProbe::meter(e);
    h.startAudio(0.5);
    // From here the editor ticks by itself, and the test only pumps messages and watches.
    h.resumeTimer();
    // Both conditions sit in one wait because the meter and the timer may settle in either order.
    EXPECT_TRUE(grs_test::pumpUntil([&] { return meter.meterLevel == 0.5 && ! EditorProbe::isTickTimerRunning(e); }))
        << "meter " << meter.meterLevel << ", timer " << EditorProbe::isTickTimerRunning(e);
    h.stopAudio();
    EXPECT_TRUE(grs_test::pumpUntil([&] { return meter.meterLevel < 0.01; }));
    // The timer is still stopped after the fall, so the ticks that lowered the meter did not come
    // from it.
    EXPECT_FALSE(EditorProbe::isTickTimerRunning(e));

    const auto bounds = e.getBounds();
    h.window().content().removeChildComponent(&e);
    // Checked without pumping: the timer has to be running as soon as the editor has left its
    // window.
    EXPECT_TRUE(EditorProbe::isTickTimerRunning(e));
    h.window().add(e, bounds);
    EXPECT_TRUE(grs_test::pumpUntil([&] { return ! EditorProbe::isTickTimerRunning(e); }));
}

TEST_F(EditorWindow, FirstOpeningWritesAnInstallationIdThatLaterOpeningsReuse)
{
    EditorHarness h(false);
    const auto file = Service::KorvelAuthStore::propertyFileOptions().getDefaultFile();
    // Stops the test before anything is written if the settings file would resolve outside the
    // harness's own home folder.
    ASSERT_TRUE(file.isAChildOf(h.home().folder()));
    EXPECT_FALSE(file.existsAsFile());

    h.open();
    // A fresh PropertiesFile loads from disk, so the id is known to be saved and not merely held
    // in memory.
    const juce::PropertiesFile written(Service::KorvelAuthStore::propertyFileOptions());
    const auto id = written.getValue("installation_id");
    EXPECT_TRUE(isDashedUuidV4(id)) << id;
    EXPECT_EQ(EditorProbe::communityClient(h.editor())->getInstallationId(), id);

    // Another window, and another instance's store reading the file: the same id.
    h.close();
    h.open();
    EXPECT_EQ(EditorProbe::communityClient(h.editor())->getInstallationId(), id);
    h.close();
    // Replacing the processor's store while the editor is closed discards any id kept in memory,
    // so the next opening has to get it from the file.
    grs_test::ProcessorProbe::authStore(h.processor()) = std::make_unique<Service::KorvelAuthStore>(nullptr);
    h.open();
    EXPECT_EQ(EditorProbe::communityClient(h.editor())->getInstallationId(), id);
    EXPECT_EQ(juce::PropertiesFile(Service::KorvelAuthStore::propertyFileOptions()).getValue("installation_id"), id);
}

// Each stored value lies outside its range or tests a fallback. Hues 3.0 and -1.0 become 1 and 0,
// and glow intensity 7.0 becomes 1. The primary saturation has no key of its own, so it takes the
// older scale's 5.0, clamped to 2. The secondary has its own 0.1, which wins over the older scale
// and is raised to 0.25.
TEST_F(EditorWindow, ThemeSettingsAreReadAndClampedAtOpening)
{
    grs_test::ThemeScope theme;
    EditorHarness h(false);
    {
        juce::PropertiesFile file(theme_settings::propertyFileOptions());
        file.setValue("primaryHue", 3.0);
        file.setValue("secondaryHue", -1.0);
        file.setValue("saturationScale", 5.0); // the older single scale: default of both
        file.setValue("secondarySaturationScale", 0.1);
        file.setValue("glowEnabled", false);
        file.setValue("glowIntensity", 7.0);
        ASSERT_TRUE(file.save());
    }
    // Taken before opening, so the later comparison shows that loading raised the version, by
    // whatever amount.
    const int version = theme->version.load();
    h.open();
    EXPECT_EQ(theme->primaryHue, 1.0f);
    EXPECT_EQ(theme->secondaryHue, 0.0f);
    EXPECT_EQ(theme->primarySaturationScale, 2.0f);
    EXPECT_EQ(theme->secondarySaturationScale, 0.25f);
    EXPECT_FALSE(theme->glowEnabled);
    EXPECT_EQ(theme->glowIntensity, 1.0f);
    EXPECT_GT(theme->version.load(), version);
}

TEST_F(EditorWindow, WithoutAThemeFileTheDefaultsApply)
{
    grs_test::ThemeScope theme;
    // Moves two values off their defaults first, so that finding the defaults afterwards shows
    // that opening wrote them.
    theme->primaryHue = 0.5f;
    theme->glowEnabled = false;
    EditorHarness h;
    EXPECT_EQ(theme->primaryHue, 0.011f);
    EXPECT_EQ(theme->secondaryHue, 0.086f);
    EXPECT_EQ(theme->primarySaturationScale, 1.0f);
    EXPECT_EQ(theme->secondarySaturationScale, 1.0f);
    EXPECT_TRUE(theme->glowEnabled);
    EXPECT_EQ(theme->glowIntensity, 0.716f);
}

TEST_F(EditorWindow, TheBaseUrlOverrideIsTakenVerbatimAndAnEmptyOneIgnored)
{
    {
        // The override must be in place before the harness opens the editor, hence the declaration
        // order. Each case has its own block, so one override ends before the next begins.
        ScopedBaseUrl url("");
        EditorHarness h;
        EXPECT_EQ(EditorProbe::communityClient(h.editor())->getBaseUrl(),
                  Service::KorvelCommunityClient::kDefaultBaseUrl);
    }
    {
        ScopedBaseUrl url("http://127.0.0.1:9/");
        EditorHarness h;
        // The trailing slash survives, which shows that the address is not normalised.
        EXPECT_EQ(EditorProbe::communityClient(h.editor())->getBaseUrl(), "http://127.0.0.1:9/");
    }
}

// Replies are scripted, the base URL is set and the refresh token is stored before open(), because
// the client picks up its address and session at opening.
TEST_F(EditorWindow, AStoredSignInRefreshesOnTheFirstAuthorisedRequest)
{
    grs_test::FakeCommunityService service;
    ASSERT_TRUE(service.isRunning());
    ASSERT_TRUE(
        service.script("POST", "/api/auth/refresh",
                       R"({"json": {"accessToken": "acc-1", "refreshToken": "ref-1", "accessExpiresIn": 3600}})"));
    ASSERT_TRUE(service.script("GET", "/api/me", R"({"json": {"handle": "ann"}})"));
    ScopedBaseUrl url(service.getBaseUrl().toRawUTF8());

    EditorHarness h(false);
    h.secrets().set("refresh_token", "stored-token");
    h.open();
    auto* client = EditorProbe::communityClient(h.editor());
    ASSERT_NE(client, nullptr);
    // Restored without an access token: not signed in until the refresh.
    EXPECT_FALSE(client->hasActiveSession());
    // Opening alone sends nothing; the refresh waits for a request that needs authorisation.
    EXPECT_TRUE(service.requests().getArray()->isEmpty());

    bool done = false;
    juce::String handle;
    client->fetchProfile([&](Service::ProfileResult result) {
        handle = result.handle;
        done = true;
    });
    // The profile arrives through a callback after fetchProfile returns, so messages are pumped
    // until it has run.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return done; }, 10000));
    EXPECT_EQ(handle, "ann");

    const auto log = service.requests();
    // The size is asserted before indexing. Further requests are tolerated, but the refresh must
    // come first and the profile second.
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0]["method"].toString() + " " + log[0]["path"].toString(), "POST /api/auth/refresh");
    EXPECT_TRUE(log[0]["body"].toString().contains("stored-token"));
    EXPECT_EQ(log[1]["path"].toString(), "/api/me");
    // The rotated token went to the store from the worker.
    EXPECT_TRUE(grs_test::pumpUntil([&] { return h.secrets().get("refresh_token") == "ref-1"; }, 5000));
}

// One processor lives through twenty openings while audio keeps running. After each close, the
// input capture and the restore callback must both be gone, so the processor keeps nothing that
// leads back to a closed editor.
TEST_F(EditorWindow, OpeningAndClosingWithAudioRunningLeavesTheProcessorAsItWas)
{
    grs_test::FakeCommunityService service;
    ASSERT_TRUE(service.isRunning());
    ScopedBaseUrl url(service.getBaseUrl().toRawUTF8());
    EditorHarness h(false);
    h.startAudio(0.5);
    for (int round = 0; round < 20; ++round)
    {
        h.open();
        ASSERT_NE(h.processor().getInputCapture(), nullptr);
        // Lets at least one audio block pass while the editor is open, so closing is tried after
        // real processing and not only on an idle capture.
        h.waitForBlocks(1);
        h.tick(2);
        h.close();
        EXPECT_EQ(h.processor().getInputCapture(), nullptr);
        EXPECT_FALSE(static_cast<bool>(grs_test::ProcessorProbe::onTransferFunctionRestored(h.processor())));
    }
    h.stopAudio();
}
} // namespace
