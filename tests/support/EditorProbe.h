#pragma once

#include "editor/PluginProcessorEditor.h"

namespace grs_test
{
/** The parts of an editor window that only tests look into: its meter, its services and
    its tick, which a test runs itself in place of the 16 ms timer (injected time). */
struct EditorProbe
{
    using E = PluginProcessorEditor;

    static const InputLevelMeter& meter(const E& e) noexcept { return e.inputMeter; }
    static Service::KorvelCommunityClient* communityClient(E& e) noexcept { return e.communityClient.get(); }
    static Service::CommunityCatalogStore* catalogStore(E& e) noexcept { return e.catalogStore.get(); }
    static Service::PresetLibraryIndex* libraryIndex(E& e) noexcept { return e.libraryIndex.get(); }
    static Service::PresetBrowserController* topBrowserController(E& e) noexcept
    {
        return e.topBrowserController.get();
    }
    static Service::PresetBrowserController* laneBrowserController(E& e) noexcept
    {
        return e.laneBrowserController.get();
    }
    static Service::KorvelAuthStore* authStore(E& e) noexcept { return e.authStore; }
    // The status line's sources, for tests that stand in for panels built elsewhere.
    static status_line::Sources& statusSources(E& e) noexcept { return e.statusSources; }

    static void requestUpload(E& e, Service::PresetBrowserController& controller, E::UploadReport report)
    {
        e.requestUpload(controller, std::move(report));
    }
    // The whole-preset browser, null until first shown.
    static Gui::PresetBrowserPanel* topBrowserPanel(E& e) noexcept { return e.topBrowserPanel.get(); }
    // The curve browser, null until first shown.
    static Gui::PresetBrowserPanel* laneBrowserPanel(E& e) noexcept { return e.laneBrowserPanel.get(); }

    // What the "Save Curve Preset" chooser does with the file it was given.
    static void saveLaneAsCurvePreset(E& e, const juce::File& file, int laneId)
    {
        e.saveLaneAsCurvePreset(file, laneId);
    }

    // One run of the window's tick.
    static void tick(E& e) { e.timerCallback(); }
    // The tick's own clocks (the display refresh and the timer standing in for it).
    static void stopTickClock(E& e) { e.stopTickClock(); }
    static void startTickClock(E& e) { e.startTickClock(); }
    static bool isTickTimerRunning(E& e) { return e.isTimerRunning(); }

    // The modulator slots: the slot whose card is open (-1 none), the chip menu as a right
    // click shows it, and its items run as the menu's callback runs them.
    static int openSlot(const E& e) noexcept { return e.openSlot; }
    static juce::PopupMenu slotChipMenu(E& e, int slot) { return e.buildSlotChipMenu(slot); }
    static void runSlotChipMenuItem(E& e, int slot, int itemId) { e.runSlotChipMenuItem(slot, itemId); }

    // The sign-in, account and update dialogs while open, else nullptr.
    static Gui::DeviceAuthOverlay* deviceAuthOverlay(E& e) noexcept { return e.deviceAuthOverlay.get(); }
    static ManageAccountOverlay* accountOverlay(E& e) noexcept { return e.accountOverlay.get(); }
    static UpdateCheckOverlay* updateOverlay(E& e) noexcept { return e.updateOverlay.get(); }
    static update_check::UpdateCheckThread* updateThread(E& e) noexcept { return e.updateThread.get(); }
    // The host name that goes into the device name of a sign-in.
    static void setHostName(E& e, const juce::String& name)
    {
        e.hostNameSource = [name] { return name; };
    }
};
} // namespace grs_test
