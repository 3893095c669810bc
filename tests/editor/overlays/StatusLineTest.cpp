#include "support/EditorHarness.h"
#include "support/MessagePump.h"
#include "support/XDisplay.h"

#include "editor/StatusLine.h"
#include "gui/PresetBrowserPanel.h"
#include "panels/ModulatorSlotPanels.h"
#include "ui_core/InlineToggleButton.h"
#include "ui_core/NumberBox.h"
#include "ui_core/Rotary3DKnob.h"
#include "ui_core/TooltipDisplayPanel.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using grs_test::EditorHarness;
using grs_test::EditorProbe;
using status_line::Answer;
using status_line::Slot;
using Scale = ui_core::WaveformVisualizer::DisplayScale;

TEST(StatusLineSources, TheFirstSlotThatAnswersDecidesAndAnEmptyAnswerStillStops)
{
    struct Case
    {
        const char* what;
        std::map<Slot, Answer> answers;
        const char* expected;
    };
    const Case cases[] = {
        { "nothing set", {}, "" },
        { "only the plot", { { Slot::CurvePlot, juce::String("X: 0.00  Y: 0.00") } }, "X: 0.00  Y: 0.00" },
        { "a card that passes leaves the plot",
          { { Slot::MixerCard, std::nullopt }, { Slot::CurvePlot, juce::String("X: 0.50  Y: 0.00") } },
          "X: 0.50  Y: 0.00" },
        { "a card's drag text beats the plot",
          { { Slot::CurvePlot, juce::String("X: 0.50  Y: 0.00") }, { Slot::MixerCard, juce::String("In: 3.0 dB") } },
          "In: 3.0 dB" },
        { "the pointer over a card: an empty text, not the plot",
          { { Slot::SurgeCard, juce::String() }, { Slot::CurvePlot, juce::String("X: 0.50  Y: 0.00") } },
          "" },
        { "the open top browser beats the curve browser, the tools and the plot",
          { { Slot::TopBrowser, juce::String("12 presets") },
            { Slot::LaneBrowser, juce::String("3 curves") },
            { Slot::EditingTool, juce::String("Drawing") },
            { Slot::CurvePlot, juce::String("X: 0.50  Y: 0.00") } },
          "12 presets" },
        { "the top browser's empty text still wins",
          { { Slot::TopBrowser, juce::String() }, { Slot::CurvePlot, juce::String("X: 0.50  Y: 0.00") } },
          "" },
        { "a held modulator box beats the top browser",
          { { Slot::ModulatorSlot2, juce::String("Rate: 2.00 Hz") }, { Slot::TopBrowser, juce::String("12") } },
          "Rate: 2.00 Hz" },
        { "the lane mixer's drag beats the tool's",
          { { Slot::EditingTool, juce::String("Drawing") }, { Slot::LaneMixer, juce::String("Lane 0: 0.50") } },
          "Lane 0: 0.50" },
        { "the hysteresis card comes first of all",
          { { Slot::HysteresisCard, juce::String("Coercivity 0.40") },
            { Slot::SurgeCard, juce::String("Surge") },
            { Slot::MixerCard, juce::String("Mix") } },
          "Coercivity 0.40" },
    };
    for (const auto& c : cases)
    {
        status_line::Sources sources;
        for (const auto& [slot, answer] : c.answers)
            sources.set(slot, [answer] { return answer; });
        EXPECT_EQ(sources.text(), c.expected) << c.what;
    }
}

TEST(StatusLineSources, AnEmptiedSlotIsSkipped)
{
    status_line::Sources sources;
    sources.set(Slot::TopBrowser, [] { return Answer(juce::String("browser")); });
    sources.set(Slot::CurvePlot, [] { return Answer(juce::String("plot")); });
    EXPECT_EQ(sources.text(), "browser");
    sources.set(Slot::TopBrowser, nullptr);
    EXPECT_EQ(sources.text(), "plot");
}

TEST(StatusLineSources, WhenNotEmptyPassesOnAnEmptyText)
{
    juce::String drag;
    const auto source = status_line::whenNotEmpty([&drag] { return drag; });
    EXPECT_FALSE(source().has_value());
    drag = "Lane 2: 0.75";
    EXPECT_EQ(source(), Answer(juce::String("Lane 2: 0.75")));
}

TEST(StatusLinePlotCoordinates, FollowThePlotRectangleAndItsDisplayScales)
{
    const juce::Rectangle<float> plot(10.0f, 20.0f, 200.0f, 100.0f);
    struct Case
    {
        juce::Point<float> mouse;
        juce::Rectangle<float> plot;
        Scale x, y;
        const char* expected;
    };
    const Case cases[] = {
        { { 110.0f, 70.0f }, plot, Scale::Linear, Scale::Linear, "X: 0.00  Y: 0.00" },
        { { 10.0f, 20.0f }, plot, Scale::Linear, Scale::Linear, "X: -1.00  Y: 1.00" },
        { { 210.0f, 120.0f }, plot, Scale::Linear, Scale::Linear, "X: 1.00  Y: -1.00" },
        { { 60.0f, 95.0f }, plot, Scale::Linear, Scale::Linear, "X: -0.50  Y: -0.50" },
        // Beyond the rectangle the values go on past the ends.
        { { 230.0f, 70.0f }, plot, Scale::Linear, Scale::Linear, "X: 1.20  Y: 0.00" },
        // Logarithmic: a quarter from the middle is 0.5 + 0.5 (16^0.5 - 1) / 15 = 0.6 of the range.
        { { 110.0f, 45.0f }, plot, Scale::Linear, Scale::Log, "X: 0.00  Y: 0.20" },
        { { 60.0f, 70.0f }, plot, Scale::Log, Scale::Linear, "X: -0.20  Y: 0.00" },
        { { 10.0f, 20.0f }, plot, Scale::Log, Scale::Log, "X: -1.00  Y: 1.00" },
        // A value just below zero reads 0.00.
        { { 109.8f, 70.1f }, plot, Scale::Linear, Scale::Linear, "X: 0.00  Y: 0.00" },
        // No width or no height: that coordinate is 0.
        { { 50.0f, 20.0f }, { 10.0f, 20.0f, 0.0f, 100.0f }, Scale::Linear, Scale::Linear, "X: 0.00  Y: 1.00" },
        { { 10.0f, 50.0f }, { 10.0f, 20.0f, 200.0f, 0.0f }, Scale::Linear, Scale::Linear, "X: -1.00  Y: 0.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(status_line::plotCoordinates(c.mouse, c.plot, c.x, c.y), c.expected)
            << c.mouse.toString() << " over " << c.plot.toString();
}

//==============================================================================
class StatusLine : public grs_test::EditorTest
{
protected:
    // The line's text after one poll.
    juce::String poll()
    {
        auto* line = harness.find<ui_core::TooltipDisplayPanel>("statusLine");
        if (line == nullptr)
        {
            ADD_FAILURE() << "no status line";
            return {};
        }
        line->timerCallback();
        return line->text;
    }

    void pointAt(juce::Component& component, juce::Point<float> local)
    {
        const auto at = component.localPointToGlobal(local).roundToInt();
        grs_test::warpPointer(at.x, at.y);
        harness.window().moveTo(component, local);
        harness.pump(20);
    }

    void hover(juce::Component& component) { pointAt(component, component.getLocalBounds().toFloat().getCentre()); }

    void leave()
    {
        grs_test::warpPointer(0, 0);
        harness.window().moveAway();
        harness.pump(20);
    }

    // The In/Out/Mix card, opened as the pointer opens it; null when it does not open.
    juce::Component* openMixerCard()
    {
        auto* readout = harness.find("mixerDisplay");
        if (readout == nullptr)
            return nullptr;
        hover(*readout);
        return harness.waitForComponentVisible("mixerControlsPanel");
    }

    EditorHarness harness;
};

TEST_F(StatusLine, AHeldInputKnobShowsItsDragTextAlsoWhenThePointerLeavesTheCard)
{
    auto* card = openMixerCard();
    auto* knob = harness.find<ui_core::Rotary3DKnob>("inputGainKnob");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(knob, nullptr);

    // No message loop while the button is held: the framework would take the real pointer's
    // buttons (none) for the end of the drag.
    const auto centre = knob->getLocalBounds().toFloat().getCentre();
    const auto onKnob = knob->localPointToGlobal(centre).roundToInt();
    grs_test::warpPointer(onKnob.x, onKnob.y);
    harness.window().pressAt(*knob, centre);
    harness.window().moveTo(*knob, centre.translated(0.0f, -20.0f));
    const auto dragText = knob->getActiveDragTooltip();
    ASSERT_TRUE(dragText.isNotEmpty());
    EXPECT_EQ(poll(), dragText);

    // Still held, the pointer far above the card: the card keeps the line.
    const auto far = centre.translated(0.0f, -(float) card->getHeight() - 100.0f);
    const auto above = knob->localPointToGlobal(far).roundToInt();
    grs_test::warpPointer(above.x, above.y);
    harness.window().moveTo(*knob, far);
    EXPECT_FALSE(card->getScreenBounds().contains(above));
    EXPECT_EQ(poll(), knob->getActiveDragTooltip());

    harness.window().releaseAt(*knob, far);
    grs_test::pumpUntil([&] { return knob->getActiveDragTooltip().isEmpty(); });
    EXPECT_TRUE(knob->getActiveDragTooltip().isEmpty());
    leave();
}

TEST_F(StatusLine, WithThePointerRestingOnACardTheLineShowsTheTooltipUnderIt)
{
    auto* card = openMixerCard();
    auto* knob = harness.find<ui_core::Rotary3DKnob>("outputGainKnob");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(knob, nullptr);
    hover(*knob);
    ASSERT_TRUE(card->isVisible());
    const auto tooltip = EditorHarness::tooltipOf(*knob);
    ASSERT_TRUE(tooltip.isNotEmpty());
    EXPECT_EQ(poll(), tooltip);
    leave();
}

TEST_F(StatusLine, AHeldSlotBoxShowsItsTooltipAndAtRestTheControlUnderThePointerShows)
{
    auto* chip = harness.find<ui_core::ModSourceChip>("modulatorChip1");
    ASSERT_NE(chip, nullptr);
    harness.click(*chip);
    auto* card = harness.waitForComponentVisible<ui_panels::ModulatorSlotPanel>("slotPanel1");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->isVisible());
    ASSERT_FALSE(card->showsLfo);
    auto& envelope = card->getEnvelopePanel();
    auto& rise = envelope.getRiseBox();
    auto& fall = envelope.getFallBox();
    ASSERT_TRUE(EditorHarness::tooltipOf(rise).isNotEmpty());
    ASSERT_NE(EditorHarness::tooltipOf(rise), EditorHarness::tooltipOf(fall));

    // Held (no message loop, as with the knob above): the held box speaks.
    const auto centre = rise.getLocalBounds().toFloat().getCentre();
    const auto onBox = rise.localPointToGlobal(centre).roundToInt();
    grs_test::warpPointer(onBox.x, onBox.y);
    harness.window().pressAt(rise, centre);
    EXPECT_EQ(poll(), EditorHarness::tooltipOf(rise));
    // Still held, the pointer over the menu button, outside the card.
    auto* menu = harness.find("menu");
    ASSERT_NE(menu, nullptr);
    const auto onMenu = menu->localPointToGlobal(menu->getLocalBounds().getCentre());
    const auto far = rise.getLocalPoint(nullptr, onMenu).toFloat();
    grs_test::warpPointer(onMenu.x, onMenu.y);
    harness.window().moveTo(rise, far);
    EXPECT_FALSE(card->getScreenBounds().contains(onMenu));
    EXPECT_EQ(poll(), EditorHarness::tooltipOf(rise));
    harness.window().releaseAt(rise, far);
    harness.pump(20);

    // At rest over another box of the card: that box's own tooltip.
    hover(fall);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(poll(), EditorHarness::tooltipOf(fall));
    leave();
}

TEST_F(StatusLine, TheOpenTopBrowserShowsItsContextWhereverThePointerIs)
{
    auto& editor = harness.editor();
    auto* controller = EditorProbe::topBrowserController(editor);
    ASSERT_NE(controller, nullptr);
    controller->show();
    ASSERT_TRUE(harness.waitForLibrary());
    grs_test::pumpUntil([&] {
        auto* shown = EditorProbe::topBrowserPanel(editor);
        return shown != nullptr && shown->isShowing();
    });
    auto* browser = EditorProbe::topBrowserPanel(editor);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->isShowing());
    const auto context = browser->getContextualInfo();
    ASSERT_TRUE(context.isNotEmpty());

    // Over the browser, where the curve lies beneath, and over the menu button outside it.
    hover(*browser);
    EXPECT_EQ(poll(), context);
    hover(*harness.find("menu"));
    EXPECT_EQ(poll(), context);

    // Closed, it no longer speaks: the tooltip under the pointer shows.
    controller->hide();
    grs_test::pumpUntil([&] { return ! browser->isShowing(); });
    EXPECT_FALSE(browser->isShowing());
    EXPECT_EQ(poll(), "Menu");
    leave();
}

// The slots' order through the real line: the window's curve plot, and a stand-in browser panel
// in the top browser's slot.
TEST_F(StatusLine, ReadsThePlotCoordinatesAndTheOpenTopBrowserWins)
{
    auto& editor = harness.editor();
    auto* found = harness.find<ui_core::WaveformVisualizer>("curveDisplay");
    ASSERT_NE(found, nullptr);
    auto& plot = *found;
    ASSERT_EQ(plot.style.xScale, ui_core::WaveformVisualizer::DisplayScale::Linear);
    ASSERT_EQ(plot.style.yScale, ui_core::WaveformVisualizer::DisplayScale::Linear);
    juce::Component browser;
    browser.setBounds(380, 40, 100, 100);
    editor.addChildComponent(browser);

    auto& sources = EditorProbe::statusSources(editor);
    sources.set(Slot::TopBrowser, status_line::whileShowing(browser, [] { return juce::String("24 presets"); }));

    const auto area = plot.plotArea;
    ASSERT_GT(area.getWidth(), 100.0f);
    pointAt(plot, area.getCentre());
    EXPECT_EQ(poll(), "X: 0.00  Y: 0.00");
    pointAt(plot, area.getTopLeft());
    EXPECT_EQ(poll(), "X: -1.00  Y: 1.00");

    browser.setVisible(true);
    EXPECT_EQ(poll(), "24 presets");
    browser.setVisible(false);
    EXPECT_EQ(poll(), "X: -1.00  Y: 1.00");

    // Off the plot nothing answers: the tooltip under the pointer shows.
    hover(*harness.find("menu"));
    EXPECT_EQ(poll(), "Menu");

    // The stand-in goes before the window does.
    sources.set(Slot::TopBrowser, nullptr);
    leave();
}

// At rest the line takes the pointer from the window's mouse events, not from a question to
// the window system at every poll: an event over the menu button speaks for the pointer, even
// with the real one parked outside the window.
TEST_F(StatusLine, AtRestThePointerIsWhereTheLastMouseEventHadIt)
{
    auto* menu = harness.find("menu");
    ASSERT_NE(menu, nullptr);
    const auto outside = harness.editor().getScreenBounds().getBottomRight() + juce::Point<int>(40, 40);
    grs_test::warpPointer(outside.x, outside.y);
    harness.pump(20);
    ASSERT_FALSE(harness.editor().getScreenBounds().contains(juce::Desktop::getMousePosition()));

    harness.window().moveTo(*menu);
    EXPECT_EQ(poll(), "Menu");
    harness.window().moveAway();
    EXPECT_EQ(poll(), "");
    leave();
}

// The line has no clock of its own in the window: the window's 16 ms tick polls it every sixth
// tick (96 ms), and it follows the pointer from there.
TEST_F(StatusLine, FollowsThePointerOnEverySixthTickOfTheWindow)
{
    auto* line = harness.find<ui_core::TooltipDisplayPanel>("statusLine");
    auto* plot = harness.find<ui_core::WaveformVisualizer>("curveDisplay");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(plot, nullptr);
    EXPECT_FALSE(line->isTimerRunning());

    // The tick that brings the first text is a poll: the count starts there.
    pointAt(*plot, plot->plotArea.getCentre());
    for (int i = 0; i < 6 && line->text != "X: 0.00  Y: 0.00"; ++i)
        harness.tick();
    ASSERT_EQ(line->text, "X: 0.00  Y: 0.00");

    pointAt(*plot, plot->plotArea.getTopLeft());
    harness.tick(5);
    EXPECT_EQ(line->text, "X: 0.00  Y: 0.00");
    harness.tick();
    EXPECT_EQ(line->text, "X: -1.00  Y: 1.00");

    hover(*harness.find("menu"));
    harness.tick(6);
    EXPECT_EQ(line->text, "Menu");
    EXPECT_FALSE(line->isTimerRunning());
    leave();
}
} // namespace
