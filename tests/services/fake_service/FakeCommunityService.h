#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace grs_test
{
/** Runs the scripted stand-in of the community service (fake_community_service.py) as
    a child process on 127.0.0.1 and talks to its control requests. One per test. */
class FakeCommunityService
{
public:
    FakeCommunityService();
    /** With extra command-line arguments for the script (e.g. "--tls-cert", path). */
    explicit FakeCommunityService(const juce::StringArray& extraArguments);
    /** Closes the child's standard input, which ends it, and waits for it. */
    ~FakeCommunityService();

    FakeCommunityService(const FakeCommunityService&) = delete;
    FakeCommunityService& operator=(const FakeCommunityService&) = delete;

    bool isRunning() const { return port > 0; }
    int getPort() const { return port; }
    /** "http://127.0.0.1:<port>". */
    juce::String getBaseUrl() const;

    /** Appends replies (one object or an array of them) for a method and path. */
    bool scriptReplies(const juce::String& method, const juce::String& path, const juce::var& replies);
    /** Same, with the replies written as JSON text. */
    bool script(const juce::String& method, const juce::String& path, const juce::String& repliesJson);

    /** The requests seen so far, oldest first (an array of objects). */
    juce::var requests() const;
    /** How many of them went to the path. */
    int requestsTo(const juce::String& path) const;
    /** Answers every request held open by a "hold" reply. */
    bool release();
    /** Forgets every script and the log. */
    bool reset();

private:
    bool control(const juce::String& method, const juce::String& path, const juce::String& body,
                 juce::String& replyBody) const;

    pid_t pid = -1;
    int stdinFd = -1;
    int stdoutFd = -1;
    int port = 0;
};

/** A port on 127.0.0.1 where nothing listens, kept bound (without listening) for the
    life of the object so that no other test's service can take it meanwhile. */
class ClosedPort
{
public:
    ClosedPort();
    int getPort() const { return port; }
    /** "http://127.0.0.1:<port>". */
    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String(port); }

private:
    juce::StreamingSocket socket;
    int port = 9;
};

/** A header of a logged request, matched without regard to case; empty when absent. */
juce::String headerOf(const juce::var& request, const juce::String& name);
/** Whether a logged request carries the header at all. */
bool hasHeader(const juce::var& request, const juce::String& name);
} // namespace grs_test
