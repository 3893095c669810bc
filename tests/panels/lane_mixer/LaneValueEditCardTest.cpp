// The lane value card: placement, parsing and commits, typed through the window.
#include "panels/LaneValueEditCard.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
using transfer_function_editor::LaneValueEditCard;
using Field = LaneValueEditCard::Field;

// The card is centred over the anchor with a gap of 6. In the first case x = 310 - 94 = 216 and y
// = 300 - 104 - 6 = 190. With no room above (50 - 110 is negative) it goes below, at 50 + 100 + 6
// = 156. Both coordinates are then held between 2 and the parent's size less the card's size less
// 2. In a parent smaller than the card that upper limit is negative, and the lower limit of 2
// wins.
TEST(LaneValueEditCardRules, Placement)
{
    const struct
    {
        juce::Rectangle<int> anchor;
        juce::Point<int> size;
        juce::Point<int> expected;
    } cases[] = {
        { { 300, 300, 20, 100 }, { 800, 600 }, { 216, 190 } }, // above, centred on the anchor
        { { 300, 50, 20, 100 }, { 800, 600 }, { 216, 156 } },  // near the top: below it
        { { 10, 300, 20, 100 }, { 800, 600 }, { 2, 190 } },    // near the left edge: x = 2
        { { 780, 300, 20, 100 }, { 800, 600 }, { 610, 190 } }, // right edge: W - 190
        { { 300, 50, 20, 560 }, { 800, 600 }, { 216, 494 } },  // below, kept inside: H - 106
        { { 300, 900, 20, 10 }, { 800, 600 }, { 216, 494 } },  // above, kept inside
        { { 0, 0, 10, 10 }, { 100, 50 }, { 2, 2 } },           // too small a parent
    };
    for (const auto& c : cases)
    {
        const auto r = LaneValueEditCard::placeCard(c.anchor, c.size);
        EXPECT_EQ(r.getPosition(), c.expected) << c.anchor.toString();
        EXPECT_EQ(r.getWidth(), 188);
        EXPECT_EQ(r.getHeight(), 104);
    }
}

// The text must begin, after any spaces, with a digit, a sign or a point, so "e5" gives no value
// while a bare sign gives 0. The leading number is then taken and the rest ignored: "1.5x" is 1.5.
// Parsing applies no range: 2 and -3 come through whole, and the limits belong to the commit.
TEST(LaneValueEditCardRules, Parsing)
{
    const struct
    {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        { "abc", std::nullopt },
        { "e5", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "0", 0.0 },
        { "-0.0", 0.0 },
        { ".5", 0.5 },
        { "-x", 0.0 },
        { "1e-1", 0.1 },
        { " 0.25 ", 0.25 },
        { "2", 2.0 },
        { "-3", -3.0 },
        { "+", 0.0 },
        { "1.5x", 1.5 },
        { "E", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto got = LaneValueEditCard::parseValue(c.text);
        // Stops the test on a mismatch, so the dereference of the expected value below can't meet
        // an empty optional.
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (got)
        {
            EXPECT_DOUBLE_EQ(*got, *c.value);
        }
    }
}

class LaneValueEditCardTest : public grs_test::ScreenTest
{
protected:
    void SetUp() override
    {
        grs_test::ScreenTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked again
        // before a window is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<grs_test::TestWindow>(600, 400);
        // Adds the card without showing it and without taking ownership: showFor has to make it
        // visible.
        window->content().addChildComponent(card);
        card.onCommitBase = [this](int lane, double v) { bases.emplace_back(lane, v); };
        card.onCommitDepth = [this](int lane, double v) { depths.emplace_back(lane, v); };
    }

    void TearDown() override
    {
        // The window goes while the card member still exists; the pump then runs what is still
        // queued before the members are destroyed.
        window.reset();
        grs_test::pumpMessages(5);
    }

    // Opens the card for lane 3 and waits for focus, since typed keys go to whichever editor holds
    // it. A depth that can't be edited sends the focus to the base editor instead.
    void show(Field field, bool depthEditable = true, double base = 0.5, double depth = 0.0)
    {
        card.showFor(3, field, { 250, 250, 20, 100 }, "3", base, depth, depthEditable);
        auto& editor = field == Field::Depth && depthEditable ? card.getDepthEditor() : card.getBaseEditor();
        ASSERT_TRUE(grs_test::pumpUntil([&] { return editor.hasKeyboardFocus(false); }, 1000));
    }

    // Types character by character through the window. Select-all comes first, so the first
    // character replaces the old text; with `replace` false the text goes in at the caret.
    void type(const juce::String& text, bool replace = true)
    {
        if (replace)
            window->key(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
        for (auto c : text)
            window->key(juce::KeyPress(0, {}, c));
    }

    std::unique_ptr<grs_test::TestWindow> window;
    LaneValueEditCard card;
    std::vector<std::pair<int, double>> bases, depths;
};

// The base stops at 1, so 2 commits 1.0; the depth reaches down to -1, so -3 commits -1.0. A
// closed card reports lane -1.
TEST_F(LaneValueEditCardTest, ReturnCommitsClampedAndCloses)
{
    show(Field::Base);
    EXPECT_EQ(card.getBaseEditor().getText(), "0.500");
    // The component fills the whole content, not just the card rectangle, which is how it receives
    // clicks beside the card.
    EXPECT_EQ(card.getBounds(), window->content().getLocalBounds());
    type("2");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.getLane(), -1);
    EXPECT_EQ(bases, (std::vector<std::pair<int, double>> { { 3, 1.0 } }));
    EXPECT_TRUE(depths.empty());

    show(Field::Depth);
    type("-3");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(depths, (std::vector<std::pair<int, double>> { { 3, -1.0 } }));
}

TEST_F(LaneValueEditCardTest, ClickOnTheCardCommitsAndStaysOpen)
{
    show(Field::Base);
    type("1e-1");
    window->key(juce::KeyPress(juce::KeyPress::returnKey));
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_DOUBLE_EQ(bases[0].second, 0.1);

    show(Field::Base);
    type("0.25");
    // A point near the bottom of the 188 x 104 card: pressing it takes the focus from the editor
    // without closing the card.
    const auto inside = card.getCardBounds().getPosition().toFloat() + juce::Point<float>(100.0f, 95.0f);
    window->pressAt(card, inside);
    window->release(card);
    EXPECT_TRUE(card.isVisible());
    // The focus-loss commit comes from the message loop.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return bases.size() == 2; }, 1000));
    EXPECT_EQ(bases[1].second, 0.25);
    EXPECT_EQ(card.getBaseEditor().getText(), "0.250");

    // Outside the card: commits (nothing changed, so no call) and closes.
    window->pressAt(card, { 5.0f, 5.0f });
    window->release(card);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(bases.size(), 2u);
}

// Text without a value restores the last one, shown with three decimals. Then 0.9, a valid change
// that Return would commit, has to vanish on Escape.
TEST_F(LaneValueEditCardTest, BadTextRestoresAndEscapeDiscards)
{
    show(Field::Base, true, 0.4);
    type("e5");
    card.commitPending(true, false);
    EXPECT_TRUE(bases.empty());
    EXPECT_EQ(card.getBaseEditor().getText(), "0.400");

    type("0.9");
    window->key(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(card.isVisible());
    EXPECT_TRUE(bases.empty());
}

TEST_F(LaneValueEditCardTest, ReadOnlyDepthIsNeverCommitted)
{
    show(Field::Depth, false, 0.5, 0.2);
    EXPECT_TRUE(card.getBaseEditor().hasKeyboardFocus(false));
    EXPECT_FALSE(card.getDepthEditor().isEnabled());
    EXPECT_TRUE(card.getDepthEditor().isReadOnly());
    // Puts in a text that differs from the depth of 0.2, without a notification, so that closing
    // would have something to commit if read-only were ignored.
    card.getDepthEditor().setText("0.9", false);
    window->pressAt(card, card.getCloseBounds().getCentre().toFloat());
    window->release(card);
    EXPECT_FALSE(card.isVisible());
    EXPECT_TRUE(depths.empty());
    EXPECT_TRUE(bases.empty());
}
} // namespace
