#pragma once

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

// Reports the runs in the format the command line asks for, as the library's own reporter
// does, and keeps every benchmark's times for a summary printed after the runs.
class SummaryReporter final : public benchmark::BenchmarkReporter
{
public:
    // Reads --benchmark_format, --benchmark_color and --benchmark_counters_tabular (or their
    // environment variables) as the library does. Build it before benchmark::Initialize,
    // which takes the flags it knows off the command line.
    SummaryReporter(int argc, char** argv)
    {
        const auto format = flag(argc, argv, "benchmark_format", "console");
        console = format != "json" && format != "csv";
        if (format == "json")
        {
            output = std::make_unique<benchmark::JSONReporter>();
        }
        else if (format == "csv")
        {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
            output = std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
        }
        else
        {
            const auto color = flag(argc, argv, "benchmark_color", "auto");
            const auto* term = std::getenv("TERM");
            const bool colored = color == "auto" ? ::isatty(STDOUT_FILENO) != 0 && term != nullptr
                                                       && std::string_view(term) != "dumb"
                                                 : isTrue(color);
            const bool tabular = isTrue(flag(argc, argv, "benchmark_counters_tabular", "false"));
            output = std::make_unique<benchmark::ConsoleReporter>(
                static_cast<benchmark::ConsoleReporter::OutputOptions>(
                    (colored ? benchmark::ConsoleReporter::OO_Color : 0)
                    | (tabular ? benchmark::ConsoleReporter::OO_Tabular : 0)));
        }
    }

    bool ReportContext(const Context& context) override
    {
        return output->ReportContext(context);
    }
    void Finalize() override
    {
        output->Finalize();
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.error_occurred)
                continue;
            const auto name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            // Repeated runs (--benchmark_repetitions): their median stands for them; the
            // other aggregates (mean, deviation) are no time per iteration.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[name] = true;
            else if (run.run_type != Run::RT_Iteration || medians.count(name) != 0)
                continue;
            times[name] = run.GetAdjustedRealTime();
            cpuTimes[name] = run.GetAdjustedCPUTime();
        }
        output->ReportRuns(runs);
    }

    // Where the summary goes: under the console table, or to standard error when the output
    // is for a tool (JSON, CSV), which then reads nothing else on standard output.
    std::FILE* summaryStream() const
    {
        return console ? stdout : stderr;
    }

    // Real and CPU time per iteration, in the benchmark's own unit, by "function" or
    // "function/arguments".
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;

private:
    // The last "--name=value" on the command line, else the environment variable NAME, else
    // the fallback; "--name" alone is true.
    static std::string flag(int argc, char** argv, const std::string& name, const char* fallback)
    {
        std::string upper;
        for (const char c : name)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const char* fromEnvironment = std::getenv(upper.c_str());
        std::string value = fromEnvironment != nullptr ? fromEnvironment : fallback;

        const auto bare = "--" + name;
        for (int i = 1; i < argc; ++i)
        {
            const std::string_view arg(argv[i]);
            if (arg == bare)
                value = "true";
            else if (arg.substr(0, bare.size() + 1) == bare + "=")
                value = arg.substr(bare.size() + 1);
        }
        return value;
    }

    static bool isTrue(std::string value)
    {
        for (auto& c : value)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value != "false" && value != "no" && value != "off" && value != "0" && value != "f" && value != "n";
    }

    std::unique_ptr<benchmark::BenchmarkReporter> output;
    std::map<std::string, bool> medians;
    bool console = true;
};

// Prints a program's summary from the figures of its runs to the given stream.
using BenchmarkSummary = std::function<void(const SummaryReporter&, std::FILE*)>;

// The main of a benchmark program: runs what the command line selects, with every standard
// flag, then hands the figures and the stream for them to printSummary, when given (not
// called when nothing ran, e.g. for --benchmark_list_tests). defaultMinTimeSeconds, when
// given, is the program's minimum time per benchmark unless --benchmark_min_time or
// BENCHMARK_MIN_TIME sets another.
inline int runBenchmarksWithSummary(int argc, char** argv, const BenchmarkSummary& printSummary = {},
                                    double defaultMinTimeSeconds = 0.0)
{
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=" + std::to_string(defaultMinTimeSeconds);
    bool minTimeGiven = std::getenv("BENCHMARK_MIN_TIME") != nullptr;
    for (int i = 1; i < argc; ++i)
        minTimeGiven = minTimeGiven || std::string_view(argv[i]).substr(0, 21) == "--benchmark_min_time=";
    if (defaultMinTimeSeconds > 0.0 && ! minTimeGiven)
        args.insert(args.begin() + (args.empty() ? 0 : 1), minTime.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    SummaryReporter reporter(count, args.data());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (printSummary && ! reporter.times.empty())
        printSummary(reporter, reporter.summaryStream());
    benchmark::Shutdown();
    return 0;
}
