// A dropped file's bytes, loaded the way a drop on the window loads them: a curve file
// (".tfunc") as the whole sound, two curve files as lanes, or a whole preset (".grspreset")
// through the processor's preset manager. The first byte picks the way; the rest is the file.
// A file that does not read leaves the sound as it was; one that does plays finite output.
#include "ProcessorFixture.h"

#include "plugin/presets/PluginPresetSerializer.h"
#include "services/preset_library/PresetManager.h"
#include "services/preset_library/PresetSerializationService.h"

#include <vector>

namespace
{
std::vector<float> parameterValues(PluginAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back(parameter->getValue());
    return values;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static grs_fuzz::ProcessorFixture fixture;
    static int counter = 0;
    if (size == 0 || size > (std::size_t { 4 } << 20))
        return 0;
    auto& p = fixture.get();
    fixture.reset();
    const auto lanesBefore = fixture.lanes();
    const auto parametersBefore = parameterValues(p);

    const std::uint8_t* content = data + 1;
    const auto length = static_cast<int>(size - 1);
    const int way = data[0] % 3;
    // A new name each time: the preset manager skips the file that is loaded already.
    const auto folder = grs_fuzz::scratchFolder().getChildFile("drops");
    folder.createDirectory();
    const auto file = folder.getChildFile("drop-" + juce::String(++counter) + (way == 2 ? ".grspreset" : ".tfunc"));
    GRS_FUZZ_CHECK(file.replaceWithData(content, static_cast<size_t>(length)), "cannot write the dropped file");

    bool readable;
    if (way == 2)
    {
        readable = Presets::PluginPresetSerializer::deserialize(content, length).success;
        p.getPluginPresetManager().loadPreset(file);
    }
    else
    {
        readable = Service::PresetSerializationService::deserializeV3(content, length,
                                                                     Service::PresetSerializationService::kTableSize)
                       .success;
        if (way == 0)
            p.loadTransferFunctionAsPluginPreset(file);
        else
            p.loadTransferFunctionsAsLanes({ file, file });
    }
    grs_fuzz::runPostedMessages();
    file.deleteFile();

    if (! readable)
    {
        GRS_FUZZ_CHECK(fixture.lanes().isEquivalentTo(lanesBefore), "a file that does not read changed the lanes");
        GRS_FUZZ_CHECK(parameterValues(p) == parametersBefore, "a file that does not read changed a parameter");
    }
    fixture.expectSound();
    fixture.processAndExpectFinite();
    return 0;
}
