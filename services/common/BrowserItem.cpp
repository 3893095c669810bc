/*
 * Turns a sort order into its button label and a row's text fields into one lower-case string for
 * searching.
 */
#include "services/common/BrowserItem.h"

namespace Service
{
juce::String sortOrderLabel(SortOrder order)
{
    switch (order)
    {
        case SortOrder::Logical: return "Logical";
        case SortOrder::Newest: return "Newest";
        case SortOrder::Oldest: return "Oldest";
        case SortOrder::MostDownloaded: return "Most Downloaded";
        case SortOrder::AToZ:
        default: return "A-Z";
    }
}

juce::String makeSearchText(const BrowserItem& item)
{
    // Empty fields keep their separators: a row with only the name "Pad" gives "pad" and four
    // spaces.
    return (item.name + " " + item.author + " " + item.description + " " + item.tags.joinIntoString(" ") + " "
            + item.implicitTags.joinIntoString(" "))
        .toLowerCase();
}
} // namespace Service
