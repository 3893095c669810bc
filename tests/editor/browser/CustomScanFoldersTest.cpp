// The custom scan folders reach the processor's preset managers once, however often the
// window opens: the managers outlive every window, and each rescan walks their folders.
#include "support/EditorHarness.h"

#include "services/preset_library/CustomScanPathsService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetManager.h"

#include <gtest/gtest.h>

namespace
{
using grs_test::EditorHarness;

class CustomScanFolders : public grs_test::EditorTest
{
};

TEST_F(CustomScanFolders, EachFolderIsAddedOnceHoweverOftenTheWindowOpens)
{
    // Passing false leaves the window closed, so the settings below are on disk before the first
    // opening.
    EditorHarness h(false);
    const auto presets = h.home().folder().getChildFile("More Presets");
    const auto curves = h.home().folder().getChildFile("More Curves");
    // The test creates none of these folders, yet expects this one in the list too: a missing
    // folder is kept, not dropped.
    const auto gone = h.home().folder().getChildFile("Not There");
    {
        juce::PropertiesFile stored(Service::LibraryFolders::propertiesOptions(
            Service::CustomScanPathsService::kApplicationName));
        // One string holds both paths, split at the semicolon; their order here is the order
        // expected below.
        stored.setValue(Service::CustomScanPathsService::kPresetPathsKey,
                        presets.getFullPathName() + ";" + gone.getFullPathName());
        stored.setValue(Service::CustomScanPathsService::kCurvePathsKey, curves.getFullPathName());
        ASSERT_TRUE(stored.saveIfNeeded());
    }

    const std::vector<juce::File> expectedPresets { presets, gone };
    const std::vector<juce::File> expectedCurves { curves };
    // Comparing whole vectors catches repeats as well as losses: if the second opening added the
    // preset folders again, the list would hold four entries instead of two.
    for (int opening = 1; opening <= 3; ++opening)
    {
        h.open();
        EXPECT_EQ(h.processor().getPluginPresetManager().customFolders, expectedPresets) << opening;
        EXPECT_EQ(h.processor().getCurvePresetManager().customFolders, expectedCurves) << opening;
        // Only the window goes; the harness keeps its processor for the next round.
        h.close();
    }
}
} // namespace
