// A library file's bytes through the browser's metadata reader, under either extension it
// reads (the first byte picks one), from a file in the target's own folder.
#include "FuzzSupport.h"

#include "plugin/presets/LibraryMetadataReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    grs_fuzz::initialiseFramework();
    if (size == 0)
        return 0;
    const auto file = grs_fuzz::scratchFolder().getChildFile((data[0] & 1) != 0 ? "library.grspreset" : "library.tfunc");
    GRS_FUZZ_CHECK(file.replaceWithData(data + 1, size - 1), "cannot write the scratch file");

    // Counts and modes are the file's as they stand (the index tags only those it knows).
    Presets::readLibraryMetadata(file);
    // The reader has no side effect: the file is as it was written.
    GRS_FUZZ_CHECK(file.getSize() == static_cast<juce::int64>(size - 1), "the file changed");
    return 0;
}
