#pragma once

#include <functional>

namespace grs_test
{
// Runs the message loop of the calling (message) thread for the given time.
void pumpMessages(int milliseconds);

// Runs the message loop until the condition holds or the time-out passes;
// returns whether the condition held.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

// Runs the message loop until the calls posted to it before this one have run (a hand-over
// the framework posts, an asynchronous update already triggered); returns whether they did
// within the time-out.
bool pumpPostedCalls(int timeoutMilliseconds = 5000);
} // namespace grs_test
