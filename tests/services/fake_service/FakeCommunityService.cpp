/*
 * Starts a Python script as a child process, learns its port from the first line it prints, and
 * then steers it over short HTTP exchanges on the loopback address. Both pipes belong to the
 * object: the child's output carries the port line, and closing its input in the destructor ends
 * it. Scripting, log queries and resets go through control(), which opens a new connection for
 * each call. A start that fails leaves the port at 0, so isRunning() must be checked before the
 * rest is used.
 */
#include "FakeCommunityService.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace grs_test
{
namespace
{
// Returns the line without its newline, or an empty string on timeout, end of file or error; a
// partial line is dropped. Reading byte by byte leaves whatever follows the newline in the pipe.
juce::String readLine(int fd, int timeoutMs)
{
    juce::String line;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        // The unsigned subtraction keeps the remaining time right even when the millisecond
        // counter wraps between the two readings.
        const auto remaining = (int) (deadline - juce::Time::getMillisecondCounter());
        if (remaining <= 0)
            return {};
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, remaining) <= 0)
            continue;
        char c = 0;
        const auto got = ::read(fd, &c, 1);
        if (got <= 0)
            return {};
        if (c == '\n')
            return line;
        line += juce::String::charToString((juce::juce_wchar)(unsigned char) c);
    }
}
} // namespace

FakeCommunityService::FakeCommunityService() : FakeCommunityService(juce::StringArray()) {}

FakeCommunityService::FakeCommunityService(const juce::StringArray& extraArguments)
{
    int in[2] = { -1, -1 };
    int out[2] = { -1, -1 };
    // Close-on-exec, so that a later child holds no copy of this child's stdin.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0 and 1 do not inherit close-on-exec, so the child keeps these two while the
    // pipe's original descriptors close when the script starts.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);

    const juce::String python = GRS_FAKE_SERVICE_PYTHON;
    const juce::String script = GRS_FAKE_SERVICE_SCRIPT;
    juce::StringArray arguments { python, script };
    arguments.addArray(extraArguments);
    // The pointers lead into the strings held by arguments, which must stay unchanged until the
    // spawn call returns. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.toRawUTF8()));
    argv.push_back(nullptr);
    const auto spawned = posix_spawn(&pid, python.toRawUTF8(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps just its own ends. Had it kept the child's output end open, a child that
    // died early would give no end of file, and readLine would wait out its 20 seconds.
    stdinFd = in[1];
    stdoutFd = out[0];
    if (spawned != 0)
    {
        pid = -1;
        return;
    }

    const auto line = readLine(stdoutFd, 20000);
    if (line.startsWith("PORT "))
        port = line.fromFirstOccurrenceOf("PORT ", false, false).getIntValue();
}

FakeCommunityService::~FakeCommunityService()
{
    // Closing the input comes first, as it is what tells the child to end. The loop then waits up
    // to 500 times 10 ms, about 5 seconds, before the child is killed and reaped.
    if (stdinFd >= 0)
        ::close(stdinFd);
    if (pid > 0)
    {
        int status = 0;
        for (int i = 0; i < 500; ++i)
        {
            if (::waitpid(pid, &status, WNOHANG) == pid)
            {
                // Marks the child as reaped, so that the kill below cannot hit a process that has
                // since been given the same id.
                pid = -1;
                break;
            }
            juce::Thread::sleep(10);
        }
        if (pid > 0)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    if (stdoutFd >= 0)
        ::close(stdoutFd);
}

juce::String FakeCommunityService::getBaseUrl() const
{
    return "http://127.0.0.1:" + juce::String(port);
}

bool FakeCommunityService::control(const juce::String& method, const juce::String& path, const juce::String& body,
                                   juce::String& replyBody) const
{
    juce::StreamingSocket socket;
    if (! socket.connect("127.0.0.1", port, 5000))
        return false;

    juce::String request;
    // HTTP/1.0 lets the end of the connection mark the end of the reply, which the read loop
    // relies on. The length is in UTF-8 bytes, not characters: "é" counts as 2.
    request << method << " " << path << " HTTP/1.0\r\n"
            << "Host: 127.0.0.1\r\n"
            << "Content-Length: " << (int) body.getNumBytesAsUTF8() << "\r\n\r\n"
            << body;
    const auto bytes = request.getNumBytesAsUTF8();
    if (socket.write(request.toRawUTF8(), (int) bytes) != (int) bytes)
        return false;

    juce::MemoryOutputStream reply;
    char buffer[8192];
    for (;;)
    {
        // The 10 seconds apply to each wait, not to the whole reply. On a timeout, what has
        // arrived so far is still evaluated below.
        if (socket.waitUntilReady(true, 10000) != 1)
            break;
        const auto got = socket.read(buffer, sizeof(buffer), false);
        if (got <= 0)
            break;
        reply.write(buffer, (size_t) got);
    }

    const auto text = reply.toUTF8();
    replyBody = text.fromFirstOccurrenceOf("\r\n\r\n", false, false);
    return text.startsWith("HTTP/1.1 200") || text.startsWith("HTTP/1.0 200");
}

bool FakeCommunityService::scriptReplies(const juce::String& method, const juce::String& path, const juce::var& replies)
{
    auto script = std::make_unique<juce::DynamicObject>();
    script->setProperty("method", method);
    script->setProperty("path", path);
    script->setProperty("replies", replies);
    juce::String ignored;
    return control("POST", "/__fake/script", juce::JSON::toString(juce::var(script.release()), true), ignored);
}

bool FakeCommunityService::script(const juce::String& method, const juce::String& path, const juce::String& repliesJson)
{
    juce::var replies;
    if (juce::JSON::parse(repliesJson, replies).failed())
        return false;
    return scriptReplies(method, path, replies);
}

juce::var FakeCommunityService::requests() const
{
    juce::String body;
    // A failed exchange looks like an empty log, so requestsTo() gives 0 for it as well.
    if (! control("GET", "/__fake/log", {}, body))
        return juce::var(juce::Array<juce::var>());
    return juce::JSON::parse(body);
}

int FakeCommunityService::requestsTo(const juce::String& path) const
{
    const auto log = requests();
    int count = 0;
    if (const auto* entries = log.getArray())
        for (const auto& request : *entries)
            count += request["path"].toString() == path ? 1 : 0;
    return count;
}

bool FakeCommunityService::release()
{
    juce::String ignored;
    return control("POST", "/__fake/release", {}, ignored);
}

bool FakeCommunityService::reset()
{
    juce::String ignored;
    return control("POST", "/__fake/reset", {}, ignored);
}

// Port 0 lets the system pick a free one. If binding fails, port keeps the 9 it was initialised
// with.
ClosedPort::ClosedPort()
{
    // Bound but not listening: a connection is refused at once.
    if (socket.bindToPort(0, "127.0.0.1"))
        port = socket.getBoundPort();
}

juce::String headerOf(const juce::var& request, const juce::String& name)
{
    // Repeated headers are joined in their order, "a" and "b" giving "a,b". A header with an empty
    // value looks the same as a missing one here; hasHeader() tells them apart.
    juce::StringArray values;
    if (auto* headers = request.getProperty("headers", {}).getArray())
        for (const auto& pair : *headers)
            if (pair[0].toString().equalsIgnoreCase(name))
                values.add(pair[1].toString());
    return values.joinIntoString(",");
}

bool hasHeader(const juce::var& request, const juce::String& name)
{
    if (auto* headers = request.getProperty("headers", {}).getArray())
        for (const auto& pair : *headers)
            if (pair[0].toString().equalsIgnoreCase(name))
                return true;
    return false;
}
} // namespace grs_test
