// Entry of the host test program: pins the "C" locale, makes the framework usable without
// a display and, when a display exists (a bare Xvfb has no window manager), installs a
// tolerant X error handler as a full application would, so that an X error reported to
// the host process does not end it.
#include <clocale>
#include <cstdlib>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
int ignoreXError (void*, void*)
{
    return 0;
}

void installTolerantXErrorHandler()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        setHandler (ignoreXError);
}
} // namespace

int main (int argc, char** argv)
{
    std::setlocale (LC_ALL, "C");
    ::testing::InitGoogleTest (&argc, argv);
    installTolerantXErrorHandler();
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
