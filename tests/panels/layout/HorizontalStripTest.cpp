/*
 * Checks how a horizontal strip arranges its items in groups, where it puts the dividers between
 * them, and how it paints both. A table drives the layout cases: the test adds the items, hides
 * some, runs a layout pass and compares item bounds and divider positions. The single tests cover
 * default size, padding, style changes and painted pixels. Items pass into the strip's ownership
 * when added, so the tests keep raw pointers to look at them afterwards, which stay valid while
 * the strip lives.
 */
#include "panels/HorizontalStrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using ui_core::GroupAlignment;
using Bounds = juce::Rectangle<int>;

// One item as handed to addItem. The alignment counts for the item that opens a group: a later
// item in the same group follows it, whatever its own value says. The first visible item opens a
// group even without `startsGroup`.
struct StripItemCase
{
    int width = 50;
    bool flexible = false;
    bool startsGroup = false;
    GroupAlignment alignment = GroupAlignment::Center;
    bool joinPrevious = false;
    bool visible = true;
};

// Neighbouring clusters have their divider in the middle of the 16 gap: 12 + 50 + 8 = 70. Around a
// centre cluster at 260 to 320 the dividers stay 8 away, at 252 and 328, however wide the space
// beyond. A flexible item gets what is left: 576 - 3 * 24 - 3 * 16 = 456. Two clusters of 300 need
// 616, which is 40 too many, so the run starts 20 early, at 12 - 20 = -8.
struct StripCase
{
    const char* name = "";
    std::vector<StripItemCase> items {};
    // A hidden item needs an entry too: the bounds the test gave it, which layout must leave
    // alone.
    std::vector<Bounds> expected {}; // one per item, after layout
    std::vector<float> dividers {};  // in any order
    int stripWidth = 600;
};

// A new strip: 600 x 40, gap 16, horizontal padding 12 (inner area x 12 to 588, 576 wide).
const StripCase kCases[] = {
    { "no visible item moves nothing",
      { { 50, false, true, GroupAlignment::Left, false, false } },
      { { 0, 0, 50, 20 } },
      {} },
    { "a zero-width item is laid out 100 wide", { { 0 } }, { { 250, 0, 100, 40 } }, {} },
    { "an invisible group starter opens no group",
      { { 50, false, true, GroupAlignment::Left },
        { 60, false, true, GroupAlignment::Right, false, false },
        { 70, false, false, GroupAlignment::Center } },
      { { 12, 0, 50, 40 }, { 0, 0, 60, 20 }, { 78, 0, 70, 40 } },
      {} },
    { "two groups of one cluster: a divider in the gap between them",
      { { 50, false, true, GroupAlignment::Left }, { 60, false, true, GroupAlignment::Left } },
      { { 12, 0, 50, 40 }, { 78, 0, 60, 40 } },
      { 70.0f } },
    { "joined items leave no gap",
      { { 40, false, true, GroupAlignment::Left }, { 30, false, false, GroupAlignment::Left, true } },
      { { 12, 0, 40, 40 }, { 52, 0, 30, 40 } },
      {} },
    { "left, centre and right: dividers half a gap outside the centre cluster",
      { { 50, false, true, GroupAlignment::Left },
        { 60, false, true, GroupAlignment::Center },
        { 70, false, true, GroupAlignment::Right } },
      { { 12, 0, 50, 40 }, { 260, 0, 60, 40 }, { 518, 0, 70, 40 } },
      { 252.0f, 328.0f } },
    { "a value out of range counts as centre",
      { { 60, false, true, (GroupAlignment) 7 } },
      { { 270, 0, 60, 40 } },
      {} },
    { "a flexible item of a lone centred group takes the free width",
      { { 24 }, { 0, true }, { 24 }, { 24 } },
      { { 12, 0, 24, 40 }, { 52, 0, 456, 40 }, { 524, 0, 24, 40 }, { 564, 0, 24, 40 } },
      {} },
    { "a flexible side cluster pushes everything into one centred run",
      { { 0, true, true, GroupAlignment::Left }, { 80, false, true, GroupAlignment::Right } },
      { { 12, 0, 480, 40 }, { 508, 0, 80, 40 } },
      { 500.0f } },
    { "side clusters too wide overhang both edges alike",
      { { 300, false, true, GroupAlignment::Left }, { 300, false, true, GroupAlignment::Right } },
      { { -8, 0, 300, 40 }, { 308, 0, 300, 40 } },
      { 300.0f } },
    { "a lone centre cluster too wide is centred over both edges", { { 700 } }, { { -50, 0, 700, 40 } }, {} },
};

class StripLayout : public ::testing::TestWithParam<StripCase>
{
};

TEST_P(StripLayout, PlacesItemsAndDividers)
{
    const auto& c = GetParam();
    ui_panels::HorizontalStrip strip;
    strip.setSize(c.stripWidth, 40);
    std::vector<juce::Component*> components;
    for (const auto& item : c.items)
    {
        auto component = std::make_unique<juce::Component>();
        // The size is set before the strip takes the item, because the strip reads the item's
        // width from the component.
        component->setSize(item.width, 20);
        components.push_back(component.get());
        // Hidden before the strip sees it: addItem shows it, so hide it after.
        strip.addItem(std::move(component), item.flexible, item.startsGroup, item.alignment, item.joinPrevious);
    }
    for (size_t i = 0; i < c.items.size(); ++i)
        if (! c.items[i].visible)
        {
            // Adding has already laid the item out while it was visible, so its bounds are put
            // back as well. Otherwise an untouched item could not be told from a moved one.
            components[i]->setVisible(false);
            components[i]->setBounds(0, 0, c.items[i].width, 20);
        }
    // Hiding an item is followed by an explicit pass, so the remaining items close up before
    // anything is compared.
    strip.updateLayout();

    for (size_t i = 0; i < components.size(); ++i)
        EXPECT_EQ(components[i]->getBounds(), c.expected[i]) << "item " << i;
    auto dividers = strip.getDividerPositions();
    // The strip's order of dividers is not part of what is tested, so they are sorted to match the
    // ascending lists in the table.
    std::sort(dividers.begin(), dividers.end());
    EXPECT_EQ(dividers, c.dividers);
}

INSTANTIATE_TEST_SUITE_P(Cases, StripLayout, ::testing::ValuesIn(kCases), [](const auto& info) {
    auto name = juce::String(info.param.name)
                    .retainCharacters("abcdefghijklmnopqrstuvwxyz0123456789 ")
                    .replaceCharacter(' ', '_');
    return name.toStdString();
});

TEST(HorizontalStrip, WithNoItemsRecordsNoDivider)
{
    ui_panels::HorizontalStrip strip;
    EXPECT_EQ(strip.getWidth(), 600);
    EXPECT_EQ(strip.getHeight(), 40);
    strip.updateLayout();
    EXPECT_TRUE(strip.getDividerPositions().empty());
}

// The fallback width of 100 has to survive a second pass: the resize neither drops it to 0 nor
// stretches it to the new width.
TEST(HorizontalStrip, AZeroWidthItemKeepsItsLaidOutWidth)
{
    ui_panels::HorizontalStrip strip;
    auto item = std::make_unique<juce::Component>();
    auto* raw = item.get();
    strip.addItem(std::move(item), false, false, GroupAlignment::Left, false);
    EXPECT_EQ(raw->getWidth(), 100);
    strip.setSize(300, 40);
    EXPECT_EQ(raw->getBounds(), Bounds(12, 0, 100, 40));
}

// The padding comes off both ends, so the height is 40 - 2 * 5 = 30 whatever height the item had.
// The width stays its own.
TEST(HorizontalStrip, VerticalPaddingShrinksEveryItem)
{
    ui_panels::HorizontalStrip strip;
    auto style = strip.getStyle();
    style.paddingY = 5;
    strip.setStyle(style);
    auto item = std::make_unique<juce::Component>();
    auto* raw = item.get();
    item->setSize(50, 40);
    strip.addItem(std::move(item), false, true, GroupAlignment::Left, false);
    EXPECT_EQ(raw->getBounds(), Bounds(12, 5, 50, 30));
}

TEST(HorizontalStrip, AnEqualStyleLaysNothingOutAndAChangedOneDoes)
{
    ui_panels::HorizontalStrip strip;
    auto item = std::make_unique<juce::Component>();
    auto* raw = item.get();
    item->setSize(50, 40);
    strip.addItem(std::move(item), false, true, GroupAlignment::Left, false);
    raw->setTopLeftPosition(200, 0); // moved by hand: only a layout pass moves it back

    // An equal style must not cost a layout pass, so the item stays where it was put by hand.
    strip.setStyle(strip.getStyle());
    EXPECT_EQ(raw->getX(), 200);

    auto wider = strip.getStyle();
    wider.paddingX = 20;
    strip.setStyle(wider);
    EXPECT_EQ(raw->getX(), 20);

    // A NaN field never equals itself: such a style always counts as a change.
    auto nan = wider;
    nan.dividerInset = std::numeric_limits<float>::quiet_NaN();
    strip.setStyle(nan);
    // Moved after the NaN style was first set, so that only the second, identical setStyle can
    // bring it back to 20.
    raw->setTopLeftPosition(200, 0);
    strip.setStyle(nan);
    EXPECT_EQ(raw->getX(), 20);
}

// Square corners, no shadow and an opaque divider give flat colours that can be compared exactly.
// The divider is 2 thick around x = 70 and so covers x 69 to 71. With an inset of 0.25 on a height
// of 40 it runs from y 10 to 30, which leaves y 5 and 35 black. The items paint nothing and end at
// 62 and begin at 78, clear of it.
TEST(HorizontalStrip, PaintsTheCardAndTheDividers)
{
    ui_panels::HorizontalStrip strip;
    ui_core::HorizontalStripStyle style;
    style.background = juce::Colours::black;
    style.cornerRadius = 0.0f;
    style.shadowAlpha = 0.0f;
    style.divider = juce::Colours::white;
    style.dividerAlpha = 1.0f;
    style.dividerThickness = 2.0f;
    style.dividerInset = 0.25f;
    strip.setStyle(style);
    for (int i = 0; i < 2; ++i)
    {
        auto item = std::make_unique<juce::Component>();
        item->setSize(50, 40);
        strip.addItem(std::move(item), false, true, GroupAlignment::Left, false);
    }
    // Stops here if the divider is elsewhere, since the pixel checks below depend on x = 70.
    ASSERT_EQ(strip.getDividerPositions(), std::vector<float> { 70.0f });

    const auto image = strip.createComponentSnapshot(strip.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(300, 20), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(70, 20), juce::Colours::white);
    // A quarter of the height stays free above and below the divider.
    EXPECT_EQ(image.getPixelAt(70, 5), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(70, 35), juce::Colours::black);
}
} // namespace
