// Resident memory per plug-in instance, loaded side by side in one process as a host does
// (constructed, prepared at 48 kHz / 512, a state restored, a few blocks run), in the
// default state and with a state of 100 drawn lanes. Each scenario runs in a child process
// of its own, so that neither sees the other's memory.
//   bench_instance_memory [instances]      prints both scenarios (8 instances by default)
#include "plugin/PluginAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kBlocks = 8;

double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A state of 100 lanes, each a drawn curve of its own.
juce::MemoryBlock makeDrawnState()
{
    PluginAudioProcessor p;
    auto& mixer = p.getLaneMixer();
    juce::Random random (42);
    {
        const dsp_core::LaneMixer::ScopedStructuralEdit edit (mixer);
        mixer.setNumLanes (dsp_core::LaneMixer::kMaxLanes);
        std::vector<double> curve ((size_t) dsp_core::LaneMixer::kCurveSize);
        for (int lane = 0; lane < dsp_core::LaneMixer::kMaxLanes; ++lane)
        {
            for (auto& v : curve)
                v = random.nextDouble() * 2.0 - 1.0;
            mixer.setLaneContentType (lane, dsp_core::LaneContentType::Drawn);
            mixer.setLaneCurveData (lane, curve);
            mixer.setLaneAmplitude (lane, 0.01);
        }
    }
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

int measure (int instances, const juce::File& stateFile)
{
    juce::MemoryBlock state;
    if (stateFile != juce::File() && ! stateFile.loadFileAsData (state))
        return 1;

    std::vector<std::unique_ptr<PluginAudioProcessor>> loaded;
    std::vector<double> resident { residentMiB() };
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    for (int i = 0; i < instances; ++i)
    {
        auto p = std::make_unique<PluginAudioProcessor>();
        p->prepareToPlay (kRate, kBlock);
        if (state.getSize() > 0)
            p->setStateInformation (state.getData(), (int) state.getSize());
        pump (20);
        for (int b = 0; b < kBlocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < kBlock; ++s)
                    block.setSample (ch, s, 0.5f * std::sin (0.01f * (float) (b * kBlock + s)));
            p->processBlock (block, midi);
        }
        pump (20);
        loaded.push_back (std::move (p));
        resident.push_back (residentMiB());
    }

    std::printf ("  first instance:        %7.2f MiB\n", resident[1] - resident[0]);
    for (int i = 2; i <= instances; ++i)
        std::printf ("  instance %2d:           %7.2f MiB\n", i, resident[(size_t) i] - resident[(size_t) i - 1]);
    if (instances > 1)
        std::printf ("  each further (mean):   %7.2f MiB\n",
                     (resident[(size_t) instances] - resident[1]) / (double) (instances - 1));
    loaded.clear();
    return 0;
}

int runChild (const juce::StringArray& arguments)
{
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray command (exe);
    command.addArray (arguments);
    juce::ChildProcess child;
    if (! child.start (command))
        return 1;
    std::fputs (child.readAllProcessOutput().toRawUTF8(), stdout);
    std::fflush (stdout);
    return (int) child.getExitCode();
}
} // namespace

int main (int argc, char** argv)
{
    std::setlocale (LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    const juce::StringArray args (argv + 1, argc - 1);
    if (args[0] == "--make-state")
    {
        const auto state = makeDrawnState();
        return juce::File (args[1]).replaceWithData (state.getData(), state.getSize()) ? 0 : 1;
    }
    if (args[0] == "--measure")
        return measure (args[1].getIntValue(), args[2].isEmpty() ? juce::File() : juce::File (args[2]));

    const int instances = juce::jmax (2, args[0].getIntValue() > 0 ? args[0].getIntValue() : 8);
    const juce::TemporaryFile stateFile (".state");
    int failures = runChild ({ "--make-state", stateFile.getFile().getFullPathName() });

    std::printf ("Default state, %d instances:\n", instances);
    std::fflush (stdout);
    failures += runChild ({ "--measure", juce::String (instances) });
    std::printf ("100 drawn lanes, %d instances:\n", instances);
    std::fflush (stdout);
    failures += runChild ({ "--measure", juce::String (instances), stateFile.getFile().getFullPathName() });
    return failures == 0 ? 0 : 1;
}
