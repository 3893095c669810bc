#pragma once

// Pages of the widget gallery. A page is one PNG: a grid of cells, each a widget in one
// state, drawn at twice the display scale with a caption under it. Every source file of the
// gallery registers the pages of its widgets with GRS_GALLERY_PAGES.

#include "support/Screen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace grs_gallery
{
class Page
{
public:
    static constexpr float kScale = 2.0f;

    Page(juce::String name, int columns);

    // Draws the component as it paints now into the next cell.
    void add(const juce::String& caption, juce::Component& component);
    // Draws an image (already at the gallery's scale) into the next cell.
    void add(const juce::String& caption, const juce::Image& image);

    const juce::String& getName() const noexcept { return name; }
    int getNumCells() const noexcept { return (int) cells.size(); }
    juce::Image render() const;

private:
    struct Cell
    {
        juce::String caption;
        juce::Image image;
    };

    juce::String name;
    int columns;
    std::vector<Cell> cells;
};

// Fills pages using a desktop window for widgets that need one (hover, focus, menus).
using PageMaker = std::function<void(std::vector<Page>& pages, grs_test::TestWindow& window)>;

int registerPages(const char* group, PageMaker maker);
const std::vector<std::pair<juce::String, PageMaker>>& registeredPages();
} // namespace grs_gallery

#define GRS_GALLERY_CONCAT_(a, b) a##b
#define GRS_GALLERY_CONCAT(a, b) GRS_GALLERY_CONCAT_(a, b)
#define GRS_GALLERY_PAGES(group)                                                                                  \
    static void GRS_GALLERY_CONCAT(galleryPages_, group)(std::vector<grs_gallery::Page>&, grs_test::TestWindow&); \
    static const int GRS_GALLERY_CONCAT(galleryRegistration_, group) = grs_gallery::registerPages(                \
        #group, &GRS_GALLERY_CONCAT(galleryPages_, group));                                                       \
    static void GRS_GALLERY_CONCAT(galleryPages_, group)(std::vector<grs_gallery::Page> & pages,                  \
                                                         grs_test::TestWindow & window)
