/*
 * Checks the ways a stored curve enters the plug-in: through the curve manager into lane 0, as a
 * whole one-lane sound from a file or from memory, and as several named lanes. After a load the
 * tests read back the lanes, modes, paths, selection and undo history, and some then undo and redo
 * to see that one step carries the change. Input that cannot be read must leave the lanes, the
 * history and the paths as they were. The curve manager posts its load, so the message loop has to
 * be pumped before the result shows, while the plug-in preset and lane loads are checked straight
 * after the call.
 */
#include "PresetLoadingFixture.h"

#include "services/common/LibraryFolders.h"

using namespace preset_loading;
using MixerMode = dsp_core::LaneMixer::MixerMode;
using Service::PresetSerializationService;

namespace
{
// Decodes a sound curve file, sets one root property, replacing a value already there, and encodes
// it again. The rest of the file stays sound, so the outcome of a load depends on that property.
juce::MemoryBlock curveWithRootProperty(const juce::Identifier& name, const juce::var& value)
{
    auto tree = fromBytes(curveBytes(rampTable()));
    tree.setProperty(name, value, nullptr);
    return toBytes(tree);
}

// Stops at the first lane that has it. A false result therefore speaks for all lanes, a true one
// only for at least one of them.
bool anyOddSymmetry(const dsp_core::LaneMixer& mixer)
{
    for (int i = 0; i < mixer.getNumLanes(); ++i)
        if (mixer.isLaneOddSymmetryEnabled(i))
            return true;
    return false;
}
} // namespace

//==============================================================================
// Through the curve manager.

TEST_F(PresetLoadingTest, ACurveThroughTheCurveManagerGoesIntoLaneZeroAsOneStepOnceTheLoopRuns)
{
    const auto file = write("Glass.tfunc", curveBytes(rampTable(), "Nova"));
    // The path and the selected lane differ from what the load will set, so the undo below has
    // something distinct to bring back.
    p().setPresetPath("/earlier/Whole.grspreset");
    p().getController().selectLane(3);
    ASSERT_TRUE(anyOddSymmetry(mixer())) << "the default lanes are odd-symmetric";

    p().getCurvePresetManager().loadPreset(file);
    EXPECT_EQ(steps().size(), 0) << "the load is posted";
    // Setting the processor's path above did not touch the controller's curve path, which is still
    // empty at this point.
    EXPECT_EQ(p().getController().getCurrentPresetPath(), "");

    ASSERT_TRUE(grs_test::pumpUntil([&] { return steps().size() == 1; }));
    EXPECT_EQ(steps(), juce::StringArray { "Load Preset: Glass" });
    EXPECT_EQ(mixer().getLane(0)->curve, rampTable());
    EXPECT_EQ(mixer().getLane(0)->contentType, dsp_core::LaneContentType::CurvePreset);
    EXPECT_EQ(mixer().getLane(0)->presetSourcePath, file.getFullPathName());
    // Lane 0 at full amplitude and the others at 0 leave the loaded curve alone in the mix. The
    // other lanes are silenced, not removed, so the count stays at 10.
    EXPECT_EQ(mixer().getLaneAmplitude(0), 1.0);
    for (int i = 1; i < mixer().getNumLanes(); ++i)
        EXPECT_EQ(mixer().getLaneAmplitude(i), 0.0) << i;
    EXPECT_FALSE(anyOddSymmetry(mixer()));
    EXPECT_EQ(mixer().getNumLanes(), 10);
    // The load drops the selection; -1 stands for no lane, and the undo has to return it to lane
    // 3.
    EXPECT_EQ(p().getController().getSelectedLane(), -1);
    EXPECT_EQ(p().getController().getCurrentPresetPath(), file.getFullPathName());
    EXPECT_EQ(p().getCurvePresetManager().getCurrentPreset(), file);
    EXPECT_EQ(p().getPresetPath(), file.getFullPathName());
    EXPECT_EQ(p().getCurvePresetManager().currentArtist, "Nova");

    // Undo: the lanes and the processor's path of before the load, which the step also
    // installs as the curve path.
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(mixer().getLane(0)->contentType, dsp_core::LaneContentType::Harmonic);
    // The content type alone would not prove the undo, as the table could still be the loaded one.
    // Both have to go back.
    EXPECT_NE(mixer().getLane(0)->curve, rampTable());
    EXPECT_TRUE(mixer().isLaneOddSymmetryEnabled(0));
    EXPECT_EQ(p().getController().getSelectedLane(), 3);
    EXPECT_EQ(p().getPresetPath(), "/earlier/Whole.grspreset");
    EXPECT_EQ(p().getController().getCurrentPresetPath(), "/earlier/Whole.grspreset");

    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(mixer().getLane(0)->curve, rampTable());
    EXPECT_FALSE(anyOddSymmetry(mixer()));
    EXPECT_EQ(p().getController().getCurrentPresetPath(), file.getFullPathName());
    EXPECT_EQ(p().getPresetPath(), file.getFullPathName());
}

TEST_F(PresetLoadingTest, TheLoadedCurveSurvivesTheHostStateOfLaneZero)
{
    // Lane 0 was a harmonic lane; the loaded curve must not be rebuilt from that harmonic
    // when the state is saved and restored.
    const auto file = write("Keep.tfunc", curveBytes(rampTable(0.75)));
    loadCurvePreset(curveBytes(rampTable(0.75)), file);
    juce::MemoryBlock state;
    p().getStateInformation(state);

    // A fresh processor has not seen the curve file being loaded, so the curve can reach it only
    // through the saved state.
    PluginAudioProcessor restored;
    restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    // Work posted by the restore gets its chance to run before the check, so a late rebuild of the
    // lane would show as well.
    grs_test::pumpMessages(20);
    EXPECT_EQ(restored.getLaneMixer().getLane(0)->curve, rampTable(0.75));
}

TEST_F(PresetLoadingTest, TheEditingModeBecomesHarmonicUnlessItIsPreset)
{
    struct Case
    {
        int before;
        int after;
    };
    // Modes 0, 1 and 3 all end as 1, and only 4 is kept. The mode is set anew before each load, so
    // the cases do not depend on each other.
    for (const auto& c : { Case { 0, 1 }, Case { 1, 1 }, Case { 3, 1 }, Case { 4, 4 } })
    {
        SCOPED_TRACE(c.before);
        p().setEditingMode(c.before);
        // getChildFile() only forms a path and nothing is written there; the curve itself comes
        // from the bytes.
        loadCurvePreset(curveBytes(rampTable()), files.getChildFile("Mode" + juce::String(c.before) + ".tfunc"));
        EXPECT_EQ(p().getEditingMode(), c.after);
    }
}

TEST_F(PresetLoadingTest, TheStepIsNamedAfterThePresetNameThenTheFileThenPreset)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::File file;
        const char* step;
    };
    // An empty presetName counts as none: the step is then called Cold after the file instead of
    // having a blank name. The bytes are passed separately, so the paths serve for naming only and
    // need not exist.
    const Case cases[] {
        { "presetName", curveWithRootProperty("presetName", "Warm"), juce::File("/x/Cold.tfunc"), "Load Preset: Warm" },
        { "empty presetName", curveWithRootProperty("presetName", ""), juce::File("/x/Cold.tfunc"),
          "Load Preset: Cold" },
        { "file name", curveBytes(rampTable()), juce::File("/x/Bright Air.tfunc"), "Load Preset: Bright Air" },
        { "no file", curveBytes(rampTable()), juce::File(), "Load Preset: Preset" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        loadCurvePreset(c.bytes, c.file);
        EXPECT_EQ(undo().getUndoDescription(), c.step);
    }
    // The same readable file twice still records its step each time.
    EXPECT_EQ(steps().size(), 4);
}

TEST_F(PresetLoadingTest, ACurveManagerFileThatHoldsNoReadableCurveChangesNothingAndRecordsNoStep)
{
    // Both helpers start from a sound curve, so the version, or its absence, is the one reason
    // left to refuse the file.
    auto version = [](int v) { return curveWithRootProperty("formatVersion", v); };
    auto withoutVersion = [] {
        auto tree = fromBytes(curveBytes(rampTable()));
        tree.removeProperty("formatVersion", nullptr);
        return toBytes(tree);
    };
    const auto garbage = randomBytes(300, 7);
    const auto wholePreset = presetBytes([](PluginAudioProcessor&) {});

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The truncated case keeps the first 40 bytes. MemoryBlock copies them, and the temporary it
    // copies from lives until the end of the full expression, so the pointer stays valid long
    // enough.
    const Case cases[] {
        { "random bytes", garbage },        { "whole preset", wholePreset },
        { "version 6", version(6) },        { "version 2", version(2) },
        { "no version", withoutVersion() }, { "truncated", juce::MemoryBlock(curveBytes(rampTable()).getData(), 40) },
        { "empty", juce::MemoryBlock() },
    };

    // The two paths differ from each other, so a refused load that copied one over the other would
    // be noticed.
    p().setPresetPath("/earlier/Whole.grspreset");
    p().getController().setCurrentPresetPath("/earlier/Curve.tfunc");
    p().getController().selectLane(2);
    const auto lane0 = mixer().getLane(0)->curve;
    // The mixer's version is compared besides the table, so a change elsewhere in the mixer that
    // counts the version up is noticed too. It is taken once, before all cases, and must hold
    // through every one of them.
    const auto version0 = mixer().getVersion();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        loadCurvePreset(c.bytes, files.getChildFile("Bad.tfunc"), false);
        EXPECT_EQ(steps().size(), 0);
        EXPECT_EQ(mixer().getVersion(), version0);
        EXPECT_EQ(mixer().getLane(0)->curve, lane0);
        EXPECT_TRUE(anyOddSymmetry(mixer()));
        EXPECT_EQ(p().getController().getSelectedLane(), 2);
        EXPECT_EQ(p().getController().getCurrentPresetPath(), "/earlier/Curve.tfunc");
        EXPECT_EQ(p().getPresetPath(), "/earlier/Whole.grspreset");
    }
}

TEST_F(PresetLoadingTest, TheCurveManagerSavesTheMixOfTheLanesWithTheArtist)
{
    {
        // The artist name has to be on disk before savePreset() runs, hence the forced save and
        // the scope that closes this object first.
        juce::PropertiesFile artistFile(Service::LibraryFolders::propertiesOptions("artist-settings"));
        artistFile.setValue("artistName", "Nova");
        ASSERT_TRUE(artistFile.saveIfNeeded());
    }
    // In Series mode the expected table comes from computeSeries(). The saved file must hold this
    // mix of all lanes, not the curve of a single lane.
    p().setMixerMode(MixerMode::Series);
    std::vector<double> mix(16384);
    mixer().computeSeries(mix.data(), 16384);

    const auto file = files.getChildFile("Saved.tfunc");
    ASSERT_TRUE(p().getCurvePresetManager().savePreset(file));
    // Saving makes the new file the controller's current preset, just as loading one does.
    EXPECT_EQ(p().getController().getCurrentPresetPath(), file.getFullPathName());

    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    const auto read = PresetSerializationService::deserializeV3(bytes.getData(), static_cast<int>(bytes.getSize()),
                                                                16384);
    ASSERT_TRUE(read.success);
    // The file keeps the samples as floats, so the expected value is rounded the same way and then
    // compared exactly: 0.1 would come back as about 0.10000000149. A stride of 97 checks 169
    // points spread over the table.
    for (size_t i = 0; i < mix.size(); i += 97)
        EXPECT_EQ(read.table[i], static_cast<double>(static_cast<float>(mix[i]))) << i;
    EXPECT_EQ(PresetSerializationService::extractMetadata(bytes.getData(), static_cast<int>(bytes.getSize())).artist,
              "Nova");
}

//==============================================================================
// As a one-lane preset.

TEST_F(PresetLoadingTest, ACurveAsAPluginPresetReplacesTheWholeSoundAndUndoesAsOneStep)
{
    // These values are set away from those the load is expected to leave, so that both the reset
    // and its undo can be seen.
    setParameter(p(), ids::kInputGain, 0.8f);
    setParameter(p(), ids::kMorph, 0.6f);
    p().getSettings().setOversamplingIndex(3);
    p().getSettings().hysteresis = true;
    p().getSettings().dcBlocking = false;
    // The undo below expects the mixer's soft clip to be on again as well as the setting, so the
    // mode is applied through the processor instead of being written to the settings alone.
    p().applyOverflowMode(OverflowMode::Soft);
    p().setPresetPath("/earlier/Whole.grspreset");
    p().getController().selectLane(4);
    p().getPluginPresetManager().currentArtist = "Old";
    p().getPluginPresetManager().currentDescription = "Old text";

    const auto file = write("Bass.tfunc", curveBytes(rampTable(0.5), "Nova"));
    p().loadTransferFunctionAsPluginPreset(file);

    EXPECT_EQ(steps(), juce::StringArray { "Load Transfer Function: Bass" });
    // Unlike the curve manager's load, which keeps ten lanes and silences nine, this one leaves a
    // single lane.
    EXPECT_EQ(mixer().getNumLanes(), 1);
    EXPECT_EQ(mixer().getLane(0)->curve, rampTable(0.5));
    EXPECT_EQ(mixer().getLane(0)->contentType, dsp_core::LaneContentType::CurvePreset);
    EXPECT_EQ(mixer().getLane(0)->presetSourcePath, file.getFullPathName());
    EXPECT_EQ(mixer().getLaneAmplitude(0), 1.0);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Scan);
    // Editing mode 4 results here whatever was set before, whereas a curve manager load turns
    // modes other than 4 into 1.
    EXPECT_EQ(p().getEditingMode(), 4);
    EXPECT_EQ(parameterValue(p(), ids::kInputGain), defaultValue(p(), ids::kInputGain));
    EXPECT_EQ(parameterValue(p(), ids::kMorph), defaultValue(p(), ids::kMorph));
    EXPECT_EQ(p().getSettings().oversamplingIndex.load(), 0);
    EXPECT_TRUE(p().getSettings().dcBlocking.load());
    EXPECT_FALSE(p().getSettings().hysteresis.load());
    EXPECT_EQ(p().getSettings().overflowMode.load(), OverflowMode::Hard);
    // The Hard overflow mode has to reach the mixer too: extrapolation 0 and no soft clip.
    EXPECT_EQ(mixer().getExtrapolationMode(), 0);
    EXPECT_FALSE(mixer().isSoftClipEnabled());
    EXPECT_EQ(p().getPresetPath(), file.getFullPathName());
    EXPECT_EQ(p().getController().getCurrentPresetPath(), file.getFullPathName());
    EXPECT_EQ(p().getController().getSelectedLane(), -1);
    EXPECT_EQ(p().getPluginPresetManager().currentArtist, "Nova");
    // The curve brings its own artist, but the description of the earlier preset must not stay
    // behind.
    EXPECT_EQ(p().getPluginPresetManager().currentDescription, "");
    // One notification for the whole load, already counted here without pumping the loop.
    EXPECT_EQ(restoredCalls, 1);

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(mixer().getNumLanes(), 10);
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Blend);
    EXPECT_NEAR(parameterValue(p(), ids::kInputGain), 0.8f, 1e-4);
    EXPECT_EQ(p().getSettings().oversamplingIndex.load(), 3);
    EXPECT_FALSE(p().getSettings().dcBlocking.load());
    EXPECT_EQ(p().getSettings().overflowMode.load(), OverflowMode::Soft);
    EXPECT_TRUE(mixer().isSoftClipEnabled());
    EXPECT_EQ(p().getPresetPath(), "/earlier/Whole.grspreset");
    // The 0.6 is the morph parameter set at the start. Undo has to carry it on into the mixer's
    // blend, not just restore the parameter.
    EXPECT_NEAR(mixer().getBlendAmount(), 0.6, 1e-4);

    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(mixer().getNumLanes(), 1);
    EXPECT_EQ(mixer().getLane(0)->curve, rampTable(0.5));
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Scan);
    EXPECT_EQ(p().getSettings().oversamplingIndex.load(), 0);
    EXPECT_EQ(p().getPresetPath(), file.getFullPathName());
}

TEST_F(PresetLoadingTest, ACurveFromDataIsNamedByItsCallerAndUnreadableDataChangesNothing)
{
    const auto bytes = curveBytes(rampTable());
    p().loadTransferFunctionFromData(bytes.getData(), static_cast<int>(bytes.getSize()), "/online/abc.tfunc",
                                     "Online Curve");
    // The caller's name wins over the file name, which would have given abc.
    EXPECT_EQ(steps(), juce::StringArray { "Load Transfer Function: Online Curve" });
    EXPECT_EQ(p().getPresetPath(), "/online/abc.tfunc");

    // Taken after the good load, so the four refused ones below are measured against its result.
    const auto version = mixer().getVersion();
    const auto whole = presetBytes([](PluginAudioProcessor&) {});
    p().loadTransferFunctionFromData(whole.getData(), static_cast<int>(whole.getSize()), "/x/y.tfunc", "Whole");
    // A size of 10 with no data behind it must not lead to a read; the next call is the reverse,
    // real data with length 0.
    p().loadTransferFunctionFromData(nullptr, 10, "/x/y.tfunc", "Null");
    p().loadTransferFunctionFromData(bytes.getData(), 0, "/x/y.tfunc", "Empty");
    p().loadTransferFunctionAsPluginPreset(files.getChildFile("Missing.tfunc"));
    // The one step is that of the good load at the top.
    EXPECT_EQ(steps().size(), 1);
    EXPECT_EQ(mixer().getVersion(), version);
    EXPECT_EQ(p().getPresetPath(), "/online/abc.tfunc");
}

//==============================================================================
// As lanes.

TEST_F(PresetLoadingTest, SeveralCurvesBecomeNamedLanesInOneStep)
{
    // The three curves use 0.25, 0.5 and 0.75, so lanes in the wrong order would fail the
    // comparison below.
    juce::Array<juce::File> list;
    for (int i = 0; i < 3; ++i)
        list.add(write("Curve " + juce::String(i) + ".tfunc", curveBytes(rampTable(0.25 * (i + 1)))));
    p().setPresetPath("/earlier/Whole.grspreset");
    p().getController().setCurrentPresetPath("/earlier/Curve.tfunc");
    p().getPluginPresetManager().currentArtist = "Old";

    p().loadTransferFunctionsAsLanes(list);

    EXPECT_EQ(steps(), juce::StringArray { "Load 3 Transfer Functions" });
    ASSERT_EQ(mixer().getNumLanes(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const auto& lane = *mixer().getLane(i);
        EXPECT_EQ(lane.curve, rampTable(0.25 * (i + 1)));
        EXPECT_EQ(lane.customName, "Curve " + juce::String(i));
        EXPECT_EQ(lane.presetSourcePath, list[i].getFullPathName());
        EXPECT_EQ(lane.contentType, dsp_core::LaneContentType::CurvePreset);
        EXPECT_EQ(mixer().getLaneAmplitude(i), 1.0);
    }
    EXPECT_EQ(mixer().getMixerMode(), MixerMode::Scan);
    EXPECT_EQ(p().getEditingMode(), 4);
    // No single file stands for several curves, so both paths and the artist are emptied instead
    // of naming one of them.
    EXPECT_EQ(p().getPresetPath(), "");
    EXPECT_EQ(p().getController().getCurrentPresetPath(), "");
    EXPECT_EQ(p().getPluginPresetManager().currentArtist, "");

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(mixer().getNumLanes(), 10);
    EXPECT_EQ(p().getPresetPath(), "/earlier/Whole.grspreset");
    // This step brings back the curve path the controller had, where undoing a curve manager load
    // installs the processor's path instead.
    EXPECT_EQ(p().getController().getCurrentPresetPath(), "/earlier/Curve.tfunc");
}

TEST_F(PresetLoadingTest, OneUnreadableCurveAmongSeveralChangesNothing)
{
    const auto garbage = randomBytes(200, 3);
    struct Case
    {
        const char* what;
        juce::File middle;
    };
    // The bad file stands between two good ones. A load that applied each curve as soon as it was
    // read would already have changed the mixer on reaching it.
    const Case cases[] {
        { "garbage", write("Broken.tfunc", garbage) },
        { "empty file", write("Empty.tfunc", juce::MemoryBlock()) },
        { "missing file", files.getChildFile("Gone.tfunc") },
        { "whole preset", write("Whole.tfunc", presetBytes([](PluginAudioProcessor&) {})) },
    };
    const auto first = write("First.tfunc", curveBytes(rampTable()));
    const auto last = write("Last.tfunc", curveBytes(rampTable(0.5)));
    const auto version = mixer().getVersion();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        p().loadTransferFunctionsAsLanes({ first, c.middle, last });
        EXPECT_EQ(steps().size(), 0);
        EXPECT_EQ(mixer().getNumLanes(), 10);
        EXPECT_EQ(mixer().getVersion(), version);
    }
    // An empty list is no load at all and must not leave an empty step in the history.
    p().loadTransferFunctionsAsLanes({});
    EXPECT_EQ(steps().size(), 0);
}

TEST_F(PresetLoadingTest, OnlyTheFirstHundredOfManyCurvesAreLoaded)
{
    juce::Array<juce::File> list;
    // Each file gets its own value, i / 256, so lane 99 with 0.38671875 cannot be mistaken for a
    // neighbour.
    for (int i = 0; i < 150; ++i)
        list.add(write("Many " + juce::String(i).paddedLeft('0', 3) + ".tfunc", curveBytes(rampTable(i / 256.0))));
    p().loadTransferFunctionsAsLanes(list);
    // The surplus is dropped instead of the whole load being refused, and the step counts the 100
    // lanes made, not the 150 files offered.
    EXPECT_EQ(steps(), juce::StringArray { "Load 100 Transfer Functions" });
    ASSERT_EQ(mixer().getNumLanes(), 100);
    // Lane 99 holding file 099 shows that the list order is kept and that files 100 to 149 are the
    // ones left out.
    EXPECT_EQ(mixer().getLane(99)->customName, "Many 099");
    EXPECT_EQ(mixer().getLane(99)->curve, rampTable(99 / 256.0));
}
