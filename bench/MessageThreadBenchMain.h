#pragma once

#include "SummaryReporter.h"

#include <juce_events/juce_events.h>

#include <clocale>

// Runs the registered benchmarks as runBenchmarksWithSummary does, with the framework
// initialised and the calling thread as its message thread, as the editor model expects, in
// the "C" locale. printSummary, when given, runs while the framework still exists.
inline int runBenchmarksOnMessageThread(int argc, char** argv, const BenchmarkSummary& printSummary = {})
{
    std::setlocale(LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return runBenchmarksWithSummary(argc, argv, printSummary);
}
