/*
 * Checks the buttons of the curve editor panel: their labels, which of them show in each editing
 * mode, and what a click does to the controller, the mixer and the undo history. Mode changes go
 * in through the buttons or the bench's enterMode, and the results are read back from the tool
 * coordinator, the button states and the names of the undo steps. The fixture finds buttons by
 * component name, so those names are part of what is tested. Tests that compare undo names clear
 * the history or count its entries first, because selecting lanes and switching modes can leave
 * steps of their own.
 */
#include "PanelBench.h"

#include "curve_editor/PresetTool.h"
#include "curve_editor/SplineTool.h"

#include <gtest/gtest.h>

namespace
{
using namespace curve_editor_test;

class PanelButtons : public PanelBench
{
protected:
    // The cast is to a reference, so a child of another type throws std::bad_cast and fails the
    // test at once instead of handing back a null pointer.
    ui_core::IconButton& button(const char* name) { return dynamic_cast<ui_core::IconButton&>(child(name)); }

    // Clicks a shown button through the window's peer.
    void clickButton(const char* name)
    {
        auto& b = button(name);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller goes
        // on without the click and its own expectations fail as well.
        ASSERT_TRUE(b.isShowing()) << name;
        window->click(b);
    }
};

TEST_F(PanelButtons, ModeAndOptionButtonsCarryTheirNamesAndTooltips)
{
    const std::pair<const char*, const char*> expected[] {
        { "drawEditor", "Draw Mode - Draw transfer function with precise line segments" },
        { "splineEditor", "Spline Mode - Edit transfer function using control points and curves" },
        { "equationEditor", "Equation Mode - Define transfer function using mathematical expressions" },
        { "presetEditor", "Preset Mode - Load a curve preset into this lane" },
        { "harmonicEditor", "Harmonic Mode - Choose a harmonic exciter." },
        { "snap", "Snap to grid (Cmd+G)" },
        { "brush_selector", "Brush: Standard" },
        { "brush_size", "Size: Medium" },
        { "oddSymmetry", "Odd Symmetry: f(-x) = -f(x)" },
        { "magic_commands", "Magic Commands" },
        { "morphEditor", "Morph Edit - Record a per-anchor gesture animated by the Morph knob" },
    };
    for (const auto& [name, tooltip] : expected)
    {
        auto& b = button(name);
        EXPECT_EQ(b.getTooltip(), tooltip) << name;
        EXPECT_TRUE(b.hasIcon()) << name;
        // The mode buttons and the option buttons share one parent, so hiding the editor panel
        // takes all of them off the screen together.
        EXPECT_EQ(b.getParentComponent(), &panel->getEditorPanel()) << name;
    }
}

TEST_F(PanelButtons, OptionButtonsFollowTheModeInEveryMode)
{
    struct Row
    {
        // Visibility and enablement are separate columns because they differ: oddSymmetry is
        // hidden in Harmonic, Equation and Preset mode yet stays enabled there, while snap is both
        // hidden and disabled.
        const char* name;
        // Shown and enabled: no lane, Paint, Spline, Harmonic, Equation, Preset (-1: either).
        int shown[6];
        int enabled[6];
    };
    const Row rows[] {
        { "brush_selector", { 0, 1, 0, 0, 0, 0 }, { -1, -1, -1, -1, -1, -1 } },
        { "brush_size", { 0, 1, 0, 0, 0, 0 }, { -1, -1, -1, -1, -1, -1 } },
        { "magic_commands", { 0, 1, 0, 0, 0, 0 }, { -1, -1, -1, -1, -1, -1 } },
        { "snap", { 0, 0, 1, 0, 0, 0 }, { -1, 0, 1, 0, 0, 0 } },
        { "oddSymmetry", { 0, 1, 1, 0, 0, 0 }, { 0, 1, 1, 1, 1, 1 } },
        { "morphEditor", { 0, 0, 1, 0, 0, 0 }, { 0, 0, 1, 0, 0, 0 } },
    };
    // The column number picks the same mode in both arrays of a row. A -1 under enabled skips that
    // check, so the brush buttons and magic_commands are tested for visibility alone.
    const auto check = [&](int column, const char* label) {
        for (const auto& row : rows)
        {
            auto& b = button(row.name);
            EXPECT_EQ(b.isVisible(), row.shown[column] == 1) << row.name << " in " << label;
            if (row.enabled[column] >= 0)
            {
                EXPECT_EQ(b.isEnabled(), row.enabled[column] == 1) << row.name << " in " << label;
            }
        }
    };
    // Column 0 describes the panel before a lane is selected, so this has to run ahead of
    // selectLane.
    check(0, "no lane");
    selectLane(2);
    // The order must match columns 1 to 5 of the rows, since the loop below passes i + 1 as the
    // column: Paint at index 0 is checked against column 1.
    const std::pair<EditingTool, const char*> modes[] { { EditingTool::Paint, "Paint" },
                                                        { EditingTool::Spline, "Spline" },
                                                        { EditingTool::Harmonic, "Harmonic" },
                                                        { EditingTool::Equation, "Equation" },
                                                        { EditingTool::Preset, "Preset" } };
    for (int i = 0; i < 5; ++i)
    {
        enterMode(modes[i].first);
        // Stops here if the mode did not change, as the table would otherwise be compared with the
        // wrong column.
        ASSERT_EQ(panel->getToolCoordinator().getCurrentMode(), modes[i].first);
        check(i + 1, modes[i].second);
        // Exactly the mode's button is on, in the radio group.
        for (const char* name : { "drawEditor", "splineEditor", "equationEditor", "presetEditor", "harmonicEditor" })
            EXPECT_EQ(button(name).getToggleState(), &button(name) == panel->getModeButton(modes[i].first))
                << name << " in " << modes[i].second;
    }
}

TEST_F(PanelButtons, TheActiveToolsFormSitsInTheToolArea)
{
    selectLane(0);
    auto& coordinator = panel->getToolCoordinator();
    enterMode(EditingTool::Paint);
    EXPECT_EQ(panel->getEditorPanel().rowComponent, nullptr); // Paint has none
    enterMode(EditingTool::Preset);
    // The Preset tool is placed in the row of the editor panel, below the mixer. The Spline tool
    // further down is a direct child of the panel instead and covers the plot, so it leaves the
    // row empty.
    EXPECT_EQ(panel->getEditorPanel().rowComponent, coordinator.getPresetTool());
    EXPECT_TRUE(coordinator.getPresetTool()->isShowing());
    enterMode(EditingTool::Spline);
    EXPECT_EQ(panel->getEditorPanel().rowComponent, nullptr);
    EXPECT_EQ(coordinator.getSplineTool()->getParentComponent(), panel.get());
    EXPECT_EQ(coordinator.getSplineTool()->getBounds(), panel->getVisualizer().getBounds());
    // Leaving Preset mode must also take its form off the screen, not just empty the row pointer.
    EXPECT_FALSE(coordinator.getPresetTool()->isShowing());
}

TEST_F(PanelButtons, AModeClickWithNoLaneSelectsLaneZeroAndKeepsTheMode)
{
    for (const char* name : { "splineEditor", "drawEditor" })
    {
        // Deselects again on each pass, because the click of the previous pass has selected lane
        // 0. The history is cleared after settling, so a step found later can only come from the
        // click.
        controller.selectLane(-1);
        settle();
        undo.clearUndoHistory();
        // triggerClick posts the click to the message queue instead of running it here, so the
        // test has to pump messages until the lane changes.
        button(name).triggerClick();
        grs_test::pumpUntil([&] { return controller.getSelectedLane() == 0; }, 2000);
        EXPECT_EQ(controller.getSelectedLane(), 0) << name;
        // Not the button's mode: the one the lane's content opens with.
        const auto mode = controller.getEditingModeForLane(0);
        EXPECT_EQ(panel->getToolCoordinator().getCurrentMode(), mode) << name;
        // Selecting the lane this way must not be undoable: the click counts as a selection and
        // not as a mode switch.
        EXPECT_TRUE(undoNames().empty()) << name << " " << (undoNames().empty() ? "" : undoNames()[0]);
        EXPECT_TRUE(panel->getModeButton(mode)->getToggleState()) << name;
    }
}

TEST_F(PanelButtons, ModeClicksAreStepsNamedForTheMode)
{
    selectLane(1); // a harmonic lane: its tool comes up with it
    ASSERT_EQ(panel->getToolCoordinator().getCurrentMode(), EditingTool::Harmonic);
    struct Step
    {
        const char* button;
        EditingTool mode;
        const char* undoName;
    };
    // The lane is already in Harmonic mode, so the list starts with another one. No entry repeats
    // the mode before it, which would add no step and fail the name check.
    const Step steps[] {
        { "drawEditor", EditingTool::Paint, "Switch to Paint Mode" },
        { "harmonicEditor", EditingTool::Harmonic, "Switch to Harmonic Mode" },
        { "equationEditor", EditingTool::Equation, "Switch to Equation Mode" },
        { "presetEditor", EditingTool::Preset, "Switch to Preset Mode" },
        { "splineEditor", EditingTool::Spline, "Enter Spline Mode" },
    };
    for (const auto& step : steps)
    {
        clickButton(step.button);
        EXPECT_EQ(panel->getToolCoordinator().getCurrentMode(), step.mode) << step.button;
        ASSERT_FALSE(undoNames().empty());
        EXPECT_EQ(undo.getUndoDescription(), step.undoName) << step.button;
        EXPECT_TRUE(button(step.button).getToggleState()) << step.button;
    }
    // The active mode's button again: no step.
    const auto count = undoNames().size();
    // Spline was the last mode entered above, so this click asks for the mode that is already
    // active.
    clickButton("splineEditor");
    EXPECT_EQ(undoNames().size(), count);
}

TEST_F(PanelButtons, GridSnapAndOddSymmetryAreStepsOfTheirOwn)
{
    selectLane(1);
    enterMode(EditingTool::Spline);
    undo.clearUndoHistory();
    clickButton("snap");
    EXPECT_TRUE(controller.getGridSnap().snapEnabled);
    EXPECT_EQ(undo.getUndoDescription(), "Enable Grid Snap");
    clickButton("snap");
    EXPECT_FALSE(controller.getGridSnap().snapEnabled);
    EXPECT_EQ(undo.getUndoDescription(), "Disable Grid Snap");

    // In Paint mode odd symmetry makes the table odd in the same step.
    enterMode(EditingTool::Paint);
    auto& curve = table(1);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = 0.3 + 0.5 * dsp_core::LaneMixer::tablePosition((int) i);
    // Written straight to the mixer, which the panel is then told about, so that the button starts
    // from off and the click turns symmetry on.
    mixer.setLaneOddSymmetryEnabled(1, false);
    panel->oddSymmetrySettingsChanged();
    undo.clearUndoHistory();
    clickButton("oddSymmetry");
    EXPECT_TRUE(button("oddSymmetry").getToggleState());
    EXPECT_TRUE(mixer.getLane(1)->oddSymmetryEnabled);
    EXPECT_EQ(undoNames(), std::vector<std::string> { "Enable Odd Symmetry" });
    const auto& odd = table(1);
    const std::size_t n = odd.size();
    // Odd symmetry pairs index i with n - 1 - i. With 16384 points, 0 pairs with 16383 and 4096
    // with 12287.
    for (std::size_t i : { std::size_t { 0 }, std::size_t { 100 }, n / 4 })
        EXPECT_NEAR(odd[n - 1 - i], -odd[i], 1e-12) << i;
    undo.undo();
    EXPECT_FALSE(mixer.getLane(1)->oddSymmetryEnabled);
    // One undo has to bring back the flag and the table together. Index 0 is x = -1, where the
    // line gives 0.3 - 0.5 = -0.2.
    EXPECT_NEAR(table(1)[0], 0.3 - 0.5, 1e-12);
}

TEST_F(PanelButtons, MorphEditTurnsOffWhenSplineModeIsLeft)
{
    selectLane(1);
    enterMode(EditingTool::Spline);
    clickButton("morphEditor");
    EXPECT_TRUE(panel->isMorphEditActive());
    // Morph Edit works on spline anchors, so a change of mode has to end it, and the button must
    // follow or it would show a state that no longer holds.
    enterMode(EditingTool::Paint);
    EXPECT_FALSE(panel->isMorphEditActive());
    EXPECT_FALSE(button("morphEditor").getToggleState());
}

TEST_F(PanelButtons, MorphEditButtonInSplineModeShowsTheToolOverThePlot)
{
    selectLane(1);
    enterMode(EditingTool::Spline);
    auto& tool = panel->getMorphEditTool();
    const auto& plot = panel->getVisualizer();
    EXPECT_FALSE(tool.isVisible());

    clickButton("morphEditor");
    EXPECT_TRUE(tool.isShowing());
    EXPECT_EQ(tool.getParentComponent(), plot.getParentComponent());
    EXPECT_EQ(tool.getBounds(), plot.getBounds());
    // In front of the Spline tool, it takes the plot's presses, also after a layout step.
    const auto centre = plot.getBounds().getCentre();
    // getComponentAt returns the front component at that point, so this checks the stacking order,
    // which equal bounds alone do not prove.
    EXPECT_EQ(panel->getComponentAt(centre), &tool);
    panel->resized();
    EXPECT_EQ(panel->getComponentAt(centre), &tool);

    clickButton("morphEditor");
    EXPECT_FALSE(tool.isVisible());
    // Once hidden, the tool must let presses through to what lies behind it.
    EXPECT_NE(panel->getComponentAt(centre), &tool);
}
} // namespace
