/*
 * Runs the plugin and its editor inside a test as a host would. The harness owns the processor,
 * puts the editor in a test window, and can feed audio from a thread of its own while the test
 * thread pumps messages. The editor's tick is stopped on opening, so window time moves by tick()
 * until resumeTimer() is called. Closing the editor keeps the processor, so a test can reopen it
 * or save and restore state in between.
 */
#include "EditorHarness.h"

#include "MessagePump.h"
#include "ProcessorProbe.h"
#include "TreeBytes.h"

#include "services/community/CommunityCatalogStore.h"
#include "services/community/KorvelAuthStore.h"
#include "services/community/KorvelCommunityClient.h"
#include "services/preset_library/PresetLibraryIndex.h"

#include <chrono>
#include <cmath>

namespace grs_test
{
// The harness keeps a share of the secret items, so it can still ask whether they are held after
// the store has gone to the processor.
EditorHarness::EditorHarness(bool openNow) : secretItems(std::make_shared<MemorySecretStore::Items>())
{
    plugin = std::make_unique<PluginAudioProcessor>();
    // Swapped in before any editor exists, so the window reads its sign-in from memory from the
    // start.
    ProcessorProbe::authStore(*plugin) = std::make_unique<Service::KorvelAuthStore>(
        std::make_unique<MemorySecretStore>(secretItems));
    plugin->setPlayConfigDetails(2, 2, kSampleRate, kBlockSize);
    plugin->prepareToPlay(kSampleRate, kBlockSize);
    if (openNow)
        open();
}

EditorHarness::~EditorHarness()
{
    // The order matters: the audio thread uses the processor, so it is joined first, and the
    // editor goes before the window that shows it and the processor that made it.
    stopAudio();
    close();
    hostWindow = nullptr;
    plugin->releaseResources();
    plugin = nullptr;
    // Whatever the closed window left in the message queue runs while the folder still exists.
    pumpMessages(5);
}

PluginProcessorEditor& EditorHarness::editor()
{
    if (openEditor == nullptr)
        ADD_FAILURE() << "no editor is open";
    return *static_cast<PluginProcessorEditor*>(openEditor.get());
}

void EditorHarness::open()
{
    close();
    // The processor hands back its active editor if it still has one, so the close() above is what
    // makes this a new one.
    openEditor.reset(plugin->createEditorIfNeeded());
    if (openEditor == nullptr)
    {
        ADD_FAILURE() << "createEditor gave no editor";
        return;
    }
    // The window outlives a closed editor and is only resized for the next one.
    if (hostWindow == nullptr)
        hostWindow = std::make_unique<TestWindow>(openEditor->getWidth(), openEditor->getHeight());
    hostWindow->content().setSize(openEditor->getWidth(), openEditor->getHeight());
    hostWindow->add(*openEditor, openEditor->getLocalBounds());
    // Time is the test's: only tick() advances the window's tick.
    EditorProbe::stopTickClock(editor());
    hostWindow->focus(*openEditor);
    // The window reads the catalog and the stored sign-in on the community worker: tests
    // start from what it has read, unless they hold the secret store's answers back.
    auto& e = editor();
    // A store or client that does not exist counts as read. A non-empty installation id is the
    // sign that the sign-in has arrived; while the secrets are held, only the catalog is waited
    // for.
    const auto read = [&] {
        auto* catalog = EditorProbe::catalogStore(e);
        auto* client = EditorProbe::communityClient(e);
        return (catalog == nullptr || catalog->isLoaded())
               && (secretItems->isHeld() || client == nullptr || client->getInstallationId().isNotEmpty());
    };
    if (! pumpUntil(read, 10000))
        ADD_FAILURE() << "the window did not read its catalog and sign-in";
}

bool EditorHarness::waitForLibrary(int timeoutMs)
{
    auto* index = EditorProbe::libraryIndex(editor());
    // Without an index there is nothing to wait for, so the result is true; false means the
    // rebuild outlasted the timeout.
    return index == nullptr || pumpUntil([index] { return ! index->isRebuilding(); }, timeoutMs);
}

void EditorHarness::close()
{
    if (openEditor == nullptr)
        return;
    // As a host does: the processor forgets the editor before it goes.
    plugin->editorBeingDeleted(openEditor.get());
    openEditor = nullptr;
}

//==============================================================================
void EditorHarness::startAudio(double level)
{
    // Assigning to a std::thread that is still joinable ends the program, so an earlier run is
    // joined first.
    stopAudio();
    audioLevel.store(level);
    // Set before the thread starts, because its loop tests the flag before the first block.
    audioRunning.store(true);
    // The hook is copied here, so changing audioThreadHook later does not affect a running thread.
    audioThread = std::thread([this, hook = audioThreadHook] {
        juce::AudioBuffer<float> buffer(2, kBlockSize);
        juce::MidiBuffer midi;
        // A 1 kHz square: its peak is exactly the level.
        constexpr int kHalfPeriod = (int) (kSampleRate / 2000.0);
        // Kept outside the block loop so the wave runs on across block edges. At a rate of 48000,
        // for example, it would be 24 samples up and 24 down.
        int position = 0;
        const auto blockTime = std::chrono::microseconds((long long) (1.0e6 * kBlockSize / kSampleRate));
        auto next = std::chrono::steady_clock::now();
        while (audioRunning.load())
        {
            // Read once per block, so a new level takes effect at a block edge.
            const double level = audioLevel.load();
            for (int i = 0; i < kBlockSize; ++i, position = (position + 1) % (2 * kHalfPeriod))
            {
                // The buffer is refilled for each block because processBlock writes its output
                // over the input.
                const auto v = (float) (position < kHalfPeriod ? level : -level);
                buffer.setSample(0, i, v);
                buffer.setSample(1, i, v);
            }
            // The hook gets the number of blocks finished so far, before the next one runs. The
            // count is not reset here, so it runs on after a restart.
            if (hook)
                hook(blocks.load());
            plugin->processBlock(buffer, midi);
            blocks.fetch_add(1);
            // Deadlines are absolute, so processing time does not add up as drift; after a late
            // block the thread skips sleeping until it has caught up.
            next += blockTime;
            std::this_thread::sleep_until(next);
        }
        // -1 tells the hook, still on the audio thread, that no more blocks follow.
        if (hook)
            hook(-1);
    });
}

void EditorHarness::stopAudio()
{
    // Does nothing harmful when no thread runs. After the join no further processBlock call comes
    // from here.
    audioRunning.store(false);
    if (audioThread.joinable())
        audioThread.join();
}

bool EditorHarness::waitForBlocks(long n, int timeoutMs)
{
    // Counts from now: with 100 blocks done and n = 5 it waits for 105. Without running audio it
    // times out.
    const long until = blocks.load() + n;
    return pumpUntil([&] { return blocks.load() >= until; }, timeoutMs);
}

//==============================================================================
namespace
{
// Searches depth first, a child before its own children, and the first match wins when names
// repeat. The root itself is not tested.
juce::Component* findIn(juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findIn(*child, name))
            return found;
    }
    return nullptr;
}
} // namespace

juce::Component* EditorHarness::find(const juce::String& name)
{
    return openEditor != nullptr ? findIn(*openEditor, name) : nullptr;
}

juce::String EditorHarness::tooltipOf(const juce::Component& component)
{
    // TooltipClient is a separate base class, hence the cross cast; its getTooltip() is not const,
    // hence the const_cast.
    if (auto* client = dynamic_cast<const juce::TooltipClient*>(&component))
        return const_cast<juce::TooltipClient*>(client)->getTooltip();
    return {};
}

juce::Rectangle<int> EditorHarness::boundsInEditor(const juce::Component& component)
{
    // getBounds() is relative to the parent, so the conversion starts from the parent and not from
    // the component.
    return editor().getLocalArea(component.getParentComponent(), component.getBounds());
}

juce::Component* EditorHarness::waitForComponentVisible(const juce::String& name, int timeoutMs)
{
    // Looked up anew on each poll, as the component may be created or replaced during the wait.
    // isShowing() also requires its parents to be visible.
    const auto showing = [&]() -> juce::Component* {
        auto* component = find(name);
        return component != nullptr && component->isShowing() ? component : nullptr;
    };
    return pumpUntil([&] { return showing() != nullptr; }, timeoutMs) ? showing() : nullptr;
}

bool EditorHarness::key(const juce::KeyPress& key)
{
    // The argument true counts focus on a child, so a focused text field inside the editor keeps
    // it.
    if (openEditor != nullptr && ! openEditor->hasKeyboardFocus(true))
        hostWindow->focus(*openEditor);
    return hostWindow->key(key);
}

//==============================================================================
void EditorHarness::tick(int count)
{
    // The editor is checked before each tick, so the loop ends if one of them closes it.
    for (int i = 0; i < count && openEditor != nullptr; ++i)
        EditorProbe::tick(editor());
}

void EditorHarness::resumeTimer()
{
    if (openEditor != nullptr)
        EditorProbe::startTickClock(editor());
}

void EditorHarness::pump(int milliseconds)
{
    pumpMessages(milliseconds);
}

juce::MemoryBlock EditorHarness::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    return state;
}

void EditorHarness::restoreState(const juce::MemoryBlock& state)
{
    plugin->setStateInformation(state.getData(), (int) state.getSize());
}

std::vector<juce::ValueTree> EditorHarness::savedTrees()
{
    return treesFromBytes(saveState());
}

// Takes a new snapshot of the state on each call and returns the first tree of the type, or an
// invalid tree if there is none.
juce::ValueTree EditorHarness::savedTree(const juce::String& type)
{
    for (const auto& tree : savedTrees())
        if (tree.hasType(type))
            return tree;
    return {};
}
} // namespace grs_test
