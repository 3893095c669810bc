// The curve plot: its display warp, snap lines, table resampling, repaint coalescing, glow
// tier and glow byte operations, the glow's phase print, the anchor dots, and pictures of
// the plot drawn from an identity table.
#include "ui_core/SplineAnchor.h"
#include "ui_core/WaveformVisualizer.h"

#include "support/MessagePump.h"
#include "support/Screen.h"
#include "support/VisualizerFixture.h"
#include "support/VisualizerStyle.h"

#include <cmath>
#include <vector>

namespace
{
using ui_core::WaveformVisualizer;
using Scale = ui_core::WaveformVisualizerStyle::DisplayScale;
using Kind = WaveformVisualizer::SnapKind;

// Tests the curve plot from its separate helpers up to whole pictures. The plain tests call static
// functions and small state objects with hand-fed times and values, one fixture drives the glow
// renderer into an image, and the last fixture paints a plot fed from identityTable. That plot
// reads the table through a raw pointer and rebuilds its path only when the version counter moves.
// Clocks, the profile sink and the last glow tier are shared by the whole process, so tests that
// set them put them back.
juce::Image filledImage(int w, int h, juce::Colour colour)
{
    // The false leaves the pixels uninitialised, so the clear has to cover the whole image.
    juce::Image image(juce::Image::ARGB, w, h, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// A table that rises evenly from -1 at index 0 to exactly 1 at index 16383. Dividing by 16383
// rather than by the size makes the last sample reach the end, and in the plot's 0..1 coordinates
// the curve is y = x.
std::vector<double> identityTable()
{
    std::vector<double> table(16384);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = 2.0 * (double) i / 16383.0 - 1.0;
    return table;
}

TEST(DisplayScale, LogWarpRoundTripsAndKeepsTheEndsAndCentre)
{
    // The two ends and the centre are fixed points of the warp in both directions.
    for (double a : { 0.0, 0.5, 1.0 })
    {
        EXPECT_DOUBLE_EQ(WaveformVisualizer::applyDisplayScale(a, Scale::Log), a);
        EXPECT_DOUBLE_EQ(WaveformVisualizer::inverseDisplayScale(a, Scale::Log), a);
    }
    for (int i = 0; i <= 100; ++i)
    {
        const double a = i / 100.0;
        EXPECT_NEAR(
            WaveformVisualizer::inverseDisplayScale(WaveformVisualizer::applyDisplayScale(a, Scale::Log), Scale::Log),
            a, 1e-12);
        EXPECT_EQ(WaveformVisualizer::applyDisplayScale(a, Scale::Linear), a);
    }
    // 0.75 lies halfway from the centre to the end, and 8.5 = 1 + 15 x 0.5. The result is about
    // 0.886, so values away from the centre are pushed outwards.
    EXPECT_NEAR(WaveformVisualizer::applyDisplayScale(0.75, Scale::Log), 0.5 + 0.5 * std::log(8.5) / std::log(16.0),
                1e-12);
    // Odd about the centre.
    EXPECT_NEAR(WaveformVisualizer::applyDisplayScale(0.25, Scale::Log),
                1.0 - WaveformVisualizer::applyDisplayScale(0.75, Scale::Log), 1e-12);
}

TEST(SnapGrid, LinesPerSpacing)
{
    struct Case
    {
        double spacing;
        std::vector<std::pair<double, Kind>> expected;
    };
    // No lines are given for the ends 0 and 1. Lines an even number of steps from 0.5 are Major:
    // with a spacing of 0.1, 0.3 is two steps away and Major, 0.2 is three and Minor. Multiples of
    // 0.3 miss 0.5, so that row has no Centre and only Minor lines. A spacing of zero or less
    // gives none.
    const Case cases[] = {
        { 0.25, { { 0.25, Kind::Minor }, { 0.5, Kind::Centre }, { 0.75, Kind::Minor } } },
        { 0.1,
          { { 0.1, Kind::Major },
            { 0.2, Kind::Minor },
            { 0.3, Kind::Major },
            { 0.4, Kind::Minor },
            { 0.5, Kind::Centre },
            { 0.6, Kind::Minor },
            { 0.7, Kind::Major },
            { 0.8, Kind::Minor },
            { 0.9, Kind::Major } } },
        { 0.3, { { 0.3, Kind::Minor }, { 0.6, Kind::Minor }, { 0.9, Kind::Minor } } },
        { 0.0, {} },
        { -0.1, {} },
    };
    for (const auto& c : cases)
    {
        const auto lines = WaveformVisualizer::snapLines(c.spacing, 2);
        // An ASSERT, because the loop below indexes the expected list with the size of the result.
        ASSERT_EQ(lines.size(), c.expected.size()) << c.spacing;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            EXPECT_NEAR(lines[i].position, c.expected[i].first, 1e-9) << c.spacing << " #" << i;
            EXPECT_EQ(lines[i].kind, c.expected[i].second) << c.spacing << " #" << i;
        }
    }

    // A spacing of 0.001 would fit 999 lines between the ends. The list stops at 100, counted from
    // the left, so the last line is at 0.1.
    const auto dense = WaveformVisualizer::snapLines(0.001, 2);
    ASSERT_EQ(dense.size(), 100u);
    EXPECT_NEAR(dense.front().position, 0.001, 1e-12);
    EXPECT_NEAR(dense.back().position, 0.1, 1e-12);
}

TEST(TableResample, SixteenThousandToOneThousandPoints)
{
    const auto identity = identityTable();
    std::vector<float> out;
    // Table values in -1..1 come out as plot heights in 0..1, so point j of the identity is j /
    // 1023.
    WaveformVisualizer::resampleTable(identity.data(), 16384, 1024, out);
    ASSERT_EQ(out.size(), 1024u);
    for (size_t j = 0; j < out.size(); ++j)
        EXPECT_NEAR(out[j], (double) j / 1023.0, 1e-6) << j;

    // Between samples the value is interpolated linearly.
    std::vector<double> square(16384);
    // On a parabola neighbouring samples differ by uneven amounts, so picking the nearest sample
    // would miss the tolerance where the curve is steep.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = std::pow(2.0 * (double) i / 16383.0 - 1.0, 2.0);
    WaveformVisualizer::resampleTable(square.data(), 16384, 1024, out);
    for (int j : { 0, 1, 511, 777, 1023 })
    {
        // Both ends map onto each other. Point 777 falls at 12443.39, so it takes about 0.61 of
        // sample 12443 and 0.39 of the next.
        const double pos = 16383.0 * j / 1023.0;
        const int i = (int) pos;
        const double f = pos - i;
        // For the last point pos is 16383, so the right neighbour must be held inside the table;
        // its weight is 0 there.
        const double v = (1 - f) * square[(size_t) i] + f * square[(size_t) std::min(i + 1, 16383)];
        EXPECT_NEAR(out[(size_t) j], (v + 1) / 2, 1e-6) << j;
    }

    // Fewer than two samples or two points leave nothing to interpolate. The vector still holds
    // the 1024 values from before, so this also checks that it is cleared.
    for (auto [size, points] : { std::pair { 1, 1024 }, std::pair { 16384, 1 }, std::pair { 0, 0 } })
    {
        WaveformVisualizer::resampleTable(square.data(), size, points, out);
        EXPECT_TRUE(out.empty()) << size << "/" << points;
    }
}

TEST(RepaintThrottle, ThousandRequestsOverOneSecondPaintAtMost63TimesAndTheLast)
{
    ui_core::RepaintThrottle throttle;
    int paints = 0;
    int lastRequest = -1, lastPainted = -1;
    // Requests once per millisecond, display refreshes every millisecond (a fast display).
    for (int t = 0; t < 1000; ++t)
    {
        throttle.request();
        lastRequest = t;
        if (throttle.tick(t))
            ++paints, lastPainted = t;
    }
    // Paints at least 16 ms apart fit at 0, 16, ... 992, which makes 63.
    EXPECT_LE(paints, 63);
    EXPECT_GE(paints, 60);
    // The last change is still pending and the next refreshes paint it, once.
    int later = 0;
    // The last request came at 999, after the last paint. The first paint from here on serves it
    // and clears it, so the later ticks do nothing.
    for (int t = 1000; t < 1100; ++t)
        if (throttle.tick(t))
            ++later, lastPainted = t;
    EXPECT_EQ(later, 1);
    EXPECT_GT(lastPainted, lastRequest);
    EXPECT_FALSE(throttle.isPending());
    // Nothing changed: nothing is painted.
    for (int t = 1100; t < 2000; ++t)
        EXPECT_FALSE(throttle.tick(t));
}

TEST(RepaintThrottle, VisualizerRepaintsOnlyWhenAskedAndThroughItsClock)
{
    WaveformVisualizer plot;
    double clock = 0.0;
    plot.setClock([&] { return clock; });
    // The link to the display refresh is made by the first request, so an idle plot has none.
    EXPECT_EQ(plot.vblank, nullptr);
    plot.requestPaint();
    EXPECT_NE(plot.vblank, nullptr);
    // The first request is served at once, although the clock still stands at 0.
    plot.handleDisplayRefresh();
    EXPECT_FALSE(plot.throttle.isPending());
    plot.requestPaint();
    clock = 10.0;
    // 10 ms after the last paint is too soon. The request is kept, not dropped, and goes through
    // at 16 ms.
    plot.handleDisplayRefresh();
    EXPECT_TRUE(plot.throttle.isPending());
    clock = 16.0;
    plot.handleDisplayRefresh();
    EXPECT_FALSE(plot.throttle.isPending());
}

TEST(GlowTier, TransitionsBetweenFullAndReduced)
{
    ui_core::GlowTierGovernor tier;
    // The smoothed time of a run of 30 ms frames passes 6 ms on the second frame; the fifth
    // slow frame in a row after that drops the tier.
    int frames = 0;
    // The limit of 100 turns a tier that never drops into a failure instead of an endless loop.
    while (tier.quality == ui_core::GlowQuality::Full && frames < 100)
        tier.frame(30.0), ++frames;
    // Frame 1 leaves the average below the limit; frames 2 to 6 are the five slow ones in a row.
    EXPECT_EQ(frames, 6);
    EXPECT_EQ(tier.slowFrames, 0);

    // 119 fast frames once the average has dropped under 3.5 ms are not enough, the 120th is.
    while (tier.averageMs >= 3.5)
        tier.frame(0.0);
    // A copy taken with one fast frame counted, for the restart case further down.
    ui_core::GlowTierGovernor reduced = tier;
    // 118 more frames bring the count to 119, one short of going back to Full.
    for (int i = 1; i < 119; ++i)
        tier.frame(0.0);
    EXPECT_EQ(tier.quality, ui_core::GlowQuality::Reduced);
    tier.frame(0.0);
    EXPECT_EQ(tier.quality, ui_core::GlowQuality::Full);

    // A slow frame in between restarts the count.
    for (int i = 0; i < 100; ++i)
        reduced.frame(0.0);
    // 99 ms is just under the stall limit, so the frame counts as slow. There are 101 fast frames
    // before it and 100 after, but no 120 in a row.
    reduced.frame(99.0);
    for (int i = 0; i < 100; ++i)
        reduced.frame(0.0);
    EXPECT_EQ(reduced.quality, ui_core::GlowQuality::Reduced);

    // A stall of 100 ms or more leaves the average alone.
    ui_core::GlowTierGovernor stalled;
    stalled.averageMs = 2.0;
    // Ten such frames would be more than enough to drop the tier if they were counted.
    for (int i = 0; i < 10; ++i)
        stalled.frame(150.0);
    EXPECT_EQ(stalled.averageMs, 2.0);
    EXPECT_EQ(stalled.quality, ui_core::GlowQuality::Full);
}

TEST(GlowTier, NewVisualizerStartsAtTheLastTier)
{
    // The tier is static and outlives the plot. It is restored at the end, or plots made in later
    // tests would start at Reduced.
    const auto saved = WaveformVisualizer::lastKnownGoodTier_;
    WaveformVisualizer::lastKnownGoodTier_ = ui_core::GlowQuality::Reduced;
    WaveformVisualizer plot;
    EXPECT_EQ(plot.tier.quality, ui_core::GlowQuality::Reduced);
    WaveformVisualizer::lastKnownGoodTier_ = saved;
}

TEST(GlowOps, ByteOperations)
{
    auto image = filledImage(3, 2, juce::Colour(0xFFFFFFFF));
    // Each pass multiplies by 198 and shifts right by 8, dropping the fraction: 255 gives 197,
    // then 152, then 117. Alpha fades with the colours, so all four bytes match.
    for (int expected : { 197, 152, 117 })
    {
        ui_core::glow_ops::decay(image);
        juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(data.getPixelPointer(2, 1)[i], expected);
    }

    EXPECT_EQ(ui_core::glow_ops::accumulateGain(0.716f, 0.0f), 100);
    EXPECT_EQ(ui_core::glow_ops::accumulateGain(1.0f, 1.0f), 150);
    EXPECT_EQ(ui_core::glow_ops::blurRadius(0.6f), 2);
    EXPECT_EQ(ui_core::glow_ops::blurRadius(0.5f), 1);

    // Accumulate saturates at 255.
    auto target = filledImage(2, 2, juce::Colour(0xFF808080));
    // The source is larger than the target, so the sum has to stay within the smaller image.
    const auto source = filledImage(4, 4, juce::Colour(0xFFFFFFFF));
    ui_core::glow_ops::accumulateAddScalar(target, source, 100);
    {
        juce::Image::BitmapData data(target, juce::Image::BitmapData::readOnly);
        // 100 x 255 >> 8 = 99, so the colour byte goes from 128 to 227. Alpha was already 255 and
        // must stay there rather than wrap round.
        EXPECT_EQ(data.getPixelPointer(1, 1)[0], 128 + ((100 * 255) >> 8));
        EXPECT_EQ(data.getPixelPointer(1, 1)[3], 255);
    }
    ui_core::glow_ops::accumulateAddScalar(target, source, 150);
    EXPECT_EQ(target.getPixelAt(0, 0).getAlpha(), 255);

    // A flat image stays flat under the blur (edges repeat); a single dot spreads symmetrically.
    auto flat = filledImage(5, 4, juce::Colour(0xFF404040));
    ui_core::glow_ops::stackBlurScalar(flat, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(flat.getPixelAt(x, y).getARGB(), 0xFF404040u) << x << "," << y;
    // The true clears the image, so the alpha read below comes only from the dot.
    juce::Image dot(juce::Image::ARGB, 9, 9, true);
    dot.setPixelAt(4, 4, juce::Colour(0xFFFFFFFF));
    ui_core::glow_ops::stackBlurScalar(dot, 1);
    EXPECT_GT(dot.getPixelAt(4, 4).getAlpha(), dot.getPixelAt(5, 4).getAlpha());
    EXPECT_EQ(dot.getPixelAt(3, 4).getAlpha(), dot.getPixelAt(5, 4).getAlpha());
    EXPECT_EQ(dot.getPixelAt(4, 3).getAlpha(), dot.getPixelAt(4, 5).getAlpha());
    // Three pixels from the dot is beyond the reach of a blur of radius 1.
    EXPECT_EQ(dot.getPixelAt(7, 4).getAlpha(), 0);

    // A null image has no pixels to lock. There is nothing to compare here: the test passes by
    // getting through the three calls.
    juce::Image empty;
    ui_core::glow_ops::decay(empty);
    ui_core::glow_ops::stackBlurScalar(empty, 2);
    ui_core::glow_ops::accumulateAddScalar(empty, source, 100);
}

// Runs the glow renderer by itself on a small image, with time under control. The clock and the
// profile belong to the class and not to the renderer object, so they are set before and reset
// after each test.
class GlowRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each reading moves the time on by 1 ms, so a phase timed with two readings in a row
        // lasts exactly 1 ms.
        ui_core::CpuPhosphorRenderer::setClock([this] { return clock += 1.0; });
        ui_core::CpuPhosphorRenderer::resetProfile();
        path.startNewSubPath(10.0f, 50.0f);
        path.lineTo(90.0f, 10.0f);
        renderer.colour = juce::Colour(0xFF40C0FF);
        renderer.width = 2.0f;
        renderer.intensity = 0.6f;
        renderer.radius = 4.0f;
    }
    void TearDown() override
    {
        // The installed clock captures this fixture and must be removed before the fixture is
        // destroyed.
        ui_core::CpuPhosphorRenderer::setClock({});
        ui_core::CpuPhosphorRenderer::resetProfile();
    }

    double clock = 0.0;
    juce::Path path;
    ui_core::CpuPhosphorRenderer renderer;
    juce::Image target { juce::Image::ARGB, 100, 60, true };
    const juce::Rectangle<float> area { 0.0f, 0.0f, 100.0f, 60.0f };
};

TEST_F(GlowRendererTest, PrintsNothingAndHandsThePhaseBreakdownOfThe120thFrameToItsSink)
{
    juce::Graphics g(target);
    // Without a sink nothing reaches standard output, on the 120th frame neither.
    ::testing::internal::CaptureStdout();
    // The deadline of 1.0e300 is never reached, so each frame runs the full glow. The 120th frame
    // closes the profile window.
    for (int i = 0; i < 120; ++i)
        renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ui_core::CpuPhosphorRenderer::getProfile().frames, 0); // the window restarted

    std::vector<juce::String> windows;
    // The sink writes to a local vector by reference, so it is taken out again below, before the
    // vector goes.
    ui_core::CpuPhosphorRenderer::setProfileSink(
        [&windows](const ui_core::GlowPhaseProfile& profile) { windows.push_back(profile.format()); });
    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 119; ++i)
        renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    EXPECT_TRUE(windows.empty());
    EXPECT_EQ(ui_core::CpuPhosphorRenderer::getProfile().frames, 119);
    // One millisecond for the first phase in each of the 119 frames.
    EXPECT_DOUBLE_EQ(ui_core::CpuPhosphorRenderer::getProfile().totalsMs[0], 119.0);
    renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    ui_core::CpuPhosphorRenderer::setProfileSink({});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The injected clock moves 1 ms per reading, so each of the five timed phases takes 1 ms.
    ASSERT_EQ(windows.size(), 1u);
    // Five phases of 1 ms make 5 ms, 20 % each. The phases that did not run keep their rows, with
    // zeros.
    EXPECT_EQ(windows[0],
              "=== Glow paint phase breakdown (avg/frame over 120 frames) ===\n"
              "    1.000 ms   20.0%  decay\n"
              "    1.000 ms   20.0%  trace render\n"
              "    1.000 ms   20.0%  accumulate\n"
              "    1.000 ms   20.0%  stackblur (phosphor)\n"
              "    1.000 ms   20.0%  composite phosphor\n"
              "    0.000 ms    0.0%  stackblur (tail)\n"
              "    0.000 ms    0.0%  composite tail\n"
              "    0.000 ms    0.0%  inner bloom (12-pass)\n"
              "  ------- total 5.000 ms/frame\n");
}

TEST_F(GlowRendererTest, BufferGeometryDecayFramesAndTheDeadline)
{
    juce::Graphics g(target);
    // Set by hand so that the countdown ends within a few frames.
    renderer.decayFrames = 2;
    renderer.submit(g, juce::Path(), area, 1.0e300, ui_core::GlowQuality::Full);
    // An empty path returns early: no buffer is made and the countdown does not move.
    EXPECT_FALSE(renderer.glowBuffer.isValid());
    EXPECT_EQ(renderer.decayFrames, 2);

    renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    // pad = 2 x (1 + 4) = 10: the area is 120 x 80, the buffer half of it.
    EXPECT_EQ(renderer.glowBuffer.getWidth(), 60);
    EXPECT_EQ(renderer.glowBuffer.getHeight(), 40);
    EXPECT_EQ(renderer.compositeBuffer.getWidth(), 120);
    // The padding goes on all four sides, so the origin moves to -10, -10 and the plot stays in
    // place within the buffer.
    EXPECT_EQ(renderer.bufferArea, juce::Rectangle<float>(-10.0f, -10.0f, 120.0f, 80.0f));
    EXPECT_EQ(renderer.decayFrames, 1);
    renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    // The frame before took the counter from 1 to 0; this one shows that it stops there and does
    // not go negative.
    renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Full);
    EXPECT_EQ(renderer.decayFrames, 0);

    // Past the deadline (or at the Reduced tier) the glow only fades.
    auto brightest = [&] {
        // Takes the strongest alpha in the whole buffer as the measure of how bright the trail is.
        int best = 0;
        for (int y = 0; y < renderer.glowBuffer.getHeight(); ++y)
            for (int x = 0; x < renderer.glowBuffer.getWidth(); ++x)
                best = std::max(best, (int) renderer.glowBuffer.getPixelAt(x, y).getAlpha());
        return best;
    };
    const int lit = brightest();
    // With a dark buffer the fade checks below would hold as 0 = 0 and prove nothing.
    ASSERT_GT(lit, 0);
    // The test clock starts at 0 and only rises, so a deadline of 0 has already passed. The buffer
    // decays once and no new trace is added.
    renderer.submit(g, path, area, 0.0, ui_core::GlowQuality::Full);
    EXPECT_EQ(brightest(), (lit * 198) >> 8);
    renderer.submit(g, path, area, 1.0e300, ui_core::GlowQuality::Reduced);
    // The fraction is dropped after each frame, so the expected value shifts twice instead of
    // multiplying by 198 x 198 at once.
    EXPECT_EQ(brightest(), (((lit * 198) >> 8) * 198) >> 8);

    // A plot area moved by one pixel replaces the buffer (seeded afresh).
    const auto before = renderer.glowBuffer;
    renderer.submit(g, path, area.translated(1.0f, 0.0f), 0.0, ui_core::GlowQuality::Reduced);
    EXPECT_NE(renderer.glowBuffer.getPixelData(), before.getPixelData());

    // An empty plot still gives a 1 x 1 buffer.
    renderer.width = 0.0f;
    renderer.submit(g, path, {}, 1.0e300, ui_core::GlowQuality::Full);
    EXPECT_EQ(renderer.glowBuffer.getWidth(), 1);
    EXPECT_EQ(renderer.glowBuffer.getHeight(), 1);
}

// Holds a plot in table mode together with the table and counter it reads. Tests that edit the
// table must keep its size, since the plot holds a pointer into the vector, and must raise the
// version for the edit to show.
class VisualizerScreenTest : public grs_test::ScreenTest
{
protected:
    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the plot is set up.
        if (IsSkipped())
            return;
        plot.setStyle(grs_test::token_styles::curveEditorVisualizer());
        plot.setSize(800, 450);
        plot.tableData = table.data();
        plot.tableVersion = [this] { return version; };
        plot.tableSize = 16384;
        plot.tablePointsDrawn = 1024;
        plot.tableMode = true;
    }

    // The tests call updateAnchorOverlay before this, as the dot goes into the overlay; the id is
    // its key in anchorByIndex.
    ui_core::SplineAnchor& addDot(int id, juce::Point<double> position)
    {
        return grs_test::addAnchorDot(plot, id, position);
    }

    // Declared before the plot, so the table and the counter are destroyed after the plot that
    // reads them.
    std::vector<double> table = identityTable();
    std::uint64_t version = 1;
    WaveformVisualizer plot;
};

TEST_F(VisualizerScreenTest, IdentityTableDrawsTheDiagonalSnapLinesAndDots)
{
    plot.anchorOverlayMode = 1;
    plot.updateAnchorOverlay();
    addDot(7, { 0.25, 0.25 });
    addDot(9, { 0.75, 0.75 });

    const auto image = grs_test::snapshot(plot);
    const auto curve = DesignTokens::Scale::primary(6);
    // The curve runs along the diagonal: a curve-coloured pixel near (x, 1 - x) of the plot.
    for (double x : { 0.1, 0.4, 0.6, 0.9 })
    {
        // Normalised y runs upwards, so equal coordinates follow the diagonal from bottom left to
        // top right. The 5 x 5 square allows for rounding and a soft edge.
        const auto p = plot.normalizedToScreen({ x, x }).toInt();
        EXPECT_GT(grs_test::countNear(image, { p.x - 2, p.y - 2, 5, 5 }, curve, 40), 0) << x;
        // And not far off it.
        EXPECT_EQ(grs_test::countNear(image, { p.x - 2, p.y - 80, 5, 5 }, curve, 40), 0) << x;
    }
    // Snap lines (spacing 0.1) one pixel wide at their columns, brighter than the background
    // beside them; the centre line brightest.
    const auto background = DesignTokens::Semantic::color().surfaceInset;
    // A row clear of the horizontal snap lines and of the curve near the columns looked at.
    const int row = (int) plot.normalizedToScreen({ 0.5, 0.25 }).y;
    auto brightness = [&](int x) { return image.getPixelAt(x, row).getBrightness(); };
    for (double p : { 0.1, 0.2, 0.5, 0.7 })
    {
        const int column = (int) plot.normalizedToScreen({ p, 0.5 }).x;
        // Three pixels to the side is clear of the one-pixel line, so the comparison is with the
        // background.
        EXPECT_GT(brightness(column), brightness(column + 3)) << p;
    }
    // 0.15 lies midway between the lines at 0.1 and 0.2, so nothing but the background should
    // show.
    EXPECT_TRUE(grs_test::near(image.getPixelAt((int) plot.normalizedToScreen({ 0.15, 0.5 }).x, row), background, 4));
    EXPECT_GT(brightness((int) plot.normalizedToScreen({ 0.5, 0.5 }).x),
              brightness((int) plot.normalizedToScreen({ 0.2, 0.5 }).x));

    // The dots sit on their points, in their fill colour.
    const auto fill = DesignTokens::Scale::neutral(10);
    for (auto* dot : { plot.anchorOverlay->anchorByIndex[7], plot.anchorOverlay->anchorByIndex[9] })
    {
        const auto expected = plot.normalizedToScreen(dot->position);
        // Component bounds are whole pixels, so the centre can be off by a rounding step.
        EXPECT_NEAR((float) dot->getBounds().getCentreX(), expected.x, 1.5f);
        EXPECT_NEAR((float) dot->getBounds().getCentreY(), expected.y, 1.5f);
        EXPECT_EQ(dot->getWidth(), 16);
        const auto centre = dot->getBounds().getCentre();
        EXPECT_TRUE(grs_test::near(image.getPixelAt(centre.x, centre.y), fill, 8));
    }
}

TEST_F(VisualizerScreenTest, LogScaleMovesTheDotsAtOnce)
{
    plot.updateAnchorOverlay();
    auto& dot = addDot(1, { 0.75, 0.75 });
    auto& centreDot = addDot(2, { 0.5, 0.5 });
    const auto linearCentre = dot.getBounds().getCentre();
    const auto fixedCentre = centreDot.getBounds().getCentre();

    int changes = 0;
    plot.onChange = [&] { ++changes; };
    auto style = plot.style;
    style.xScale = style.yScale = Scale::Log;
    // Nothing is painted between this call and the checks, so setStyle itself has to move the dots
    // and report the change.
    plot.setStyle(style);
    EXPECT_EQ(changes, 1);
    const auto& area = plot.plotArea;
    const double warped = 0.5 + 0.5 * std::log(8.5) / std::log(16.0);
    EXPECT_NEAR((dot.getBounds().getCentreX() - area.getX()) / area.getWidth(), warped, 2.0 / area.getWidth());
    // Screen y grows downwards, so the height is measured from the bottom edge. The margin is 2 px
    // as a share of the plot area.
    EXPECT_NEAR((area.getBottom() - dot.getBounds().getCentreY()) / area.getHeight(), warped, 2.0 / area.getHeight());
    EXPECT_GT(dot.getBounds().getCentreX(), linearCentre.x + 50);
    // 0.5 is a fixed point of the warp, so the centre dot must not move.
    EXPECT_EQ(centreDot.getBounds().getCentre(), fixedCentre);

    // An equal record is not a change.
    plot.setStyle(style);
    EXPECT_EQ(changes, 1);

    if (const auto image = grs_test::snapshot(plot); image.isValid())
    {
        // The curve follows the warp (the identity stays on the diagonal; the dot covers 0.75).
        const auto p = plot.normalizedToScreen({ 0.9, 0.9 }).toInt();
        EXPECT_GT(grs_test::countNear(image, { p.x - 3, p.y - 3, 7, 7 }, DesignTokens::Scale::primary(6), 40), 0);
    }
}

TEST_F(VisualizerScreenTest, TablePathIsRebuiltOnlyOnANewCounter)
{
    grs_test::snapshot(plot);
    EXPECT_EQ(plot.lastDrawnVersion, 1);
    const auto firstPath = plot.curvePath;
    // The assignment keeps the vector's size and storage, so the plot's pointer stays valid. The
    // counter has not moved, so the old path must survive the new data.
    table.assign(table.size(), 0.0);
    grs_test::snapshot(plot);
    EXPECT_EQ(plot.curvePath, firstPath);
    ++version;
    grs_test::snapshot(plot);
    EXPECT_EQ(plot.lastDrawnVersion, 2);
    EXPECT_NE(plot.curvePath, firstPath);
    // Without a counter source nothing is drawn.
    plot.tableVersion = {};
    // The path from the last paint is emptied too, not just left undrawn.
    grs_test::snapshot(plot);
    EXPECT_TRUE(plot.curvePath.isEmpty());
}

TEST_F(VisualizerScreenTest, CachedCurveKeepsItsColourUnderALaneCurve)
{
    // A flat table: the curve covers whole pixel rows across the middle. The lane curve, drawn
    // first at its own opacity, runs near the top.
    table.assign(table.size(), 0.0);
    plot.laneCurve.assign(1024, 0.9f);
    plot.hasLaneCurve = true;
    // A table of zeros sits at height (0 + 1) / 2 = 0.5, so this point is on the curve, well below
    // the lane curve at 0.9.
    const auto p = plot.normalizedToScreen({ 0.3, 0.5 }).toInt();
    for (bool cached : { true, false })
    {
        plot.curveCache.enabled = cached;
        // Drops what the first pass cached, so the second picture is really drawn by the direct
        // stroke.
        plot.invalidateCaches();
        const auto image = grs_test::snapshot(plot);
        EXPECT_TRUE(grs_test::near(image.getPixelAt(p.x, p.y), plot.style.curveColour, 3))
            << (cached ? "cached" : "stroked") << " " << image.getPixelAt(p.x, p.y).toDisplayString(true);
    }
}

TEST_F(VisualizerScreenTest, GlowKeepsAskingForFramesWhileItDecays)
{
    auto style = plot.style;
    style.glowEnabled = true;
    plot.setStyle(style);
    // Each paint asks for the next while the trail fades; the 30th frame is the last.
    int requested = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        // A fresh throttle before each paint, so a pending request afterwards can only come from
        // that paint.
        plot.throttle = {};
        grs_test::snapshot(plot);
        if (! plot.throttle.isPending())
            break;
        ++requested;
    }
    // Frames 1 to 29 each ask for another; the 30th does not and ends the loop.
    EXPECT_EQ(requested, 29);
    // No lane curve is shown: its renderer's counter does not keep the plot repainting.
    EXPECT_EQ(plot.laneGlow.decayFrames, 0);
    plot.throttle = {};
    // Once the trail has ended, a further paint does not start the countdown again.
    grs_test::snapshot(plot);
    EXPECT_FALSE(plot.throttle.isPending());
}

TEST_F(VisualizerScreenTest, AnchorsOnALogAxisDragClampAndCornersFallThrough)
{
    auto style = plot.style;
    // Only x is warped. The dot's x of 0.75 is drawn at about 0.886, while its y of 0.4 stays
    // linear.
    style.xScale = Scale::Log;
    plot.setStyle(style);
    plot.anchorOverlayMode = 2;
    plot.updateAnchorOverlay();
    auto& dot = addDot(4, { 0.75, 0.4 });

    grs_test::TestWindow window(820, 470);
    // The margin of 10 px around the plot is smaller than some of the moves below, which go past
    // the window's edge while the button is held.
    window.add(plot, { 10, 10, 800, 450 });

    std::vector<std::pair<int, juce::Point<double>>> drags;
    int presses = 0, releases = 0;
    plot.onAnchorPressed = [&](int, juce::Point<double>) { ++presses; };
    plot.onAnchorDragged = [&](int id, juce::Point<double> p) { drags.push_back({ id, p }); };
    plot.onAnchorReleased = [&](int, juce::Point<double>) { ++releases; };
    // Collects the names of the mouse events that reach the plot itself, to show which presses the
    // dot kept for itself.
    juce::StringArray plotEvents;
    plot.onMouseEvent = [&](const juce::MouseEvent&, const juce::String& name) { plotEvents.add(name); };

    const auto& area = plot.plotArea;
    EXPECT_NEAR((dot.getBounds().getCentreX() - area.getX()) / area.getWidth(), 0.886, 0.003);

    // Press on the dot and drag it back to where it stands: x 0.75 again.
    const auto home = plot.normalizedToScreen(dot.position);
    window.press(dot);
    // Moves 6 px away first, so that coming home is a real drag and not a press that stayed in
    // place.
    window.moveTo(plot, home + juce::Point<float>(6.0f, 0.0f));
    window.moveTo(plot, home);
    ASSERT_FALSE(drags.empty());
    EXPECT_EQ(drags.back().first, 4);
    // The drag has to undo the warp: without that, x would be reported as about 0.886.
    EXPECT_NEAR(drags.back().second.x, 0.75, 0.01);
    EXPECT_NEAR(drags.back().second.y, 0.4, 0.01);

    // Past the plot's right and top edges the position stops at 1.
    window.moveTo(plot, { 805.0f, -5.0f });
    EXPECT_EQ(drags.back().second, juce::Point<double>(1.0, 1.0));
    EXPECT_EQ(dot.position, juce::Point<double>(1.0, 1.0));
    EXPECT_NEAR((float) dot.getBounds().getCentreX(), area.getRight(), 1.5f);
    // Left of the plot and below its 450 px, so both coordinates stop at 0.
    window.moveTo(plot, { -20.0f, 470.0f });
    EXPECT_EQ(dot.position, juce::Point<double>(0.0, 0.0));
    // The point is given in the plot's coordinates, but JUCE sends the release to the component
    // that took the press, so the dot gets it.
    window.release(plot);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(plotEvents.contains("mouseDown")) << plotEvents.joinIntoString(",");
    EXPECT_FALSE(plotEvents.contains("mouseDrag")) << plotEvents.joinIntoString(",");

    // A click in the corner of the dot's square goes to the plot under it.
    const auto corner = window.content().getLocalPoint(&dot, juce::Point<float>(1.0f, 1.0f));
    // Sent straight to the peer as a move, a press and a release at that exact point: no button,
    // left button, no button.
    for (auto buttons :
         { juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
        window.peer().handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, corner,
            juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(buttons.getRawFlags()),
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            grs_test::mouseEventTime());
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(plotEvents.contains("mouseDown"));
    EXPECT_TRUE(plotEvents.contains("mouseUp"));
    // The plot belongs to the fixture and outlives the local list, so the handler must not stay
    // behind to write into it.
    plot.onMouseEvent = nullptr;
}
} // namespace
