#pragma once

// The lane mixer as the curve-editor panel runs it: a real lane model, controller and undo
// manager, the panel active in a desktop window, events sent through the window's peer.

#include "editor_model/controllers/CurveEditorController.h"
#include "panels/LaneMixerPanel.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

#include <memory>

namespace lane_mixer_test
{
using transfer_function_editor::Controllers::CurveEditorController;

class MixerBench : public grs_test::ScreenTest
{
protected:
    static constexpr int kWidth = 700, kHeight = 140;

    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<grs_test::TestWindow>(kWidth + 20, 400);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        grs_test::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                            1000);
        panel.reset();
        window.reset();
        grs_test::pumpMessages(5);
    }

    // Builds the panel over `lanes` lanes, placed and active.
    LaneMixerPanel& open(int lanes, int width = kWidth)
    {
        mixer.setNumLanes(lanes);
        panel = std::make_unique<LaneMixerPanel>(controller);
        window->add(*panel, { 10, 200, width, kHeight });
        panel->activate(controller.captureSnapshot());
        undo.clearUndoHistory();
        return *panel;
    }

    juce::String lastStep() const { return undo.canUndo() ? undo.getUndoDescription() : juce::String(); }

    // A double-click through the peer at the component's centre.
    void doubleClick(juce::Component& c)
    {
        window->click(c);
        window->click(c);
    }

    dsp_core::LaneMixer mixer;
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    std::unique_ptr<grs_test::TestWindow> window;
    std::unique_ptr<LaneMixerPanel> panel;
};

inline juce::Component* openMenu()
{
    grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000);
    return juce::Component::getCurrentlyModalComponent();
}

// Picks the n-th item (from 1) of the open menu with the keyboard, through the menu's peer.
inline void pickWithKeys(juce::Component& menu, int n)
{
    for (int i = 0; i < n; ++i)
        menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
    menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
}
} // namespace lane_mixer_test
