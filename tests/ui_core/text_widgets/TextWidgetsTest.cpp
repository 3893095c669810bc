// Labels and the themed text editor: preferred heights, what a label paints per state,
// the editor's key routing (own callbacks only when assigned and unmodified, everything
// else to the framework editor) and how a style record is pushed into the framework.
#include "ui_core/FontCatalog.h"
#include "ui_core/TextEditor.h"
#include "ui_core/TextLabel.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
using grs_test::near;
using grs_test::pixel;

class TextWidgetsTest : public grs_test::ScreenTest
{
};

TEST_F(TextWidgetsTest, LabelPreferredHeight)
{
    struct Case
    {
        float fontHeight;
        int paddingY, minHeight, expected;
    };
    // The font height is rounded up and the padding counts twice: 13.2 with padding 2 gives 14 + 4
    // = 18, and 20.5 with padding 1 gives 21 + 2 = 23. Rounding to nearest would give 17 in the
    // second row. The third row has no minimum and a whole height, so it stays at 11.
    const Case cases[] = { { 13.2f, 0, 14, 14 }, { 13.2f, 2, 14, 18 }, { 11.0f, 0, 0, 11 }, { 20.5f, 1, 14, 23 } };
    for (const auto& c : cases)
    {
        ui_core::TextLabel label("Morph");
        ui_core::TextLabelStyle style;
        style.font = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, c.fontHeight);
        style.paddingY = c.paddingY;
        style.minHeight = c.minHeight;
        label.setStyle(style);
        EXPECT_EQ(label.getPreferredHeight(), c.expected) << c.fontHeight << "/" << c.paddingY;
    }
}

TEST_F(TextWidgetsTest, LabelPaintsBackgroundAndStateColours)
{
    // The parent is declared before the label, so the label is destroyed first and detaches from a
    // parent that still exists.
    juce::Component parent;
    ui_core::TextLabel label("Drive");
    parent.addAndMakeVisible(label);
    parent.setSize(120, 30);
    label.setBounds(0, 0, 120, 30);
    ui_core::TextLabelStyle style;
    style.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 20.0f);
    style.textColour = juce::Colour(0xffff0000);
    style.textDisabledColour = juce::Colour(0xff00ff00);
    style.backgroundColour = juce::Colour(0x000000ff); // blue, but alpha 0
    label.setStyle(style);

    const auto all = label.getLocalBounds();
    auto image = grs_test::snapshot(label);
    EXPECT_EQ(pixel(image, 1, 1).getAlpha(), 0); // no background
    // Glyph edges are blended with what lies behind them, so the test counts pixels within a
    // tolerance of 40 instead of expecting exact colours at fixed places.
    EXPECT_GT(grs_test::countNear(image, all, style.textColour, 40), 10);

    parent.setEnabled(false); // a disabled parent disables the caption
    image = grs_test::snapshot(label);
    // None of the normal colour may remain. The label's own enabled flag was not touched, so the
    // change has to come through the parent.
    EXPECT_EQ(grs_test::countNear(image, all, style.textColour, 40), 0);
    EXPECT_GT(grs_test::countNear(image, all, style.textDisabledColour, 40), 10);

    style.backgroundColour = juce::Colour(0xff0000ff);
    // The style here is a local record, so the new background has to be handed over again. The
    // parent is still disabled, which means the background is checked in that state.
    label.setStyle(style);
    EXPECT_TRUE(near(pixel(grs_test::snapshot(label), 1, 1), style.backgroundColour));
    // Both flags start as true, so the false values expected below must have been written by the
    // call.
    bool self = true, children = true;
    label.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self || children);
}

TEST_F(TextWidgetsTest, DynamicLabelHighlight)
{
    ui_core::DynamicLabel label;
    label.setSize(200, 24);
    label.text = "Harmonic Balance";
    label.textColour = juce::Colour(0xffff0000);
    label.highlightColour = juce::Colour(0xff00ff00);
    label.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 18.0f);
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(label), label.getLocalBounds(), label.textColour, 40), 10);
    // Text, font and size stay the same, so the flag alone must switch the colour. The zero count
    // below rules out text drawn in both colours.
    label.highlighted = true;
    const auto image = grs_test::snapshot(label);
    EXPECT_GT(grs_test::countNear(image, label.getLocalBounds(), label.highlightColour, 40), 10);
    EXPECT_EQ(grs_test::countNear(image, label.getLocalBounds(), label.textColour, 40), 0);
}

// Counts which handler a key reaches: the editor's own callbacks or the framework's hooks. The
// lambdas capture this, so the fixture must stay at one address while the editor lives.
struct KeyRoutingFixture
{
    grs_test::TestWindow window { 300, 80 };
    ui_core::TextEditor editor { "presetSearch" };
    int commits = 0, cancels = 0, ups = 0, downs = 0, frameworkReturns = 0, frameworkEscapes = 0;

    KeyRoutingFixture()
    {
        window.add(editor, { 10, 10, 200, 28 });
        // The qualified name reaches the hooks of the framework base class explicitly. They are
        // set for every fixture, so a key that falls through is counted even when no own callback
        // is assigned.
        editor.juce::TextEditor::onReturnKey = [this] { ++frameworkReturns; };
        editor.juce::TextEditor::onEscapeKey = [this] { ++frameworkEscapes; };
    }

    // Kept out of the constructor so that a test can leave the four callbacks empty and watch the
    // keys go to the framework.
    void assignAll()
    {
        editor.onCommit = [this] { ++commits; };
        editor.onCancel = [this] { ++cancels; };
        editor.onArrowUp = [this] { ++ups; };
        editor.onArrowDown = [this] { ++downs; };
    }
};

TEST_F(TextWidgetsTest, EditorKeyRouting)
{
    struct Case
    {
        const char* name;
        bool assigned;
        juce::KeyPress key;
        int commits, cancels, ups, downs, frameworkReturns, frameworkEscapes;
    };
    using K = juce::KeyPress;
    const auto shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier,
               alt = juce::ModifierKeys::altModifier;
    // The numbers follow the field order, from commits to frameworkEscapes. Plain Return with
    // callbacks assigned gives one commit and no framework return; without them it is the other
    // way round. Shift+Return expects six zeros in both settings, as it reaches neither onCommit
    // nor the framework's return hook.
    const Case cases[] = {
        { "Return", true, K(K::returnKey), 1, 0, 0, 0, 0, 0 },
        { "Escape", true, K(K::escapeKey), 0, 1, 0, 0, 0, 0 },
        { "Up", true, K(K::upKey), 0, 0, 1, 0, 0, 0 },
        { "Down", true, K(K::downKey), 0, 0, 0, 1, 0, 0 },
        { "Shift+Return", true, K(K::returnKey, shift, 0), 0, 0, 0, 0, 0, 0 },
        { "Ctrl+Return", true, K(K::returnKey, ctrl, 0), 0, 0, 0, 0, 0, 0 },
        { "Alt+Escape", true, K(K::escapeKey, alt, 0), 0, 0, 0, 0, 0, 1 }, // the framework's, whatever the modifiers
        { "Shift+Up", true, K(K::upKey, shift, 0), 0, 0, 0, 0, 0, 0 },
        { "unset Return", false, K(K::returnKey), 0, 0, 0, 0, 1, 0 },
        { "unset Escape", false, K(K::escapeKey), 0, 0, 0, 0, 0, 1 },
        { "unset Shift+Return", false, K(K::returnKey, shift, 0), 0, 0, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // A new fixture for each row starts the counters at zero and drops the callbacks of the
        // row before.
        KeyRoutingFixture f;
        if (c.assigned)
            f.assignAll();
        ASSERT_TRUE(f.window.focus(f.editor)) << c.name;
        f.window.key(c.key);
        // The framework editor reports Return and Escape from posted calls.
        grs_test::pumpPostedCalls();
        // All six counters are compared, so a key that fires both its own callback and the
        // framework's hook fails just like one that fires neither.
        EXPECT_EQ(f.commits, c.commits) << c.name;
        EXPECT_EQ(f.cancels, c.cancels) << c.name;
        EXPECT_EQ(f.ups, c.ups) << c.name;
        EXPECT_EQ(f.downs, c.downs) << c.name;
        EXPECT_EQ(f.frameworkReturns, c.frameworkReturns) << c.name;
        EXPECT_EQ(f.frameworkEscapes, c.frameworkEscapes) << c.name;
    }
}

TEST_F(TextWidgetsTest, EditorTypesAndLosesFocusAfterTheFramework)
{
    KeyRoutingFixture f;
    juce::TextButton other("other");
    // The button is there to take the focus away from the editor, so it must be able to receive
    // it.
    other.setWantsKeyboardFocus(true);
    f.window.add(other, { 220, 10, 60, 28 });
    std::vector<juce::String> order;
    f.editor.juce::TextEditor::onFocusLost = [&] { order.push_back("framework"); };
    f.editor.onEditorFocusLost = [&] { order.push_back("own"); };

    ASSERT_TRUE(f.window.focus(f.editor));
    // The third argument is the character to insert. The routing cases above pass 0 there because
    // their keys carry no text.
    f.window.key(juce::KeyPress('a', {}, 'a'));
    f.window.key(juce::KeyPress('b', {}, 'b'));
    EXPECT_EQ(f.editor.getText(), "ab");
    ASSERT_TRUE(f.window.focus(other));
    // Each hook appends its name as it runs, so once two entries are present the vector shows the
    // order of the calls.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<juce::String> { "framework", "own" }));
}

TEST_F(TextWidgetsTest, EditorStyleIsPushedIntoTheFramework)
{
    ui_core::TextEditor editor("drawEditor");
    editor.setSize(200, 60);
    EXPECT_EQ(editor.getName(), "drawEditor");
    // The default record is applied at construction.
    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId), juce::Colours::darkgrey.withAlpha(0.8f));
    EXPECT_EQ(editor.getLeftIndent(), 8);
    EXPECT_EQ(editor.getTopIndent(), 4);

    ui_core::TextEditorStyle style;
    style.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 13.0f);
    style.backgroundColour = juce::Colour(0xff102030);
    // The opacity is kept apart from the colour: the opaque 0xff102030 is expected in the
    // framework at half opacity.
    style.backgroundAlpha = 0.5f;
    style.focusedOutlineColour = juce::Colour(0xffe66057);
    style.caretColour = juce::Colour(0xff00ff00);
    style.scrollbarThumbColour = juce::Colour(0x80ff0000);
    style.leftIndent = 5;
    style.multiLine = true;
    // Inserted before the style is set, so the last check can show that neither setStyle call
    // loses the content.
    editor.insertTextAtCaret("typed before");
    editor.setStyle(style);

    EXPECT_EQ(editor.findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xff102030).withAlpha(0.5f));
    // The colour was set opaque but is expected at 0.8, a factor that none of the assignments
    // above supplies.
    EXPECT_EQ(editor.findColour(juce::TextEditor::focusedOutlineColourId), juce::Colour(0xffe66057).withAlpha(0.8f));
    EXPECT_EQ(editor.findColour(juce::CaretComponent::caretColourId), juce::Colour(0xff00ff00));
    EXPECT_EQ(editor.getLeftIndent(), 5);
    EXPECT_TRUE(editor.isMultiLine());
    EXPECT_FALSE(editor.isReadOnly());
    // New text takes the new font; text already there keeps its own.
    EXPECT_EQ(editor.getFont(), style.font);

    int bars = 0;
    // The scroll bars are nested below the editor's direct children, so the whole tree is walked.
    // A std::function is used because the lambda calls itself by name, which an auto variable does
    // not allow in its own initialiser.
    std::function<void(juce::Component&)> visit = [&](juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* bar = dynamic_cast<juce::ScrollBar*>(child))
            {
                ++bars;
                // Called this way, findColour does not ask parent components, so a colour set on
                // the editor alone would not satisfy this check.
                EXPECT_EQ(bar->findColour(juce::ScrollBar::thumbColourId), juce::Colour(0x80ff0000));
            }
            visit(*child);
        }
    };
    visit(editor);
    // Without this check, a walk that found no scroll bar would pass without having compared a
    // colour.
    EXPECT_GT(bars, 0);

    // Only the read-only state changes; the text stays as it is.
    style.readOnly = true;
    // The whole record is pushed again with one field changed, over an editor that already holds
    // text.
    editor.setStyle(style);
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(editor.getText(), "typed before");
}
} // namespace
