// The curve area of the open editor window, on a display (run it under Xvfb, in Release):
//   - the time from one step of a Paint-tool stroke on the curve display (a mouse drag sent
//     through the window's peer) until the audio thread plays a table that holds it, while an
//     audio thread plays 512-sample blocks at 48 kHz in real time (target: 95th percentile at
//     most 30 ms);
//   - one full paint of the whole editor at 530 x 615 and at 1600 x 2000, with a lane selected
//     and its tool area open.
//   bench_curve_editor_panel [strokes]
// Not a Google Benchmark: it prints its own summary. HOME points at a fresh folder.
#include "EditorBenchEnvironment.h"
#include "RealtimeAudio.h"
#include "plugin/PluginAudioProcessor.h"

#include "curve_editor/TransferFunctionPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace realtime_audio;
constexpr int kBlock = 512;
constexpr double kTargetMs = 30.0;

struct Window
{
    juce::Component host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void mouse(Window& w, juce::Component& target, juce::Point<float> local, bool down)
{
    auto* peer = w.host.getPeer();
    const auto at = w.host.getLocalPoint(&target, local);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                           down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
}

// One full paint of the editor into an image; the median of a few, in ms.
double fullPaintMs(juce::AudioProcessorEditor& editor, int width, int height)
{
    editor.setSize(width, height);
    pumpFor(std::chrono::milliseconds(50));
    std::vector<double> times;
    for (int i = 0; i < 9; ++i)
    {
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        const auto start = Clock::now();
        editor.paintEntireComponent(g, true);
        times.push_back(msBetween(start, Clock::now()));
    }
    return percentile(times, 0.5);
}
} // namespace

int main(int argc, char** argv)
{
    const int strokes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    return runEditorBench("bench_curve_editor_panel", [strokes] {
        int status = 0;
        {
            PluginAudioProcessor processor;
            processor.setPlayConfigDetails(2, 2, kRate, kBlock);
            processor.prepareToPlay(kRate, kBlock);
            Window w;
            w.editor = openEditorIn(w.host, processor);
            pumpFor(std::chrono::milliseconds(300));

            transfer_function_editor::TransferFunctionPanel* panel = nullptr;
            for (auto* child : w.editor->getChildren())
                if (auto* p = dynamic_cast<transfer_function_editor::TransferFunctionPanel*>(child))
                    panel = p;
            if (panel == nullptr)
            {
                std::fprintf(stderr, "no curve area in the editor\n");
                status = 1;
            }
            else
            {
                // Lane 0, the one the default mix plays, in Paint mode.
                auto& controller = processor.getController();
                controller.selectLane(0);
                controller.setEditingToolForUser((int) transfer_function_editor::EditingTool::Paint,
                                                 "Switch to Paint Mode");
                panel->finishLayoutAnimation();
                pumpFor(std::chrono::milliseconds(100));

                auto& display = panel->getVisualizer();
                const auto area = display.plotArea;
                std::mt19937 random(7);
                std::uniform_real_distribution<float> across(0.05f, 0.95f);
                std::vector<double> latencies;
                {
                    AudioThread audio(processor, kBlock);
                    pumpFor(std::chrono::milliseconds(200));
                    auto& mixer = processor.getLaneMixer();
                    for (int s = 0; s < strokes; ++s)
                    {
                        const auto at = [&](float fx, float fy) {
                            return juce::Point<float>(area.getX() + fx * area.getWidth(),
                                                      area.getY() + fy * area.getHeight());
                        };
                        const float x = across(random), y = across(random);
                        mouse(w, display, at(x, y), true);
                        mouse(w, display, at(std::min(0.98f, x + 0.02f), 1.0f - y), true);
                        const auto stepped = Clock::now();
                        const auto wanted = mixer.getVersion();
                        const auto deadline = stepped + std::chrono::seconds(2);
                        while (audio.adoptedVersion() < wanted && Clock::now() < deadline)
                            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
                        if (audio.adoptedVersion() >= wanted)
                            latencies.push_back(msBetween(stepped, Clock::now()));
                        else
                            std::printf("  a stroke step was not heard within 2 s\n");
                        mouse(w, display, at(std::min(0.98f, x + 0.02f), 1.0f - y), false);
                        pumpFor(std::chrono::milliseconds(40));
                    }
                }
                const double p95 = percentile(latencies, 0.95);
                std::printf("Paint stroke step on screen to the table the audio thread plays: p50 %.2f  p95 %.2f  "
                            "max %.2f ms (%zu steps, target p95 <= %.0f ms) %s\n",
                            percentile(latencies, 0.5), p95, percentile(latencies, 1.0), latencies.size(), kTargetMs,
                            p95 <= kTargetMs ? "ok" : "ABOVE TARGET");
                std::printf("one full editor paint, lane selected, tool area open: 530 x 615 %.2f ms, "
                            "1600 x 2000 %.2f ms (median of 9)\n",
                            fullPaintMs(*w.editor, 530, 615), fullPaintMs(*w.editor, 1600, 2000));
                if (latencies.empty())
                    status = 1;
            }
            closeEditorIn(w.host, processor, w.editor);
            pumpFor(std::chrono::milliseconds(20));
        }
        return status;
    });
}
