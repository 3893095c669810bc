#pragma once

// A preset library's folders in a temporary home: the user folders of both kinds where the
// plug-in looks for them, factory folders below the home, and one preset manager of each
// kind over them (".grspreset" and ".tfunc") that loads and saves nothing itself.

#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetManager.h"
#include "support/TempHome.h"

namespace grs_test
{
inline Service::PresetManager makeManager(const juce::String& extension, const juce::File& factory,
                                          const juce::File& user)
{
    return Service::PresetManager([](juce::MemoryBlock&) {}, [](const void*, int, const juce::File&) {},
                                  [] { return juce::String(); }, [](const juce::String&) {}, extension, factory, user);
}

struct LibraryFoldersFixture
{
    TempHome home;
    juce::File factoryPresets = home.folder().getChildFile("opt/Korvel/Grisan Vazododavi");
    juce::File factoryCurves = home.folder().getChildFile("opt/Korvel/Transfer Functions");
    juce::File userPresets = Service::LibraryFolders::getUserPresetFolder(Service::PresetType::WholePreset);
    juce::File userCurves = Service::LibraryFolders::getUserPresetFolder(Service::PresetType::Curve);
    Service::PresetManager presets = makeManager(".grspreset", factoryPresets, userPresets);
    Service::PresetManager curves = makeManager(".tfunc", factoryCurves, userCurves);
};
} // namespace grs_test
