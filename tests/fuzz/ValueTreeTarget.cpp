// Any bytes through the bounded value-tree reader; a tree that reads goes on into the lane
// state tree reader (curves, anchors, equations compiled and rendered) of a reused mixer, and
// whatever that read is written and read again alike.
#include "FuzzSupport.h"

#include "dsp/LaneMixer.h"
#include "services/common/ValueTreeStreamReader.h"

#include <cmath>

namespace
{
int depthOf(const juce::ValueTree& tree)
{
    int deepest = 0;
    for (const auto& child : tree)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

void expectSaneLanes(const dsp_core::LaneMixer& mixer)
{
    const int n = mixer.getNumLanes();
    GRS_FUZZ_CHECK(n >= 1 && n <= 100, juce::String(n));
    for (int i = 0; i < n; ++i)
    {
        const auto& curve = mixer.getLane(i)->curve;
        GRS_FUZZ_CHECK(curve.empty() || curve.size() == 16384u, "lane " + juce::String(i) + " curve size");
        for (const double v : curve)
            GRS_FUZZ_CHECK(std::isfinite(v), "lane " + juce::String(i));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static dsp_core::LaneMixer mixer;
    static dsp_core::LaneMixer copy;
    const auto tree = Service::ValueTreeStreamReader::readFromData(data, size);
    if (! tree.isValid())
        return 0;
    GRS_FUZZ_CHECK(depthOf(tree) <= Service::ValueTreeStreamReader::kMaxDepth, "nesting beyond the limit");

    mixer.fromValueTree(tree);
    expectSaneLanes(mixer);
    copy.fromValueTree(mixer.toValueTree());
    expectSaneLanes(copy);
    GRS_FUZZ_CHECK(copy.getNumLanes() == mixer.getNumLanes(), "the lanes written read back differently");
    return 0;
}
