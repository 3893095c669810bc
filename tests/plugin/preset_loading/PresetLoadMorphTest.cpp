#include "PresetLoadingFixture.h"

#include <cmath>
#include <mutex>

using namespace preset_loading;
using MixerMode = dsp_core::LaneMixer::MixerMode;

namespace
{
// Three lane shapes a peak normalisation cannot tell alike: x, sin(x pi / 2) and x cubed.
std::vector<double> shapeTable(int lane)
{
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
    {
        const double x = 2.0 * static_cast<double>(i) / 16383.0 - 1.0;
        table[i] = lane == 0 ? x : lane == 1 ? std::sin(x * juce::MathConstants<double>::halfPi) : x * x * x;
    }
    return table;
}

// Lanes of three shapes, so the mix tells the morph apart. The blend amount the
// mixer holds (and a preset stores) may differ from the morph: a modulator on the morph moves
// it, and the file keeps what it was when saved.
void configureLevels(PluginAudioProcessor& source, MixerMode mode, float morph, double heldBlend)
{
    auto& mixer = source.getLaneMixer();
    mixer.setNumLanes(3);
    for (int lane = 0; lane < 3; ++lane)
    {
        mixer.setLaneCurveData(lane, shapeTable(lane));
        mixer.setLaneAmplitude(lane, lane == 0 ? 1.0 : 0.0);
        mixer.setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
    }
    // In Blend the morph brings in lane 2.
    mixer.setLaneBlendDepth(2, 1.0);
    mixer.incrementVersionIfNotBatching();
    source.setMixerMode(mode);
    setParameter(source, ids::kMorph, morph);
    if (mode == MixerMode::Blend)
        mixer.setBlendAmount(heldBlend);
}
} // namespace

// A whole preset routes its morph before the table is rendered: the first table the load
// publishes on the message thread is the one of the morph, not of what the mixer held.
TEST_F(PresetLoadingTest, TheFirstTableAfterAPresetLoadIsTheOneOfItsMorph)
{
    struct Case
    {
        const char* what;
        MixerMode mode;
        float morphBefore, morph;
        double savedBlend;
    };
    const Case cases[] = {
        { "blend, the same morph, another blend amount in the file", MixerMode::Blend, 0.0f, 0.0f, 0.8 },
        { "blend, another morph", MixerMode::Blend, 0.0f, 0.6f, 0.6 },
        { "scan, another morph", MixerMode::Scan, 0.0f, 1.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        configureLevels(p(), c.mode, c.morphBefore, c.morphBefore);
        p().getTransferFunction().renderLUTImmediate();
        const auto bytes = presetBytes([&c](PluginAudioProcessor& source) {
            configureLevels(source, c.mode, c.morph, c.savedBlend);
        });

        std::mutex lock;
        std::vector<std::vector<double>> published;
        auto& engine = p().getTransferFunction().getAudioEngine();
        engine.setPublishObserver([&](const dsp_core::LUTBuffer& table) {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                return;
            const std::lock_guard<std::mutex> held(lock);
            published.emplace_back(table.table.begin(), table.table.end());
        });
        loadPreset(bytes, write("Morphed.grspreset", bytes));
        engine.setPublishObserver(nullptr);

        EXPECT_NEAR(mixer().getBlendAmount(), c.mode == MixerMode::Blend ? c.morph : 0.0, 1e-6) << c.what;
        std::vector<double> expected(16384);
        mixer().computeMix(expected.data(), 16384);
        const std::lock_guard<std::mutex> held(lock);
        ASSERT_FALSE(published.empty()) << c.what;
        for (size_t i = 0; i < expected.size(); i += 1021)
            ASSERT_NEAR(published.front()[i], expected[i], 1e-9) << c.what << " at " << i;
    }
}
