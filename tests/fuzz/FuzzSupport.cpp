#include "FuzzSupport.h"

#include "support/SystemQueueStep.h"

#include <clocale>

namespace grs_fuzz
{
namespace
{
// Never shut down: the framework's own statics go at exit in an order of their own, before
// a shutdown run from there would reach them. The targets' fixtures (processors, clients)
// are statics made after it, so they go first.
juce::ScopedJuceInitialiser_GUI* framework = nullptr;

/** The folder of the process, deleted when the process ends. */
struct ScratchFolder
{
    ScratchFolder()
        : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("grs-fuzz-" + juce::String(static_cast<int>(::getpid()))))
    {
        folder.deleteRecursively();
        folder.createDirectory();
        // The user folders (settings, catalog, libraries) all lie below HOME: keep them in here.
        ::setenv("HOME", folder.getChildFile("home").getFullPathName().toRawUTF8(), 1);
        folder.getChildFile("home").createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder;
};
} // namespace

void initialiseFramework()
{
    if (framework != nullptr)
        return;
    std::setlocale(LC_ALL, "C");
    scratchFolder();
    framework = new juce::ScopedJuceInitialiser_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

void runPostedMessages()
{
    // Without the framework's loop, which sleeps a millisecond whenever nothing waits: a
    // message posted from inside one runs too.
    for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMilliseconds);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

const juce::File& scratchFolder()
{
    static const ScratchFolder scratch;
    return scratch.folder;
}
} // namespace grs_fuzz
