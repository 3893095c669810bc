/*
 * Checks where an editor panel puts its buttons and components, using bare JUCE components in
 * place of real ones. A table describes each panel and the bounds it should produce; one
 * parameterised test fills the panel's slots, sizes it and compares the results. The slots hold
 * plain pointers, so the test owns the components and has to keep them alive during layout.
 * Changing a slot moves nothing by itself: a layout pass has to follow, which the last test shows.
 */
#include "panels/EditorPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Bounds = juce::Rectangle<int>;

// The panel as the editor configures it: gaps 6 (mode buttons), 2 (buttons), 8 (sections),
// padding 6, rows 24 and 28 apart by 2.
struct PanelCase
{
    // The fields keep this order because the table names them in designated initialisers, which
    // must follow the declaration. Each bounds list needs one entry for every button of its kind,
    // hidden ones included, since the test indexes it unchecked.
    const char* name = "";
    int width = 300;
    int height = 200;
    int modeButtons = 0;
    int optionButtons = 0;
    int trailingButtons = 0;
    bool rowComponent = false;
    bool bottomComponent = false;
    int hiddenMode = -1;   // index of a hidden mode button
    int hiddenOption = -1; // index of a hidden option button
    std::vector<Bounds> modes {}, options {}, trailing {};
    Bounds row {}, bottom {};
};

// Buttons are 24 wide. Five with gaps of 6 take 144, so they start at (300 - 144) / 2 = 78. Three
// option buttons take 76 and start at 294 - 76 = 218; the row component ends 8 before them, so its
// width is 210 - 6 = 204. Two trailing buttons start at 244, leaving 6 to 236 for the mode
// buttons: 6 + (230 - 84) / 2 = 79. At width 60 the inner area ends at 54, so the second button
// keeps 18 and the third 0.
const PanelCase kCases[] = {
    { .name = "mode buttons are centred in the top row",
      .modeButtons = 5,
      .modes = { { 78, 0, 24, 24 }, { 108, 0, 24, 24 }, { 138, 0, 24, 24 }, { 168, 0, 24, 24 }, { 198, 0, 24, 24 } } },
    { .name = "a hidden mode button keeps its slot",
      .modeButtons = 3,
      .hiddenMode = 1,
      .modes = { { 108, 0, 24, 24 }, { 138, 0, 24, 24 }, { 168, 0, 24, 24 } } },
    { .name = "with a row component the option buttons go right",
      .optionButtons = 3,
      .rowComponent = true,
      .options = { { 218, 28, 24, 24 }, { 244, 28, 24, 24 }, { 270, 28, 24, 24 } },
      .row = { 6, 26, 204, 28 } },
    { .name = "without a row component the option buttons are centred",
      .optionButtons = 3,
      .options = { { 112, 28, 24, 24 }, { 138, 28, 24, 24 }, { 164, 28, 24, 24 } } },
    { .name = "a hidden option button takes no space",
      .optionButtons = 3,
      .rowComponent = true,
      .hiddenOption = 1,
      .options = { { 244, 28, 24, 24 }, {}, { 270, 28, 24, 24 } },
      .row = { 6, 26, 230, 28 } },
    { .name = "with no option buttons the row component spans the row",
      .rowComponent = true,
      .bottomComponent = true,
      .row = { 6, 26, 288, 28 },
      .bottom = { 6, 54, 288, 146 } },
    { .name = "trailing buttons take the right end, mode buttons centre in the rest",
      .modeButtons = 3,
      .trailingButtons = 2,
      .modes = { { 79, 0, 24, 24 }, { 109, 0, 24, 24 }, { 139, 0, 24, 24 } },
      .trailing = { { 244, 0, 24, 24 }, { 270, 0, 24, 24 } } },
    { .name = "a panel shorter than the top row gives it everything",
      .height = 20,
      .modeButtons = 1,
      .rowComponent = true,
      .bottomComponent = true,
      .modes = { { 138, 0, 24, 20 } },
      .row = { 6, 20, 288, 0 },
      .bottom = { 6, 20, 288, 0 } },
    { .name = "buttons beyond the edge are narrowed to nothing",
      .width = 60,
      .modeButtons = 3,
      .modes = { { 6, 0, 24, 24 }, { 36, 0, 18, 24 }, { 54, 0, 0, 24 } } },
};

class EditorPanelLayout : public ::testing::TestWithParam<PanelCase>
{
};

// The caller owns the components through the returned vector, while `slot` receives raw pointers
// in the same order. A `hidden` of -1 matches no index and leaves every button visible.
std::vector<std::unique_ptr<juce::Component>> makeButtons(int count, int hidden, std::vector<juce::Component*>& slot)
{
    std::vector<std::unique_ptr<juce::Component>> owned;
    for (int i = 0; i < count; ++i)
    {
        owned.push_back(std::make_unique<juce::Component>());
        owned.back()->setVisible(i != hidden);
        slot.push_back(owned.back().get());
    }
    return owned;
}

TEST_P(EditorPanelLayout, PlacesSlots)
{
    const auto& c = GetParam();
    ui_panels::EditorPanel panel;
    panel.modeButtonGap = 6;
    panel.buttonGap = 2;
    panel.sectionGap = 8;
    panel.paddingX = 6;

    auto modes = makeButtons(c.modeButtons, c.hiddenMode, panel.modeButtons);
    auto options = makeButtons(c.optionButtons, c.hiddenOption, panel.optionButtons);
    auto trailing = makeButtons(c.trailingButtons, -1, panel.trailingButtons);
    juce::Component row, bottom;
    if (c.rowComponent)
        panel.rowComponent = &row;
    if (c.bottomComponent)
        panel.bottomComponent = &bottom;

    // Comes after all the slots and gaps are set, because this is the layout pass that reads them.
    panel.setSize(c.width, c.height); // runs resized()

    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_EQ(modes[i]->getBounds(), c.modes[i]) << "mode button " << i;
    for (size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(options[i]->getBounds(), c.options[i]) << "option button " << i;
    for (size_t i = 0; i < trailing.size(); ++i)
        EXPECT_EQ(trailing[i]->getBounds(), c.trailing[i]) << "trailing button " << i;
    if (c.rowComponent)
    {
        EXPECT_EQ(row.getBounds(), c.row);
    }
    if (c.bottomComponent)
    {
        EXPECT_EQ(bottom.getBounds(), c.bottom);
    }
}

// Test names allow just letters, digits and underscores, so commas and hyphens are dropped and
// spaces become underscores. Two cases must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Cases, EditorPanelLayout, ::testing::ValuesIn(kCases), [](const auto& info) {
    auto
        name = juce::String(info.param.name).retainCharacters("abcdefghijklmnopqrstuvwxyz0123456789 ").replaceCharacter(' ', '_');
    return name.toStdString();
});

// The bottom component starts at 24 + 2 + 28 = 54 even though no row component is set: that row
// keeps its height. The second layout calls resized() directly, since setting an unchanged size
// would not trigger it.
TEST(EditorPanel, ReplacedSlotsTakeEffectOnTheNextLayout)
{
    ui_panels::EditorPanel panel;
    juce::Component first, second;
    panel.bottomComponent = &first;
    panel.setSize(300, 200);
    EXPECT_EQ(first.getBounds(), Bounds(6, 54, 288, 146));

    panel.bottomComponent = &second;
    panel.resized();
    EXPECT_EQ(second.getBounds(), Bounds(6, 54, 288, 146));
}
} // namespace
