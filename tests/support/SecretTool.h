#pragma once

// The desktop secret service as its command-line tool sees it, for tests that run in a
// private keyring session (tests/services/secret_store/run-with-keyring.sh).

#include <juce_core/juce_core.h>

#include <optional>

namespace grs_test
{
// Runs a command and returns its standard output, or nothing when it failed.
inline std::optional<juce::String> runCommand(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start(command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish(20000);
    if (process.getExitCode() != 0)
        return std::nullopt;
    return output;
}

// The sign-in item stored under `key`, or nothing.
inline std::optional<juce::String> keyringLookup(const juce::String& key)
{
    return runCommand({ "secret-tool", "lookup", "service", "com.korvel.auth", "key", key });
}
} // namespace grs_test
