// The inline combo: model setters stay silent, every pick in its popup menu reports, the
// popup look touches the framework's menu colours only for a style of its own.
#include "ui_core/FontCatalog.h"
#include "ui_core/InlineComboBox.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
using grs_test::near;

// Works the combo as a user would: a click opens the popup, openMenu waits until it is the modal
// component, and pickWithKeys sends key presses to its peer. The pick comes back through onChange
// once messages have been pumped, and ComboFixture records the reported ids. A menu left open is
// closed in TearDown, so the next test does not take it for its own. The colour and paint tests
// need no popup; they read colour ids or count coloured pixels in snapshots.
class InlineComboBoxTest : public grs_test::ScreenTest
{
protected:
    void TearDown() override
    {
        // Dismissing only starts the closing; the modal entry goes away while messages are pumped,
        // hence the wait that follows.
        juce::PopupMenu::dismissAllActiveMenus();
        grs_test::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                            1000);
    }
};

juce::Component* openMenu()
{
    // Any modal component ends the wait, so nothing else modal may be open. After a timeout the
    // result is null, which callers check before sending keys.
    grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000);
    return juce::Component::getCurrentlyModalComponent();
}

// Picks the n-th item (from 1) of the open menu with the keyboard, through the menu's peer.
void pickWithKeys(juce::Component& menu, int n)
{
    // Counting starts above the first item even when an option is already selected: with id 2
    // current, two presses still reach "2x".
    for (int i = 0; i < n; ++i)
        menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
    menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
}

struct ComboFixture
{
    // Declared first and so destroyed last, after the combo inside it.
    grs_test::TestWindow window { 300, 200 };
    ui_core::InlineComboBox combo { "Oversampling" };
    std::vector<int> changes;

    ComboFixture()
    {
        // The ids 1 to 3 follow the menu order, so an id is also the item number for pickWithKeys.
        for (auto [text, id] : { std::pair { "1x", 1 }, { "2x", 2 }, { "4x", 3 } })
            combo.addOption(text, id);
        // Captures this, so a fixture must stay where it was constructed.
        combo.onChange = [this](int id) { changes.push_back(id); };
        window.add(combo, { 20, 20, 100, 40 });
    }
};

TEST_F(InlineComboBoxTest, SetSelectedIdIsSilent)
{
    ComboFixture f;
    EXPECT_EQ(f.combo.getSelectedId(), -1);
    f.combo.setSelectedId(2);
    // A repeated id and a changed one are both tried; neither may reach onChange.
    f.combo.setSelectedId(2);
    f.combo.setSelectedId(3);
    EXPECT_EQ(f.combo.getSelectedId(), 3);
    EXPECT_TRUE(f.changes.empty());
}

TEST_F(InlineComboBoxTest, EveryPickReportsAlsoARepeat)
{
    ComboFixture f;
    f.combo.setSelectedId(2);

    f.window.click(f.combo);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->getWidth(), f.combo.getWidth());
    pickWithKeys(*menu, 2); // "2x", the option already selected
    // The pick is reported through the message loop, not from within the key press, so the test
    // pumps until it arrives.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return f.changes.size() == 1; }));
    EXPECT_EQ(f.changes, (std::vector<int> { 2 }));

    f.window.click(f.combo);
    // Each click opens a new popup, so the earlier pointer must not be used again.
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    pickWithKeys(*menu, 3);
    ASSERT_TRUE(grs_test::pumpUntil([&] { return f.changes.size() == 2; }));
    EXPECT_EQ(f.changes.back(), 3);
    EXPECT_EQ(f.combo.getSelectedId(), 3);
}

TEST_F(InlineComboBoxTest, DisabledComboOpensNothing)
{
    ComboFixture f;
    f.combo.setEnabled(false);
    f.window.click(f.combo);
    // Gives a menu time to appear, so the null check is not merely too early.
    grs_test::pumpMessages(50);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F(InlineComboBoxTest, PickAfterTheComboIsGoneDoesNothing)
{
    // On the heap, so that window and combo can be destroyed while the menu is still open.
    auto f = std::make_unique<ComboFixture>();
    f->window.click(f->combo);
    auto* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // Turns null if the menu is deleted along with the combo, in which case there is nothing left
    // to pick from.
    juce::Component::SafePointer<juce::Component> safeMenu(menu);
    // Shared with the callback and held by the test, so the count can still be read after the
    // fixture and its own list are gone.
    auto changes = std::make_shared<int>(0);
    f->combo.onChange = [changes](int) { ++*changes; };
    f.reset();
    if (safeMenu != nullptr)
        pickWithKeys(*safeMenu, 1);
    grs_test::pumpMessages(50);
    EXPECT_EQ(*changes, 0);
}

TEST_F(InlineComboBoxTest, PopupColourIdsOnlyForAStyleOfItsOwn)
{
    const juce::LookAndFeel_V4 framework;
    const int ids[] = { juce::PopupMenu::backgroundColourId, juce::PopupMenu::textColourId,
                        juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::highlightedTextColourId };

    ui_core::ComboBoxPopupLookAndFeel look;
    // A default record counts as no style of its own, so the four ids must still give the
    // framework's colours.
    look.setStyle(ui_core::ComboBoxPopupStyle {});
    ui_core::InlineComboBox combo("Clip");
    combo.setStyle(ui_core::InlineComboBoxStyle {});
    for (int id : ids)
    {
        EXPECT_EQ(look.findColour(id), framework.findColour(id)) << id;
        EXPECT_EQ(combo.getPopupLookAndFeel().findColour(id), framework.findColour(id)) << id;
    }

    ui_core::ComboBoxPopupStyle style;
    style.font = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 13.0f);
    style.backgroundColour = juce::Colour(0xff1a1919);
    style.textColour = juce::Colour(0xffd4cece);
    // Translucent on purpose of the comparison below: findColour must return the alpha 0x66 along
    // with the colour.
    style.highlightedBackgroundColour = juce::Colour(0x66e66057);
    style.highlightedTextColour = juce::Colour(0xfffa857d);
    look.setStyle(style);
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), style.backgroundColour);
    EXPECT_EQ(look.findColour(juce::PopupMenu::textColourId), style.textColour);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedBackgroundColourId), style.highlightedBackgroundColour);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedTextColourId), style.highlightedTextColour);
    EXPECT_EQ(look.getPopupMenuFont(), style.font);
}

TEST_F(InlineComboBoxTest, PaintsLabelValueHoverAndDisabled)
{
    ComboFixture f;
    // The third argument is the short text for the closed combo; "Linear" is the menu text.
    f.combo.addOption("Linear", 4, "Lin");
    ui_core::InlineComboBoxStyle style;
    style.labelFont = ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 11.0f);
    style.valueFont = ui_core::FontCatalog::ui(ui_core::FontWeight::SemiBold, 14.0f);
    style.labelColour = juce::Colour(0xffff0000);
    style.valueColour = juce::Colour(0xff00ff00);
    style.hoverFillColour = juce::Colour(0xff0000ff);
    style.hoverFillAlpha = 1.0f;
    style.hoverOutlineColour = juce::Colour(0xffffff00);
    style.hoverOutlineAlpha = 1.0f;
    f.combo.setStyle(style);
    f.combo.setSelectedId(4);

    // The combo is 100 by 40: the label is looked for in rows 0 to 19 and the value in rows 21 to
    // 39.
    const auto labelRow = juce::Rectangle<int>(0, 0, 100, 20);
    const auto valueRow = juce::Rectangle<int>(0, 21, 100, 19);
    auto image = grs_test::snapshot(f.combo);
    EXPECT_GT(grs_test::countNear(image, labelRow, style.labelColour, 40), 5);
    EXPECT_GT(grs_test::countNear(image, valueRow, style.valueColour, 40), 5);
    EXPECT_EQ(image.getPixelAt(50, 2).getAlpha(), 0); // no box at rest

    // The short text is drawn, not the menu text: it is narrower.
    const auto valueWidth = [&](const juce::Image& picture) {
        // With no matching pixel the result is -1 - 1000 + 1 = -1000, which fails the width check
        // instead of passing by chance.
        int minX = 1000, maxX = -1;
        for (int y = valueRow.getY(); y < valueRow.getBottom(); ++y)
            for (int x = 0; x < 100; ++x)
                if (near(picture.getPixelAt(x, y), style.valueColour, 60))
                    minX = juce::jmin(minX, x), maxX = juce::jmax(maxX, x);
        return maxX - minX + 1;
    };
    EXPECT_NEAR(valueWidth(image), style.valueFont.getStringWidthFloat("Lin"), 3.0f);

    f.window.moveTo(f.combo);
    image = grs_test::snapshot(f.combo);
    EXPECT_TRUE(near(image.getPixelAt(50, 3), style.hoverFillColour));
    EXPECT_FALSE(near(image.getPixelAt(50, 0), style.hoverFillColour, 40)); // the outline over the fill

    // The pointer still rests on the combo, so the hover box has to vanish because of the disabled
    // state alone.
    f.combo.setEnabled(false);
    image = grs_test::snapshot(f.combo);
    EXPECT_EQ(image.getPixelAt(50, 3).getAlpha(), 0);
    EXPECT_EQ(grs_test::countNear(image, valueRow, style.valueColour, 40), 0);
    // The snapshot keeps alpha, so the dimmed value is found as its colour at 0.4, about 102 of
    // 255, and no longer as the opaque one.
    EXPECT_GT(grs_test::countNear(image, valueRow, style.valueColour.withAlpha(0.4f), 30), 5);
}
} // namespace
