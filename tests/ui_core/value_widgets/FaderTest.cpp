// The vertical fader and the depth thumb: drag speed over the inner height (Ctrl finer),
// clamping, the modulated fill, the marker's colour, the thumb's hit box and depth drags.
#include "ui_core/VerticalSlider.h"

#include "support/PointerAt.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
class FaderTest : public grs_test::ScreenTest
{
};

// Mouse events at points of one component.
struct Pointer
{
    grs_test::TestWindow& window;
    juce::Component& target;
    // Sent with each event of the pointer, so a modifier such as Ctrl is held for the whole
    // gesture.
    juce::ModifierKeys extra {};

    // The button state alone tells the events apart: up then down is a press, down at a new point
    // is a drag, and up again is the release.
    void send(juce::Point<float> local, bool down) { grs_test::mouseAt(window, target, local, down, extra); }
};

// Dragging is relative to the starting value. Moving up 98 of the 196 px adds 0.5 and gives 0.75;
// with Ctrl the same move counts a tenth, adding 0.05 to reach 0.30. Results beyond the range stop
// at 0 or 1.
TEST_F(FaderTest, DragCoversTheRangeOverTheInnerHeight)
{
    struct Case
    {
        bool ctrl;
        float dy;
        double expected;
    };
    // 30 x 200 with inset 2: 196 px for the whole range 0..1, starting from 0.25.
    const Case cases[] = { { false, -98, 0.75 }, { false, -49, 0.5 }, { false, 49, 0.0 },
                           { false, -400, 1.0 }, { true, -98, 0.30 }, { true, -196, 0.35 } };
    for (const auto& c : cases)
    {
        grs_test::TestWindow window(200, 700);
        ui_core::VerticalSlider fader;
        fader.setRange(0, 1, 0);
        fader.setValue(0.25, juce::dontSendNotification);
        // The drag starts at window height 250 + 150 = 400, so even the case that moves 400 px up
        // stays within the window.
        window.add(fader, { 40, 250, 30, 200 });
        int started = 0, ended = 0;
        fader.onDragStart = [&] { ++started; };
        fader.onDragEnd = [&] { ++ended; };
        Pointer pointer { window, fader, c.ctrl ? juce::ModifierKeys::ctrlModifier : 0 };
        const juce::Point<float> from(15, 150);
        pointer.send(from, false);
        pointer.send(from, true);
        // An exact comparison on purpose: the press lands close to where 0.25 lies on the track,
        // so a jump to the pointer would change the value only slightly.
        EXPECT_EQ(fader.getValue(), 0.25) << "no jump to the pointer";
        // The way is covered in two moves, which would expose a drag that added the whole distance
        // again at each event.
        pointer.send(from.translated(0, c.dy / 2), true);
        pointer.send(from.translated(0, c.dy), true);
        EXPECT_NEAR(fader.getValue(), c.expected, 1e-9) << c.dy << (c.ctrl ? " with Ctrl" : "");
        pointer.send(from.translated(0, c.dy), false);
        // One start and one end for the gesture, however many moves lie between.
        EXPECT_EQ(started, 1);
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(FaderTest, FillFollowsTheModulatedValueAndMarkerColour)
{
    ui_core::VerticalSliderStyle style;
    style.fillColour = juce::Colour(0xffff0000);
    style.fillBrighten = 0.0f;
    style.outlineColour = juce::Colour(0xff0000ff).withAlpha(0.5f);
    style.markerHeight = 2.0f;
    style.markerBlend = 0.0f;
    ui_core::VerticalSlider fader;
    fader.setStyle(style);
    fader.setSize(30, 200);
    fader.setRange(0, 1, 0);
    fader.setValue(0.1, juce::dontSendNotification);
    // The marker is somewhat more opaque than the outline it takes its colour from: 0.5 becomes
    // 0.6. With an opaque outline the alpha must stop at 255 and not wrap round.
    EXPECT_NEAR(fader.markerColour().getFloatAlpha(), 0.6f, 0.01f);
    auto opaque = style;
    opaque.outlineColour = juce::Colour(0xff0000ff);
    fader.setStyle(opaque);
    EXPECT_EQ(fader.markerColour().getAlpha(), 255) << "saturates";
    fader.setStyle(style);

    const auto track = fader.trackArea();
    EXPECT_EQ(track, juce::Rectangle<float>(6, 6, 18, 188));
    // A patch in the upper part of the track, chosen to lie between the two fill tops. The track
    // ends at y 194 and is 188 high, so 0.1 fills from about 175 down and misses it, while 0.9
    // fills from about 25 and covers it.
    const juce::Rectangle<int> upper(10, 40, 10, 10);
    EXPECT_EQ(grs_test::countNear(grs_test::snapshot(fader), upper, style.fillColour, 30), 0);
    fader.modulatedValue = 0.9;
    fader.showModulatedValue = true;
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(fader), upper, style.fillColour, 30), 50);
    // The modulated value is for drawing only and must leave the fader's own value alone.
    EXPECT_EQ(fader.getValue(), 0.1);

    // A transparent fill draws nothing but the marker on the fill top.
    auto clear = style;
    clear.fillColour = {};
    clear.fillHoverColour = {};
    fader.setStyle(clear);
    const auto image = grs_test::snapshot(fader);
    EXPECT_EQ(grs_test::countNear(image, upper, style.fillColour, 30), 0);
    // The fill top for 0.9 is 194 - 169.2 = 24.8, rounded to 25; the row above it, 24, lies within
    // the marker's 2 px.
    const auto markerY = juce::roundToInt(track.getBottom() - 0.9f * track.getHeight()) - 1;
    EXPECT_GT(image.getPixelAt(15, markerY).getAlpha(), 100);
}

TEST_F(FaderTest, DepthThumbHitBoxAndDrag)
{
    struct Box
    {
        float thumbSize;
        int side;
    };
    for (const auto& c : { Box { 4, 14 }, Box { 9, 17 } })
    {
        ui_core::DepthThumb thumb;
        thumb.thumbSize = c.thumbSize;
        thumb.showThumb = true;
        thumb.trackBounds = { 0, 0, 20, 100 };
        thumb.baseValue = 0.5;
        // The hit box reaches 4 px beyond the thumb on each side. Size 9 gives 17, but size 4
        // gives 14 and not 12, so the thumb itself is never taken as smaller than 6.
        const auto box = thumb.thumbArea().expanded(4.0f);
        EXPECT_FLOAT_EQ(box.getWidth(), (float) c.side);
        // The box is half open: its top left corner belongs to it, its bottom right corner
        // doesn't.
        EXPECT_TRUE(thumb.hitsThumb(box.getTopLeft()));
        EXPECT_FALSE(thumb.hitsThumb(box.getBottomRight()));
        EXPECT_FALSE(thumb.hitsThumb(box.getTopLeft().translated(-0.01f, 0)));
        thumb.showThumb = false;
        EXPECT_FALSE(thumb.hitsThumb(box.getCentre()));
        thumb.showThumb = true;
        thumb.depth = 0.6; // beyond the range: drawn at the end, not grabbed
        EXPECT_FALSE(thumb.hitsThumb(thumb.thumbArea().getCentre()));
    }

    grs_test::TestWindow window(200, 400);
    ui_core::DepthThumb thumb;
    thumb.showThumb = true;
    thumb.baseValue = 0.5;
    thumb.depthColour = juce::Colour(0xffff0000);
    window.add(thumb, { 40, 100, 30, 200 });
    thumb.trackBounds = { 5, 0, 20, 200 };
    std::vector<double> changes;
    int started = 0, ended = 0;
    thumb.onDepthChange = [&](double d) { changes.push_back(d); };
    thumb.onDragStarted = [&] { ++started; };
    thumb.onDragEnded = [&] { ++ended; };
    Pointer pointer { window, thumb };
    // Grabbing the exact centre means the pointer's level and the thumb's level agree from the
    // start, so the expected depths follow directly from the pointer's height.
    const auto grab = thumb.thumbArea().getCentre();
    pointer.send(grab, false);
    pointer.send(grab, true);
    // The drag counts as started on the press, before any movement.
    EXPECT_EQ(started, 1);
    // Depth is the pointer's level minus the base value. On the 200 px track y 50 is level 0.75,
    // so the depth is 0.25. Levels are held between 0 and 1, which limits the depth to 0.5 and
    // -0.5 here.
    pointer.send({ grab.x, 50 }, true);
    pointer.send({ grab.x, 50.2f }, true); // a new level, a new depth
    pointer.send({ grab.x, -30 }, true);   // above the top
    pointer.send({ grab.x, -60 }, true);   // still the maximum: no call
    pointer.send({ grab.x, 260 }, true);   // below the bottom
    pointer.send({ grab.x, 260 }, false);
    // Five moves but four calls, because a move that leaves the depth unchanged is not reported.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_NEAR(changes[0], 0.25, 1e-9);
    EXPECT_NEAR(changes[2], 0.5, 1e-9);
    EXPECT_NEAR(changes[3], -0.5, 1e-9);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(thumb.depth, -0.5);
}

// A lane column squeezed to nothing leaves the thumb a track of no height: a drag there
// has no level to follow and leaves the depth as it was.
TEST_F(FaderTest, DepthThumbDragOnATrackOfNoHeightKeepsTheDepth)
{
    grs_test::TestWindow window(200, 200);
    ui_core::DepthThumb thumb;
    thumb.showThumb = true;
    thumb.baseValue = 0.5;
    thumb.depth = 0.25;
    thumb.depthColour = juce::Colour(0xffff0000);
    window.add(thumb, { 40, 40, 30, 100 });
    // The height of 0 is the point of the test: turning a pointer position into a level by
    // dividing by it would give no finite number.
    thumb.trackBounds = { 5, 50, 20, 0 };
    std::vector<double> changes;
    int ended = 0;
    thumb.onDepthChange = [&](double d) { changes.push_back(d); };
    thumb.onDragEnded = [&] { ++ended; };
    Pointer pointer { window, thumb };
    const auto grab = thumb.thumbArea().getCentre();
    // Makes sure the thumb can still be grabbed; without this the test would pass simply because
    // no drag had begun.
    ASSERT_TRUE(thumb.hitsThumb(grab));
    pointer.send(grab, false);
    pointer.send(grab, true);
    // Tries different heights, and the sideways shift makes even the first event a real movement.
    for (const float y : { 50.0f, 20.0f, 80.0f })
        pointer.send({ grab.x + 2.0f, y }, true);
    pointer.send({ grab.x + 2.0f, 80.0f }, false);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(thumb.depth, 0.25);
    // The end is still reported, so an owner that pairs start and end isn't left with an open
    // gesture.
    EXPECT_EQ(ended, 1);
}
} // namespace
