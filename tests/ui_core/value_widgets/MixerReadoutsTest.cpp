// The mixer readout, its N/L pillbox and the harmonic-balance holder: texts and their
// rounding, a host-style thread feeding the gains while the readout is shown, the hover
// road to the mixer controls, the pillbox's halves and size.
#define GRS_ALLOCATION_PROBE_DEFINITIONS
#include "support/AllocationProbe.h"

#include "ui_core/MixerReadouts.h"

#include "support/PointerAt.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

#include <atomic>
#include <thread>

namespace
{
class MixerReadoutsTest : public grs_test::ScreenTest
{
};

TEST_F(MixerReadoutsTest, Texts)
{
    struct Gain
    {
        float db;
        const char* text;
    };
    for (const auto& c : { Gain { -0.04f, "0.0" }, Gain { -0.05f, "-0.1" }, Gain { 0.05f, "0.1" },
                           Gain { 12.0f, "12.0" }, Gain { -36.0f, "-36.0" }, Gain { -0.0f, "0.0" } })
        EXPECT_EQ(ui_core::MixerDisplay::gainText(c.db), c.text) << c.db;

    struct Mix
    {
        float percent;
        const char* text;
    };
    for (const auto& c :
         { Mix { 98.5f, "98" }, Mix { 99.5f, "100" }, Mix { 0.5f, "0" }, Mix { 50.4f, "50" }, Mix { 5.0f, "5" } })
        EXPECT_EQ(ui_core::MixerDisplay::mixText(c.percent), c.text) << c.percent;
}

// Until a setter is called the readout shows 0 dB and fully wet, and it has a size without being
// laid out. Setting two of the three values must leave the third at its default.
TEST_F(MixerReadoutsTest, ShowsWhatItsOwnerSetsAndDefaultsUntilThen)
{
    ui_core::MixerDisplay display;
    EXPECT_EQ(display.getInputText(), "0.0");
    EXPECT_EQ(display.getOutputText(), "0.0");
    EXPECT_EQ(display.getMixText(), "100");
    EXPECT_EQ(display.getWidth(), 152);
    EXPECT_EQ(display.getHeight(), 40);

    display.setInputGainDb(6.0f);
    display.setMixPercent(40.0f);
    EXPECT_EQ(display.getInputText(), "6.0");
    EXPECT_EQ(display.getOutputText(), "0.0");
    EXPECT_EQ(display.getMixText(), "40");
}

// The setters are called from a second thread while the message thread draws. They must hand over
// their values without allocating, and the message thread takes them up later through
// pickUpParameterChanges().
TEST_F(MixerReadoutsTest, HostThreadAutomationReachesThePaintWithoutAllocating)
{
    grs_test::TestWindow window;
    ui_core::MixerDisplay display;
    window.add(display, { 20, 20, 152, 40 });
    grs_test::pumpMessages(20);
    // Uses up any change left over from setting up, so that what is seen later comes from the host
    // thread.
    display.pickUpParameterChanges();

    // Starts at 1 so that the check for 0 below fails if the thread never stored its result. It is
    // a plain variable: the thread writes it, and this test reads it only after join().
    std::size_t largest = 1;
    std::atomic<bool> hostDone { false };
    std::thread host([&] {
        // Created inside the thread, so that it is the setters' thread that is observed and not
        // the painting one.
        grs_test::ThreadAllocationProbe probe;
        for (int i = 0; i <= 200; ++i)
        {
            display.setInputGainDb(-12.0f + (float) i * 0.05f);
            display.setOutputGainDb(3.0f - (float) i * 0.01f);
            display.setMixPercent((float) (i % 101));
        }
        largest = probe.largestBlock();
        hostDone = true;
    });
    // The message thread goes on painting meanwhile. The readout's own poll may pick the
    // changes up first, so waiting for this loop to see one could wait for ever.
    while (! display.pickUpParameterChanges() && ! hostDone.load())
        grs_test::pumpMessages(1);
    // Taking snapshots here lets painting overlap with the setters if the thread is still running.
    for (int i = 0; i < 5; ++i)
        grs_test::snapshot(display);
    host.join();

    EXPECT_EQ(largest, 0u) << "a setter allocated on the host thread";
    // No pending change means the last values have been taken up, whether by this call or by the
    // readout's own poll. Those are the values for i = 200: -12 + 10 = -2, 3 - 2 = 1, and 200 %
    // 101 = 99.
    EXPECT_TRUE(grs_test::pumpUntil([&] { return ! display.pickUpParameterChanges(); }, 1000));
    EXPECT_EQ(display.getInputText(), "-2.0");
    EXPECT_EQ(display.getOutputText(), "1.0");
    EXPECT_EQ(display.getMixText(), "99");
    // The readout's own poll repaints after a change without anyone asking.
    display.setInputGainDb(5.0f);
    EXPECT_TRUE(
        grs_test::pumpUntil([&] { return ! display.pickUpParameterChanges() && display.getInputText() == "5.0"; }));
}

// Numbers change width while a value moves, and a unit that followed them would jitter. The
// reference text reserves a fixed width, so the unit must begin at the same column for short and
// long values, in both anchoring modes.
TEST_F(MixerReadoutsTest, UnitsStayInPlaceAsNumbersChange)
{
    ui_core::MixerDisplayStyle style;
    style.valueColour = juce::Colour(0xffff0000);
    style.unitColour = juce::Colour(0xff00ff00);
    style.backgroundAlpha = 0.0f;
    style.valueFont = juce::Font(14.0f);
    style.unitFont = juce::Font(10.0f);

    // The leftmost green column of the area, where the unit starts.
    auto unitLeft = [&](const char* value, const char* unit, const char* reference, bool anchored) {
        ui_core::MixerDisplay display;
        display.setStyle(style);
        juce::Image image(juce::Image::ARGB, 60, 30, true);
        juce::Graphics g(image);
        display.drawValueWithUnit(g, { 0, 0, 60, 30 }, { value, unit, reference }, anchored);
        // Columns are the outer loop, so the first match is the leftmost one. The colour and alpha
        // limits skip the faint edges of glyphs.
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < 30; ++y)
                if (grs_test::near(grs_test::pixel(image, x, y), style.unitColour, 90)
                    && grs_test::pixel(image, x, y).getAlpha() > 128)
                    return x;
        return -1;
    };
    const auto mix = unitLeft("5", "%", "188", true);
    // Needed before the comparisons below: if no unit were drawn, each call would return -1 and
    // they would all agree.
    EXPECT_GT(mix, 0);
    EXPECT_EQ(unitLeft("50", "%", "188", true), mix);
    EXPECT_EQ(unitLeft("100", "%", "188", true), mix);
    const auto gain = unitLeft("0.0", "dB", "-36.0", false);
    EXPECT_GT(gain, 0);
    EXPECT_EQ(unitLeft("-12.5", "dB", "-36.0", false), gain);
    EXPECT_EQ(unitLeft("-36.0", "dB", "-36.0", false), gain);
}

// Showing is driven by the mouse event, hiding by a poll that asks for the real pointer and the
// owner's hover probes. The controls may go only when none of these reports a hover.
TEST_F(MixerReadoutsTest, HoverShowsControlsAndThePollHidesThem)
{
    grs_test::TestWindow window;
    ui_core::MixerDisplay display;
    juce::Component other;
    window.add(display, { 20, 20, 152, 40 });
    window.add(other, { 20, 200, 100, 40 });
    int shown = 0, hidden = 0;
    bool panelHovered = false, probed = false;
    display.onShowControls = [&] { ++shown; };
    display.onHideControls = [&] { ++hidden; };
    display.isControlsHovered = [&] { return panelHovered; };
    // Answers false, so it never keeps the controls open; it only records that it was asked. That
    // must happen even while the other probe already answers true.
    display.isIndicatorHovered = [&] {
        probed = true;
        return false;
    };

    // The readout asks where the real pointer is: the window is moved so that the readout
    // lies under it (the pointer is never warped: other test programs share the display).
    const auto pointer = juce::Desktop::getMousePosition();
    // The readout's centre within the content is (20 + 76, 20 + 20) = (96, 40), so this offset
    // puts it right under the pointer.
    window.content().setTopLeftPosition(pointer - juce::Point<int>(96, 40));
    grs_test::pumpMessages(20);
    window.moveTo(display);
    EXPECT_EQ(shown, 1) << "shown at once";
    EXPECT_TRUE(display.areControlsVisible());
    // Set before the mouse leaves, or the poll could hide the controls in between.
    panelHovered = true;
    window.moveTo(other);
    display.setTopLeftPosition(20, 120); // from under the real pointer
    // Gives the poll time to run several times, so that a hide which ignored the panel would have
    // happened by now.
    grs_test::pumpMessages(250);
    EXPECT_EQ(hidden, 0) << "the mouse is over the controls panel";
    EXPECT_TRUE(probed) << "every set probe is asked";
    panelHovered = false;
    EXPECT_TRUE(grs_test::pumpUntil([&] { return hidden == 1; }, 1000));
    EXPECT_FALSE(display.areControlsVisible());

    // The owner's setter calls neither callback.
    display.setControlsVisible(true);
    display.setControlsVisible(false);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
}

// The pillbox reports what the user asks for and keeps no decision of its own: a click calls back
// with the opposite of the half's current state, and the owner has to set the new state itself.
TEST_F(MixerReadoutsTest, PillboxHalvesAndSize)
{
    grs_test::TestWindow window;
    ui_core::MixerIndicatorPillbox pill;
    const juce::Font font(14.0f);
    const auto widest = juce::jmax(font.getStringWidthFloat("N"), font.getStringWidthFloat("L"));
    // Both halves are as wide as the wider letter plus 6 px, so the divider is in the middle
    // whichever letter is wider; 8 px are added for the whole.
    EXPECT_EQ(pill.getWidth(), (int) std::round((widest + 6.0f) * 2.0f) + 8);
    EXPECT_EQ(pill.getHeight(), 14);
    EXPECT_EQ(pill.getIntrinsicWidth(), pill.getWidth());

    window.add(pill, { 20, 20, pill.getWidth(), 14 });
    std::vector<std::pair<char, bool>> asked;
    pill.onNormalizeClicked = [&](bool on) { asked.emplace_back('N', on); };
    pill.onLinkClicked = [&](bool on) { asked.emplace_back('L', on); };
    const auto left = juce::Point<float>(3.0f, 7.0f), right = juce::Point<float>((float) pill.getWidth() - 3.0f, 7.0f);

    struct Case
    {
        bool normalize, link;
        juce::Point<float> where;
        std::pair<char, bool> expected;
    };
    // Each click is tried with the states set so that mixing up the halves would show: with link
    // active, a click on the right asks for L off, not for N.
    for (const auto& c : { Case { false, false, left, { 'N', true } }, Case { true, false, left, { 'N', false } },
                           Case { false, true, right, { 'L', false } }, Case { true, false, right, { 'L', true } } })
    {
        asked.clear();
        pill.setNormalizeActive(c.normalize);
        pill.setLinkActive(c.link);
        grs_test::clickAt(window, pill, c.where);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.expected);
        EXPECT_EQ(pill.isNormalizeActive(), c.normalize) << "the pillbox only mirrors";
        EXPECT_EQ(pill.isLinkActive(), c.link);
    }

    // A drag from one half to the other asks nothing.
    asked.clear();
    // Press and release must fall in the same half to count as a click, so sliding away cancels
    // it.
    window.moveTo(pill, left);
    window.press(pill);
    window.moveTo(pill, right);
    window.release(pill);
    EXPECT_TRUE(asked.empty());

    // The centre line shows unless both halves are filled.
    ui_core::MixerIndicatorPillboxStyle style;
    style.activeFillColour = juce::Colour(0xff0000ff);
    style.dividerColour = juce::Colour(0xffff0000);
    style.lineThickness = 2.0f; // whole pixels on both sides of the centre
    pill.setStyle(style);
    pill.setSize(40, 14);
    // With a width of 40 the centre is at x 20, so the 2 px line fills columns 19 and 20.
    const auto mid = juce::Rectangle<int>(19, 4, 2, 6);
    pill.setNormalizeActive(true);
    pill.setLinkActive(false);
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(pill), mid, style.dividerColour, 60), 0);
    pill.setLinkActive(true);
    EXPECT_EQ(grs_test::countNear(grs_test::snapshot(pill), mid, style.dividerColour, 60), 0);
    // Shows that the fill is really drawn, so the divider is absent by choice and not because the
    // snapshot is blank.
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(pill), { 10, 5, 4, 4 }, style.activeFillColour, 60), 0);
}

TEST_F(MixerReadoutsTest, HarmonicBalanceHolderLaysItsChildOverItself)
{
    ui_components::HarmonicBalanceDisplay holder;
    holder.setSize(120, 18);
    auto caption = std::make_unique<juce::Label>("caption", "Harmonic Balance");
    // Ownership moves into the holder on the next line; this pointer stays valid because the
    // holder lives to the end of the test.
    auto* raw = caption.get();
    holder.setChild(std::move(caption));
    // The child is laid out as soon as it is set, without waiting for a resize, and it follows
    // each later change of size.
    EXPECT_EQ(raw->getBounds(), juce::Rectangle<int>(0, 0, 120, 18));
    holder.setSize(200, 30);
    EXPECT_EQ(raw->getBounds(), juce::Rectangle<int>(0, 0, 200, 30));
    EXPECT_EQ(raw->getParentComponent(), &holder);
}
} // namespace
