#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <clocale>
#include <functional>

// Runs the registered benchmarks with the framework initialised and the calling thread as
// its message thread, as the editor model expects, in the "C" locale. A reporter, when
// given, receives the runs; `afterRuns` runs while the framework still exists (a summary).
inline int runBenchmarksOnMessageThread(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr,
                                        const std::function<void()>& afterRuns = {})
{
    std::setlocale(LC_ALL, "C");
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(reporter);
    if (afterRuns)
        afterRuns();
    benchmark::Shutdown();
    return 0;
}
