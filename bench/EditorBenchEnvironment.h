#pragma once

// What a benchmark that opens the editor window needs before the framework starts: a
// display, a fresh HOME (so the window's property files stay out of the user's), no desktop
// session for the secret store, and the X set-up of a full application.
#include "tests/support/XDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// The frame of such a benchmark: the "C" locale, the environment above, the framework with
// the calling thread as its message thread while body runs, and the fresh HOME removed at
// the end. The program's exit status: body's, or 1 when the run cannot go on.
template <typename Body>
int runEditorBench(const char* program, Body&& body)
{
    std::setlocale(LC_ALL, "C");
    const char* home = prepareEditorBenchEnvironment(program);
    if (home == nullptr)
        return 1;
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        status = body();
    }
    juce::File(home).deleteRecursively();
    return status;
}

// The processor's editor in host, shown on the desktop as a host's window holds it.
inline std::unique_ptr<juce::AudioProcessorEditor> openEditorIn(juce::Component& host, juce::AudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    host.setBounds(8, 8, editor->getWidth(), editor->getHeight());
    host.addAndMakeVisible(*editor);
    host.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    host.setVisible(true);
    return editor;
}

// Closes what openEditorIn opened, telling the processor first, as a host does.
inline void closeEditorIn(juce::Component& host, juce::AudioProcessor& processor,
                          std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted(editor.get());
    editor = nullptr;
    host.removeFromDesktop();
}
