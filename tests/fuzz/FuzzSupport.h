#pragma once

// What every fuzz target shares: the framework set up once per process as the plug-in
// finds it (the "C" locale, the message thread), a property check that fails the input,
// and a folder of its own for the targets that read from or write to disk.
#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

#include <unistd.h>

namespace grs_fuzz
{
/** Once per process, before the first input: the framework initialised and this thread
    made its message thread, as a host's thread is for the plug-in. */
void initialiseFramework();

/** Runs the messages posted so far (and those they post), without waiting for more. */
void runPostedMessages();

/** Runs the message loop until the condition holds or the time runs out; whether it held. */
bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds);

/** A fresh folder for the process, deleted at exit. Targets that write files keep them in
    it, so a run leaves nothing behind and never touches the user's files. */
const juce::File& scratchFolder();

/** Starts a request whose one result is posted to this thread, and runs the message loop
    until it came; a result that never comes fails the input. */
template <typename Result>
Result awaitResult(const std::function<void(std::function<void(Result)>)>& request, int timeoutMilliseconds);

[[noreturn]] inline void propertyFailed(const char* condition, const char* file, int line, const char* detail)
{
    std::fprintf(stderr, "fuzz property failed: %s (%s:%d) %s\n", condition, file, line, detail);
    std::fflush(stderr);
    std::abort();
}
} // namespace grs_fuzz

/** A property of the reader: a failed one ends the run as a crash would, with the input kept. */
#define GRS_FUZZ_CHECK(condition, detail)                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! (condition))                                                                                             \
            ::grs_fuzz::propertyFailed(#condition, __FILE__, __LINE__, juce::String(detail).toRawUTF8());             \
    } while (false)

template <typename Result>
Result grs_fuzz::awaitResult(const std::function<void(std::function<void(Result)>)>& request, int timeoutMilliseconds)
{
    std::optional<Result> result;
    request([&result](Result r) { result = std::move(r); });
    GRS_FUZZ_CHECK(pumpUntil([&] { return result.has_value(); }, timeoutMilliseconds), "no result came");
    return std::move(*result);
}
