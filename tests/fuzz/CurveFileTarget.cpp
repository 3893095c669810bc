// A curve file's bytes (shared between users, downloaded from the catalog, dropped) through
// the curve reader and its metadata reader, as the plug-in reads them.
#include "FuzzSupport.h"

#include "services/preset_library/PresetSerializationService.h"

#include <cmath>

using Service::PresetSerializationService;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<int>(size);
    const auto curve = PresetSerializationService::deserializeV3(data, length, PresetSerializationService::kTableSize);
    PresetSerializationService::extractMetadata(data, length);

    // Success and failure are told apart alike: a table of the asked size, or none and a reason.
    GRS_FUZZ_CHECK(curve.success == curve.error.isEmpty(), curve.error);
    if (curve.success)
    {
        GRS_FUZZ_CHECK(curve.table.size() == static_cast<size_t>(PresetSerializationService::kTableSize), "table size");
        for (const double v : curve.table)
            GRS_FUZZ_CHECK(std::isfinite(v), "a sample that is not finite");
    }
    else
    {
        GRS_FUZZ_CHECK(curve.table.empty(), "a failed read returned a table");
    }
    return 0;
}
