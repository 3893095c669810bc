/*
 * Tests the filter, sort and tag functions on rows built by hand, without files, an index or a
 * controller. makeRow() fills a row and derives its search text, matches() splits the query's text
 * into words and passes them on with the query, and names() reduces a list to what an order check
 * needs. The expected orders contain ties on purpose, since the handling of equal rows is part of
 * the behaviour.
 */
#include <gtest/gtest.h>

#include "services/preset_library/BrowserFilter.h"

using namespace Service;

namespace
{
BrowserItem makeRow(juce::String name, PresetType type = PresetType::WholePreset, juce::StringArray tags = {},
                    juce::StringArray implicitTags = {}, juce::String folder = {})
{
    BrowserItem item;
    item.name = std::move(name);
    item.presetType = type;
    item.tags = std::move(tags);
    item.implicitTags = std::move(implicitTags);
    item.folderPath = std::move(folder);
    // Must come last, because the text is built from the fields set above. Made earlier, it would
    // lack them and word searches would miss the row.
    item.searchText = makeSearchText(item);
    return item;
}

// itemMatches() takes the words already split, separately from the query that holds the text, so
// both must come from the same query.
bool matches(const BrowserItem& item, const BrowserQuery& query)
{
    return BrowserFilter::itemMatches(item, query, BrowserFilter::searchTokens(query.searchText));
}

juce::StringArray names(const std::vector<BrowserItem>& rows)
{
    juce::StringArray out;
    for (const auto& row : rows)
        out.add(row.name);
    return out;
}
} // namespace

// Spaces, tabs, line feeds and carriage returns all separate words. Runs of them, also at either
// end, give no empty tokens, so blank text has no words at all.
TEST(BrowserFilter, SearchTokensSplitAtBlanksAndLowerCase)
{
    EXPECT_EQ(BrowserFilter::searchTokens("  Warm\tTUBE\n  drive\r"), juce::StringArray({ "warm", "tube", "drive" }));
    EXPECT_TRUE(BrowserFilter::searchTokens(" \t  ").isEmpty());
}

// Name, author, description, tags and implicit tags follow each other in this order. Repeated
// words stay: "tube" comes once from the description and once from the tags.
TEST(BrowserFilter, SearchTextJoinsFieldsInLowerCase)
{
    BrowserItem item;
    item.name = "Warm";
    item.author = "Ann";
    item.description = "Soft Tube";
    item.tags = { "Tube", "Amp" };
    item.implicitTags = { "GRS" };
    EXPECT_EQ(makeSearchText(item), "warm ann soft tube tube amp grs");
}

struct MatchCase
{
    // Printed on a failure to tell which case it was.
    const char* what;
    BrowserQuery query;
    bool expected;
};

TEST(BrowserFilter, ItemMatchesAppliesEveryFilter)
{
    auto row = makeRow("Heavy Fuzz", PresetType::WholePreset, { "Fuzz", "Tape" }, { "GRS", "Blend" }, "User/Bass");

    auto q = [](auto edit) {
        BrowserQuery query;
        edit(query);
        return query;
    };

    // All cases are tried on the one row above, which must pass every filter that a query sets.
    // Words match in any order and as parts, so "heav" is found in "heavy fuzz". The folder is
    // compared as a plain text prefix: "user/ba" fits "User/Bass" although it ends within a folder
    // name.
    const MatchCase cases[] = {
        { "empty query", {}, true },
        { "blank text", q([](auto& x) { x.searchText = " \t "; }), true },
        { "two words, mixed case, double space", q([](auto& x) { x.searchText = "FUZZ  heav"; }), true },
        { "word missing", q([](auto& x) { x.searchText = "fuzz clean"; }), false },
        { "scope whole presets", q([](auto& x) { x.scope = 1; }), true },
        { "scope curves", q([](auto& x) { x.scope = 2; }), false },
        { "scope curves, type whole", q([](auto& x) {
              // Scope and type are separate conditions: the type fits the row, but scope 2 still
              // rejects it.
              x.scope = 2;
              x.presetType = PresetType::WholePreset;
          }),
          false },
        { "type curve", q([](auto& x) { x.presetType = PresetType::Curve; }), false },
        { "type whole", q([](auto& x) { x.presetType = PresetType::WholePreset; }), true },
        { "folder prefix ignoring case", q([](auto& x) { x.folder = "user/ba"; }), true },
        { "other folder", q([](auto& x) { x.folder = "Factory"; }), false },
        { "tag lower case", q([](auto& x) { x.tags = { "fuzz" }; }), true },
        { "implicit tag", q([](auto& x) {
              // "grs" is found among the implicit tags and "Tape" among the row's own; either list
              // will do for each tag.
              x.tags = { "grs", "Tape" };
          }),
          true },
        { "one tag missing", q([](auto& x) {
              // Every tag asked for is needed, so having "Fuzz" does not make up for the missing
              // "Crunch".
              x.tags = { "Fuzz", "Crunch" };
          }),
          false },
    };

    for (const auto& c : cases)
        EXPECT_EQ(matches(row, c.query), c.expected) << c.what;
}

TEST(BrowserFilter, SortOrders)
{
    auto row = [](juce::String name, PresetType type, juce::String folder, juce::int64 time, int downloads) {
        auto item = makeRow(std::move(name), type, {}, {}, std::move(folder));
        item.timestamp = time;
        item.downloadCount = downloads;
        return item;
    };
    // Bravo and Charlie share the time 30, alpha and Charlie the count 9, and the folders differ
    // in case. This brings ties and case differences into the sorts below.
    const std::vector<BrowserItem> rows = {
        row("delta", PresetType::Curve, "A", 10, 5),
        row("Bravo", PresetType::WholePreset, "b", 30, 1),
        row("alpha", PresetType::WholePreset, "B", 20, 9),
        row("Charlie", PresetType::WholePreset, "a", 30, 9),
    };

    struct Case
    {
        SortOrder order;
        juce::StringArray expected;
    };
    // Logical puts whole presets before curves, then goes by folder and name, ignoring case:
    // Charlie in "a", alpha and Bravo in "B" and "b", and delta last although its folder is "A".
    // Rows with equal times or counts come out in name order. A value without a sorting rule
    // leaves the rows as they were.
    const Case cases[] = {
        { SortOrder::AToZ, { "alpha", "Bravo", "Charlie", "delta" } },
        { SortOrder::Logical, { "Charlie", "alpha", "Bravo", "delta" } },
        { SortOrder::Newest, { "Bravo", "Charlie", "alpha", "delta" } },
        { SortOrder::Oldest, { "delta", "alpha", "Bravo", "Charlie" } },
        { SortOrder::MostDownloaded, { "alpha", "Charlie", "delta", "Bravo" } },
        { static_cast<SortOrder>(5), { "delta", "Bravo", "alpha", "Charlie" } },
    };
    for (const auto& c : cases)
    {
        // Each order sorts a fresh copy; otherwise it would start from the previous result, and
        // the unchanged order expected last could not be checked.
        auto sorted = rows;
        BrowserFilter::sortResults(sorted, c.order);
        EXPECT_EQ(names(sorted), c.expected) << sortOrderLabel(c.order);
    }
}

// The sort must agree with compareIgnoreCase() for every pair of neighbours. One of the literals
// below is split in two because a "b" directly after the escape would be read as another of its
// hex digits.
TEST(BrowserFilter, NameOrderIsThatOfComparingIgnoringCase)
{
    // Shared beginnings, digits, case pairs and letters outside ASCII, whose upper case
    // differs in its UTF-8 length.
    const juce::StringArray shuffled = { "preset 9",
                                         "Zebra",
                                         juce::CharPointer_UTF8("\xc3\xa4rger"),
                                         "Preset 10",
                                         "apfel",
                                         juce::CharPointer_UTF8("\xc3\x84"
                                                                "b"),
                                         "B",
                                         "b",
                                         juce::CharPointer_UTF8("\xc3\xbf"),
                                         "",
                                         "_x",
                                         "Preset 1" };
    std::vector<BrowserItem> rows;
    for (const auto& name : shuffled)
        rows.push_back(makeRow(name));

    BrowserFilter::sortResults(rows, SortOrder::AToZ);
    ASSERT_EQ(rows.size(), (size_t) shuffled.size());
    // Neighbours may compare equal, as "B" and "b" do, so the result may be 0 as well as negative.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i - 1].name.compareIgnoreCase(rows[i].name), 0)
            << rows[i - 1].name << " before " << rows[i].name;
    // Sorting both lists in the same case-sensitive way leaves their order out of the comparison,
    // so a lost or doubled row shows.
    auto sortedNames = names(rows);
    sortedNames.sort(false);
    auto expected = shuffled;
    expected.sort(false);
    EXPECT_EQ(sortedNames, expected); // the same rows

    // Rows already in order stay as they are, rows of equal names included.
    const std::vector<BrowserItem> ordered = { makeRow("a", PresetType::Curve), makeRow("A"), makeRow("b") };
    auto again = ordered;
    BrowserFilter::sortResults(again, SortOrder::AToZ);
    EXPECT_EQ(again[0].presetType, PresetType::Curve);
    EXPECT_EQ(names(again), names(ordered));
}

TEST(BrowserFilter, SortOrderLabels)
{
    EXPECT_EQ(sortOrderLabel(SortOrder::AToZ), "A-Z");
    EXPECT_EQ(sortOrderLabel(SortOrder::Logical), "Logical");
    EXPECT_EQ(sortOrderLabel(SortOrder::Newest), "Newest");
    EXPECT_EQ(sortOrderLabel(SortOrder::Oldest), "Oldest");
    EXPECT_EQ(sortOrderLabel(SortOrder::MostDownloaded), "Most Downloaded");
    // A value outside the known orders gets the label of A-Z.
    EXPECT_EQ(sortOrderLabel(static_cast<SortOrder>(7)), "A-Z");
}

#include "services/preset_library/TagVocabulary.h"

// Whole presets are offered 41 tags, 11 more than the curated list of 30, while curves and Any get
// the curated list itself. The first and last entries are checked by position, so a change in
// order or length is noticed.
TEST(TagVocabulary, ListsPerPresetType)
{
    EXPECT_EQ(communityCuratedTags().size(), 30);
    EXPECT_EQ(communityCuratedTags()[0], "Clean Boost");
    EXPECT_EQ(communityCuratedTags()[29], "Odd Harmonics");

    const auto whole = communityTagsForPresetType(PresetType::WholePreset);
    ASSERT_EQ(whole.size(), 41);
    EXPECT_EQ(whole[39], "Blend");
    EXPECT_EQ(whole[40], "Series");
    EXPECT_EQ(communityTagsForPresetType(PresetType::Curve), communityCuratedTags());
    EXPECT_EQ(communityTagsForPresetType(PresetType::Any), communityCuratedTags());

    // The comparison covers the order too: "Single" leads this list but ends the implicit one,
    // which starts with "GRS".
    EXPECT_EQ(laneConfigSeedableTags(), juce::StringArray({ "Single", "Blend", "Scan", "Series" }));
    EXPECT_EQ(implicitTagNames(), juce::StringArray({ "GRS", "Blend", "Scan", "Series", "Single" }));
}
