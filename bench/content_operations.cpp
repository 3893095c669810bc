// Speed of the curve content operations: the deferred morph pass over equation lanes and the
// spline fit of a lane. Goals: the pass over 10 equation lanes within 40 ms, the fit of a
// tanh lane within 300 ms, and under continuous modulation (an LFO on Morph, 10 equation
// lanes, the plug-in playing) the passes take at most 25 % of the message thread.

#include "dsp/LaneMixer.h"
#include "dsp/SplineFitConfig.h"
#include "editor_model/controllers/CurveEditorController.h"
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "MessageThreadBenchMain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using transfer_function_editor::Controllers::CurveEditorController;

namespace
{
constexpr const char* kEquations[] = { "sin(3 * x + m)",          "x * x * x * (1 - m) + m * x",
                                       "tanh(4 * x * (1 + m))",   "x - m * x * x * x / 3",
                                       "sin(n * 0.5 + m) / n",    "cos(x * m * 2) * x",
                                       "atan(5 * x) * (0.5 + m)", "x / (1 + abs(x) * m)",
                                       "1 / (n * n) * (1 - m)",   "x" };

// Puts one equation into each of the ten default lanes; false if one did not apply.
bool applyEquations(CurveEditorController& controller, int lanes)
{
    for (int i = 0; i < lanes; ++i)
    {
        controller.selectLane(i);
        if (! controller.applyUnifiedExpression(kEquations[i], true).success)
            return false;
    }
    return true;
}

void BM_DeferredMorphPass_10EquationLanes(benchmark::State& state)
{
    dsp_core::LaneMixer mixer; // ten default lanes
    CurveEditorController controller(mixer, nullptr);
    if (! applyEquations(controller, mixer.getNumLanes()))
        state.SkipWithError("an equation did not apply");
    double m = 0.0;
    for (auto _ : state)
    {
        m = m > 0.9 ? 0.0 : m + 0.05;
        controller.requestMorphUpdate(m);
        controller.handleAsyncUpdate(); // one pass, without the poll's spacing
    }
    state.counters["passes"] = static_cast<double>(controller.getMorphPassCount());
}
BENCHMARK(BM_DeferredMorphPass_10EquationLanes)->Unit(benchmark::kMillisecond);

// What the LFO run measured, for the summary; a negative share when it did not run.
struct LfoShare
{
    double share = -1.0;
    double passesPerSecond = 0.0;
};
LfoShare lfoShare;

// The plug-in playing with a sine LFO (slot 2, 1 Hz) on Morph at full depth and ten equation
// lanes of m: an audio thread processes 256-sample blocks at the pace of 48 kHz while the
// message loop runs for a few seconds. Reported: the share of the message thread's time that
// the deferred morph passes took, and how many passes a second the lanes got.
void BM_MorphPassShare_LfoOnMorph(benchmark::State& state)
{
    namespace ids = plugin_core::param_ids;
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 256;
    constexpr int kMeasureMs = 4000;

    PluginAudioProcessor processor;
    auto& controller = processor.getController();
    if (! applyEquations(controller, processor.getLaneMixer().getNumLanes()))
        state.SkipWithError("an equation did not apply");
    const auto set = [&processor](const char* id, float plain) {
        auto* parameter = processor.getValueTreeState().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
    };
    set(ids::kSlot2.type, 1.0f);     // LFO
    set(ids::kSlot2.lfoShape, 1.0f); // Sin
    set(ids::kSlot2.lfoRate, 1.0f);
    set(ids::kDepthSlot2.morph, 1.0f);
    processor.prepareToPlay(kRate, kBlock);

    std::atomic<bool> playing { true };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        const auto blockTime = std::chrono::microseconds((long long) (1.0e6 * kBlock / kRate));
        auto next = std::chrono::steady_clock::now();
        while (playing.load())
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
            next += blockTime;
            std::this_thread::sleep_until(next);
        }
    });

    double share = 0.0, passesPerSecond = 0.0;
    for (auto _ : state)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500); // settle
        const double passMsBefore = controller.getMorphPassMilliseconds();
        const auto passesBefore = controller.getMorphPassCount();
        const double startMs = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(kMeasureMs);
        const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
        share = (controller.getMorphPassMilliseconds() - passMsBefore) / elapsedMs;
        passesPerSecond = (double) (controller.getMorphPassCount() - passesBefore) * 1000.0 / elapsedMs;
    }
    playing.store(false);
    audio.join();

    state.counters["share_percent"] = 100.0 * share;
    state.counters["passes_per_s"] = passesPerSecond;
    lfoShare = { share, passesPerSecond };
}
BENCHMARK(BM_MorphPassShare_LfoOnMorph)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ApplySplineFit_TanhLane(benchmark::State& state)
{
    dsp_core::LaneMixer mixer;
    CurveEditorController controller(mixer, nullptr);
    const int lane = controller.getSelectedLane();
    const bool oddSymmetric = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        mixer.fillLaneWithTanh2x(lane);
        mixer.setLaneOddSymmetryEnabled(lane, oddSymmetric);
        state.ResumeTiming();
        controller.applySplineFit(dsp_core::SplineFitConfig {});
    }
    state.counters["anchors"] = static_cast<double>(mixer.getLane(lane)->splineAnchors.size());
}
BENCHMARK(BM_ApplySplineFit_TanhLane)->Arg(0)->Arg(1)->ArgName("odd")->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOnMessageThread(argc, argv, [](const SummaryReporter&, std::FILE* out) {
        if (lfoShare.share >= 0.0)
            std::fprintf(out,
                         "\nMorph pass under an LFO on Morph, 10 equation lanes: %.1f %% of the message thread "
                         "(target <= 25 %%), %.1f passes per second\n",
                         100.0 * lfoShare.share, lfoShare.passesPerSecond);
    });
}
