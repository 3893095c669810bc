/*
 * Runs the page makers that the gallery's sources register and writes each page they fill as a
 * PNG. Makers land in one registry during static initialisation, before the test body reads it.
 * For each maker the test opens its own window, lets the maker draw widgets into page cells,
 * closes the window and only then renders. That works because a cell holds a finished image, not
 * the widget. The group name serves only to label a failure; the file is named after the page.
 */
#include "Gallery.h"

#include "ui_core/DesignTokens.h"
#include "ui_core/FontCatalog.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace grs_gallery
{
namespace
{
constexpr int kGap = 24;
constexpr int kCaptionHeight = 30;
} // namespace

// At least one column is kept because render() divides by the count.
Page::Page(juce::String pageName, int columnCount) : name(std::move(pageName)), columns(juce::jmax(1, columnCount)) {}

void Page::add(const juce::String& caption, juce::Component& component)
{
    // The picture is taken at once, so a caller may change or destroy the component straight
    // afterwards.
    add(caption, component.createComponentSnapshot(component.getLocalBounds(), true, kScale));
}

void Page::add(const juce::String& caption, const juce::Image& image)
{
    cells.push_back({ caption, image });
}

juce::Image Page::render() const
{
    // All cells share the largest image's size; the 160 px minimum leaves small widgets room for a
    // caption.
    int cellWidth = 160, cellHeight = 0;
    for (const auto& cell : cells)
    {
        cellWidth = juce::jmax(cellWidth, cell.image.getWidth());
        cellHeight = juce::jmax(cellHeight, cell.image.getHeight());
    }
    // Rounds up: 5 cells in 2 columns give (5 + 1) / 2 = 3 rows.
    const int rows = ((int) cells.size() + columns - 1) / columns;
    const int columnsUsed = juce::jmin(columns, (int) cells.size());
    juce::Image page(juce::Image::ARGB, kGap + columnsUsed * (cellWidth + kGap),
                     kGap + rows * (cellHeight + kCaptionHeight + kGap), true);
    juce::Graphics g(page);
    g.fillAll(DesignTokens::Semantic::color().background);
    g.setFont(ui_core::FontCatalog::ui(ui_core::FontWeight::Medium, 20.0f));
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const int x = kGap + (int) (i % (size_t) columns) * (cellWidth + kGap);
        const int y = kGap + (int) (i / (size_t) columns) * (cellHeight + kCaptionHeight + kGap);
        // A faint frame shows each cell's own bounds, so clipping and alignment can be judged.
        g.setColour(DesignTokens::Semantic::color().borderHover);
        g.drawRect(x - 1, y - 1, cells[i].image.getWidth() + 2, cells[i].image.getHeight() + 2);
        g.drawImageAt(cells[i].image, x, y);
        g.setColour(DesignTokens::Semantic::color().textSecondary);
        g.drawText(cells[i].caption, x, y + cellHeight + 4, cellWidth, kCaptionHeight - 4,
                   juce::Justification::centredLeft, true);
    }
    return page;
}

namespace
{
std::vector<std::pair<juce::String, PageMaker>>& pageRegistry()
{
    // Built on first use, so registrations from other sources work whatever order their statics
    // initialise in.
    static std::vector<std::pair<juce::String, PageMaker>> registry;
    return registry;
}
} // namespace

int registerPages(const char* group, PageMaker maker)
{
    pageRegistry().emplace_back(group, std::move(maker));
    return (int) pageRegistry().size();
}

const std::vector<std::pair<juce::String, PageMaker>>& registeredPages()
{
    return pageRegistry();
}

namespace
{
class Gallery : public grs_test::ScreenTest
{
};

TEST_F(Gallery, WritesEveryPage)
{
    const juce::File folder(GRS_GALLERY_DIR);
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_FALSE(registeredPages().empty());
    for (const auto& [group, maker] : registeredPages())
    {
        std::vector<Page> pages;
        {
            grs_test::TestWindow window(1000, 700);
            maker(pages, window);
        }
        grs_test::pumpMessages(10);
        EXPECT_FALSE(pages.empty()) << group;
        for (const auto& page : pages)
        {
            EXPECT_GT(page.getNumCells(), 0) << page.getName();
            const auto file = folder.getChildFile(page.getName() + ".png");
            // juce::FileOutputStream appends to an existing file, so an old page has to go first.
            file.deleteFile();
            {
                // The scope closes the stream before the size is checked.
                juce::FileOutputStream out(file);
                ASSERT_TRUE(out.openedOk()) << file.getFullPathName();
                ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(page.render(), out)) << page.getName();
            }
            EXPECT_GT(file.getSize(), 0) << file.getFullPathName();
        }
    }
}
} // namespace
} // namespace grs_gallery
