#pragma once

// What a benchmark that opens the editor window needs before the framework starts: a
// display, a fresh HOME (so the window's property files stay out of the user's), no desktop
// session for the secret store, and the X set-up of a full application.
#include "tests/support/XDisplay.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The fresh HOME, for the program to remove at its end; null when the run cannot go on.
inline const char* prepareEditorBenchEnvironment(const char* program)
{
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::fprintf(stderr, "%s: needs a display (run it under Xvfb)\n", program);
        return nullptr;
    }
    static char home[] = "/tmp/grs-bench-home-XXXXXX";
    if (::mkdtemp(home) == nullptr)
        return nullptr;
    ::setenv("HOME", home, 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    grs_test::prepareXDisplay();
    return home;
}
