/*
 * Drives the harmonic, equation and preset tools through clicks and key presses in a test window,
 * then checks the lane, the undo history and what the tools show. A test first calls a helper that
 * places the tool, switches the coordinator to its mode and empties the undo history, so later
 * undo names come from the test's own actions. Lane data set after that point reaches a tool only
 * once the coordinator refreshes it. Some results arrive through posted calls, so several tests
 * pump the message loop, or rely on it not having run yet.
 */
#include "curve_editor/EquationTool.h"
#include "curve_editor/HarmonicTool.h"
#include "curve_editor/PresetTool.h"
#include "curve_editor/fixtures/ToolBench.h"

#include <gmock/gmock.h>

using namespace curve_editor_test;
using dsp_core::LaneContentType;
using testing::ElementsAre;
using testing::IsEmpty;

namespace
{
// A tool placed in a tool area of the window, as the curve-editor panel places it.
class ValueTools : public ToolBench
{
protected:
    // Works with a concrete tool type or with the common base pointer, as the last test uses it.
    // The tool must be in the window before the mode changes, and it keeps belonging to the
    // coordinator; the caller gets a reference only.
    template <typename Tool>
    Tool& enter(EditingTool mode, Tool* tool)
    {
        window->add(*tool, { 20, 20, kWidth, 32 });
        tool->toFront(false);
        coordinator->transitionToMode(mode);
        // Cleared last, so steps recorded while preparing the lane or switching the mode cannot
        // appear in undoNames().
        undo.clearUndoHistory();
        return *tool;
    }
    HarmonicTool& harmonic() { return enter(EditingTool::Harmonic, coordinator->getHarmonicTool()); }
    EquationTool& equation() { return enter(EditingTool::Equation, coordinator->getEquationTool()); }
    PresetTool& preset() { return enter(EditingTool::Preset, coordinator->getPresetTool()); }

    // Types a value into a number box and presses Return, as a user does.
    void type(ui_core::NumberBox& box, const juce::String& text)
    {
        click(box, box.getLocalBounds().toFloat().getCentre());
        freshClickGap();
        // The click may already have opened the editor, so it is opened by hand only if it is
        // still closed.
        if (! box.isTextEditing())
            box.startTextEditing();
        // A failed ASSERT leaves this helper only, and the calling test carries on. The macro also
        // requires the helper to return void.
        ASSERT_NE(box.getTextEditor(), nullptr);
        ASSERT_TRUE(window->focus(*box.getTextEditor()));
        box.getTextEditor()->setText(text, true);
        // The key goes to the window, which hands it to the focused component; without the focus
        // call above, Return would not reach the editor.
        window->key(juce::KeyPress(juce::KeyPress::returnKey));
        grs_test::pumpPostedCalls(); // the framework editor reports Return from a posted call
    }
    void typeFormula(EquationTool& tool, const juce::String& text)
    {
        ASSERT_TRUE(window->focus(tool.formulaField));
        tool.formulaField.setText(text, true);
        // Nothing is pumped afterwards, unlike in type(). Tests read the lane right after this
        // call, and the dismissal test needs its posted deletion to be still pending when this
        // returns.
        window->key(juce::KeyPress(juce::KeyPress::returnKey));
    }
    // Counts direct children of the window content. A panel that was taken off the content but not
    // yet deleted is not counted, which lets tests tell removal from deletion.
    int overlaysOnScreen()
    {
        int n = 0;
        for (auto* child : window->content().getChildren())
            if (dynamic_cast<ui_core::ErrorOverlayPanel*>(child) != nullptr)
                ++n;
        return n;
    }
};
} // namespace

TEST_F(ValueTools, HarmonicBoxesClampAndOnlyChangesMakeSteps)
{
    mixer.fillLaneWithHarmonic(1, 3, 0.5);
    mixer.setLaneContentType(1, LaneContentType::Harmonic);
    auto& tool = harmonic();
    EXPECT_EQ(tool.getHarmonicNumber(), 3);
    EXPECT_DOUBLE_EQ(tool.harmonicBox.getValue(), 3.0);
    // The lane stores strength as a fraction and the box shows percent: 0.5 becomes 50.
    EXPECT_DOUBLE_EQ(tool.strengthBox.getValue(), 50.0);
    EXPECT_EQ(tool.harmonicBox.getTooltip(), "Harmonic number (1-200). Click to type, drag to change.");

    struct Case
    {
        const char* typed;
        int harmonic;
    };
    // The lane goes from 3 to 200, 1 and 7. Each entry differs from the value before it even after
    // clamping, so three undo steps are expected.
    for (const auto c : { Case { "250", 200 }, Case { "0", 1 }, Case { "7", 7 } })
    {
        type(tool.harmonicBox, c.typed);
        EXPECT_EQ(lane().harmonicNumber, c.harmonic) << c.typed;
        EXPECT_EQ(tool.getHarmonicNumber(), c.harmonic) << c.typed;
    }
    EXPECT_THAT(undoNames(), ElementsAre("Set Lane Harmonic", "Set Lane Harmonic", "Set Lane Harmonic"));

    // Clamped to -100 %, which the lane stores as -1.0.
    type(tool.strengthBox, "-150");
    EXPECT_DOUBLE_EQ(lane().harmonicStrength, -1.0);
    EXPECT_DOUBLE_EQ(tool.strengthBox.getValue(), -100.0);
    EXPECT_EQ(undo.getUndoDescription(), "Set Harmonic Strength");
    // Both entries below end at the value already set: -100.0000001 is clamped to -100, and the
    // harmonic is already 7. The number of steps must therefore stay the same.
    const auto steps = undo.getUndoDescriptions().size();
    type(tool.strengthBox, "-100.0000001");
    type(tool.harmonicBox, "7");
    EXPECT_EQ(undo.getUndoDescriptions().size(), steps);
}

TEST_F(ValueTools, HarmonicStepButtonsStopAtTheEnds)
{
    // Starts at the upper end, so a step up has nowhere to go and must not record an undo step.
    mixer.fillLaneWithHarmonic(1, 200, 1.0);
    mixer.setLaneContentType(1, LaneContentType::Harmonic);
    auto& tool = harmonic();
    window->click(tool.stepUpButton);
    EXPECT_THAT(undoNames(), IsEmpty());
    window->click(tool.stepDownButton);
    EXPECT_EQ(lane().harmonicNumber, 199);

    // A drawn lane shows 1 and 100 %; a step makes it harmonic 2.
    mixer.setLaneContentType(1, LaneContentType::Drawn);
    // The type was changed directly in the mixer, so the tool has to be told to read the lane
    // again. It then shows 1, not the 199 set before.
    coordinator->refreshActiveEditingTool();
    EXPECT_EQ(tool.getHarmonicNumber(), 1);
    EXPECT_DOUBLE_EQ(tool.getStrengthPercent(), 100.0);
    freshClickGap();
    // The shown value is already the lowest. A step that changes nothing must not turn a drawn
    // lane into a harmonic one.
    window->click(tool.stepDownButton);
    EXPECT_EQ(lane().contentType, LaneContentType::Drawn);
    freshClickGap();
    window->click(tool.stepUpButton);
    EXPECT_EQ(lane().contentType, LaneContentType::Harmonic);
    EXPECT_EQ(lane().harmonicNumber, 2);
}

TEST_F(ValueTools, EquationFieldStartsWithTheDefaultAndFollowsEvents)
{
    auto& tool = equation();
    EXPECT_EQ(tool.formulaField.getText(), "tanh(2x)");
    EXPECT_TRUE(tool.formulaField.isEnabled());
    EXPECT_EQ(tool.normaliseSwitch.getTooltip(), "Normalize equation output to [-1, 1]");
    EXPECT_TRUE(tool.normaliseSwitch.getToggleState());
    controller.emit(tfe::events::EquationTextChanged { "sin(x)" });
    EXPECT_EQ(tool.formulaField.getText(), "sin(x)");
    // An empty text is ignored, so the field keeps the last formula.
    controller.emit(tfe::events::EquationTextChanged { "" });
    EXPECT_EQ(tool.formulaField.getText(), "sin(x)");
    EXPECT_EQ(lane().contentType, LaneContentType::Harmonic); // shown, not applied

    // Leaving the mode disables the field and ends its link to the events: the next formula does
    // not arrive.
    coordinator->transitionToMode(EditingTool::Paint);
    EXPECT_FALSE(tool.formulaField.isEnabled());
    controller.emit(tfe::events::EquationTextChanged { "x^3" });
    EXPECT_EQ(tool.formulaField.getText(), "sin(x)");
}

TEST_F(ValueTools, ReturnAppliesTheFormulaWithOrWithoutNormalising)
{
    auto& tool = equation();
    typeFormula(tool, "0.5x");
    EXPECT_EQ(lane().contentType, LaneContentType::Equation);
    // The last sample lies at x = 1, where 0.5x gives 0.5; normalising scales that peak to 1. With
    // the switch off, 0.25x keeps its 0.25 below.
    EXPECT_NEAR(lane().curve.back(), 1.0, 1e-9);
    EXPECT_EQ(undo.getUndoDescription(), "Apply Unified Expression");

    tool.normaliseSwitch.setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(undo.getUndoDescriptions().size(), 1); // the switch alone applies nothing
    typeFormula(tool, "0.25x");
    EXPECT_NEAR(lane().curve.back(), 0.25, 1e-9);
    EXPECT_TRUE(tool.formulaField.getTooltip().isEmpty());
}

TEST_F(ValueTools, FailedFormulasShowOneOverlayThatAClickRemovesOnTheNextTurn)
{
    auto& tool = equation();
    const auto before = lane().curve;
    typeFormula(tool, "x +* 2");
    // A second failure in a row must not stack a second panel on the first.
    typeFormula(tool, "foo(x)");
    EXPECT_EQ(overlaysOnScreen(), 1);
    auto* overlay = tool.getErrorOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->title, "Invalid Expression");
    EXPECT_EQ(overlay->message, tool.formulaField.getTooltip());
    EXPECT_EQ(overlay->getBounds(), window->content().getLocalBounds());
    EXPECT_TRUE(overlay->isAlwaysOnTop());
    EXPECT_EQ(lane().curve, before);
    EXPECT_THAT(undoNames(), IsEmpty());

    // A SafePointer becomes null when its component is deleted, so it can be tested after the
    // panel is gone, where the raw pointer would dangle.
    juce::Component::SafePointer<ui_core::ErrorOverlayPanel> alive(overlay);
    window->click(*overlay);
    EXPECT_EQ(overlaysOnScreen(), 0); // off the screen at once
    EXPECT_EQ(tool.getErrorOverlay(), nullptr);
    EXPECT_NE(alive, nullptr); // deleted later, not inside its own handler
    grs_test::waitUntilDeleted(alive);
    EXPECT_EQ(alive, nullptr);
    // Dismissing the panel leaves the error text in the field's tooltip, since the formula is
    // still the failed one.
    EXPECT_FALSE(tool.formulaField.getTooltip().isEmpty());
}

TEST_F(ValueTools, ADismissalDoesNotTakeANewerOverlay)
{
    auto& tool = equation();
    typeFormula(tool, "x +* 2");
    // Taken before the click, because getErrorOverlay() gives null once the panel is dismissed.
    const juce::Component::SafePointer<juce::Component> dismissed(tool.getErrorOverlay());
    window->click(*tool.getErrorOverlay());
    typeFormula(tool, "foo(x)"); // before the posted deletion runs
    grs_test::waitUntilDeleted(dismissed);
    // The pending deletion has to remove the panel that was clicked, not whichever one the tool
    // holds when it runs.
    ASSERT_NE(tool.getErrorOverlay(), nullptr);
    EXPECT_EQ(overlaysOnScreen(), 1);
}

TEST_F(ValueTools, ALoopingFormulaFailsWithinItsBudgetAndChangesNothing)
{
    auto& tool = equation();
    const auto before = lane().curve;
    // The condition never turns false, so this call returns only because evaluation is cut off.
    // The cut-off counts as a failure: an overlay, no undo step and the old curve.
    typeFormula(tool, "var i := 0; while (true) { i += 1 }; x");
    EXPECT_EQ(lane().curve, before);
    EXPECT_NE(lane().contentType, LaneContentType::Equation);
    EXPECT_THAT(undoNames(), IsEmpty());
    EXPECT_NE(tool.getErrorOverlay(), nullptr);
}

TEST_F(ValueTools, PresetNameTooltipAndSearch)
{
    auto& tool = preset();
    EXPECT_EQ(tool.nameButton.getText(), "(No Preset)");
    EXPECT_EQ(tool.nameButton.getTooltip(), "Browse Curve Presets");

    // The shown name is the file name without folder and extension.
    mixer.setLanePresetSourcePath(1, "/tmp/curves/Warm Fold.tfunc");
    coordinator->refreshActiveEditingTool();
    EXPECT_EQ(tool.nameButton.getText(), "Warm Fold");
    EXPECT_EQ(tool.nameButton.getTooltip(), "Curve Preset: Warm Fold");
    tool.presetAuthor = "Ada";
    tool.updateTooltip();
    EXPECT_EQ(tool.nameButton.getTooltip(), "Curve Preset: Warm Fold by Ada");

    std::vector<std::string> searches;
    tool.onSearchTextChanged = [&](const juce::String& t) { searches.push_back(t.toStdString()); };
    // Left-over text, set without notification. Entering search mode must clear it without
    // reporting a search, as the final list holds only "f" and "fo".
    tool.searchField.setText("old", false);
    tool.setSearchMode(true);
    EXPECT_TRUE(tool.searchField.isVisible());
    EXPECT_FALSE(tool.nameButton.isVisible());
    EXPECT_TRUE(tool.searchField.isEmpty());
    EXPECT_EQ(tool.searchField.getBounds(), tool.nameButton.getBounds());
    tool.searchField.insertTextAtCaret("f");
    // The framework editor reports changes from a posted call.
    grs_test::pumpUntil([&] { return searches.size() == 1; });
    // Typed only after the first change was reported, so the two changes arrive as separate calls.
    tool.searchField.insertTextAtCaret("o");
    grs_test::pumpUntil([&] { return searches.size() == 2; });
    tool.setSearchMode(true); // already searching: the field keeps its text
    EXPECT_EQ(tool.searchField.getText(), "fo");
    EXPECT_THAT(searches, ElementsAre("f", "fo"));
}

TEST_F(ValueTools, PresetClicksReachTheOwnerOnlyWhileActive)
{
    auto& tool = preset();
    std::vector<std::string> calls;
    tool.onPrevious = [&] { calls.push_back("previous"); };
    tool.onNext = [&] { calls.push_back("next"); };
    tool.onBrowse = [&] { calls.push_back("browse"); };
    tool.onSave = [&] { calls.push_back("save"); };
    tool.onSearchTextChanged = [&](const juce::String&) { calls.push_back("search"); };
    // The casts give the braced list one element type, which the loop needs.
    for (juce::Component* b : { (juce::Component*) &tool.previousButton, (juce::Component*) &tool.nextButton,
                                (juce::Component*) &tool.nameButton, (juce::Component*) &tool.saveButton })
    {
        window->click(*b);
        freshClickGap();
    }
    EXPECT_THAT(calls, ElementsAre("previous", "next", "browse", "save"));

    // Search mode is on when the mode is left, to show that leaving ends it. The callbacks are
    // emptied too, so an owner has to set them again for the next visit.
    tool.setSearchMode(true);
    coordinator->transitionToMode(EditingTool::Paint);
    EXPECT_FALSE(tool.isSearchMode());
    EXPECT_FALSE(tool.onPrevious || tool.onNext || tool.onBrowse || tool.onSave || tool.onSearchTextChanged);
    calls.clear();
    // Made visible so the clicks can land; the buttons must cope with empty callbacks.
    tool.setVisible(true);
    window->click(tool.nameButton);
    window->click(tool.saveButton);
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(ValueTools, NarrowPresetToolGivesTheNameNoWidth)
{
    auto& tool = preset();
    // The width is 58, ten less than the 68 the first five terms add up to. The name shrinks to
    // nothing and the save button still does not start left of it.
    tool.setBounds(20, 20, 9 + 25 + 4 + 6 + 24 - 10, 32);
    EXPECT_EQ(tool.nameButton.getWidth(), 0);
    EXPECT_GE(tool.saveButton.getX(), tool.nameButton.getX());
}

TEST_F(ValueTools, EachToolsControlsAreFoundByNameWithTheirTooltips)
{
    struct Case
    {
        EditingTool mode;
        const char* name;
        const char* tooltip;
    };
    const Case cases[] = {
        { EditingTool::Harmonic, "Harmonic", "Harmonic number (1-200). Click to type, drag to change." },
        { EditingTool::Harmonic, "Strength", "Harmonic strength. Negative values invert the waveform." },
        { EditingTool::Equation, "TextEditor", "" },
        { EditingTool::Equation, "norm", "Normalize equation output to [-1, 1]" },
        { EditingTool::Preset, "previous preset", "Previous preset" },
        { EditingTool::Preset, "next preset", "Next preset" },
        { EditingTool::Preset, "presetName", "Browse Curve Presets" },
        { EditingTool::Preset, "saveCurve", "Save Transfer Function" },
        { EditingTool::Preset, "lanePresetSearch", "" },
    };
    for (const auto& c : cases)
    {
        auto* tool = coordinator->getTool(c.mode);
        enter(c.mode, tool);
        auto* found = grs_test::findByName(window->content(), c.name);
        ASSERT_NE(found, nullptr) << c.name;
        // The search covers the whole window, where tools from earlier rows may still sit, so the
        // match must belong to this row's tool.
        EXPECT_TRUE(tool->isParentOf(found)) << c.name;
        // A cross-cast: the tooltip interface is a separate base class, not part of
        // juce::Component.
        auto* client = dynamic_cast<juce::SettableTooltipClient*>(found);
        ASSERT_NE(client, nullptr) << c.name;
        EXPECT_EQ(client->getTooltip(), c.tooltip) << c.name;
    }
}
