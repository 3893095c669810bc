#pragma once

// The X11 set-up a full framework application makes for itself and a test program must
// make by hand: Xlib thread support and a tolerant error handler, without which the first
// X error (a bare Xvfb has no window manager and answers some requests with BadAtom or
// BadWindow) ends the process. Xlib is loaded at run time, as the framework loads it, so
// programs that never open a window need no X library at link time.
#include <chrono>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>

namespace grs_test
{
namespace x_display_detail
{
inline void* xlib()
{
    static void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    return library;
}

inline int ignoreXError(void*, void*)
{
    return 0;
}
} // namespace x_display_detail

// Call first in main, before the framework touches the display.
inline void prepareXDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        return;
    void* x11 = x_display_detail::xlib();
    if (x11 == nullptr)
        return;
    if (auto* initThreads = reinterpret_cast<int (*)()>(dlsym(x11, "XInitThreads")))
        initThreads();
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (auto* setHandler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
        setHandler(x_display_detail::ignoreXError);
}

// Whether an X display can be opened now.
inline bool xDisplayAvailable()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == 0)
        return false;
    void* x11 = x_display_detail::xlib();
    if (x11 == nullptr)
        return false;
    auto* open = reinterpret_cast<void* (*) (const char*)>(dlsym(x11, "XOpenDisplay"));
    auto* close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    if (open == nullptr || close == nullptr)
        return false;
    // An X server that is resetting or busy can refuse a connection for a moment: try for half
    // a second before calling the display absent.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        if (void* connection = open(nullptr))
        {
            close(connection);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
// Moves the X pointer to a screen position (for code that asks the desktop where the
// mouse is, which synthesized events do not change). False without a display.
inline bool warpPointer(int x, int y)
{
    void* x11 = x_display_detail::xlib();
    if (x11 == nullptr)
        return false;
    auto* open = reinterpret_cast<void* (*) (const char*)>(dlsym(x11, "XOpenDisplay"));
    auto* close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto* rootWindow = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
    auto* warp = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, int, int, unsigned int, unsigned int,
                                          int, int)>(dlsym(x11, "XWarpPointer"));
    auto* sync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
    if (open == nullptr || close == nullptr || rootWindow == nullptr || warp == nullptr || sync == nullptr)
        return false;
    void* connection = open(nullptr);
    if (connection == nullptr)
        return false;
    warp(connection, 0, rootWindow(connection), 0, 0, 0, 0, x, y);
    sync(connection, 0);
    close(connection);
    return true;
}
} // namespace grs_test
