/*
 * Checks the panel's menus: which items they hold, and what a chosen item id does to the selected
 * lane, the brush, the grid, the plot and the morph gestures. No menu is opened on screen; the
 * tests build the menu to read its items and pass result ids straight to the method that handles
 * them. Lane 1 is selected with an empty undo history before each test, and its table of 16384
 * points is the usual input and output. Commands on the lane and changes of grid size must add a
 * named undo step, while brush choices must not. Results that were dismissed, are unknown or point
 * at nothing must change nothing.
 */
#include "PanelBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using namespace curve_editor_test;
using P = TransferFunctionPanel;

class PanelMenus : public PanelBench
{
protected:
    void SetUp() override
    {
        PanelBench::SetUp();
        // A skip or fatal failure in the base SetUp returns from that call alone, so without this
        // test the code below would run on a bench that is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        selectLane(1);
        undo.clearUndoHistory();
    }

    // Overwrites the table of lane 1 in place with f of the position, which is x = -1 at index 0.
    // It does not touch the lane's content type, so tests that depend on that set it themselves.
    void fill(const std::function<double(double)>& f)
    {
        auto& t = table(1);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = f(dsp_core::LaneMixer::tablePosition((int) i));
    }

    // Item ids and texts of a menu, submenus flattened after their title.
    static std::vector<std::pair<int, std::string>> itemsOf(const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, std::string>> items;
        // The second argument makes the iterator enter submenus, whose items then follow their
        // title in the list.
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        {
            const auto& item = it.getItem();
            // Separators are left out so that the expected lists hold just what can be read.
            // Titles stay in and show up with id 0.
            if (! item.isSeparator)
                items.emplace_back(item.itemID, item.text.toStdString());
        }
        return items;
    }
};

TEST_F(PanelMenus, TheMagicMenuListsItsCommandsInOrder)
{
    // The ids are not in menu order: 7 stands second and 9 last. The handler works by id, so items
    // can be moved in the menu but not renumbered.
    const std::vector<std::pair<int, std::string>> expected {
        { 1, "Invert (Vertical)" },
        { 7, "Invert (Horizontal)" },
        { 2, "Remove DC (Instantaneous)" },
        { 3, "Remove DC (Steady State)" },
        { 4, "Normalize" },
        { 5, "Smooth" },
        { 6, "Smoother" },
        { 8, "Linearize" },
        { 10, "Shift Left 5%" },
        { 11, "Shift Right 5%" },
        { 12, "Shift to Zero Crossing" },
        { 9, "Render Mix" },
    };
    EXPECT_EQ(itemsOf(panel->buildMagicCommandsMenu()), expected);
}

TEST_F(PanelMenus, EachCommandIsOneNamedStepThatMakesTheLaneDrawn)
{
    // The name of the step is not the menu text: "Invert (Vertical)" is recorded as "Invert", and
    // "Shift Left 5%" as "Shift Left".
    const std::pair<int, const char*> commands[] {
        { P::invertVertical, "Invert" },
        { P::invertHorizontal, "Invert Horizontal" },
        { P::removeDcInstantaneous, "Remove DC (Instantaneous)" },
        { P::removeDcSteadyState, "Remove DC (Steady State)" },
        { P::normalizeCurve, "Normalize" },
        { P::smoothCurve, "Smooth" },
        { P::smootherCurve, "Smoother" },
        { P::linearizeCurve, "Linearize" },
        { P::shiftLeft, "Shift Left" },
        { P::shiftRight, "Shift Right" },
        { P::shiftToZeroCrossing, "Shift to Zero Crossing" },
        { P::renderMix, "Render Mix" },
    };
    for (const auto& [id, name] : commands)
    {
        // A drawn lane, so that undo gives its table back (a harmonic lane is rebuilt).
        fill([](double x) { return 0.4 * x * x + 0.3 * x - 0.05; });
        mixer.setLaneContentType(1, dsp_core::LaneContentType::Drawn);
        undo.clearUndoHistory();
        // The version must grow with each command, as it is the sign that the mixer's content has
        // changed.
        const auto before = mixer.getVersion();
        panel->runMagicCommand(id);
        EXPECT_EQ(undoNames(), std::vector<std::string> { name }) << id;
        EXPECT_GT(mixer.getVersion(), before) << id;
        undo.undo();
        // At x = -1 the curve is 0.4 - 0.3 - 0.05 = 0.05, so a single undo has to restore the
        // table that fill wrote, whatever the command did to it.
        EXPECT_NEAR(table(1)[0], 0.4 - 0.3 - 0.05, 1e-12) << id;
    }
    // Any command makes a harmonic lane a drawn one.
    mixer.setLaneContentType(1, dsp_core::LaneContentType::Harmonic);
    panel->runMagicCommand(P::smoothCurve);
    EXPECT_EQ(mixer.getLane(1)->contentType, dsp_core::LaneContentType::Drawn);
    // Dismissed menus and unknown ids do nothing.
    undo.clearUndoHistory();
    // 0 is a dismissed menu and 13 the first id past the last command, 12. The other two lie well
    // outside the range.
    for (int id : { 0, 13, -1, 100 })
        panel->runMagicCommand(id);
    EXPECT_TRUE(undoNames().empty());
}

TEST_F(PanelMenus, CommandArithmeticOnTheSelectedTable)
{
    // Inverting twice gives the table back bit for bit, either way.
    for (int id : { (int) P::invertVertical, (int) P::invertHorizontal })
    {
        // The sine is odd and the square is even, so neither a change of sign nor a left-right
        // reversal gives the same curve. Without that mix the check for a changed table could fail
        // for a correct command.
        fill([](double x) { return std::sin(3.0 * x) * 0.7 + 0.01 * x * x; });
        // A copy, not a reference, because the command changes the table in place.
        const auto original = table(1);
        panel->runMagicCommand(id);
        EXPECT_NE(table(1), original) << id;
        panel->runMagicCommand(id);
        EXPECT_EQ(table(1), original) << id;
    }
    // Remove DC (Instantaneous) with y[8192] = 0 changes nothing.
    fill([](double x) { return 0.5 * x; });
    // An even number of points leaves none at exactly x = 0, so 0.5x is small but not zero at
    // index 8192. Setting it to 0 makes the offset to subtract exactly 0, and the tables can be
    // compared bit for bit.
    table(1)[8192] = 0.0;
    auto original = table(1);
    panel->runMagicCommand(P::removeDcInstantaneous);
    EXPECT_EQ(table(1), original);
    // Normalize of an all-zero table changes nothing.
    fill([](double) { return 0.0; });
    // The peak is 0 here, and dividing by it would fill the table with NaN, which compares unequal
    // to the expected zeros.
    panel->runMagicCommand(P::normalizeCurve);
    EXPECT_EQ(table(1), std::vector<double>(16384, 0.0));
    // Steady-state DC removal leaves a mean of 0.
    fill([](double x) { return 0.25 + 0.5 * x; });
    // The positions average to 0, so the mean of this line is its offset of 0.25, and that is what
    // has to be removed.
    panel->runMagicCommand(P::removeDcSteadyState);
    double mean = 0.0;
    for (double v : table(1))
        mean += v / 16384.0;
    EXPECT_NEAR(mean, 0.0, 1e-12);
}

TEST_F(PanelMenus, ShiftToZeroCrossingMovesTheNearerCrossingToTheMiddle)
{
    // Crossings at x = -0.2 and x = 0.3: the one at -0.2 is nearer.
    fill([](double x) { return (x + 0.2) * (x - 0.3); });
    panel->runMagicCommand(P::shiftToZeroCrossing);
    const auto& t = table(1);
    // The two middle points lie on either side of x = 0. The slope at the crossing is about 0.5,
    // so a tolerance of 2e-3 allows an error of 0.004 in x, roughly 33 table steps.
    EXPECT_NEAR(t[8191], 0.0, 2e-3);
    EXPECT_NEAR(t[8192], 0.0, 2e-3);
    // The dip between the crossings now starts at x = 0.
    EXPECT_GT(t[6000], 0.0);
    // Index 10000 is x = 0.22, which held the value of x = 0.02 before the shift, inside the dip.
    // Had the crossing at 0.3 been moved here instead, this value would be positive and the one at
    // 6000 negative.
    EXPECT_LT(t[10000], 0.0);
    // Without a crossing the table stays, but the step still makes the lane drawn.
    fill([](double) { return 0.5; });
    const auto flat = table(1);
    undo.clearUndoHistory();
    panel->runMagicCommand(P::shiftToZeroCrossing);
    EXPECT_EQ(table(1), flat);
    EXPECT_EQ(mixer.getLane(1)->contentType, dsp_core::LaneContentType::Drawn);
}

TEST_F(PanelMenus, RenderMixInSeriesLeavesTheSelectedLaneAloneAtFullWeight)
{
    {
        // The edit is scoped to this block, so it has ended before the mode and the amplitudes are
        // set below.
        const dsp_core::LaneMixer::ScopedStructuralEdit edit(mixer);
        mixer.setNumLanes(3);
    }
    mixer.setMixerMode(dsp_core::LaneMixer::MixerMode::Series);
    for (int i = 0; i < 3; ++i)
        mixer.setLaneAmplitude(i, 0.5);
    std::vector<double> expected(16384);
    // The expected mix has to be computed before the command runs, since the command replaces the
    // table of lane 1 and the amplitudes it is made from.
    mixer.computeSeries(expected.data(), 16384);
    panel->runMagicCommand(P::renderMix);
    EXPECT_EQ(table(1), expected);
    // The mix now lives in lane 1, so that lane gets full weight and the others none. With the old
    // amplitudes the rendered curve would be scaled and shaped a second time.
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(1), 1.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(0), 0.0);
    EXPECT_DOUBLE_EQ(mixer.getLaneAmplitude(2), 0.0);
    // Anchors left behind would describe a curve that the rendered table no longer follows.
    EXPECT_TRUE(mixer.getLane(1)->splineAnchors.empty());
    EXPECT_EQ(undo.getUndoDescription(), "Render Mix");
}

TEST_F(PanelMenus, BrushAndSizeChoicesRestyleTheirButtonsWithoutAStep)
{
    const std::pair<int, const char*> brushes[] { { 2, "Brush: Roller (smoothing)" },
                                                  { 3, "Brush: Spray (Perlin waves)" },
                                                  { 4, "Brush: Smudge (uniform noise)" },
                                                  { 5, "Brush: Texture (Perlin noise)" },
                                                  { 9, "Brush: Texture (Perlin noise)" }, // above 5 keeps it
                                                  { 1, "Brush: Standard" } };
    for (const auto& [result, tooltip] : brushes)
    {
        panel->applyBrushMenuResult(result);
        EXPECT_EQ(panel->getBrushButton().getTooltip(), tooltip) << result;
        // The brush service and the panel both report the current brush, and the two have to agree
        // after each choice, including the result above the range.
        EXPECT_EQ((int) controller.getBrushService().getBrushType(), panel->getBrushType()) << result;
    }
    // The size starts at Medium, so the list begins with Small and comes back to Medium last. A
    // result of 7 gives Large, like 3.
    const std::pair<int, const char*> sizes[] {
        { 1, "Size: Small" }, { 3, "Size: Large" }, { 7, "Size: Large" }, { 2, "Size: Medium" }
    };
    for (const auto& [result, tooltip] : sizes)
    {
        panel->applyBrushSizeMenuResult(result);
        EXPECT_EQ(panel->getBrushSizeButton().getTooltip(), tooltip) << result;
        EXPECT_EQ((int) controller.getBrushService().getBrushSize(), panel->getBrushSize()) << result;
    }
    EXPECT_TRUE(undoNames().empty());
    // The menus tick the current choice.
    panel->applyBrushMenuResult(3);
    // The menu is built after the choice, because the ticks are set while it is being built.
    const auto menu = panel->buildBrushMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        EXPECT_EQ(it.getItem().isTicked, it.getItem().itemID == 3) << it.getItem().itemID;
}

TEST_F(PanelMenus, PlotMenuGridStrengthScaleAndSumCurve)
{
    // Section and submenu titles carry id 0, the same value as a dismissed menu, so they can never
    // stand for a command.
    const std::vector<std::pair<int, std::string>> expected {
        { 0, "Grid Size" },     { 4, "No Grid" }, { 1, "Coarse" },           { 2, "Fine" },     { 3, "Ultrafine" },
        { 0, "Grid Strength" }, { 101, "Faint" }, { 102, "Medium" },         { 103, "Strong" }, { 0, "Display Scale" },
        { 200, "Linear" },      { 201, "Log" },   { 100, "Show Sum Curve" },
    };
    EXPECT_EQ(itemsOf(panel->buildVisualizerContextMenu()), expected);

    // Grid sizes: a step each, none for the current one.
    panel->applyVisualizerMenuResult(P::gridCoarse); // already coarse
    EXPECT_TRUE(undoNames().empty());
    // Coarse is current at the start, so it comes last. Each entry then differs from the one
    // before it, and so adds the step whose name is checked.
    const std::tuple<int, double, const char*> grids[] { { P::gridFine, 0.125, "Set Grid: Fine" },
                                                         { P::gridUltrafine, 0.0625, "Set Grid: Ultrafine" },
                                                         { P::gridNone, 0.0, "Set Grid: None" },
                                                         { P::gridCoarse, 0.25, "Set Grid: Coarse" } };
    for (const auto& [id, size, name] : grids)
    {
        panel->applyVisualizerMenuResult(id);
        EXPECT_EQ(controller.getGridSnap().gridSize, size) << name;
        EXPECT_EQ(undo.getUndoDescription(), name);
        // The plot's spacing is half the controller's grid size: Fine is 0.125 in the controller
        // and 0.0625 in the plot.
        EXPECT_DOUBLE_EQ(panel->getVisualizer().snapGridSpacing, size / 2.0) << name;
    }

    // Strengths 1, 3 and 6.
    const std::pair<int, float> strengths[] { { P::strengthStrong, 6.0f },
                                              { P::strengthMedium, 3.0f },
                                              { P::strengthFaint, 1.0f } };
    for (const auto& [id, strength] : strengths)
    {
        panel->applyVisualizerMenuResult(id);
        EXPECT_EQ(panel->getVisualizer().snapGridStrength, strength) << id;
    }

    panel->applyVisualizerMenuResult(P::scaleLog);
    EXPECT_TRUE(panel->isLogDisplayScale());
    EXPECT_EQ(panel->getVisualizer().style.xScale, ui_core::WaveformVisualizerStyle::DisplayScale::Log);
    // A theme change keeps the user's display scale.
    panel->setStyle(editorPanelStyle());
    EXPECT_EQ(panel->getVisualizer().style.yScale, ui_core::WaveformVisualizerStyle::DisplayScale::Log);
    panel->applyVisualizerMenuResult(P::scaleLinear);
    EXPECT_EQ(panel->getVisualizer().style.xScale, ui_core::WaveformVisualizerStyle::DisplayScale::Linear);

    EXPECT_TRUE(panel->isSumCurveShown());
    panel->applyVisualizerMenuResult(P::sumCurveItem);
    EXPECT_FALSE(panel->isSumCurveShown());
    // Hiding the sum curve empties the plot's points as well, so no old curve is left to be drawn.
    EXPECT_TRUE(panel->getVisualizer().dataPoints.empty());
}

TEST_F(PanelMenus, RemovingAMorphGestureChecksTheAnchorStillHasOne)
{
    std::vector<dsp_core::SplineAnchor> anchors(3);
    for (int i = 0; i < 3; ++i)
        anchors[(std::size_t) i].x = -1.0 + i;
    anchors[1].homeX = 0.0;
    // Just the middle anchor, at x = 0, gets a gesture, so the calls below can aim at an anchor
    // with one and at an anchor without.
    anchors[1].gesture.samples = { { 0.0, 0.0 }, { 0.1, 0.2 } };
    mixer.setLaneSplineAnchors(1, anchors);
    mixer.setLaneContentType(1, dsp_core::LaneContentType::Spline);
    // Clears what the setup may have recorded, so an empty history below speaks for the three
    // ignored calls alone.
    undo.clearUndoHistory();

    // The arguments are the item id, the lane and the anchor. Lane and anchor come from when the
    // menu was asked for, so they must be checked again when the result arrives.
    panel->applyMorphEditMenuResult(P::kRemoveMorphGestureItem, 1, 0); // no gesture there
    panel->applyMorphEditMenuResult(P::kRemoveMorphGestureItem, 7, 1); // no such lane
    panel->applyMorphEditMenuResult(0, 1, 1);                          // dismissed
    EXPECT_TRUE(undoNames().empty());
    EXPECT_TRUE(mixer.getLane(1)->splineAnchors[1].gesture.hasGesture());
    panel->applyMorphEditMenuResult(P::kRemoveMorphGestureItem, 1, 1);
    EXPECT_FALSE(mixer.getLane(1)->splineAnchors[1].gesture.hasGesture());
}
} // namespace
