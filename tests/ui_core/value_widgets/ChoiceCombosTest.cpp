// The compact combo and the LFO division combo: texts, the hierarchical menu's ids, order
// and ticks, silent setters, callbacks on every pick, and a pick through the real menu.
#include "ui_core/ChoiceCombos.h"

#include "support/PointerAt.h"

#include "support/MessagePump.h"
#include "support/Screen.h"

namespace
{
class ChoiceCombosTest : public grs_test::ScreenTest
{
protected:
    // A test that fails halfway can leave its menu open. Dismissing only starts the closing, so
    // messages are pumped until no modal component remains; otherwise the next test could find
    // this menu when it asks for the current modal component.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        grs_test::pumpUntil([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; },
                            1000);
    }
};

// A plain copy of the menu item properties the tests compare, so that they can index items by
// position, which the iterator doesn't allow.
struct Entry
{
    juce::String text;
    int id;
    bool ticked, separator, hasSubMenu;
};

// Lists one level only. Separators take up a position of their own, and a submenu shows just as a
// flag on its parent item; its contents need a second call.
std::vector<Entry> entries(const juce::PopupMenu& menu)
{
    std::vector<Entry> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back({ item.text, item.itemID, item.isTicked, item.isSeparator, item.subMenu != nullptr });
    }
    return out;
}

// Runs an item's action directly, without opening the menu, so its effects are there when this
// returns. The search goes into submenus, which is how the flavour ids are found. An item that has
// the id but no action counts as not found and fails the test.
void pick(const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().itemID == id && it.getItem().action)
            return it.getItem().action();
    FAIL() << "no item " << id;
}

// The text is the division's name followed by the flavour's suffix: nothing for 1, "T" for 2 and
// "." for 3. The two parts are looked up independently, so division 0 with flavour 2 leaves a bare
// "T", and flavour 4 adds nothing to "Bar".
TEST_F(ChoiceCombosTest, LfoValueTexts)
{
    struct Case
    {
        int division, flavor;
        const char* text;
    };
    for (const auto& c : { Case { 3, 1, "1/4" }, Case { 2, 2, "1/8T" }, Case { 3, 3, "1/4." }, Case { 6, 1, "2 Bar" },
                           Case { 1, 2, "1/16T" }, Case { 7, 3, "4 Bar." }, Case { 0, 2, "T" }, Case { 8, 1, "" },
                           Case { 5, 4, "Bar" } })
    {
        ui_components::LfoDivFlavorCombo combo("Div");
        combo.setDivision(c.division);
        combo.setFlavor(c.flavor);
        EXPECT_EQ(combo.getValueText(), c.text) << c.division << "/" << c.flavor;
    }
}

// Flavours use ids from 101 and divisions ids from 201, so one number says which of the two a pick
// changes. The test reads the built menu first and then runs its actions.
TEST_F(ChoiceCombosTest, LfoMenuIdsOrderTicksAndCallbacks)
{
    ui_components::LfoDivFlavorCombo combo("Div");
    std::vector<int> divisions, flavors;
    combo.onDivisionChanged = [&](int d) { divisions.push_back(d); };
    combo.onFlavorChanged = [&](int f) { flavors.push_back(f); };
    combo.setDivision(4);
    EXPECT_TRUE(divisions.empty()) << "setters are silent";

    const auto menu = combo.buildPopupMenu();
    const auto main = entries(menu);
    // Flavor, the separator and seven divisions make nine. The test stops here on a mismatch
    // because the lines below index up to 8.
    ASSERT_EQ(main.size(), 9u);
    EXPECT_EQ(main[0].text, "Flavor");
    EXPECT_TRUE(main[0].hasSubMenu);
    EXPECT_TRUE(main[1].separator);
    const char* const texts[] = { "1/16", "1/8", "1/4", "1/2", "Bar", "2 Bar", "4 Bar" };
    for (int d = 1; d <= 7; ++d)
    {
        // Two items come before the divisions, so division d sits at index d + 1: 1/16 at 2 and 4
        // Bar at 8.
        EXPECT_EQ(main[(size_t) d + 1].text, texts[d - 1]);
        EXPECT_EQ(main[(size_t) d + 1].id, 200 + d);
        EXPECT_EQ(main[(size_t) d + 1].ticked, d == 4);
    }
    // The iterator stands before the first item until next() is called; one step reaches Flavor,
    // whose submenu is read next.
    juce::PopupMenu::MenuItemIterator it(menu);
    it.next();
    const auto sub = entries(*it.getItem().subMenu);
    ASSERT_EQ(sub.size(), 3u);
    const char* const flavorTexts[] = { "Straight", "Triplet", "Dotted" };
    for (int f = 1; f <= 3; ++f)
    {
        EXPECT_EQ(sub[(size_t) f - 1].text, flavorTexts[f - 1]);
        EXPECT_EQ(sub[(size_t) f - 1].id, 100 + f);
        // No flavour was set on this combo, so the tick on Straight also shows the default.
        EXPECT_EQ(sub[(size_t) f - 1].ticked, f == 1);
    }

    pick(menu, 102); // Triplet while the division is 1/2
    EXPECT_EQ(combo.getValueText(), "1/2T");
    EXPECT_EQ(flavors, (std::vector<int> { 2 }));
    EXPECT_TRUE(divisions.empty());
    pick(menu, 204); // the ticked division again still reports
    EXPECT_EQ(divisions, (std::vector<int> { 4 }));
}

TEST_F(ChoiceCombosTest, LfoPickThroughTheMenuAndAGoneCombo)
{
    grs_test::TestWindow window(300, 300);
    auto combo = std::make_unique<ui_components::LfoDivFlavorCombo>("Div");
    std::vector<int> divisions;
    combo->onDivisionChanged = [&](int d) { divisions.push_back(d); };
    window.add(*combo, { 20, 20, 80, 40 });
    window.click(*combo);
    // The click doesn't guarantee that the menu is up on return, so the test pumps messages until
    // it is modal.
    ASSERT_TRUE(grs_test::pumpUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 2000));
    auto* menu = juce::Component::getCurrentlyModalComponent();
    // The menu is at least as wide as the 80 px combo it opens from.
    EXPECT_GE(menu->getWidth(), 80);
    for (int i = 0; i < 2; ++i) // past "Flavor" and the separator to "1/16"
        menu->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    // The pick may arrive through the message loop after the key press, so the callback is waited
    // for before its value is read.
    ASSERT_TRUE(grs_test::pumpUntil([&] { return divisions.size() == 1; }));
    EXPECT_EQ(divisions[0], 1);
    EXPECT_EQ(combo->getValueText(), "1/16");

    // A pick after the combo is gone does nothing.
    const auto late = combo->buildPopupMenu();
    combo.reset();
    // The menu outlives its combo, so its actions must cope with the missing target. pick() still
    // fails if the item has no action, so this proves the action ran and found nothing to change.
    pick(late, 203);
    EXPECT_EQ(divisions.size(), 1u);
}

// Draws a compact and an ordinary combo with the same style. The ordinary one is the control: it
// shows that the label colour can be found in a snapshot at all, so finding none in the compact
// one means something.
TEST_F(ChoiceCombosTest, CompactComboDrawsNoLabelAndDimsWhenDisabled)
{
    ui_core::InlineComboBoxStyle style;
    style.valueColour = juce::Colour(0xffff0000);
    style.labelColour = juce::Colour(0xff00ff00);
    style.valueFont = juce::Font(16.0f);
    style.labelFont = juce::Font(16.0f);
    style.paddingX = 2;
    style.paddingY = 2;
    // The shared parent is what gets disabled later, so the dimming is tested with a state
    // inherited from above and not set on the combo.
    juce::Component parent;
    ui_core::CompactComboBox compact("Mode");
    ui_core::InlineComboBox inlineCombo("Mode");
    // The cast gives both pointers one type, which the braced list needs to be deduced.
    for (auto* combo : { static_cast<ui_core::InlineComboBox*>(&compact), &inlineCombo })
    {
        combo->addOption("Series", 3);
        combo->setSelectedId(3);
        combo->setStyle(style);
        combo->setBounds(0, 0, 80, 40);
        parent.addAndMakeVisible(*combo);
    }
    parent.setSize(100, 100);
    const auto all = juce::Rectangle<int>(0, 0, 80, 40);
    EXPECT_EQ(grs_test::countNear(grs_test::snapshot(compact), all, style.labelColour, 40), 0);
    EXPECT_GT(grs_test::countNear(grs_test::snapshot(inlineCombo), all, style.labelColour, 40), 0);
    // The value uses the whole padded box: it is centred on the box, not in a lower row.
    const auto image = grs_test::snapshot(compact);
    // The box is 40 px high with equal padding, so its centre is at y 20. Rows 12 to 19 lie just
    // above it, where centred 16 px text has ink.
    EXPECT_GT(grs_test::countNear(image, { 0, 12, 80, 8 }, style.valueColour, 40), 0);

    parent.setEnabled(false);
    // An alpha of 102 out of 255 is 40 percent opacity; the tolerance allows for rounding and
    // glyph edges.
    EXPECT_NEAR(grs_test::strongestAlpha(grs_test::snapshot(compact)), 102, 6);
}
} // namespace
