// The rotary knob and its modulation depth ring: pointer size rules, what paints for an
// empty range and a modulated value, the chrome cache at display scale 2, the ring's hit
// band, gap snapping, reachable depths and tooltip, and the typed entry over the knob.
#include "ui_core/Rotary3DKnob.h"

#include "support/PointerAt.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

#include <cmath>

namespace
{
class RotaryKnobTest : public grs_test::ScreenTest
{
};

constexpr float pi = juce::MathConstants<float>::pi;

// The point of the ring at an angle (clockwise from 12 o'clock) and a distance from its centre.
juce::Point<float> onRing(const ui_core::ModDepthRing& ring, float angle, float distance)
{
    const auto c = ring.getLocalBounds().toFloat().getCentre();
    return { c.x + distance * std::sin(angle), c.y - distance * std::cos(angle) };
}

TEST_F(RotaryKnobTest, PointerWidthRules)
{
    struct Case
    {
        float base, d, expected;
    };
    // r / 2 = 0.18 d caps the width; below 2 it is raised to 2.
    const Case cases[] = { { 2, 60, 3 }, { 2, 61, 4 }, { 1, 40, 2 }, { 4, 40, 6 }, { 4, 30, 5.4f }, { 2, 8, 2 } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ui_core::Rotary3DKnob::pointerWidthFor(c.base, c.d), c.expected) << c.base << " at " << c.d;
}

TEST_F(RotaryKnobTest, ArcPointerAndEmptyRange)
{
    ui_core::Rotary3DStyle style;
    style.pointerColour = juce::Colour(0xffff0000);
    style.valueArcColour = juce::Colour(0xff00ff00);
    style.trackColour = juce::Colour(0xff0000ff);
    style.bodyColour = juce::Colour(0xff202020);
    style.trackThickness = 4.0f;

    // Where the arc runs at 9 o'clock (a quarter of the way from the start) and at 3 o'clock.
    const juce::Rectangle<int> left(0, 36, 5, 8), right(75, 36, 5, 8);
    struct Case
    {
        double minimum, maximum, value;
        bool modulated;
        double modulatedValue;
        bool arcLeft, arcRight;
    };
    const Case cases[] = {
        { 0, 1, 1, false, 0, true, true },   { 0, 1, 0, false, 0, false, false },
        { 1, 1, 1, false, 0, false, false }, // empty range: no value arc
        { 0, 1, 0, true, 5, true, true },    // beyond the range: the full arc
        { 0, 1, 1, true, -2, false, false },
    };
    for (const auto& c : cases)
    {
        ui_core::Rotary3DKnob knob;
        knob.setStyle(style);
        knob.setSize(80, 80);
        knob.setRange(c.minimum, c.maximum, 0);
        knob.setValue(c.value, juce::dontSendNotification);
        knob.showModulatedValue = c.modulated;
        knob.modulatedValue = c.modulatedValue;
        const auto image = grs_test::snapshot(knob);
        EXPECT_EQ(grs_test::countNear(image, left, style.valueArcColour, 60) > 0, c.arcLeft)
            << c.value << "/" << c.modulatedValue;
        EXPECT_EQ(grs_test::countNear(image, right, style.valueArcColour, 60) > 0, c.arcRight)
            << c.value << "/" << c.modulatedValue;
        if (! c.arcRight)
            EXPECT_GT(grs_test::countNear(image, right, style.trackColour, 60), 0) << "the track shows";
        EXPECT_GT(grs_test::countNear(image, image.getBounds(), style.pointerColour, 60), 0);
    }

    // The pointer shows the slider value, not the modulated one; a disabled knob has none.
    ui_core::Rotary3DKnob knob;
    knob.setStyle(style);
    knob.setSize(80, 80);
    knob.setRange(0, 1, 0);
    knob.setValue(0.5, juce::dontSendNotification); // straight up
    knob.showModulatedValue = true;
    knob.modulatedValue = 1.0;
    const juce::Rectangle<int> top(37, 16, 6, 10);
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(knob), top, style.pointerColour, 60), 0);
    knob.setEnabled(false);
    EXPECT_EQ(grs_test::countNear(grs_test::snapshot(knob), top, style.pointerColour, 60), 0);
}

TEST_F(RotaryKnobTest, ChromeCacheFollowsDisplayScale)
{
    ui_core::Rotary3DKnob knob;
    knob.setSize(40, 30);
    grs_test::snapshot(knob, 2.0f);
    EXPECT_EQ(knob.getChromeImage(false).getWidth(), 80);
    EXPECT_EQ(knob.getChromeImage(true).getHeight(), 60);
    EXPECT_FLOAT_EQ(knob.getChromeScale(), 2.0f);
    const auto before = knob.getChromeImage(false);
    grs_test::snapshot(knob, 2.005f);
    EXPECT_EQ(knob.getChromeImage(false).getPixelData(), before.getPixelData()) << "kept for a change under 0.01";
    grs_test::snapshot(knob, 1.0f);
    EXPECT_EQ(knob.getChromeImage(false).getWidth(), 40);
    knob.setStyle(knob.getStyle());
    const auto same = knob.getChromeImage(false);
    grs_test::snapshot(knob, 1.0f);
    EXPECT_EQ(knob.getChromeImage(false).getPixelData(), same.getPixelData()) << "an equal style keeps the cache";
}

TEST_F(RotaryKnobTest, RingHitBandAndGapSnapping)
{
    ui_core::Rotary3DKnob knob;
    knob.setSize(80, 80);
    knob.setRange(0, 1, 0);
    knob.setValue(0.5, juce::dontSendNotification);
    auto& ring = knob.getDepthRing();
    EXPECT_FALSE(ring.isVisible()) << "created hidden";
    EXPECT_EQ(ring.getBounds(), juce::Rectangle<int>(0, 0, 80, 80));
    EXPECT_FLOAT_EQ(ring.radius, 33.0f + 1.0f);
    const auto h = ring.style.halfSweep;

    struct Hit
    {
        float angle, distance;
        bool hit;
    };
    for (const auto& c : { Hit { 0, 34, true }, Hit { 0, 26.5f, true }, Hit { 0, 25.5f, false },
                           Hit { 0, 42.5f, false }, Hit { h + 0.04f, 34, true }, Hit { h + 0.07f, 34, false },
                           Hit { -h - 0.04f, 34, true }, Hit { pi, 34, false } })
    {
        const auto p = onRing(ring, c.angle, c.distance);
        EXPECT_EQ(ring.hitTest((int) std::round(p.x), (int) std::round(p.y)), c.hit) << c.angle << "@" << c.distance;
    }

    ring.knobProportion = 0.5f;
    struct Snap
    {
        float angle;
        double depth;
    };
    // Gap quarters next to an end snap to it; those either side of straight down to the other end.
    for (const auto& c : { Snap { 0, 0 }, Snap { h, 0.5 }, Snap { -h, -0.5 }, Snap { h + 0.2f, 0.5 },
                           Snap { pi - 0.1f, -0.5 }, Snap { -pi + 0.1f, 0.5 }, Snap { -h - 0.2f, -0.5 } })
        EXPECT_NEAR(ring.valueFromMouse(onRing(ring, c.angle, 30)), c.depth, 1e-5) << c.angle;
    ring.setValue(0.3, juce::dontSendNotification);
    EXPECT_EQ(ring.valueFromMouse(ring.getLocalBounds().toFloat().getCentre()), 0.3) << "the centre keeps the value";
}

TEST_F(RotaryKnobTest, RingDepthsFromAKnobAtThreeQuartersAndTooltip)
{
    grs_test::TestWindow window;
    ui_core::Rotary3DKnob knob;
    knob.setRange(0, 1, 0);
    knob.setValue(0.75, juce::dontSendNotification);
    window.add(knob, { 40, 40, 80, 80 });
    knob.setShowDepthRing(true);
    auto& ring = knob.getDepthRing();
    EXPECT_TRUE(ring.isVisible());
    EXPECT_FLOAT_EQ(ring.knobProportion, 0.75f);
    knob.setValue(0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(ring.knobProportion, 0.5f) << "the knob pushes its position";
    knob.setValue(0.75, juce::sendNotificationSync);

    const auto h = ring.style.halfSweep;
    EXPECT_NEAR(ring.valueFromMouse(onRing(ring, -h, 34)), -0.75, 1e-5);
    EXPECT_NEAR(ring.valueFromMouse(onRing(ring, h, 34)), 0.25, 1e-5);
    EXPECT_NEAR(ring.valueFromMouse(onRing(ring, pi - 0.1f, 34)), -0.75, 1e-5);

    // Pressed through the peer on the ring's top: the depth from 0.75 to 0.5, the press to
    // the release one drag for the ring's listeners.
    struct DragCount : juce::Slider::Listener
    {
        int started = 0, ended = 0;
        void sliderValueChanged(juce::Slider*) override {}
        void sliderDragStarted(juce::Slider*) override { ++started; }
        void sliderDragEnded(juce::Slider*) override { ++ended; }
    } drags;
    ring.addListener(&drags);
    const auto top = onRing(ring, 0, 34);
    window.moveTo(ring, top);
    grs_test::mouseAt(window, ring, top, true);
    EXPECT_NEAR(ring.getValue(), -0.25, 1e-5);
    EXPECT_EQ(knob.getActiveDragTooltip(), "Modulation Depth: -25%");
    EXPECT_EQ(drags.started, 1);
    EXPECT_EQ(drags.ended, 0);
    grs_test::mouseAt(window, ring, top, false);
    EXPECT_EQ(knob.getActiveDragTooltip(), "");
    EXPECT_EQ(drags.ended, 1);
    ring.removeListener(&drags);

    struct Tip
    {
        double depth;
        const char* text;
    };
    for (const auto& c : { Tip { 0.5, "Modulation Depth: 50%" }, Tip { 0.125, "Modulation Depth: 12%" },
                           Tip { 0.135, "Modulation Depth: 14%" }, Tip { -1, "Modulation Depth: -100%" } })
    {
        ring.setValue(c.depth, juce::sendNotificationSync);
        EXPECT_EQ(ring.getTooltip(), c.text);
    }

    // A depth beyond the reachable range stops the thumb at the arc's end.
    ring.setValue(0.9, juce::dontSendNotification);
    EXPECT_FLOAT_EQ(ring.thumbAngle(), h);
}

TEST_F(RotaryKnobTest, TypedEntryOverTheKnob)
{
    grs_test::TestWindow window;
    ui_core::Rotary3DKnob knob;
    knob.setRange(0, 100, 0.01);
    knob.setValue(4, juce::dontSendNotification);
    window.add(knob, { 60, 60, 40, 40 });
    window.click(knob);
    window.click(knob); // a double-click
    ASSERT_TRUE(knob.getTextEntry().isActive());
    EXPECT_EQ(knob.getTextEntry().getEditor()->getBounds(), juce::Rectangle<int>(-5, 0, 50, 40));
    window.press(knob); // ignored while the entry is open
    window.release(knob);
    EXPECT_EQ(knob.getValue(), 4.0);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return knob.getTextEntry().getEditor()->hasKeyboardFocus(false); }));
    knob.getTextEntry().getEditor()->setText("12.346");
    window.key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! knob.getTextEntry().isActive(); }));
    EXPECT_NEAR(knob.getValue(), 12.35, 1e-9);
}
} // namespace
