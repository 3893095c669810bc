/*
 * Looks up one property value per preset type and splits it at semicolons into folder paths.
 */
#include "services/preset_library/CustomScanPathsService.h"

#include "services/common/LibraryFolders.h"
#include "services/common/PropertyFiles.h"

namespace Service
{
const juce::String& CustomScanPathsService::keyFor(PresetType type)
{
    return type == PresetType::WholePreset ? kPresetPathsKey : kCurvePathsKey;
}

juce::StringArray CustomScanPathsService::getPaths(PresetType type)
{
    const auto value = PropertyFiles::open(LibraryFolders::propertiesOptions(kApplicationName))->getValue(keyFor(type), {});

    juce::StringArray paths;
    if (value.isEmpty())
        return paths;

    paths.addTokens(value, ";", "");
    // Runs backwards so that a removal does not shift entries still to be tested: "a; ;b" gives
    // "a" and "b".
    for (int i = paths.size(); --i >= 0;)
        if (paths[i].trim().isEmpty())
            paths.remove(i);
    return paths;
}
} // namespace Service
