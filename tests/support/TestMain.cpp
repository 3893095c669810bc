// Entry point of every test program: pins the "C" locale so number formatting is
// the same everywhere, and initialises the framework so its classes (strings,
// value trees, timers, the message loop) are usable without a display.
#include <clocale>

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    return RUN_ALL_TESTS();
}
