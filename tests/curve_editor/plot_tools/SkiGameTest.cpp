/*
 * Plays the skiing game by calling tick directly and checks its motion, its states and its
 * drawing. A LiveCurve fills the dispatcher's table copy from a function, and the game takes the
 * height under the skier from that table, in plot coordinates from 0 to 1, while the skier moves
 * from x = 1 towards 0. startGame has to come before the ticks; stopGame, or the end of the rest
 * after a run, brings the game back to Idle. The last test lays the game over a visualiser and
 * compares the drawn skier with the plotted curve.
 */
#include "curve_editor/KorvelSkiGameOverlay.h"
#include "dsp/LaneMixer.h"
#include "dsp/VisualizerUpdateDispatcher.h"
#include "ui_core/WaveformVisualizer.h"

#include "support/MessagePump.h"
#include "support/PointerAt.h"
#include "support/Screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using transfer_function_editor::KorvelSkiGameOverlay;
using State = KorvelSkiGameOverlay::State;

namespace
{
// The live table as the editor window holds it: the visualiser dispatcher's copy.
struct LiveCurve
{
    explicit LiveCurve(const std::function<double(double)>& f)
    {
        // Comes first because the next line dereferences the copy.
        dispatcher.setTableCopyEnabled(true);
        auto& table = *dispatcher.getTableCopy();
        // Dividing by size - 1 puts the first entry at x = -1 and the last at exactly 1.
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = f(2.0 * (double) i / (double) (table.size() - 1) - 1.0);
    }

    // Declared before the dispatcher, which is built from it: members are created in this order
    // and destroyed in reverse.
    dsp_core::LaneMixer mixer;
    dsp_core::VisualizerUpdateDispatcher dispatcher { mixer };
};

// Ticks a started game until it finishes; the seconds played and the speed before the end.
struct Run
{
    double seconds = 0.0;
    double finalSpeed = 0.0;
    bool wasAirborne = false;
};

// The limit keeps a skier who never arrives from hanging the test. At 30 ticks a second, 3000
// ticks are 100 s, far more than the 7.9 s of the slowest run expected here.
Run play(KorvelSkiGameOverlay& game, int maxTicks = 3000)
{
    Run run;
    game.startGame();
    for (int t = 0; t < maxTicks && game.getState() != State::Finishing; ++t)
    {
        // Read before the tick, so it holds the speed at which the last step began and not what
        // the finishing state leaves behind.
        run.finalSpeed = game.getSpeed();
        game.tick();
        run.wasAirborne = run.wasAirborne || game.getState() == State::Airborne;
    }
    run.seconds = game.getElapsed();
    return run;
}

// On a flat curve friction and the push balance at about 0.154 per second; on the identity
// the skier accelerates downhill.
TEST(SkiGame, RunsAcrossTheCurveInTheExpectedTime)
{
    struct Case
    {
        const char* what;
        std::function<double(double)> curve;
        double seconds, finalSpeed;
    };
    const std::vector<Case> cases {
        { "flat", [](double) { return 0.0; }, 7.9, 0.154 },
        { "identity", [](double x) { return x; }, 2.9, 0.88 },
    };
    for (const auto& c : cases)
    {
        LiveCurve live(c.curve);
        KorvelSkiGameOverlay game(&live.dispatcher, nullptr);
        const auto run = play(game);
        EXPECT_NEAR(run.seconds, c.seconds, 0.1) << c.what;
        EXPECT_NEAR(run.finalSpeed, c.finalSpeed, 0.02) << c.what;
        EXPECT_FALSE(run.wasAirborne) << c.what;
        // The run may end one step short of the left edge. At the faster speed of 0.88 a tick
        // covers at most 0.88 / 30 = 0.029, just under this limit.
        EXPECT_LE(game.getPosition().x, 1.0 / 30.0) << c.what;
        game.stopGame();
    }
}

TEST(SkiGame, StartsAboveACurveThatLeavesThePlotAndFallsOntoIt)
{
    // Above 1 at the right end: the skier starts at 1 and falls to the curve.
    LiveCurve live([](double x) { return x > 0.5 ? 1.4 : 0.0; });
    KorvelSkiGameOverlay game(&live.dispatcher, nullptr);
    // Table values become plot heights by (y + 1) / 2, so 1.4 gives 1.2, above the plot's top, and
    // is not cut off. In the same way the step at 0.5 lies at x 0.75 and the floor of 0 at height
    // 0.5.
    EXPECT_NEAR(game.queryCurveAt(1.0), 1.2, 1e-12);
    game.startGame();
    EXPECT_EQ(game.getState(), State::OnSlope);
    EXPECT_NEAR(game.getPosition().y, 1.2, 1e-12);
    for (int t = 0; t < 3000 && game.getState() != State::Airborne; ++t)
        game.tick();
    ASSERT_EQ(game.getState(), State::Airborne); // over the edge at x 0.75
    for (int t = 0; t < 300 && game.getState() == State::Airborne; ++t)
        game.tick();
    EXPECT_EQ(game.getState(), State::OnSlope);
    // The skier is set on the curve when landing, not left where the last falling step ended,
    // hence the tight tolerance.
    EXPECT_NEAR(game.getPosition().y, 0.5, 1e-9);
}

TEST(SkiGame, QueryInterpolatesTheTableAndFallsBackToTheIdentity)
{
    LiveCurve live([](double x) { return x * x * x; });
    KorvelSkiGameOverlay game(&live.dispatcher, nullptr);
    const auto& table = *live.dispatcher.getTableCopy();
    // 0.3 * 16383 = 4914.9, so entries 4914 and 4915 are mixed with weights 0.1 and 0.9. The cube
    // gives about 0.468 here, which the identity's 0.3 cannot be mistaken for.
    const double c = 0.3 * 16383.0;
    const double f = c - std::floor(c);
    const double expected = table[(size_t) std::floor(c)] * (1.0 - f) + table[(size_t) std::ceil(c)] * f;
    EXPECT_NEAR(game.queryCurveAt(0.3), (expected + 1.0) * 0.5, 1e-12);
    // Positions outside 0 to 1 take the value at the nearer edge: the cube of -1 is height 0, the
    // cube of 1 is height 1.
    EXPECT_EQ(game.queryCurveAt(-2.0), 0.0);
    EXPECT_EQ(game.queryCurveAt(7.0), 1.0);

    KorvelSkiGameOverlay noTable(nullptr, nullptr);
    EXPECT_EQ(noTable.queryCurveAt(0.3), 0.3);
    EXPECT_EQ(noTable.queryCurveAt(1.5), 1.0);
}

TEST(SkiGame, StopEndsTheGameAtOnceFromEveryState)
{
    // One curve leads through all three states: a flat top, a drop at plot x 0.75 that puts the
    // skier in the air, then a slope down to the end. OnSlope needs no tick, since startGame
    // already enters it.
    LiveCurve live([](double x) { return x > 0.5 ? 1.4 : x; });
    KorvelSkiGameOverlay game(&live.dispatcher, nullptr);
    for (const auto wanted : { State::OnSlope, State::Airborne, State::Finishing })
    {
        game.startGame();
        for (int t = 0; t < 3000 && game.getState() != wanted; ++t)
            game.tick();
        ASSERT_EQ(game.getState(), wanted);
        bool self = false, children = false;
        game.getInterceptsMouseClicks(self, children);
        EXPECT_TRUE(game.isVisible() && self && children); // nothing below can be clicked
        game.stopGame();
        EXPECT_EQ(game.getState(), State::Idle);
        EXPECT_FALSE(game.isVisible());
        game.getInterceptsMouseClicks(self, children);
        EXPECT_FALSE(self || children);
        EXPECT_FALSE(game.isTimerRunning());
    }
}

TEST(SkiGame, FinishedRunRestsHalfASecondThenDisappears)
{
    LiveCurve live([](double x) { return x; });
    KorvelSkiGameOverlay game(&live.dispatcher, nullptr);
    play(game);
    ASSERT_EQ(game.getState(), State::Finishing);
    const auto where = game.getPosition();
    // Half a second is 15 ticks at 30 a second: 14 leave the skier resting in place, and the next
    // one ends the game.
    for (int t = 0; t < 14; ++t)
        game.tick();
    EXPECT_EQ(game.getState(), State::Finishing);
    EXPECT_EQ(game.getPosition(), where);
    game.tick();
    EXPECT_EQ(game.getState(), State::Idle);
    EXPECT_FALSE(game.isVisible());
}

// The skier stands on the curve the plot draws, with either display scale.
class SkiGameScreenTest : public grs_test::ScreenTest
{
};

TEST_F(SkiGameScreenTest, SkierIsDrawnOnTheDrawnCurve)
{
    for (const auto scale :
         { ui_core::WaveformVisualizer::DisplayScale::Linear, ui_core::WaveformVisualizer::DisplayScale::Log })
    {
        LiveCurve live([](double x) { return 0.5 * x; });
        grs_test::TestWindow window(500, 400);
        ui_core::WaveformVisualizer visualiser;
        auto style = visualiser.style;
        // Padding shifts the plot area inside the component, so a skier placed by the component's
        // full bounds would miss the curve.
        style.paddingLeft = style.paddingTop = 10.0f;
        style.yScale = scale;
        visualiser.setStyle(style);
        window.add(visualiser, { 40, 30, 400, 300 });
        KorvelSkiGameOverlay game(&live.dispatcher, &visualiser);
        window.add(game, { 0, 0, 500, 400 });
        // Hidden beforehand, so that startGame itself has to show the game.
        game.setVisible(false);

        game.startGame();
        for (int t = 0; t < 30; ++t)
            game.tick();
        const auto p = game.getPosition();
        EXPECT_NEAR(p.y, game.queryCurveAt(p.x), 1e-12);
        // normalizedToScreen answers in the visualiser's own coordinates. The game fills the
        // window from 0, 0, so the visualiser's position of 40, 30 is added.
        const auto expected = visualiser.normalizedToScreen(p) + juce::Point<float>(40.0f, 30.0f);
        EXPECT_NEAR(game.skierPoint().x, expected.x, 1e-3);
        EXPECT_NEAR(game.skierPoint().y, expected.y, 1e-3);

        // The sprite stands on that point: drawn above it, nothing far below it.
        const auto image = grs_test::snapshot(game);
        const auto at = game.skierPoint().toInt();
        // Both boxes are 64 px wide. The rows from 4 px above the point to 11 px below it are not
        // counted, which leaves room for a small overlap, and an alpha of 128 or less does not
        // count as drawn.
        int opaqueAbove = 0, opaqueBelow = 0;
        for (int y = at.y - 60; y < at.y - 4; ++y)
            for (int x = at.x - 32; x < at.x + 32; ++x)
                opaqueAbove += grs_test::pixel(image, x, y).getAlpha() > 128 ? 1 : 0;
        for (int y = at.y + 12; y < at.y + 40; ++y)
            for (int x = at.x - 32; x < at.x + 32; ++x)
                opaqueBelow += grs_test::pixel(image, x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_GT(opaqueAbove, 100) << (int) scale;
        EXPECT_EQ(opaqueBelow, 0) << (int) scale;

        game.stopGame();
        EXPECT_EQ(grs_test::strongestAlpha(grs_test::snapshot(game)), 0);
    }
}
} // namespace
