// The message-thread cost of one editor tick with the settings strip's pop-up cards on
// screen (the In/Out/Mix card shown by its readout, the hysteresis and surge cards laid
// out), both modulator slots running (an envelope follower on the input and a sine LFO),
// every target knob modulated by both, slot 2's card open with the depth rings shown, and
// audio running (target: at most 1 ms a tick). Run it under Xvfb, in a Release build:
//   bench_settings_strip [ticks]
// HOME points at a fresh folder for the run, so the window's property files stay there.
#include "plugin/ParameterIds.h"
#include "plugin/PluginAudioProcessor.h"
#include "EditorBenchEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
juce::Component* findNamed(juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;
    for (auto* child : root.getChildren())
        if (auto* found = findNamed(*child, name))
            return found;
    return nullptr;
}

void setPlain(PluginAudioProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getValueTreeState().getParameter(id))
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Both slots make a signal and every target follows both of them.
void modulateEverything(PluginAudioProcessor& processor)
{
    namespace ids = plugin_core::param_ids;
    setPlain(processor, ids::kSlot1.envInput, 1.0f); // the main input
    setPlain(processor, ids::kSlot2.lfoShape, 1.0f); // a sine
    setPlain(processor, ids::kSlot2.lfoRate, 3.0f);
    for (const auto& depths : { ids::kDepthSlot1, ids::kDepthSlot2 })
        for (const char* id : { depths.morph, depths.surgeDuration, depths.coercivity, depths.inputGain,
                                depths.outputGain, depths.dryWetMix })
            setPlain(processor, id, 0.25f);
    processor.getSettings().hysteresis = true;
}
} // namespace

int main(int argc, char** argv)
{
    const int ticks = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    return runEditorBench("bench_settings_strip", [ticks] {
        PluginAudioProcessor processor;
        processor.prepareToPlay(48000.0, 512);
        modulateEverything(processor);

        juce::Component window;
        auto editor = openEditorIn(window, processor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

        // Audio on its own thread, as a host runs it.
        std::atomic<bool> running { true };
        std::thread audio([&] {
            juce::AudioBuffer<float> buffer(2, 512);
            juce::MidiBuffer midi;
            while (running.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample(c, i, (i / 24) % 2 == 0 ? 0.3f : -0.3f);
                processor.processBlock(buffer, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        for (const char* name : { "mixerControlsPanel", "hysteresisPanel", "surgePanel" })
            if (auto* card = findNamed(*editor, name))
                card->setVisible(true);
        // Slot 2's card open: the rings on screen.
        if (auto* chip = dynamic_cast<juce::Button*>(findNamed(*editor, "modulatorChip2")))
            chip->onClick();
        editor->resized();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

        auto* timer = dynamic_cast<juce::Timer*>(editor.get());
        timer->stopTimer();
        std::vector<double> micros;
        micros.reserve((size_t) ticks);
        for (int i = 0; i < ticks; ++i)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            timer->timerCallback();
            const auto end = juce::Time::getHighResolutionTicks();
            micros.push_back(juce::Time::highResolutionTicksToSeconds(end - start) * 1e6);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        running.store(false);
        audio.join();

        std::sort(micros.begin(), micros.end());
        std::printf(
            "editor tick with the settings cards, both modulator slots and every modulation overlay on screen, %d ticks: median %.1f us, 99th percentile %.1f "
            "us, max %.1f us (target: at most 1000 us)\n",
            ticks, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());

        closeEditorIn(window, processor, editor);
        return 0;
    });
}
