// The typed-value entry and the number box: texts, input filters, where the entry opens,
// what a commit stores, and the drag (threshold, speed, Shift re-anchoring) through the peer.
#include "ui_core/NumberBox.h"
#include "ui_core/SliderTextEntry.h"

#include "support/PointerAt.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
// Checks the number box and the typed entry at two levels: some tests set a range and value and
// read the text back, others drive the control with clicks, moves and keys in a test window. Text
// goes into an open editor through typeInto, and ShiftHeld supplies the modifier for the drag. A
// key goes to whichever component has the focus, so the tests that press Return or Escape on typed
// text first pump messages until the editor holds it. They pump again until the editor has closed
// before they read the value.
class NumberBoxTest : public grs_test::ScreenTest
{
};

// Types into an open editor as a user would: the editor's input filter applies.
juce::String typeInto(juce::TextEditor& editor, const juce::String& typed)
{
    // The insert replaces the selection, so the opening text does not count towards the length
    // limit. insertTextAtCaret runs the input filter, which setText would bypass.
    editor.selectAll();
    editor.insertTextAtCaret(typed);
    return editor.getText();
}

// Sets the Shift flag in JUCE's shared modifier state for one scope; the destructor clears it even
// when a failed ASSERT leaves the test early. No event is sent, so a control sees the change only
// with its next mouse event.
struct ShiftHeld
{
    ShiftHeld() { set(true); }
    ~ShiftHeld() { set(false); }
    static void set(bool down)
    {
        // Only the Shift bit changes; the mouse button flags stay as they are, so a drag in
        // progress still counts as one.
        auto& mods = juce::ModifierKeys::currentModifiers;
        mods = down ? mods.withFlags(juce::ModifierKeys::shiftModifier)
                    : mods.withoutFlags(juce::ModifierKeys::shiftModifier);
    }
};

TEST_F(NumberBoxTest, ValueTexts)
{
    struct Case
    {
        // The ranges ending in .5 put the ties a whole number of steps from the minimum: -10.5 + 8
        // = -2.5 and 0.5 + 2 = 2.5. The rounding to -3 and 3 is then left to the text.
        double minimum, maximum, interval, value;
        const char* expected;
    };
    // With a step of 1 no decimals show. Without a step the rows below 1 keep two significant
    // digits (0.05 gives 0.050), while 12.25 gets one decimal and its exact tie goes to 12.2, not
    // 12.3.
    const Case cases[] = {
        { 0, 100, 0, 0.5, "0.50 ms" },   { 0, 100, 1, 12, "12 ms" },      { -1, 1, 0, -0.004, "-0.0040 ms" },
        { 0, 100, 0, 0.05, "0.050 ms" }, { 0, 100, 0, 12.25, "12.2 ms" }, { -10.5, 10.5, 1, -2.5, "-3 ms" },
        { 0, 100, 0, 0.0, "0.0 ms" },    { 0.5, 10.5, 1, 2.5, "3 ms" },
    };
    for (const auto& c : cases)
    {
        ui_core::NumberBox box("Delay");
        ui_core::NumberBoxStyle style;
        style.suffix = " ms";
        box.setStyle(style);
        box.setRange(c.minimum, c.maximum, c.interval);
        box.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(box.getValueText(), c.expected) << c.value << " step " << c.interval;
    }

    ui_core::NumberBox box("Rate");
    EXPECT_EQ(box.getValueText(), "0") << "no suffix before the first style";
    // The formatter's result is used as it is, so the default style applied next adds no suffix to
    // "0 Hz".
    box.valueFormatter = [](double v) { return juce::String(v, 0) + " Hz"; };
    box.setStyle({});
    EXPECT_EQ(box.getValueText(), "0 Hz") << "the formatter makes the whole text";
}

// The editor is opened by a direct call and filled without keys, so there is no wait for the focus
// here.
TEST_F(NumberBoxTest, EditorFiltersAndLengths)
{
    struct Case
    {
        double minimum, maximum, interval, value;
        const char *opens, *typed, *kept;
    };
    // Whole steps keep five characters and a step of 0.01 keeps seven, with one more for the sign
    // when the minimum is negative. Unwanted characters go before the cut: "1.2345678x9" loses the
    // x and is then cut to "1.23456". On 0..1024 the minus is dropped too, which leaves "12345".
    const Case cases[] = {
        { -24.5, 24.5, 1, -2.5, "-3", "-1234567890", "-12345" }, // -2.5 is a legal step here
        { 0, 1024, 1, 2, "2", "-1234567890", "12345" },          { 0.5, 1024.5, 1, 2.5, "3", "-1234567890", "12345" },
        { 0, 10, 0.01, 2.5, "2.50", "1.2345678x9", "1.23456" },  { -10, 10, 0.01, 1, "1.00", "-1.2345678", "-1.23456" },
    };
    for (const auto& c : cases)
    {
        grs_test::TestWindow window;
        ui_core::NumberBox box("Gain");
        box.setRange(c.minimum, c.maximum, c.interval);
        box.setValue(c.value, juce::dontSendNotification);
        window.add(box, { 20, 20, 80, 40 });
        box.startTextEditing();
        ASSERT_NE(box.getTextEditor(), nullptr);
        EXPECT_EQ(box.getTextEditor()->getText(), c.opens);
        // The editor is inset by 10 px at the sides and 6 px above and below: 80 - 20 = 60 and 40
        // - 12 = 28.
        EXPECT_EQ(box.getTextEditor()->getBounds(), juce::Rectangle<int>(10, 6, 60, 28));
        EXPECT_EQ(typeInto(*box.getTextEditor(), c.typed), c.kept) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(NumberBoxTest, EditorCommitsOnReturnAndCancelsOnEscape)
{
    grs_test::TestWindow window;
    ui_core::NumberBox box("Gain");
    box.setRange(-24, 24, 1);
    window.add(box, { 20, 20, 80, 40 });
    int changes = 0;
    box.onValueChange = [&] { ++changes; };

    // The rows share one box, so each starts from the value the row before left. The Escape row
    // expects -24 because that is what "-99" was clamped to.
    struct Case
    {
        const char* typed;
        juce::KeyPress key;
        double expected;
    };
    const Case cases[] = {
        { "12.5", juce::KeyPress(juce::KeyPress::returnKey), 13 }, // halves away from zero
        { "-99", juce::KeyPress(juce::KeyPress::returnKey), -24 }, // clamped
        { "7", juce::KeyPress(juce::KeyPress::escapeKey), -24 },   // dropped
        { ".", juce::KeyPress(juce::KeyPress::returnKey), 0 },     // no number reads as 0
    };
    for (const auto& c : cases)
    {
        // A plain click opens the editor. Typing and the key have to wait for the focus, or the
        // key would go to another component.
        window.click(box);
        ASSERT_TRUE(grs_test::pumpUntil(
            [&] { return box.getTextEditor() != nullptr && box.getTextEditor()->hasKeyboardFocus(false); }));
        typeInto(*box.getTextEditor(), c.typed);
        window.key(c.key);
        ASSERT_TRUE(grs_test::pumpUntil([&] { return ! box.isTextEditing(); })) << c.typed;
        EXPECT_EQ(box.getValue(), c.expected) << c.typed;
        EXPECT_EQ(box.getTextEditor(), nullptr);
    }
    // The value goes 0 to 13, 13 to -24 and -24 to 0; the Escape row reports no change.
    EXPECT_EQ(changes, 3);
}

TEST_F(NumberBoxTest, DragThresholdSpeedAndShift)
{
    // The box's centre is at y 580, which leaves room in the window for the longest upward drag,
    // 342 px.
    grs_test::TestWindow window(200, 700);
    ui_core::NumberBox box("Size");
    box.setRange(0, 1000, 0);
    window.add(box, { 40, 560, 80, 40 });
    int started = 0, ended = 0;
    box.onDragStarted = [&] { ++started; };
    box.onDragEnded = [&] { ++ended; };
    const auto centre = box.getLocalBounds().toFloat().getCentre();
    // Offsets count from the box's centre, where the press lands, and not from the previous move.
    // Negative is up, which raises the value.
    auto at = [&](float dy) { return centre.translated(0.0f, dy); };

    // A click that moves 2 px is a click: the editor opens, no drag.
    window.press(box);
    window.moveTo(box, at(-2.0f));
    window.release(box);
    EXPECT_TRUE(box.isTextEditing());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(box.getValue(), 0.0);
    // The editor opened by the click has to be gone before the next press can start a drag.
    window.key(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! box.isTextEditing(); }));

    window.press(box);
    window.moveTo(box, at(-3.0f));
    EXPECT_EQ(started, 1);
    // The threshold pixels count towards the drag: 3 px x 1000 / 400 = 7.5.
    EXPECT_NEAR(box.getValue(), 7.5, 1e-9); // 400 px for the whole range
    window.moveTo(box, at(-200.0f));
    EXPECT_NEAR(box.getValue(), 500.0, 1e-9);
    {
        ShiftHeld shift;
        window.moveTo(box, at(-201.0f)); // re-anchored where Shift went down
        EXPECT_NEAR(box.getValue(), 500.0, 1e-9);
        window.moveTo(box, at(-301.0f)); // a tenth of the speed
        // 100 px past the new anchor at -201, at 0.25 per pixel instead of 2.5, adds 25.
        EXPECT_NEAR(box.getValue(), 525.0, 1e-9);
    }
    // Shift is up again, so this move only re-anchors at 525. The next one covers 40 px at full
    // speed and adds 100.
    window.moveTo(box, at(-302.0f));
    window.moveTo(box, at(-342.0f));
    EXPECT_NEAR(box.getValue(), 625.0, 1e-9);
    // This is 702 px below the last anchor, or 1755 in value, far more than the 525 held there.
    window.moveTo(box, at(400.0f)); // clamped
    EXPECT_EQ(box.getValue(), 0.0);
    window.release(box);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    // Unlike the 2 px click above, a release that ends a drag opens no editor.
    EXPECT_FALSE(box.isTextEditing());
}

TEST_F(NumberBoxTest, DisabledBoxIgnoresPressesAndDimsText)
{
    grs_test::TestWindow window;
    juce::Component parent;
    ui_core::NumberBox box("Gain");
    ui_core::NumberBoxStyle style;
    style.valueColour = juce::Colour(0xffff0000);
    style.valueFont = juce::Font(24.0f);
    style.suffix = "";
    box.setStyle(style);
    box.setValue(888, juce::dontSendNotification);
    parent.addAndMakeVisible(box);
    window.add(parent, { 0, 0, 200, 100 });
    box.setBounds(20, 10, 120, 60);

    auto reddest = [&] { return grs_test::strongestAlpha(grs_test::snapshot(box)); };
    EXPECT_GT(reddest(), 240);
    // Only the parent is disabled. A JUCE component counts as disabled when its parent is, so the
    // box must react without its own flag changing.
    parent.setEnabled(false);
    // 0.4 x 255 = 102; the margin allows for rounding in the drawing.
    EXPECT_NEAR(reddest(), 102, 6); // 40 % of full alpha
    window.click(box);
    window.moveTo(box, box.getLocalBounds().toFloat().getCentre().translated(0, -50));
    EXPECT_FALSE(box.isTextEditing());
    EXPECT_EQ(box.getValue(), 888);
}

TEST_F(NumberBoxTest, StyleEqualToHeldOneChangesNothing)
{
    ui_core::NumberBox box("Gain");
    ui_core::NumberBoxStyle style;
    box.setStyle(style);
    EXPECT_EQ(box.getStyle(), style);
    // Only the font height differs, so the next check fails if the style comparison leaves out the
    // font. It relies on the default height not being 15.
    style.valueFont = style.valueFont.withHeight(15.0f);
    EXPECT_FALSE(box.getStyle() == style);
    box.setStyle(style);
    EXPECT_EQ(box.getStyle().valueFont, style.valueFont);
}

// A slider without a text box of its own, so the entry is the only editor on it. The entry refers
// to its owner and, being a member, is destroyed before the slider base.
class EntryOwner : public juce::Slider
{
public:
    EntryOwner() : juce::Slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox) {}
    // This also runs on a setSize with no editor open, as in the bounds cases below, so
    // placeEditor has to cope with that.
    void resized() override { entry.placeEditor(); }
    ui_core::SliderTextEntry entry { *this };
};

TEST_F(NumberBoxTest, TypedEntryBoundsTextAndCommit)
{
    struct Bounds
    {
        int w, h;
        juce::Rectangle<int> expected;
    };
    // The editor takes the owner's size but at least 50 x 24, centred on the owner. For 10 x 10
    // that gives x = (10 - 50) / 2 = -20 and y = (10 - 24) / 2 = -7; 90 x 30 is large enough and
    // stays.
    for (const auto& b : { Bounds { 40, 40, { -5, 0, 50, 40 } }, Bounds { 20, 200, { -15, 0, 50, 200 } },
                           Bounds { 10, 10, { -20, -7, 50, 24 } }, Bounds { 90, 30, { 0, 0, 90, 30 } } })
    {
        EntryOwner owner;
        owner.setSize(b.w, b.h);
        EXPECT_EQ(owner.entry.editorBounds(), b.expected) << b.w << "x" << b.h;
    }

    struct Opening
    {
        double minimum, maximum, interval, value;
        const char* opens;
    };
    // Offset by half a step where halves must be legal values of the slider.
    for (const auto& c : { Opening { -100.5, 100.5, 1, 2.5, "3" }, Opening { -100.5, 100.5, 1, -2.5, "-3" },
                           Opening { -100, 100, 0.01, 2.5, "2.50" } })
    {
        grs_test::TestWindow window;
        EntryOwner owner;
        owner.setRange(c.minimum, c.maximum, c.interval);
        owner.setValue(c.value, juce::dontSendNotification);
        window.add(owner, { 60, 60, 40, 40 });
        EXPECT_TRUE(owner.entry.tryStart());
        EXPECT_FALSE(owner.entry.tryStart()) << "already open";
        ASSERT_NE(owner.entry.getEditor(), nullptr);
        EXPECT_EQ(owner.entry.getEditor()->getText(), c.opens) << c.value;
        EXPECT_EQ(owner.entry.getEditor()->getBounds(), owner.entry.editorBounds());
        // The sign counts towards the limit: six characters with whole steps, eight with a step of
        // 0.01.
        EXPECT_EQ(typeInto(*owner.entry.getEditor(), "-123456789"), c.interval >= 1 ? "-12345" : "-1234567");
    }

    struct Commit
    {
        double interval;
        const char* typed;
        double committed;
    };
    // On this range the slider's own snapping counts from -100 and would take -2.5 up to -2, so
    // the entry itself has to round the tie to -3. "250" is clamped to the maximum, and "abc"
    // holds no number and commits 0.
    for (const auto& c : { Commit { 1, "2.5", 3 }, Commit { 1, "-2.5", -3 }, Commit { 0.01, "12.346", 12.35 },
                           Commit { 0.01, "250", 100 }, Commit { 1, "abc", 0 } })
    {
        grs_test::TestWindow window;
        EntryOwner owner;
        owner.setRange(-100, 100, c.interval);
        // None of the rows commits 4, so a commit that did nothing would show.
        owner.setValue(4, juce::dontSendNotification);
        window.add(owner, { 60, 60, 40, 40 });
        owner.entry.tryStart();
        // The pointer is used only up to the Return key; closing ends the editor, so the wait
        // below asks the entry instead.
        auto* editor = owner.entry.getEditor();
        ASSERT_TRUE(grs_test::pumpUntil([&] { return editor->hasKeyboardFocus(false); }));
        typeInto(*editor, c.typed);
        window.key(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(grs_test::pumpUntil([&] { return ! owner.entry.isActive(); }));
        EXPECT_NEAR(owner.getValue(), c.committed, 1e-9) << c.typed;
    }

    // Escape drops the text; a focus loss commits it.
    grs_test::TestWindow window;
    EntryOwner owner;
    // A second component that can take the focus, for the commit without a key.
    juce::TextButton elsewhere;
    owner.setRange(0, 100, 1);
    owner.setValue(5, juce::dontSendNotification);
    window.add(owner, { 60, 60, 40, 40 });
    window.add(elsewhere, { 200, 60, 40, 40 });
    owner.entry.tryStart();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return owner.entry.getEditor()->hasKeyboardFocus(false); }));
    typeInto(*owner.entry.getEditor(), "50");
    window.key(juce::KeyPress(juce::KeyPress::escapeKey));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! owner.entry.isActive(); }));
    EXPECT_EQ(owner.getValue(), 5);
    // The entry opens again after the Escape, with the slider still at 5, so 60 can only come from
    // the focus loss.
    owner.entry.tryStart();
    ASSERT_TRUE(grs_test::pumpUntil([&] { return owner.entry.getEditor()->hasKeyboardFocus(false); }));
    typeInto(*owner.entry.getEditor(), "60");
    window.focus(elsewhere);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return ! owner.entry.isActive(); }));
    EXPECT_EQ(owner.getValue(), 60);
}
} // namespace
