#pragma once

// A stand-in "xdg-open" first on the search path while it lives: a shell script that appends
// each argument it is started with, one per line, to its log, so that a test reads back
// exactly what the desktop opener would have been handed.

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace grs_test
{
class FakeOpener
{
public:
    // Writes the opener to `folder`/bin (created when missing) and puts that folder first on
    // the search path; the log is `folder`/xdg-open.log, written once the opener has run.
    explicit FakeOpener(const juce::File& folder)
        : bin(folder.getChildFile("bin")), logFile(folder.getChildFile("xdg-open.log"))
    {
        if (const char* path = std::getenv("PATH"))
            savedPath = juce::String(juce::CharPointer_UTF8(path));
        hadPath = std::getenv("PATH") != nullptr;

        // Line ends as the shell reads them (the framework writes "\r\n" unless told). The
        // whole log is written beside it and renamed into place, so that a test which sees
        // the log sees all of it: appending in place would let it read a log just created
        // and still empty.
        const auto script = "#!/bin/sh\nlog='" + logFile.getFullPathName() + "'\n"
                            + "{ if [ -f \"$log\" ]; then cat \"$log\"; fi; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
                            + " > \"$log.$$\" && mv -f \"$log.$$\" \"$log\"\n";
        ready = bin.createDirectory() && program().replaceWithText(script, false, false, "\n")
                && program().setExecutePermission(true);
        ::setenv("PATH", (bin.getFullPathName() + ":" + (hadPath ? savedPath : "/usr/bin:/bin")).toRawUTF8(), 1);
    }

    ~FakeOpener()
    {
        if (hadPath)
            ::setenv("PATH", savedPath.toRawUTF8(), 1);
        else
            ::unsetenv("PATH");
    }

    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // False when the opener could not be written.
    bool isReady() const { return ready; }

    juce::File program() const { return bin.getChildFile("xdg-open"); }
    const juce::File& log() const { return logFile; }

private:
    juce::File bin, logFile;
    juce::String savedPath;
    bool hadPath = false;
    bool ready = false;
};
} // namespace grs_test
