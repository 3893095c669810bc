// The curve-editor panel's popup menus (magic commands, brush, brush size, plot, morph
// gesture) and what each choice does. Every menu answers asynchronously through a safe
// pointer; each choice also runs directly by its id.
#include "curve_editor/TransferFunctionPanel.h"

#include "dsp/LaneMixer.h"
#include "dsp/services/TransferFunctionOperations.h"

#include <IconData.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace transfer_function_editor
{
namespace
{
using Operations = dsp_core::Services::TransferFunctionOperations;

// One row of the magic menu. buildMagicCommandsMenu shows the label; runMagicCommand finds the row
// by id and uses undoName for the undo step, so the two texts may differ, as in "Shift Left 5%"
// and "Shift Left".
struct MagicItem
{
    int id;
    const char* label;
    const char* undoName;
};

// The menu from top to bottom; id 0 marks a separator.
const MagicItem kMagicItems[] {
    { TransferFunctionPanel::invertVertical, "Invert (Vertical)", "Invert" },
    { TransferFunctionPanel::invertHorizontal, "Invert (Horizontal)", "Invert Horizontal" },
    { TransferFunctionPanel::removeDcInstantaneous, "Remove DC (Instantaneous)", "Remove DC (Instantaneous)" },
    { TransferFunctionPanel::removeDcSteadyState, "Remove DC (Steady State)", "Remove DC (Steady State)" },
    { TransferFunctionPanel::normalizeCurve, "Normalize", "Normalize" },
    { TransferFunctionPanel::smoothCurve, "Smooth", "Smooth" },
    { TransferFunctionPanel::smootherCurve, "Smoother", "Smoother" },
    { TransferFunctionPanel::linearizeCurve, "Linearize", "Linearize" },
    { 0, nullptr, nullptr },
    { TransferFunctionPanel::shiftLeft, "Shift Left 5%", "Shift Left" },
    { TransferFunctionPanel::shiftRight, "Shift Right 5%", "Shift Right" },
    { TransferFunctionPanel::shiftToZeroCrossing, "Shift to Zero Crossing", "Shift to Zero Crossing" },
    { 0, nullptr, nullptr },
    { TransferFunctionPanel::renderMix, "Render Mix", "Render Mix" },
};

// One choice of the brush or size menu. The menu shows the label, while the toolbar button takes
// the icon and tooltip of the chosen row.
struct BrushLook
{
    const char* label;
    const char* tooltip;
    const char* icon;
};
// The row order matters: row i has menu id i + 1, and applyBrushMenuResult casts i to
// Services::BrushType. Reordering the rows without the enum would make the label and the active
// brush disagree.
const BrushLook kBrushes[] {
    { "Brush", "Brush: Standard", IconData::brushstandard_svg },
    { "Roller", "Brush: Roller (smoothing)", IconData::brushroller_svg },
    { "Spray", "Brush: Spray (Perlin waves)", IconData::brushspray_svg },
    { "Smudge", "Brush: Smudge (uniform noise)", IconData::brushsmudge_svg },
    { "Texture", "Brush: Texture (Perlin noise)", IconData::brushtexture_svg },
};
// Same rule as for kBrushes, here against Services::BrushSize: "Large" has id 3, is stored as 2
// and is cast to the enum as 2.
const BrushLook kSizes[] {
    { "Small", "Size: Small", IconData::brushsizesmall_svg },
    { "Medium", "Size: Medium", IconData::brushsizemedium_svg },
    { "Large", "Size: Large", IconData::brushsizelarge_svg },
};

// Moves the zero crossing nearest the middle of the table to x = 0; nothing when none.
void shiftNearestCrossingToZero(std::vector<double>& y)
{
    const int n = (int) y.size();
    const int m = n / 2;
    std::optional<double> found = Operations::crossingInSegment(y, m, n);
    // The longer of the two sides, so that the walk reaches both ends of the table. With n = 8, m
    // is 4 and steps is max(3, 4) = 4, which takes the left side down to segment 0.
    const int steps = std::max(n - 1 - m, m);
    for (int k = 1; ! found && k <= steps; ++k)
    {
        // Each round tests the two segments equally far from index m: for m = 4 and k = 2 these
        // are segments 2 and 5. The loop stops at the first round that finds a crossing, so nearer
        // ones win.
        const auto left = Operations::crossingInSegment(y, m - k, n);
        const auto right = Operations::crossingInSegment(y, m + k - 1, n);
        // If both sides cross in the same round, the smaller distance from x = 0 decides, and a
        // tie goes to the left.
        if (left && right)
            found = std::abs(*left) <= std::abs(*right) ? left : right;
        else
            found = left ? left : right;
    }
    if (found)
        Operations::remapWithPivot(y, *found, 0.0);
}

// Edits the table in place for one menu id. The table must not be empty, which runOnSelectedTable
// checks beforehand; an id without a case leaves the table unchanged.
void applyTableCommand(int id, std::vector<double>& y)
{
    const std::size_t n = y.size();
    switch (id)
    {
        case TransferFunctionPanel::invertVertical:
            for (auto& v : y)
                v = -v;
            break;
        // Index i stands for x = 2i / (n - 1) - 1, so reversing the order swaps the values at x
        // and -x.
        case TransferFunctionPanel::invertHorizontal: std::reverse(y.begin(), y.end()); break;
        case TransferFunctionPanel::removeDcInstantaneous:
        {
            // Copied before the loop because the loop also overwrites y[n / 2]. Read live, it
            // would become 0 halfway through and the rest of the table would keep its offset.
            const double c = y[n / 2];
            for (auto& v : y)
                v -= c;
            break;
        }
        case TransferFunctionPanel::removeDcSteadyState:
        {
            // The mean of the whole table, not the middle value used above: -1, 0, 4 has mean 1
            // and becomes -2, -1, 3, while the instantaneous command would subtract 0. The 0.0
            // start value keeps the sum in double.
            const double mean = std::accumulate(y.begin(), y.end(), 0.0) / (double) n;
            for (auto& v : y)
                v -= mean;
            break;
        }
        case TransferFunctionPanel::normalizeCurve: Operations::normalize(y); break;
        case TransferFunctionPanel::smoothCurve: Operations::applyBoxFilter(y, 100); break;
        case TransferFunctionPanel::smootherCurve: Operations::applyBoxFilter(y, 300); break;
        case TransferFunctionPanel::linearizeCurve:
            // Averages the curve with the straight line from -1 to 1, halving its distance to that
            // line before it is normalised. A value of 0 at i = 0 becomes 0.5 * -1 + 0 = -0.5.
            for (std::size_t i = 0; i < n; ++i)
                y[i] = 0.5 * (2.0 * (double) i / (double) (n - 1) - 1.0) + 0.5 * y[i];
            Operations::normalize(y);
            break;
        // The last two arguments read as from and to, as in shiftNearestCrossingToZero: what was
        // at x = 0 goes to x = -0.05.
        case TransferFunctionPanel::shiftLeft: Operations::remapWithPivot(y, 0.0, -0.05); break;
        case TransferFunctionPanel::shiftRight: Operations::remapWithPivot(y, 0.0, 0.05); break;
        case TransferFunctionPanel::shiftToZeroCrossing: shiftNearestCrossingToZero(y); break;
        default: break;
    }
}

// With an event, the menu opens at a one-pixel area under the mouse, given in screen coordinates.
// Without one it is placed by the target component alone.
juce::PopupMenu::Options optionsAt(juce::Component& target, const juce::MouseEvent* event)
{
    auto options = juce::PopupMenu::Options().withTargetComponent(&target);
    if (event != nullptr)
        options = options.withTargetScreenArea(juce::Rectangle<int>(1, 1).withPosition(event->getScreenPosition()));
    return options;
}
} // namespace

//==============================================================================
juce::PopupMenu TransferFunctionPanel::buildMagicCommandsMenu() const
{
    juce::PopupMenu menu;
    for (const auto& item : kMagicItems)
    {
        if (item.id == 0)
            menu.addSeparator();
        else
            menu.addItem(item.id, item.label);
    }
    return menu;
}

void TransferFunctionPanel::showMagicCommandsMenu()
{
    auto menu = buildMagicCommandsMenu();
    menu.setLookAndFeel(&magicMenuLook);
    // Returns before a choice is made. Result 0 is what JUCE reports for a menu closed without a
    // choice, which is why no item may use id 0.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(magicButton.get()),
                       [safe = juce::Component::SafePointer<TransferFunctionPanel>(this)](int result) {
        if (safe != nullptr && result != 0)
            safe->runMagicCommand(result);
    });
}

// Looks up the id in kMagicItems for its undo name and passes applyTableCommand to
// runOnSelectedTable as the edit. An id found in no row does nothing.
void TransferFunctionPanel::runMagicCommand(int id)
{
    // Handled first because it reads the mix of the lanes and changes the amplitude of each one,
    // which does not fit an edit of a single table.
    if (id == renderMix)
    {
        renderMixIntoSelectedLane();
        return;
    }
    // The test against 0 keeps the separator rows, which have no undo name, from matching.
    for (const auto& item : kMagicItems)
        if (item.id == id && id != 0)
            runOnSelectedTable(item.undoName, [id](std::vector<double>& y) { applyTableCommand(id, y); });
}

// Wraps one edit of the selected lane's table in a gesture with a single undo name. The edit runs
// before this method returns, on the lane's own vector, so it must not keep the reference.
void TransferFunctionPanel::runOnSelectedTable(const juce::String& undoName,
                                               const std::function<void(std::vector<double>&)>& edit)
{
    auto* mixer = controller.getLaneMixer();
    const int lane = controller.getSelectedLane();
    // Tested before beginGesture, so that an early return leaves no gesture open. The check for an
    // empty curve also protects applyTableCommand, which reads y[n / 2].
    if (mixer == nullptr || mixer->getLane(lane) == nullptr || mixer->getLane(lane)->curve.empty())
        return;
    controller.beginGesture();
    {
        // In place, but never while the renderer mixes this table.
        const dsp_core::LaneMixer::ScopedStructuralEdit structural(*mixer);
        edit(mixer->getLane(lane)->curve);
    }
    mixer->setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
    // Raised after the last change, so that the new version stands for the finished edit.
    mixer->incrementVersion();
    controller.commitGesture(undoName);
}

// Replaces the selected lane's curve with the current mix and leaves that lane as the only one
// with amplitude. A single gesture covers the curve, its sources and the amplitudes, so one undo
// name stands for them all.
void TransferFunctionPanel::renderMixIntoSelectedLane()
{
    auto* mixer = controller.getLaneMixer();
    const int lane = controller.getSelectedLane();
    if (mixer == nullptr || mixer->getLane(lane) == nullptr)
        return;
    controller.beginGesture();
    // A separate buffer, because the selected lane can itself be part of the mix: writing straight
    // into its curve would change an input while it is still being read.
    std::vector<double> mix((std::size_t) dsp_core::LaneMixer::kCurveSize, 0.0);
    {
        const dsp_core::LaneMixer::ScopedStructuralEdit structural(*mixer);
        // The same weights and mode the renderer uses.
        mixer->computeMix(mix.data(), (int) mix.size());
    }
    mixer->setLaneCurveData(lane, mix);
    mixer->setLaneContentType(lane, dsp_core::LaneContentType::Drawn);
    // Clears the sources the old curve may have come from; left in place, they would describe a
    // curve the lane no longer holds.
    mixer->setLaneSplineAnchors(lane, {});
    mixer->setLaneEquationText(lane, {});
    mixer->setLanePresetSourcePath(lane, {});
    // Must follow computeMix, which needs the old weights. The other lanes are already contained
    // in the rendered curve, so leaving them up would mix them in again. With three lanes and lane
    // 1 selected, the amplitudes become 0, 1, 0.
    for (int i = 0; i < mixer->getNumLanes(); ++i)
        mixer->setLaneAmplitude(i, i == lane ? 1.0 : 0.0);
    mixer->incrementVersion();
    controller.commitGesture("Render Mix");
}

//==============================================================================
juce::PopupMenu TransferFunctionPanel::buildBrushMenu() const
{
    juce::PopupMenu menu;
    // Ids start at 1 because 0 means dismissed, and applyBrushMenuResult takes the 1 off again.
    // The row equal to brushType gets the tick.
    for (int i = 0; i < (int) std::size(kBrushes); ++i)
        menu.addItem(i + 1, kBrushes[i].label, true, brushType == i);
    return menu;
}

void TransferFunctionPanel::showBrushMenu()
{
    auto menu = buildBrushMenu();
    menu.setLookAndFeel(&brushMenuLook);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(brushButton.get()),
                       [safe = juce::Component::SafePointer<TransferFunctionPanel>(this)](int result) {
        if (safe != nullptr && result != 0)
            safe->applyBrushMenuResult(result);
    });
}

void TransferFunctionPanel::applyBrushMenuResult(int result)
{
    if (result <= 0)
        return;
    // A result beyond the table keeps the current brush, and the steps below then apply that one
    // again. Result 3 is stored as 2, the Spray row.
    if (result <= (int) std::size(kBrushes))
        brushType = (std::uint8_t)(result - 1);
    // The button and the brush service both take their value from brushType, so it has to be
    // stored by this point.
    updateBrushButton();
    controller.getBrushService().setBrushType(static_cast<Services::BrushType>(brushType));
    updateCursorRadiusVisibility();
}

void TransferFunctionPanel::updateBrushButton()
{
    // The index is held to the last row, so a brushType outside the table shows Texture instead of
    // reading past the array.
    const auto& look = kBrushes[std::min<std::size_t>(brushType, std::size(kBrushes) - 1)];
    brushButton->setSVG(look.icon);
    brushButton->setTooltip(look.tooltip);
    brushButton->repaint();
}

juce::PopupMenu TransferFunctionPanel::buildBrushSizeMenu() const
{
    juce::PopupMenu menu;
    for (int i = 0; i < (int) std::size(kSizes); ++i)
        menu.addItem(i + 1, kSizes[i].label, true, brushSize == i);
    return menu;
}

void TransferFunctionPanel::showBrushSizeMenu()
{
    auto menu = buildBrushSizeMenu();
    menu.setLookAndFeel(&sizeMenuLook);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(brushSizeButton.get()),
                       [safe = juce::Component::SafePointer<TransferFunctionPanel>(this)](int result) {
        if (safe != nullptr && result != 0)
            safe->applyBrushSizeMenuResult(result);
    });
}

void TransferFunctionPanel::applyBrushSizeMenuResult(int result)
{
    if (result <= 0)
        return;
    // Result 2 is stored as 1, the Medium row; result 4 lies beyond the three rows and leaves the
    // size as it was.
    if (result <= (int) std::size(kSizes))
        brushSize = (std::uint8_t)(result - 1);
    updateBrushSizeButton();
    controller.getBrushService().setBrushSize(static_cast<Services::BrushSize>(brushSize));
    updateCursorRadiusVisibility();
}

void TransferFunctionPanel::updateBrushSizeButton()
{
    const auto& look = kSizes[std::min<std::size_t>(brushSize, std::size(kSizes) - 1)];
    brushSizeButton->setSVG(look.icon);
    brushSizeButton->setTooltip(look.tooltip);
    brushSizeButton->repaint();
}

//==============================================================================
juce::PopupMenu TransferFunctionPanel::buildVisualizerContextMenu() const
{
    const auto& grid = controller.getGridSnap();
    juce::PopupMenu gridMenu;
    // Comparing doubles exactly works here because applyVisualizerMenuResult copies gridSize from
    // these same fields or sets it to 0.0. A size equal to none of them leaves the submenu without
    // a tick.
    gridMenu.addItem(gridNone, "No Grid", true, grid.gridSize == 0.0);
    gridMenu.addItem(gridCoarse, "Coarse", true, grid.gridSize == grid.coarseGridSize);
    gridMenu.addItem(gridFine, "Fine", true, grid.gridSize == grid.fineGridSize);
    gridMenu.addItem(gridUltrafine, "Ultrafine", true, grid.gridSize == grid.ultraFineGridSize);

    juce::PopupMenu strengthMenu;
    strengthMenu.addItem(strengthFaint, "Faint", true, gridStrength == 0);
    strengthMenu.addItem(strengthMedium, "Medium", true, gridStrength == 1);
    strengthMenu.addItem(strengthStrong, "Strong", true, gridStrength == 2);

    juce::PopupMenu scaleMenu;
    const bool log = isLogDisplayScale();
    scaleMenu.addItem(scaleLinear, "Linear", true, ! log);
    scaleMenu.addItem(scaleLog, "Log", true, log);

    juce::PopupMenu menu;
    menu.addSubMenu("Grid Size", gridMenu);
    menu.addSubMenu("Grid Strength", strengthMenu);
    menu.addSubMenu("Display Scale", scaleMenu);
    menu.addSeparator();
    // Can be chosen only while a lane is selected; the tick follows showSumCurve either way.
    menu.addItem(sumCurveItem, "Show Sum Curve", controller.getSelectedLane() >= 0, showSumCurve);
    return menu;
}

void TransferFunctionPanel::showVisualizerContextMenu(const juce::MouseEvent* event)
{
    auto menu = buildVisualizerContextMenu();
    menu.setLookAndFeel(&plotMenuLook);
    menu.showMenuAsync(optionsAt(*visualiser, event),
                       [safe = juce::Component::SafePointer<TransferFunctionPanel>(this)](int result) {
        if (safe != nullptr && result != 0)
            safe->applyVisualizerMenuResult(result);
    });
}

void TransferFunctionPanel::applyVisualizerMenuResult(int result)
{
    auto& grid = controller.getGridSnap();
    switch (result)
    {
        case gridCoarse:
        case gridFine:
        case gridUltrafine:
        case gridNone:
        {
            const double size = result == gridCoarse      ? grid.coarseGridSize
                                : result == gridFine      ? grid.fineGridSize
                                : result == gridUltrafine ? grid.ultraFineGridSize
                                                          : 0.0;
            // Indexed by the menu id itself, so the grid ids must run from 1 to 4 in the order
            // coarse, fine, ultrafine, none. The empty entry fills index 0.
            const char* names[] = { "", "Set Grid: Coarse", "Set Grid: Fine", "Set Grid: Ultrafine", "Set Grid: None" };
            controller.beginGesture();
            // Choosing the size already in use sends no SettingsChanged event; the gesture is
            // still opened and committed.
            if (grid.gridSize != size)
            {
                grid.gridSize = size;
                controller.emit(tfe::events::SettingsChanged { grid.snapEnabled, size, selectedLaneOddSymmetry() });
            }
            controller.commitGesture(names[result]);
            break;
        }
        case sumCurveItem:
        {
            showSumCurve = ! showSumCurve;
            // No sum curve is computed yet: either way the plot shows none.
            visualiser->setData({});
            visualiser->repaint();
            break;
        }
        case strengthFaint:
        case strengthMedium:
        case strengthStrong:
        {
            // Needs the three strength ids to be consecutive: strengthStrong - strengthFaint is 2,
            // which picks 6.0 below.
            gridStrength = (std::uint8_t)(result - strengthFaint);
            static constexpr float kStrengths[] { 1.0f, 3.0f, 6.0f };
            const float strength = kStrengths[gridStrength];
            if (visualiser->snapGridStrength != strength)
            {
                visualiser->snapGridStrength = strength;
                // Marked invalid before the repaint, which could otherwise reuse a background
                // drawn with the old grid strength.
                visualiser->backgroundCache.valid = false;
                visualiser->repaint();
            }
            break;
        }
        case scaleLinear: applyDisplayScaleSelection(false); break;
        case scaleLog: applyDisplayScaleSelection(true); break;
        default: break;
    }
}

//==============================================================================
void TransferFunctionPanel::showMorphEditContextMenu(const juce::MouseEvent& event, int anchorIndex)
{
    const auto* mixer = controller.getLaneMixer();
    const int lane = controller.getSelectedLane();
    const auto* l = mixer != nullptr ? mixer->getLane(lane) : nullptr;
    // The order of the tests matters: the null and range checks must pass before splineAnchors is
    // indexed. If any test fails, the ordinary plot menu opens instead.
    const bool hasGesture = l != nullptr && anchorIndex >= 0 && anchorIndex < (int) l->splineAnchors.size()
                            && l->splineAnchors[(std::size_t) anchorIndex].gesture.hasGesture();
    if (! hasGesture)
    {
        showVisualizerContextMenu(&event);
        return;
    }
    juce::PopupMenu menu;
    menu.addItem(kRemoveMorphGestureItem, "Remove morph gesture");
    menu.setLookAndFeel(&plotMenuLook);
    // The lambda carries the lane and anchor index from the moment of the click, so a later change
    // of selection does not redirect the removal. They are plain numbers that
    // applyMorphEditMenuResult looks up afresh.
    menu.showMenuAsync(
        optionsAt(*visualiser, &event),
        [safe = juce::Component::SafePointer<TransferFunctionPanel>(this), lane, anchorIndex](int result) {
        if (safe != nullptr && result != 0)
            safe->applyMorphEditMenuResult(result, lane, anchorIndex);
        });
}

void TransferFunctionPanel::applyMorphEditMenuResult(int result, int lane, int anchor)
{
    if (result != kRemoveMorphGestureItem)
        return;
    // The lane, the anchor or the gesture may have gone while the menu was open.
    const auto* mixer = controller.getLaneMixer();
    const auto* l = mixer != nullptr ? mixer->getLane(lane) : nullptr;
    if (l == nullptr || anchor < 0 || anchor >= (int) l->splineAnchors.size()
        || ! l->splineAnchors[(std::size_t) anchor].gesture.hasGesture())
        return;
    // One step "Remove Morph Gesture"; the anchors then take their place at the current morph.
    controller.clearMorphGesture(lane, anchor);
}
} // namespace transfer_function_editor
