// A host's saved state (a project file, damaged or hostile) through setStateInformation of
// one reused processor, as a host restores it, then a processed block and a save. Whatever
// the bytes, the instance keeps its bounds and plays finite output; bytes with no lane tree
// leave the lanes as they were (the parameters go back to their defaults).
#include "ProcessorFixture.h"

#include "services/common/ValueTreeStreamReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static grs_fuzz::ProcessorFixture fixture;
    if (size > (std::size_t { 4 } << 20))
        return 0;
    auto& p = fixture.get();
    fixture.reset();
    const auto lanesBefore = fixture.lanes();

    p.setStateInformation(data, static_cast<int>(size));
    grs_fuzz::runPostedMessages();

    // The third tree of a state holds the lanes: without one nothing of them changes.
    juce::MemoryInputStream in(data, size, false);
    for (int i = 0; i < 2; ++i)
        Service::ValueTreeStreamReader::readFromStream(in);
    if (! Service::ValueTreeStreamReader::readFromStream(in).isValid())
        GRS_FUZZ_CHECK(fixture.lanes().isEquivalentTo(lanesBefore), "a state without lanes changed them");

    fixture.expectSound();
    fixture.processAndExpectFinite();

    juce::MemoryBlock saved;
    p.getStateInformation(saved);
    juce::MemoryInputStream savedIn(saved, false);
    for (int i = 0; i < 4; ++i)
        GRS_FUZZ_CHECK(Service::ValueTreeStreamReader::readFromStream(savedIn).isValid(), "saved tree " + juce::String(i));
    return 0;
}
