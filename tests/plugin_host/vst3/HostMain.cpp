// Entry of the host test program: pins the "C" locale, makes the framework usable without
// a display and, when a display exists (a bare Xvfb has no window manager), installs a
// tolerant X error handler as a full application would, so that an X error reported to
// the host process does not end it.
#include <clocale>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/XDisplay.h"

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's check at exit crashes in its own walk of the threads' dynamic TLS in this
// program (the module loaded, a child process started and ended): it skips that walk, which
// can only make it report more, never less. Options in LSAN_OPTIONS still take precedence.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    grs_test::prepareXDisplay();
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
