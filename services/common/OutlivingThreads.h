#pragma once

namespace Service
{
/** A count of the threads that may outlive their owner (a request left to finish when its
    window closed). When the module unloads (the host lets go of the plug-in, or the process
    ends), its static data goes first and waits, at most kUnloadWaitMs, for the count to reach
    0: a thread still running then would run code that is no longer mapped. Any thread. */
class OutlivingThreads
{
public:
    static constexpr int kUnloadWaitMs = 5000;

    /** Before the thread is started. */
    static void started();
    /** The thread's last step (also when it could not be started). */
    static void ended();
    /** How many are running now. */
    static int running();
};
} // namespace Service
