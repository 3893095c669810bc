#pragma once

namespace juce
{
// The framework's own step of its message loop, declared only in its message manager's
// source: dispatches one waiting event; when none waits it returns false at once, or, asked
// not to return, sleeps until one comes, as a host's own loop does.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
