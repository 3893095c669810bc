/*
 * Draws a button with the number of active tags and, while open, a floating checkbox list narrowed
 * by a search field. Checked states and counts are not stored here but asked for through the
 * source's callbacks at paint time. rebuild() flattens the sections into rows of equal height,
 * which painting and hit testing both address by index. A press on a tag runs the toggle, then the
 * dropdown's onChanged, through which the button rebuilds and re-places the list and informs its
 * owner.
 */
#include "gui/PresetBrowserFilterButton.h"

#include "gui/BrowserStyles.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"
#include "ui_core/WidgetPainting.h"

namespace Gui
{
namespace
{
constexpr int kRowHeight = PresetBrowserFilterDropdown::kRowHeight;
} // namespace

//==============================================================================
void PresetBrowserFilterDropdown::Content::paint(juce::Graphics& g)
{
    const auto& c = DesignTokens::Semantic::color();
    const int width = getWidth();
    // Rows keep a margin of 10 pixels on both sides. At a width of 120, a is 100, the box takes 12
    // and the text runs from x = 30 for 80 pixels. The clamps stop widths from going negative.
    const int a = juce::jmax(0, width - 20);
    const int box = juce::jmin(a, 12);
    g.setFont(BrowserStyle::bodySmallFont());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const int top = kRowHeight * (int) i;
        if (row.isHeader)
        {
            g.setColour(c.textSecondary);
            g.drawText(row.text, 10, top, a, kRowHeight, juce::Justification::centredLeft, true);
            continue;
        }

        // Headings have already been skipped, so only tag rows are highlighted. The (-1, -1) set
        // by mouseExit matches no row.
        if (lastMouse.x >= 0 && lastMouse.x < width && lastMouse.y >= top && lastMouse.y < top + kRowHeight)
        {
            g.setColour(c.textPrimary.withAlpha(0.05f));
            g.fillRect(0, top, width, kRowHeight);
        }

        const bool checked = source != nullptr && source->isChecked && source->isChecked(row.text);
        const float boxX = (float) (10 + (box - 12) / 2);
        g.setColour(checked ? c.accent : c.borderSubtle);
        g.drawRoundedRectangle(boxX, (float) (top + 7), 12.0f, 12.0f, 2.0f, 1.0f);
        if (checked)
            g.fillRoundedRectangle((float) (12 + (box - 12) / 2), (float) (top + 9), 8.0f, 8.0f, 1.0f);

        const int gap = juce::jmin(a - box, 8);
        g.setColour(c.textPrimary);
        g.drawText(row.text, box + 10 + gap, top, a - box - gap, kRowHeight, juce::Justification::centredLeft, true);
    }
}

void PresetBrowserFilterDropdown::Content::mouseDown(const juce::MouseEvent& event)
{
    // A negative y has to be refused before dividing: integer division rounds towards zero, so -5
    // / 26 would select row 0.
    if (source == nullptr || event.y < 0)
        return;
    const int index = event.y / kRowHeight;
    if (index >= (int) rows.size() || rows[(size_t) index].isHeader)
        return;
    // A copy: the toggle may rebuild the rows.
    const auto tag = rows[(size_t) index].text;
    if (source->toggle)
        source->toggle(tag);
    repaint();
    // Runs after the toggle so that the rebuild it triggers sees the new state. That rebuild
    // clears rows, so no row may be read from here on.
    if (auto* dropdown = findParentComponentOfClass<PresetBrowserFilterDropdown>())
        if (dropdown->onChanged)
            dropdown->onChanged();
}

void PresetBrowserFilterDropdown::Content::mouseMove(const juce::MouseEvent& event)
{
    lastMouse = event.getPosition();
    repaint();
}

void PresetBrowserFilterDropdown::Content::mouseExit(const juce::MouseEvent&)
{
    lastMouse = { -1, -1 };
    repaint();
}

//==============================================================================
PresetBrowserFilterDropdown::PresetBrowserFilterDropdown(TagCheckboxSource sourceToUse) : source(std::move(sourceToUse))
{
    searchField.setStyle(TextEditorRoles::Standard());
    searchField.setTextToShowWhenEmpty("Search tags...", DesignTokens::Semantic::color().textSecondary);
    // Typing rebuilds the rows but leaves the dropdown's height as it was; the height is set by
    // the button's placeDropdown().
    searchField.onTextChange = [this] {
        filterText = searchField.getText().trim();
        rebuild();
    };
    // Cancelling takes two steps: the first empties the field, with notification so that
    // onTextChange restores the full list, and the next one, on an empty field, asks to be closed.
    searchField.onCancel = [this] {
        if (searchField.getText().isNotEmpty())
        {
            searchField.setText({}, true);
            return;
        }
        if (onCloseRequested)
            onCloseRequested();
    };
    addAndMakeVisible(searchField);

    content.source = &source;
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, false);
    viewport.getVerticalScrollBar().setColour(juce::ScrollBar::thumbColourId,
                                              DesignTokens::Semantic::color().borderStrong);
    addAndMakeVisible(viewport);
}

PresetBrowserFilterDropdown::~PresetBrowserFilterDropdown()
{
    // Content is declared after the viewport and therefore destroyed before it, so the link
    // between them is cut first.
    viewport.setViewedComponent(nullptr, false);
}

void PresetBrowserFilterDropdown::clearFilter()
{
    // The silent setText does not reach onTextChange, so the filter is reset by hand; the rows
    // stay as they are until rebuild().
    filterText = {};
    searchField.setText({}, false);
}

void PresetBrowserFilterDropdown::rebuild()
{
    content.rows.clear();
    if (source.sections)
    {
        for (const auto& section : source.sections())
        {
            bool headed = false;
            for (const auto& tag : section.tags)
            {
                if (filterText.isNotEmpty() && ! tag.containsIgnoreCase(filterText))
                    continue;
                // A heading is added only with the first tag that passes the filter, so a section
                // without matches leaves no trace. Filtering for "ba" in a section with "Bass" and
                // "Lead" gives the heading and "Bass".
                if (! headed && section.title.isNotEmpty())
                    content.rows.push_back({ section.title, true });
                headed = true;
                content.rows.push_back({ tag, false });
            }
        }
        // Stored as a heading row, which mouseDown ignores, so the message cannot be toggled like
        // a tag.
        if (filterText.isNotEmpty() && content.rows.empty())
            content.rows.push_back({ "No matches", true });
    }
    sizeContent();
    content.repaint();
}

void PresetBrowserFilterDropdown::sizeContent()
{
    content.setSize(viewport.getWidth() - viewport.getScrollBarThickness(), kRowHeight * (int) content.rows.size());
}

void PresetBrowserFilterDropdown::resized()
{
    const int width = getWidth();
    // The fixed parts add up to 34 pixels: 4 above the field, 22 for it, a gap of 4 and 4 at the
    // bottom; placeDropdown() adds the same 34. A height of 100 leaves the list 66 pixels from y =
    // 30.
    const int b = juce::jmax(0, getHeight() - 8);
    const int s = juce::jmin(b, 22);
    searchField.setBounds(6, 4, width >= 12 ? width - 12 : 0, s);
    const int g = juce::jmin(b - s, 4);
    viewport.setBounds(0, s + g + 4, juce::jmax(width, 0), b - s - g);
    sizeContent();
}

void PresetBrowserFilterDropdown::paint(juce::Graphics& g)
{
    const auto& c = DesignTokens::Semantic::color();
    g.setColour(c.surface);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);
    ui_core::painting::strokeOutline(g, getLocalBounds(), c.borderSubtle, 6.0f);
}

//==============================================================================
PresetBrowserFilterButton::PresetBrowserFilterButton(juce::String labelText, TagCheckboxSource sourceToUse)
    : source(sourceToUse),
      label(std::move(labelText)),
      dropdown(std::make_unique<PresetBrowserFilterDropdown>(std::move(sourceToUse)))
{
}

PresetBrowserFilterButton::~PresetBrowserFilterButton()
{
    closeDropdown();
}

void PresetBrowserFilterButton::mouseDown(const juce::MouseEvent&)
{
    toggleDropdown();
}

void PresetBrowserFilterButton::toggleDropdown()
{
    if (dropdownOpen)
    {
        closeDropdown();
        return;
    }
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The rows must be current before placeDropdown(), which derives the height from their number.
    dropdown->clearFilter();
    dropdown->rebuild();
    placeDropdown();
    dropdown->onChanged = [this] {
        repositionDropdown();
        if (onChanged)
            onChanged();
    };
    dropdown->onCloseRequested = [this] {
        if (dropdownOpen)
            closeDropdown();
        repaint();
    };
    parent->addAndMakeVisible(*dropdown);
    dropdown->toFront(false);
    dropdown->getSearchField().grabKeyboardFocus();
    dropdownOpen = true;
}

// Also works on a closed dropdown, which has no parent. The object stays alive with its search
// text until the next opening clears it.
void PresetBrowserFilterButton::closeDropdown()
{
    if (auto* parent = dropdown->getParentComponent())
        parent->removeChildComponent(dropdown.get());
    dropdownOpen = false;
}

void PresetBrowserFilterButton::repositionDropdown()
{
    dropdown->rebuild();
    if (getParentComponent() != nullptr)
        placeDropdown();
    repaint();
}

void PresetBrowserFilterButton::placeDropdown()
{
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    const auto b = getBounds();
    const int rows = (int) dropdown->getContent().getRows().size();
    // Five rows want 5 * 26 + 34 = 164 pixels; twenty want 554 and get 300. The space below the
    // button, less a gap of 4 and a margin of 4, may reduce this further, but the minimum is
    // applied last and wins.
    int height = juce::jmin(kRowHeight * rows + 34, kDropdownMaxHeight);
    height = juce::jmin(height, parent->getHeight() - b.getBottom() - 8);
    height = juce::jmax(height, kDropdownMinHeight);
    dropdown->setBounds(b.getRight() - kDropdownWidth, b.getBottom() + 4, kDropdownWidth, height);
}

void PresetBrowserFilterButton::paint(juce::Graphics& g)
{
    const auto& c = DesignTokens::Semantic::color();
    const int n = source.activeCount ? source.activeCount() : 0;
    const bool hovered = isHovered();
    const auto bounds = getLocalBounds();

    juce::Colour text;
    if (n > 0)
    {
        g.setColour(c.accent.withAlpha(hovered ? 0.25f : 0.15f));
        g.fillRoundedRectangle(bounds.toFloat(), 6.0f);
        ui_core::painting::strokeOutline(g, bounds, c.accent.withAlpha(hovered ? 0.6f : 0.4f), 6.0f);
        text = hovered ? c.accentHover : c.accent;
    }
    else
    {
        text = BrowserStyle::paintFlatButton(g, bounds, hovered);
    }

    g.setColour(text);
    g.setFont(BrowserStyle::bodyFont());
    g.drawText(getCaption(), bounds.reduced(8, 0), juce::Justification::centred, true);
}

juce::String PresetBrowserFilterButton::getCaption() const
{
    const int n = source.activeCount ? source.activeCount() : 0;
    return n > 0 ? label + " (" + juce::String(n) + ")" : label;
}
} // namespace Gui
