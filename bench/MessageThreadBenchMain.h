#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <clocale>

// Runs the registered benchmarks with the framework initialised and the calling thread as
// its message thread, as the editor model expects, in the "C" locale.
inline int runBenchmarksOnMessageThread(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
