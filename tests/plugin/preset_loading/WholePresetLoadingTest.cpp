/*
 * Loads whole plugin presets into a processor and checks what arrives, what is refused and what
 * the undo history records. Most tests serialize a second processor set up by configureRichPreset,
 * in some cases edit the resulting tree, load the bytes and compare lanes, parameters and settings
 * with the values set there. The undo descriptions show which loads became steps, and the
 * fixture's counters show whether the callbacks ran. The last test works without the fixture and
 * checks which folders the two preset managers use.
 */
#include "PresetLoadingFixture.h"

#include "services/common/LibraryFolders.h"
#include "support/ProcessorProbe.h"

#include <limits>

using grs_test::ProcessorProbe;

using namespace preset_loading;
using MixerMode = dsp_core::LaneMixer::MixerMode;
using Presets::PluginPresetSerializer;

TEST_F(PresetLoadingTest, AWholePresetBringsItsLanesParametersAndSettingsAsOneNamedStep)
{
    const auto bytes = presetBytes(configureRichPreset);
    const auto file = write("Warm Pad.grspreset", bytes);
    p().setEditingMode(3);
    mixer().setLaneOddSymmetryEnabled(2, true);
    // A lane is selected so that the load has something to clear: the selection is -1 afterwards,
    // while the editing mode set above stays at 3.
    p().getController().selectLane(2);

    loadPreset(bytes, file);

    EXPECT_EQ(mixer().getNumLanes(), 3);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Scan);
    // The vectors are compared without a tolerance, which works because the halved ramp survives
    // storage in single precision unchanged.
    EXPECT_EQ(mixer().getLane(0)->curve, rampTable(0.5));
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.7f, 1e-4);
    EXPECT_NEAR(parameterValue(p(), ids::kMorph), 0.4f, 1e-4);
    EXPECT_NEAR(mixer().getScanPosition(), 0.4, 1e-4) << "the morph drives the scan position in Scan mode";
    EXPECT_EQ(p().getSettings().oversamplingIndex.load(), 2);
    EXPECT_FALSE(p().getSettings().dcBlocking.load());
    EXPECT_EQ(p().getSettings().overflowMode.load(), OverflowMode::Mirror);
    // The source only had its overflowMode setting assigned, which does not touch its mixer. The 2
    // therefore shows that the load applied Mirror to the mixer as well as storing the setting.
    EXPECT_EQ(mixer().getExtrapolationMode(), 2);
    EXPECT_TRUE(p().getSettings().hysteresis.load());
    EXPECT_TRUE(p().getSettings().autoNormalize.load());
    // The auto level state is held apart from the autoNormalize setting, so both are checked.
    EXPECT_TRUE(ProcessorProbe::autoLevelState(p()).enabled);

    EXPECT_EQ(p().getPresetPath(), file.getFullPathName());
    EXPECT_EQ(p().getController().getSelectedLane(), -1);
    EXPECT_EQ(p().getEditingMode(), 3) << "the editing mode is not part of a preset";
    EXPECT_EQ(steps(), juce::StringArray { "Load Plugin Preset: Warm Pad" });
    EXPECT_EQ(restoredCalls, 1);
    // Stops the test here if no mode was reported, since back() on an empty vector is undefined.
    // Only the last report counts, so a load may report more than one.
    ASSERT_FALSE(modesReported.empty());
    EXPECT_EQ(modesReported.back(), MixerMode::Scan);
}

// A parameter entry whose id is a NaN number names no parameter (and its conversion to text
// is undefined): it is passed over, and the others load.
TEST_F(PresetLoadingTest, AParameterEntryWhoseIdIsNoFiniteNumberIsPassedOver)
{
    const auto written = presetBytes(configureRichPreset);
    auto root = juce::ValueTree::readFromData(written.getData(), written.getSize());
    juce::ValueTree entry("PARAM");
    entry.setProperty("id", std::numeric_limits<double>::quiet_NaN(), nullptr);
    entry.setProperty("value", 0.1, nullptr);
    // A ValueTree is a handle to shared data, so appending to the child found here changes root
    // too.
    root.getChildWithName("PARAMETERS").appendChild(entry, nullptr);
    // The stream trims the block to the written size when it is destroyed, so its scope has to
    // close before the bytes are used. The false makes it start at the front of the block instead
    // of appending.
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out(bytes, false);
        root.writeToStream(out);
    }

    loadPreset(bytes, write("Odd Ids.grspreset", bytes));

    EXPECT_EQ(mixer().getNumLanes(), 3);
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.7f, 1e-4);
    EXPECT_NEAR(parameterValue(p(), ids::kMorph), 0.4f, 1e-4);
}

// The file does not have to exist: the bytes are passed in, and the path is only recorded as the
// preset path. The given name replaces the file's name in the step and leaves that path alone.
TEST_F(PresetLoadingTest, AGivenNameNamesTheStepInsteadOfTheFile)
{
    const auto bytes = presetBytes(configureRichPreset);
    loadPreset(bytes, juce::File("/downloads/x81f3.grspreset"), "Night Drive");
    EXPECT_EQ(steps(), juce::StringArray { "Load Plugin Preset: Night Drive" });
    EXPECT_EQ(p().getPresetPath(), "/downloads/x81f3.grspreset");
}

// The second load finds the state it would produce already in place, so it adds no step. The
// restore callback still runs for both loads, hence the count of 2.
TEST_F(PresetLoadingTest, TheSamePresetTwiceInARowRecordsOneStep)
{
    const auto bytes = presetBytes(configureRichPreset);
    const auto file = write("Twice.grspreset", bytes);
    loadPreset(bytes, file);
    loadPreset(bytes, file);
    EXPECT_EQ(steps(), juce::StringArray { "Load Plugin Preset: Twice" });
    EXPECT_EQ(restoredCalls, 2);
}

TEST_F(PresetLoadingTest, RefusedPresetsChangeNothingAndTheirVersionDoesNotMatterFromOneUp)
{
    const auto good = fromBytes(presetBytes(configureRichPreset));
    // Each variant edits its own deep copy. Editing good directly would carry one case's damage
    // into the next, because tree handles share their data.
    auto without = [&](const char* child) {
        auto tree = good.createCopy();
        tree.removeChild(tree.getChildWithName(child), nullptr);
        return toBytes(tree);
    };
    auto withVersion = [&](int version) {
        auto tree = good.createCopy();
        tree.setProperty("formatVersion", version, nullptr);
        return toBytes(tree);
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool loads;
    };
    // A preset needs all three children and a format version of at least 1. Version 7 loads just
    // as version 1 does, so a higher number alone is no reason for refusal.
    const Case cases[] {
        { "no pluginSettings", without("pluginSettings"), false },
        { "no PARAMETERS", without("PARAMETERS"), false },
        { "no LaneMixer", without("LaneMixer"), false },
        { "version 0", withVersion(0), false },
        { "a curve file", curveBytes(rampTable()), false },
        { "no bytes", juce::MemoryBlock(), false },
        { "version 7", withVersion(7), true },
        { "version 1", withVersion(1), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new processor for each case gives known values to fall back on: a refused load must
        // leave 10 lanes, oversampling index 0, input gain 0.5, an empty path and no undo step.
        PluginAudioProcessor fresh;
        const auto laneVersion = fresh.getLaneMixer().getVersion();
        fresh.restorePluginPresetWithUndo(c.bytes.getData(), static_cast<int>(c.bytes.getSize()),
                                          juce::File("/x/Case.grspreset"), {});
        EXPECT_EQ(fresh.getLaneMixer().getNumLanes(), c.loads ? 3 : 10);
        // Compares two truth values: the mixer version must move when the preset loads and must
        // stay put when it is refused. This also catches a refused load that changes the mixer and
        // then puts it back.
        EXPECT_EQ(fresh.getLaneMixer().getVersion() != laneVersion, c.loads);
        EXPECT_EQ(fresh.getSettings().oversamplingIndex.load(), c.loads ? 2 : 0);
        EXPECT_NEAR(parameterValue(fresh, ids::kInputGain), c.loads ? 0.7f : 0.5f, 1e-4);
        EXPECT_EQ(fresh.getPresetPath(), c.loads ? "/x/Case.grspreset" : "");
        EXPECT_EQ(fresh.getUndoManager().getUndoDescriptions().size(), c.loads ? 1 : 0);
    }
}

TEST_F(PresetLoadingTest, UndoBringsBackTheEarlierStateAndRedoThePreset)
{
    // The state before: default lanes in Blend, a moved knob and morph, some settings.
    setParameter(p(), ids::kInputGain, 0.25f);
    setParameter(p(), ids::kMorph, 0.3f);
    p().getSettings().setOversamplingIndex(1);
    p().getSettings().overflowMode = OverflowMode::Soft;
    p().getSettings().gainLink = false;
    p().setPresetPath("/earlier/Before.grspreset");
    // This copies the curve. The preset has lanes 0 to 2 only, so lane 3 disappears with the load
    // and undo has to rebuild it from what it kept.
    const auto lane3Before = mixer().getLane(3)->curve;

    const auto bytes = presetBytes(configureRichPreset);
    loadPreset(bytes, write("Rich.grspreset", bytes));
    ASSERT_EQ(steps().size(), 1);
    // Both records are cleared after the load, so the checks below see only what the undo
    // reported.
    restoredCalls = 0;
    modesReported.clear();

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(mixer().getNumLanes(), 10);
    EXPECT_EQ(mixer().getLane(3)->curve, lane3Before);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Blend);
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.25f, 1e-4);
    EXPECT_EQ(p().getSettings().oversamplingIndex.load(), 1);
    EXPECT_TRUE(p().getSettings().dcBlocking.load());
    EXPECT_EQ(p().getSettings().overflowMode.load(), OverflowMode::Soft);
    // The mixer has to follow the restored setting: Soft means edge mode 0 with soft clip on,
    // where the preset's Mirror had edge mode 2.
    EXPECT_TRUE(mixer().isSoftClipEnabled());
    EXPECT_EQ(mixer().getExtrapolationMode(), 0);
    EXPECT_FALSE(p().getSettings().autoNormalize.load());
    EXPECT_TRUE(p().getSettings().hysteresis.load()) << "hysteresis is no part of the undo state";
    EXPECT_EQ(p().getPresetPath(), "/earlier/Before.grspreset");
    EXPECT_NEAR(mixer().getBlendAmount(), 0.3, 1e-4) << "the restored morph is applied in Blend mode";
    EXPECT_EQ(restoredCalls, 1);
    ASSERT_FALSE(modesReported.empty());
    EXPECT_EQ(modesReported.back(), MixerMode::Blend);

    // Redo must repeat the whole load, including the preset path and the morph, which drives the
    // scan position again now that the mode is back to Scan.
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(mixer().getNumLanes(), 3);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Scan);
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.7f, 1e-4);
    EXPECT_EQ(p().getSettings().oversamplingIndex.load(), 2);
    EXPECT_NEAR(mixer().getScanPosition(), 0.4, 1e-4);
    EXPECT_EQ(p().getPresetPath(), files.getChildFile("Rich.grspreset").getFullPathName());
}

// Knob moves made after a load do not count as a difference worth an undo step, yet the second
// load still writes the parameters: input gain goes from 0.1 back to 0.7. The dry/wet mix returns
// to its default because configureRichPreset never moved it.
TEST_F(PresetLoadingTest, ReloadingAfterAKnobMoveRecordsNoStepButReloadsTheParameters)
{
    const auto bytes = presetBytes(configureRichPreset);
    const auto file = write("Knob.grspreset", bytes);
    loadPreset(bytes, file);
    setParameter(p(), ids::kInputGain, 0.1f);
    setParameter(p(), ids::kDryWetMix, 0.2f);

    loadPreset(bytes, file);
    EXPECT_EQ(steps().size(), 1);
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.7f, 1e-4);
    EXPECT_NEAR(parameterValue(p(), ids::kDryWetMix), defaultValue(p(), ids::kDryWetMix), 1e-6);
}

TEST_F(PresetLoadingTest, AParameterMissingFromThePresetGoesToItsDefaultAndStaysAttached)
{
    auto tree = fromBytes(presetBytes(configureRichPreset));
    auto parameters = tree.getChildWithName("PARAMETERS");
    // Removes the whole entry rather than its value, so the load finds nothing for this id.
    parameters.removeChild(parameters.getChildWithProperty("id", ids::kDryWetMix), nullptr);
    const auto bytes = toBytes(tree);

    // The knob is moved off its default first. Otherwise a load that ignored the missing parameter
    // would pass the check as well.
    setParameter(p(), ids::kDryWetMix, 0.2f);
    loadPreset(bytes, juce::File("/x/Missing.grspreset"));
    EXPECT_NEAR(parameterValue(p(), ids::kDryWetMix), defaultValue(p(), ids::kDryWetMix), 1e-6);

    // The parameter follows its tree entry again.
    setParameter(p(), ids::kDryWetMix, 0.6f);
    // copyState writes pending parameter values into the tree before it copies, so no messages
    // need to run. The tree holds the parameter's own unit, so 0.6 normalised reads as 60.
    const auto state = p().getValueTreeState().copyState();
    EXPECT_NEAR((float) state.getChildWithProperty("id", ids::kDryWetMix).getProperty("value"), 60.0f, 1e-3);
}

TEST_F(PresetLoadingTest, NonFiniteParameterValuesInAPresetLeaveThoseParametersAtTheirDefaults)
{
    auto tree = fromBytes(presetBytes(configureRichPreset));
    auto parameters = tree.getChildWithName("PARAMETERS");
    parameters.getChildWithProperty("id", ids::kOutputGain).setProperty("value", std::nan(""), nullptr);
    // Infinity is tried beside the NaN above, because a check for NaN alone would let it through.
    parameters.getChildWithProperty("id", ids::kMorph).setProperty("value", HUGE_VAL, nullptr);
    const auto bytes = toBytes(tree);

    setParameter(p(), ids::kOutputGain, 0.9f);
    loadPreset(bytes, juce::File("/x/Nan.grspreset"));
    // A bad entry affects only its own parameter: the input gain in the same preset still loads.
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.7f, 1e-4);
    EXPECT_EQ(parameterValue(p(), ids::kOutputGain), defaultValue(p(), ids::kOutputGain));
    EXPECT_EQ(parameterValue(p(), ids::kMorph), defaultValue(p(), ids::kMorph));
    // The raw value is a separate copy in the parameter's own unit, so it is checked besides the
    // normalised one.
    EXPECT_TRUE(std::isfinite(p().getValueTreeState().getRawParameterValue(ids::kOutputGain)->load()));
}

TEST_F(PresetLoadingTest, AmplitudeSlotsAreRemappedToTheLoadedLanes)
{
    const auto bytes = presetBytes(configureRichPreset);
    loadPreset(bytes, juce::File("/x/Slots.grspreset"));
    const auto& amplitude = p().getAutomationSlots().slotsOf(AutomationSlot::Kind::Amplitude);
    // A new processor has 10 lanes and the preset has 3, so slots bound to the old lanes must be
    // released or bound again. Exactly 3 may stay bound, each to an id the mixer can still find; a
    // stale id would give a negative index.
    int bound = 0;
    for (const auto* slot : amplitude)
        if (slot->isBound())
        {
            ++bound;
            EXPECT_GE(mixer().findLaneIndexById(slot->getBoundLaneId()), 0);
        }
    EXPECT_EQ(bound, 3);
}

TEST_F(PresetLoadingTest, TheManagerLoadsThroughTheProcessorAndSavingOverThePresetKeepsItsDescriptionAndTags)
{
    {
        juce::PropertiesFile artistFile(Service::LibraryFolders::propertiesOptions("artist-settings"));
        artistFile.setValue("artistName", "Nova");
        ASSERT_TRUE(artistFile.saveIfNeeded());
    }
    const auto original = presetBytes(configureRichPreset, "Dark and wide", "bass, lead", "Someone");
    const auto file = write("Keep.grspreset", original);

    auto& manager = p().getPluginPresetManager();
    manager.loadPreset(file);
    EXPECT_EQ(p().getPresetPath(), file.getFullPathName());
    // The manager's current preset and the processor's preset path must agree, which shows that
    // both were updated by the one load.
    EXPECT_EQ(manager.getCurrentPreset(), file);
    EXPECT_EQ(manager.currentArtist, "Someone");
    EXPECT_EQ(manager.currentDescription, "Dark and wide");
    EXPECT_EQ(steps(), juce::StringArray { "Load Plugin Preset: Keep" });

    // Loading the current preset again through the manager does nothing at all.
    restoredCalls = 0;
    manager.loadPreset(file);
    // This differs from calling loadPreset on the fixture twice, where the restore callback runs
    // each time: the manager returns before it reaches the processor.
    EXPECT_EQ(restoredCalls, 0);

    // Saving over the current preset keeps the description and tags that came with it but takes
    // the artist from the settings, so "Someone" becomes "Nova".
    ASSERT_TRUE(manager.savePreset(file));
    juce::MemoryBlock saved;
    ASSERT_TRUE(file.loadFileAsData(saved));
    const auto metadata = PluginPresetSerializer::extractMetadata(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(metadata.description, "Dark and wide");
    EXPECT_EQ(metadata.tags, "bass, lead");
    EXPECT_EQ(metadata.artist, "Nova");
    EXPECT_EQ(metadata.name, "");
    EXPECT_EQ(metadata.numLanes, 3);

    // A save as a new file starts without description and tags.
    p().setPresetPath({});
    const auto fresh = files.getChildFile("Fresh.grspreset");
    ASSERT_TRUE(manager.savePreset(fresh));
    juce::MemoryBlock freshBytes;
    ASSERT_TRUE(fresh.loadFileAsData(freshBytes));
    const auto freshMetadata = PluginPresetSerializer::extractMetadata(freshBytes.getData(),
                                                                       static_cast<int>(freshBytes.getSize()));
    EXPECT_EQ(freshMetadata.description, "");
    EXPECT_EQ(freshMetadata.tags, "");
    // A successful save makes the new file the current preset.
    EXPECT_EQ(p().getPresetPath(), fresh.getFullPathName());
}

TEST(PresetManagers, LiveInTheMakerFoldersOfTheUserAndFactoryLocations)
{
    struct Case
    {
        const char* what;
        bool redirect;
    };
    for (const auto& c : { Case { "default", false }, Case { "user-dirs.dirs", true } })
    {
        SCOPED_TRACE(c.what);
        // Each round has its own home, created before the processor because the processor sets up
        // its folders under it.
        grs_test::TempHome home;
        auto config = home.folder().getChildFile(".config");
        if (c.redirect)
        {
            config = home.folder().getChildFile("elsewhere");
            config.createDirectory();
            // The redirect moves only the user folders. The factory folders are fixed paths, so
            // both rounds expect the same ones.
            home.writeUserDirs("XDG_CONFIG_HOME=\"$HOME/elsewhere\"\n");
        }
        {
            PluginAudioProcessor p;
            EXPECT_EQ(p.getPluginPresetManager().extension, "grspreset");
            EXPECT_EQ(p.getPluginPresetManager().userFolder, config.getChildFile("Korvel/Grisan Vazododavi"));
            EXPECT_EQ(p.getPluginPresetManager().factoryFolder, juce::File("/opt/Korvel/Grisan Vazododavi"));
            EXPECT_EQ(p.getCurvePresetManager().extension, "tfunc");
            EXPECT_EQ(p.getCurvePresetManager().userFolder, config.getChildFile("Korvel/Transfer Functions"));
            EXPECT_EQ(p.getCurvePresetManager().factoryFolder, juce::File("/opt/Korvel/Transfer Functions"));
            // Nothing in the test creates these folders, so constructing the processor must have
            // done it.
            EXPECT_TRUE(p.getPluginPresetManager().userFolder.isDirectory());
            EXPECT_TRUE(p.getCurvePresetManager().userFolder.isDirectory());
        }
        grs_test::pumpMessages(1);
    }
}
