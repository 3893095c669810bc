// The tag picker: the sections of the controller source over the real library, the local
// edit source, the dropdown's rows, search, keys and size limits, the button's caption,
// and the active-tag pills.
#include "../fixtures/BrowserFixture.h"

#include "gui/PresetBrowserActiveTagPills.h"
#include "gui/PresetBrowserFilterButton.h"
#include "gui/TagCheckboxSource.h"
#include "services/preset_library/TagVocabulary.h"

namespace
{
using gui_test::PresetContents;
using Gui::PresetBrowserFilterButton;
using Gui::TagCheckboxSource;

class TagFilterTest : public gui_test::BrowserFixture
{
protected:
    static juce::String describe(const std::vector<TagCheckboxSource::Section>& sections)
    {
        juce::StringArray parts;
        for (const auto& section : sections)
            parts.add(section.title + ": " + section.tags.joinIntoString(", "));
        return parts.joinIntoString(" | ");
    }

    static juce::StringArray rowTexts(Gui::PresetBrowserFilterDropdown& dropdown)
    {
        juce::StringArray texts;
        for (const auto& row : dropdown.getContent().getRows())
            texts.add((row.isHeader ? "# " : "") + row.text);
        return texts;
    }
};

TEST_F(TagFilterTest, SectionsSortByCountThenNameAndFileTheFixedTagsUnderTypeAndConfig)
{
    // Every whole preset carries the implicit "GRS", and "Blend", "Scan" or "Series" by its
    // mix mode ("Single" with one lane). "grs" in lower case is an ordinary tag.
    writePreset({ "One", "Ann", "Fuzz, grs, Tape", {}, 2, 0 });
    writePreset({ "Two", "Ann", "Fuzz, Tape", {}, 2, 1 });
    writePreset({ "Three", "Ann", "fuzz, Amp", {}, 1, 0 });
    writeCurve({ "Bend", "Ann", "Tape, Diode" });
    showLocal();
    auto source = Gui::makeControllerFilterSource(*controller);

    EXPECT_EQ(describe(source.sections()), "Type & Config: GRS, Single, Blend, Scan | "
                                           "Sound Character: Tape, Fuzz, Amp, Diode, fuzz, grs");

    // The search text narrows the counted rows; the tag filter does not.
    controller->query.searchText = "two";
    controller->query.tags = { "Tape" };
    EXPECT_EQ(describe(source.sections()), "Type & Config: GRS, Scan | Sound Character: Fuzz, Tape");

    // An active tag that matches nothing is still listed and checked.
    controller->query.tags = { "Crush" };
    EXPECT_EQ(describe(source.sections()), "Type & Config: GRS, Scan | Sound Character: Fuzz, Tape, Crush");
    EXPECT_TRUE(source.isChecked("crush"));
    EXPECT_FALSE(source.isChecked("Tape"));
    EXPECT_EQ(source.activeCount(), 1);

    // Toggling goes through the controller and filters its rows.
    controller->query.searchText = {};
    controller->query.tags.clear();
    source.toggle("Amp");
    EXPECT_EQ(controller->query.tags, juce::StringArray("Amp"));
    ASSERT_EQ(controller->results.size(), 1u);
    EXPECT_EQ(controller->results[0].name, "Three");
    source.toggle("amp");
    EXPECT_TRUE(controller->query.tags.isEmpty());
}

TEST_F(TagFilterTest, TheEditSourceOffersTheVocabularyOfThePresetKind)
{
    juce::StringArray tags { "Fuzz" };
    Service::PresetType type = Service::PresetType::Curve;
    auto source = Gui::makeLocalEditSource(tags, type);

    auto sections = source.sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_TRUE(sections[0].title.isEmpty());
    EXPECT_EQ(sections[0].tags, Service::communityCuratedTags());
    EXPECT_EQ(sections[0].tags.size(), 30);
    EXPECT_FALSE(sections[0].tags.contains("Scan"));

    type = Service::PresetType::WholePreset;
    EXPECT_EQ(source.sections()[0].tags.size(), 41);
    EXPECT_TRUE(source.sections()[0].tags.contains("Scan"));

    EXPECT_TRUE(source.isChecked("Fuzz"));
    EXPECT_FALSE(source.isChecked("fuzz"));
    source.toggle("Tape");
    source.toggle("fuzz");
    EXPECT_EQ(tags, juce::StringArray({ "Fuzz", "Tape", "fuzz" }));
    source.toggle("Fuzz");
    EXPECT_EQ(tags, juce::StringArray({ "Tape", "fuzz" }));
    EXPECT_EQ(source.activeCount(), 2);
}

TEST_F(TagFilterTest, TheDropdownFiltersItsRowsAndEscapeClearsThenCloses)
{
    writePreset({ "One", "Ann", "Fuzz, Tape" });
    writePreset({ "Two", "Ann", "Tube" });
    showLocal();
    grs_test::TestWindow window(600, 500);
    juce::Component parent;
    window.add(parent, { 0, 0, 600, 500 });
    PresetBrowserFilterButton button("Filter", Gui::makeControllerFilterSource(*controller));
    parent.addAndMakeVisible(button);
    button.setBounds(300, 10, 90, 26);

    window.click(button);
    ASSERT_TRUE(button.isDropdownOpen());
    auto& dropdown = button.getDropdown();
    EXPECT_EQ(dropdown.getParentComponent(), &parent);
    EXPECT_EQ(rowTexts(dropdown),
              juce::StringArray({ "# Type & Config", "Blend", "GRS", "# Sound Character", "Fuzz", "Tape", "Tube" }));
    EXPECT_TRUE(dropdown.getSearchField().hasKeyboardFocus(true));
    EXPECT_EQ(dropdown.getSearchField().getName(), "tagSearch");

    // Typing narrows the rows (ignoring case); a text that matches nothing leaves one note.
    dropdown.getSearchField().insertTextAtCaret("tu");
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rowTexts(dropdown).size() == 2; }, 2000));
    EXPECT_EQ(rowTexts(dropdown), juce::StringArray({ "# Sound Character", "Tube" }));
    dropdown.getSearchField().insertTextAtCaret("xyz");
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rowTexts(dropdown).size() == 1; }, 2000));
    EXPECT_EQ(rowTexts(dropdown), juce::StringArray("# No matches"));

    // Escape clears the search, a second Escape closes the dropdown.
    EXPECT_TRUE(window.key(juce::KeyPress(juce::KeyPress::escapeKey)));
    ASSERT_TRUE(grs_test::pumpUntil([&] { return rowTexts(dropdown).size() == 7; }, 2000));
    EXPECT_TRUE(button.isDropdownOpen());
    EXPECT_TRUE(window.key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(button.isDropdownOpen());
    EXPECT_EQ(dropdown.getParentComponent(), nullptr);

    // Reopened, the search starts empty; a click on a tag row toggles it and re-reads the count.
    window.click(button);
    ASSERT_TRUE(button.isDropdownOpen());
    EXPECT_TRUE(dropdown.getSearchField().isEmpty());
    int changes = 0;
    button.onChanged = [&] { ++changes; };
    auto& content = dropdown.getContent();
    window.click(content, { 40.0f, 26.0f * 4 + 13.0f }); // "Fuzz"
    EXPECT_EQ(controller->query.tags, juce::StringArray("Fuzz"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(button.getCaption(), "Filter (1)");
    window.click(content, { 40.0f, 26.0f * 0 + 13.0f }); // a header: nothing
    EXPECT_EQ(changes, 1);
    window.click(content, { 40.0f, 26.0f * 5 + 13.0f }); // "Tape"
    EXPECT_EQ(button.getCaption(), "Filter (2)");

    // A press on the button closes it again.
    window.click(button);
    EXPECT_FALSE(button.isDropdownOpen());
}

TEST_F(TagFilterTest, TheDropdownHeightStaysBetween80And300AndAboveTheParentsBottom)
{
    juce::StringArray offered;
    TagCheckboxSource source;
    source.sections = [&offered] { return std::vector<TagCheckboxSource::Section> { { "Tags", offered } }; };
    source.isChecked = [](const juce::String&) { return false; };
    source.toggle = [](const juce::String&) {};
    source.activeCount = [] { return 0; };

    grs_test::TestWindow window(600, 700);
    juce::Component parent;
    window.add(parent, { 0, 0, 600, 700 });
    PresetBrowserFilterButton button("Filter", source);
    parent.addAndMakeVisible(button);

    struct Case
    {
        int tags, parentHeight, expected;
    };
    // Rows are a header plus the tags, 26 px each, plus 34 px; the button ends at y = 36.
    const Case cases[] = {
        { 0, 700, 80 },   // no rows: the minimum
        { 1, 700, 86 },   // 2 rows
        { 5, 700, 190 },  // 6 rows
        { 30, 700, 300 }, // the maximum
        { 30, 236, 192 }, // the parent's bottom edge less 8
        { 30, 100, 80 },  // the minimum wins over the parent's edge
    };
    for (const auto& c : cases)
    {
        offered.clear();
        for (int i = 0; i < c.tags; ++i)
            offered.add("Tag " + juce::String(i));
        parent.setSize(600, c.parentHeight);
        button.setBounds(300, 10, 90, 26);
        button.closeDropdown();
        button.toggleDropdown();
        const auto bounds = button.getDropdown().getBounds();
        EXPECT_EQ(bounds.getHeight(), c.expected) << c.tags << " in " << c.parentHeight;
        EXPECT_EQ(bounds.getWidth(), 136);
        EXPECT_EQ(bounds.getRight(), 390);
        EXPECT_EQ(bounds.getY(), 40);
    }
}

TEST_F(TagFilterTest, PillsRemoveTheirTagAndClearAllClearsEveryFilter)
{
    writePreset({ "One", "Ann", "Fuzz, Tape" });
    showLocal();
    grs_test::TestWindow window(600, 200);
    Gui::PresetBrowserActiveTagPills pills(*controller);
    window.add(pills, { 0, 0, 600, 22 });
    int changes = 0;
    pills.onChanged = [&] { ++changes; };

    pills.rebuildPills();
    EXPECT_FALSE(pills.isVisible());

    controller->toggleTag("Fuzz");
    controller->toggleTag("Tape");
    pills.rebuildPills();
    ASSERT_TRUE(pills.isVisible());
    ASSERT_EQ(pills.getPills().size(), 2u);
    const auto first = pills.getPills()[0].bounds, second = pills.getPills()[1].bounds;
    EXPECT_EQ(first.getX(), 0);
    EXPECT_EQ(second.getX(), first.getWidth() + 4);
    EXPECT_EQ(pills.getClearAllBounds().getX(), second.getRight() + 4 + 4);

    // Anywhere on a pill removes that tag only.
    window.click(pills, second.toFloat().getTopLeft() + juce::Point<float>(3.0f, 3.0f));
    EXPECT_EQ(controller->query.tags, juce::StringArray("Fuzz"));
    EXPECT_EQ(changes, 1);

    controller->query.searchText = "one";
    controller->query.folder = "User";
    pills.rebuildPills();
    window.click(pills, pills.getClearAllBounds().toFloat().getCentre());
    EXPECT_TRUE(controller->query.tags.isEmpty());
    EXPECT_TRUE(controller->query.searchText.isEmpty());
    EXPECT_TRUE(controller->query.folder.isEmpty());
    EXPECT_EQ(changes, 2);

    // Beside the pills nothing happens.
    window.click(pills, { 590.0f, 11.0f });
    EXPECT_EQ(changes, 2);
}
} // namespace
