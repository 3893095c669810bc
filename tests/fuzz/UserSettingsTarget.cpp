// The small per-user files, damaged or edited by hand, read by their services from the
// target's own home folder: the first byte picks the file, the rest is its content. The
// artist name and custom folders (property files), the factory overrides (XML) and a preset
// file whose metadata a download stamps, which must stay as it was when it cannot be read.
#include "FuzzSupport.h"

#include <cstring>

#include "services/common/ValueTreeStreamReader.h"
#include "services/preset_library/ArtistSettingsService.h"
#include "services/preset_library/CustomScanPathsService.h"
#include "services/preset_library/FactoryOverrideService.h"
#include "services/common/LibraryFolders.h"
#include "services/preset_library/PresetMetadataService.h"

using namespace Service;

// Turns one input into one settings file and runs the code that reads it back through the file
// system. Each branch writes the bytes after the selector unchanged and only then calls its
// service, so nothing left from an earlier input is read in their place. Where a service promises
// something about its answer, the branch checks it; elsewhere any answer will do as long as the
// call returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    grs_fuzz::initialiseFramework();
    // Without a selector byte there is nothing to choose, and size - 1 would wrap round to the
    // largest size_t.
    if (size == 0)
        return 0;
    const std::uint8_t* content = data + 1;
    const std::size_t length = size - 1;
    const auto write = [&](const juce::File& file) {
        // The folder may not exist yet on the first input. A failed write must stop the run, or
        // the services would read older content.
        file.getParentDirectory().createDirectory();
        GRS_FUZZ_CHECK(file.replaceWithData(content, length), "cannot write " + file.getFullPathName());
    };

    // The remainder makes every byte value a valid choice: 7 % 4 is 3 and lands in the default
    // branch.
    switch (data[0] % 4)
    {
        case 0:
        {
            write(LibraryFolders::propertiesOptions(ArtistSettingsService::kApplicationName).getDefaultFile());
            ArtistSettingsService::getArtistName();
            ArtistSettingsService::getDoNotAskAgain();
            break;
        }
        case 1:
        {
            write(LibraryFolders::propertiesOptions(CustomScanPathsService::kApplicationName).getDefaultFile());
            for (const auto type : { PresetType::WholePreset, PresetType::Curve })
                for (const auto& path : CustomScanPathsService::getPaths(type))
                    GRS_FUZZ_CHECK(path.trim().isNotEmpty(), "a blank folder entry");
            break;
        }
        case 2:
        {
            write(FactoryOverrideService::getOverridesFile());
            const auto tree = FactoryOverrideService::loadTree();
            GRS_FUZZ_CHECK(tree.isValid() && tree.hasType(kRootType), "the overrides tree");
            for (const auto& entry : tree)
            {
                // The keys come from the damaged file itself. An entry without the property gives
                // an empty key, which is looked up like the others.
                const auto key = entry.getProperty(kKeyProp).toString();
                FactoryOverrideService::getOverride(key);
                FactoryOverrideService::isHidden(key);
            }
            FactoryOverrideService::getOverride("Grisan Vazododavi/Bass/Heavy.grspreset");
            break;
        }
        default:
        {
            const auto file = grs_fuzz::scratchFolder().getChildFile("stamped.grspreset");
            write(file);
            const bool stamped = PresetMetadataService::stampRemoteMetadata(file, "slug-1", "Name", "About",
                                                                            { "warm", "bass" }, "Artist");
            // The file is read again from disk, so the check sees what was stored and not what the
            // call reported.
            juce::MemoryBlock after;
            file.loadFileAsData(after);
            if (stamped)
            {
                const auto tree = ValueTreeStreamReader::readFromData(after.getData(), after.getSize());
                GRS_FUZZ_CHECK(tree.getChildWithName("metadata").getProperty("remoteSlug") == juce::var("slug-1"),
                               "the stamped file lost its stamp");
            }
            else
            {
                // The size is compared first, which keeps memcmp within both buffers. For no bytes
                // it is skipped, since an empty block may hand out a null pointer.
                GRS_FUZZ_CHECK(after.getSize() == length && (length == 0 || std::memcmp(after.getData(), content, length) == 0),
                               "a file that could not be stamped changed");
            }
            break;
        }
    }
    return 0;
}
