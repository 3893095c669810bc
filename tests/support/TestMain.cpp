// Entry point of every test program: pins the "C" locale so number formatting is
// the same everywhere, and initialises the framework so its classes (strings,
// value trees, timers, the message loop) are usable without a display. Where a display
// exists, prepares it as a full application would, for the tests that draw on it.
#include <clocale>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "XDisplay.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    grs_test::prepareXDisplay();
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
