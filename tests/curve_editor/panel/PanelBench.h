#pragma once

// The curve-editor panel in a desktop window over a real controller, undo manager and lane
// model, styled with the editor window's numbers (mixer 115, compact 70, margin 2, no gap
// above the plot). Its layout animation is stepped by the test, one tick at a time.

#include "curve_editor/TransferFunctionPanel.h"
#include "editor_model/controllers/CurveEditorController.h"

#include "support/MessagePump.h"
#include "support/PointerAt.h"
#include "support/Screen.h"

#include <memory>
#include <string>
#include <vector>

namespace curve_editor_test
{
using transfer_function_editor::EditingTool;
using transfer_function_editor::TransferFunctionPanel;
using transfer_function_editor::Controllers::CurveEditorController;
using Bounds = juce::Rectangle<int>;

inline ui_core::TransferFunctionPanelStyle editorPanelStyle()
{
    ui_core::TransferFunctionPanelStyle s;
    s.margin = 2;
    s.plotTopGap = 0;
    s.mixerHeight = 115;
    s.mixerCompactHeight = 70;
    return s;
}

class PanelBench : public grs_test::ScreenTest
{
protected:
    static constexpr int kWidth = 900, kHeight = 700;

    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<grs_test::TestWindow>(kWidth + 20, kHeight + 20);
        controller.selectLane(-1);
        panel = std::make_unique<TransferFunctionPanel>(controller);
        panel->setStyle(editorPanelStyle());
        // As the editor window does after every switch.
        panel->getToolCoordinator().onModeChanged = [this](EditingTool) { panel->syncUIFromModel(); };
        window->add(*panel, { 10, 10, kWidth, kHeight });
        panel->syncUIFromModel();
        settle();
        undo.clearUndoHistory();
    }

    void TearDown() override
    {
        panel.reset();
        window.reset();
        grs_test::pumpMessages(5);
    }

    // Runs the layout animation to its end, one tick at a time.
    void settle()
    {
        for (int i = 0; i < 40 && panel->isLayoutAnimating(); ++i)
            panel->timerCallback();
    }

    // Selects a lane and lets the tool area open.
    void selectLane(int lane)
    {
        controller.selectLane(lane);
        settle();
    }

    void enterMode(EditingTool mode)
    {
        if (mode == EditingTool::Spline)
            controller.enterSplineTool("Enter Spline Mode");
        else
            controller.setEditingToolForUser((int) mode, "switch");
        panel->syncUIFromModel();
        settle();
    }

    juce::Component& child(const juce::String& name)
    {
        auto* found = grs_test::findByName(*panel, name);
        if (found == nullptr)
            ADD_FAILURE() << "no component " << name;
        return found != nullptr ? *found : *panel;
    }

    std::vector<std::string> undoNames() const
    {
        std::vector<std::string> names;
        for (const auto& n : undo.getUndoDescriptions())
            names.push_back(n.toStdString());
        return names;
    }

    std::vector<double>& table(int lane) { return mixer.getLane(lane)->curve; }

    dsp_core::LaneMixer mixer; // ten default lanes
    juce::UndoManager undo;
    CurveEditorController controller { mixer, &undo };
    std::unique_ptr<grs_test::TestWindow> window;
    std::unique_ptr<TransferFunctionPanel> panel;
};
} // namespace curve_editor_test
