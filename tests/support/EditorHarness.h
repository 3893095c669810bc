#pragma once

// The editor test harness: the real processor and its real editor window on the virtual X
// server, for the tests of every screen of the window. It gives the test
//   - a fresh home folder (property files, presets, catalog) and a secret store in memory,
//   - the processor, prepared, with audio run block by block on a thread of its own,
//   - the editor inside a desktop window whose peer takes the mouse and key events, so
//     they follow the framework's own route,
//   - look-ups of components by name, their tooltips, texts and bounds,
//   - the window's tick run by the test itself (injected time) and the message loop pumped,
//   - the host state saved and restored.
// Tests derive their fixture from EditorTest (which skips without a display, and fails in CI).

#include "EditorProbe.h"
#include "MemorySecretStore.h"
#include "Screen.h"
#include "TempHome.h"

#include "editor/PluginProcessorEditor.h"
#include "plugin/PluginAudioProcessor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace grs_test
{
class EditorHarness
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 512;

    // Builds and prepares the processor; opens the editor unless told not to (a test that
    // prepares files or secrets first opens it itself).
    explicit EditorHarness(bool openNow = true);
    ~EditorHarness();

    EditorHarness(const EditorHarness&) = delete;
    EditorHarness& operator=(const EditorHarness&) = delete;

    //==============================================================================
    PluginAudioProcessor& processor() { return *plugin; }
    // The open editor; the test fails when none is open.
    PluginProcessorEditor& editor();
    bool isOpen() const { return openEditor != nullptr; }
    TestWindow& window() { return *hostWindow; }
    const TempHome& home() const { return tempHome; }
    // The items of the processor's secret store (the refresh token under "refresh_token").
    MemorySecretStore::Items& secrets() { return *secretItems; }

    // Opens the editor as a host does (createEditor) inside the desktop window, shows it
    // and gives it the keyboard focus; closes an open one first.
    void open();
    void close();

    //==============================================================================
    // Audio: blocks of a 1 kHz square of the given peak level, paced at about real time, on
    // a thread of its own. The level may change while it runs.
    void startAudio(double level);
    void setAudioLevel(double level) { audioLevel.store(level); }
    void stopAudio();
    long blocksProcessed() const { return blocks.load(); }
    // Set before startAudio: runs on the audio thread before each block with the number of
    // blocks run so far, and once with -1 after the last (a test's real-time probes start
    // and stop there).
    std::function<void(long block)> audioThreadHook;
    // Waits, pumping the message loop, until n more blocks have run.
    bool waitForBlocks(long n, int timeoutMs = 5000);

    //==============================================================================
    // Components of the editor by name (the first in depth-first order), or nullptr.
    juce::Component* find(const juce::String& name);
    template <typename T>
    T* find(const juce::String& name)
    {
        return dynamic_cast<T*>(find(name));
    }
    static juce::String tooltipOf(const juce::Component& component);
    // A component's bounds in the editor's coordinates.
    juce::Rectangle<int> boundsInEditor(const juce::Component& component);
    // Waits, pumping the message loop, until a component of this name is showing in the
    // editor (an overlay opened, a card shown); it, or nullptr after the time-out.
    juce::Component* waitForComponentVisible(const juce::String& name, int timeoutMs = 5000);
    template <typename T>
    T* waitForComponentVisible(const juce::String& name, int timeoutMs = 5000)
    {
        return dynamic_cast<T*>(waitForComponentVisible(name, timeoutMs));
    }

    // Mouse and keys through the window's peer.
    void click(juce::Component& component) { hostWindow->click(component); }
    void moveTo(juce::Component& component) { hostWindow->moveTo(component); }
    // A key goes to the component with keyboard focus; when the focus is outside the editor
    // (a late focus event of the X server can hand it back to the host window) the editor
    // takes it first.
    bool key(const juce::KeyPress& key);

    //==============================================================================
    // Runs the editor's tick `count` times, as 16 ms of time passing each. The window's own
    // clocks (the display refresh it rides, the timer standing in) are stopped when it opens,
    // so nothing else moves it; resumeTimer starts them again (for a test of the window as it
    // runs on its own).
    void tick(int count = 1);
    void resumeTimer();
    void pump(int milliseconds);
    // Waits, pumping the message loop, until the library rescan that opening a browser
    // starts on a worker has delivered its rows; false on a time-out.
    bool waitForLibrary(int timeoutMs = 10000);

    juce::MemoryBlock saveState();
    void restoreState(const juce::MemoryBlock& state);
    // The trees of the saved host state ("PARAMETERS", "PluginSettings", "LaneMixer", ...).
    std::vector<juce::ValueTree> savedTrees();
    juce::ValueTree savedTree(const juce::String& type);

private:
    TempHome tempHome;
    std::shared_ptr<MemorySecretStore::Items> secretItems;
    std::unique_ptr<PluginAudioProcessor> plugin;
    std::unique_ptr<TestWindow> hostWindow;
    std::unique_ptr<juce::AudioProcessorEditor> openEditor;

    std::atomic<double> audioLevel { 0.0 };
    std::atomic<bool> audioRunning { false };
    std::atomic<long> blocks { 0 };
    std::thread audioThread;
};

// A test of the editor window: needs a display (see ScreenTest).
class EditorTest : public ScreenTest
{
};
} // namespace grs_test
