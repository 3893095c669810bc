// Gallery pages of the preset browser's parts over a library of a few dozen real preset and
// curve files: the results list, the folder column, the tag filter with its dropdown open,
// the toolbar buttons, the spinner, the context menu and the metadata edit pane, each in
// its states, including the empty ones.
#include "Gallery.h"

#include "../../gui/fixtures/TestLibrary.h"

#include "gui/ContextMenuOverlay.h"
#include "gui/LoadingSpinner.h"
#include "gui/PresetBrowserActiveTagPills.h"
#include "gui/PresetBrowserButtons.h"
#include "gui/PresetBrowserEditPane.h"
#include "gui/PresetBrowserFilterButton.h"
#include "gui/PresetBrowserListView.h"
#include "gui/PresetBrowserPanel.h"
#include "gui/PresetBrowserTreeView.h"
#include "services/community/CommunityCatalogStore.h"
#include "services/preset_library/CommunityBrowserSource.h"
#include "services/preset_library/DirectoryNode.h"
#include "ui_core/DesignTokens.h"

#include "support/MessagePump.h"

namespace
{
using grs_gallery::Page;
using gui_test::PresetContents;
using SyncState = Service::CommunityCatalogStore::SyncState;
using Source = Service::PresetBrowserController::QuerySource;

// A library as a user might have it: user folders, factory presets and curves.
void fillLibrary(gui_test::TestLibrary& library)
{
    // The position in this list decides a preset's artist, tags and folder. Basement Fuzz is entry
    // 1 and so lands in Drive, where several pages look it up by path; moving it would break them.
    const char* names[] = { "Amber Glow", "Basement Fuzz", "Cassette Sag", "Diode Ladder", "Edge of Breakup",
                            "Foldback",   "Glass Tube",    "Hot Rail",     "Iron Core",    "Jagged Octave",
                            "Kiln",       "Lo-Fi Drive",   "Molten Tape",  "Night Crunch", "Opal Clip",
                            "Paper Cone", "Quartz",        "Rust Belt",    "Silk Road",    "Tarmac" };
    const char* artists[] = { "Ann", "Bea Okonkwo", "Korvel", "Dmitri", "" };
    const char* tags[] = { "Fuzz, Pedal", "Tape, Saturation", "Tube, Amp", "Diode, Hard Clip", "Crunch",
                           "Wavefolding", "Soft Clip, Tube",  "Overdrive", "Transformer",      "Experimental",
                           "Grit, Crush", "Tape, Grit",       "Tape",      "Crunch, Amp",      "Hard Clip" };
    // Two of the five folders are empty strings, so presets 0, 4, 5, 9 and so on sit at the top
    // level.
    const char* folders[] = { "", "Drive", "Drive/Hot", "Ambient", "" };
    // Artists and folders both repeat every five entries and tags every fifteen. Entry 4, Edge of
    // Breakup, therefore has neither an artist nor a folder, which gives the list a row without an
    // author.
    for (int i = 0; i < 20; ++i)
        library.writePreset(
            { names[i], artists[i % 5], tags[i % 15], "A preset for " + juce::String(names[i]), 1 + i % 4, i % 3 },
            folders[i % 5], false);
    // Factory names are taken from the end of the list, from Factory Tarmac to Factory Molten
    // Tape, and every second one goes into Classics.
    for (int i = 0; i < 8; ++i)
        library.writePreset(
            { "Factory " + juce::String(names[19 - i]), "Korvel", tags[(i + 3) % 15], "As shipped", 2, i % 3 },
            i % 2 == 0 ? "Classics" : "", true);
    // Curves use every second name and the tags from entry 7 to 14. Together with the presets that
    // makes 20 + 8 + 8 = 36 files.
    for (int i = 0; i < 8; ++i)
        library.writeCurve({ "Curve " + juce::String(names[i * 2]), artists[i % 5], tags[(i + 7) % 15] },
                           i % 2 == 0 ? "Shapes" : "");
    // Comes last, once all the files have been written.
    library.showLocal();
}

std::vector<Service::CommunityPreset> onlineCatalog()
{
    std::vector<Service::CommunityPreset> rows;
    const char* titles[] = { "Crowd Favourite", "Velvet Hammer", "Tiny Amp",
                             "Broken Radio",    "Saturn Ring",   "Warm Blanket" };
    // Six fixed rows: the downloads fall from 500 to 200 in steps of 60, and rows 2 and 5 are
    // curves, so both types appear. The slug carries the index to keep each row distinct.
    for (int i = 0; i < 6; ++i)
    {
        Service::CommunityPreset p;
        p.slug = "online-" + juce::String(i);
        p.title = titles[i];
        p.author = i % 2 == 0 ? "community_user" : "Bea";
        p.type = i % 3 == 2 ? "curve" : "preset";
        p.downloadCount = 500 - 60 * i;
        p.tags = { "Fuzz" };
        p.updatedAt = "2024-05-01T10:00:00Z";
        rows.push_back(p);
    }
    return rows;
}

// A stand-in for the window's own background.
class Backdrop : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(DesignTokens::Semantic::color().background); }
};

GRS_GALLERY_PAGES(browser_list)
{
    pages.emplace_back("browser-list", 2);
    auto& page = pages.back();
    // Declared before the view, so it is destroyed after it; the view works on the controller that
    // belongs to this library.
    gui_test::TestLibrary library;
    fillLibrary(library);
    auto& controller = *library.controller;

    Gui::PresetBrowserListView view(controller);
    window.add(view, { 10, 10, 460, 300 });
    view.refresh();
    page.add("local rows with authors", view);

    // The row is looked up by file because its place depends on how the results are sorted. The
    // same index is used again below to aim the pointer.
    const int user = controller.findFileIndex(library.userPresets.getChildFile("Drive/Basement Fuzz.grspreset"));
    controller.selectIndex(user);
    view.resized();
    view.getContent().repaint();
    page.add("selected user row: delete, edit, publish", view);

    auto& content = view.getContent();
    // Rows are 32 high and 16 is half of that, so the pointer aims at the middle of the row: row 3
    // gives 3 x 32 + 16 = 112 before the scroll position is taken off.
    window.moveTo(content, { (float) content.getWidth() - 24.0f,
                             32.0f * (float) user + 16.0f - (float) view.getViewport().getViewPositionY() });
    page.add("hover on the delete icon", view);
    window.moveAway();

    // Picks the first factory row wherever the sorting has put it.
    for (size_t i = 0; i < controller.results.size(); ++i)
        if (controller.results[i].isFactory)
        {
            controller.selectIndex((int) i);
            break;
        }
    view.resized();
    page.add("selected factory row: no publish", view);

    // Online rows from a mirror filled without the network.
    Service::CommunityCatalogStore store(nullptr, library.home.folder().getChildFile("catalog"));
    store.applySyncResponse(onlineCatalog());
    Service::CommunityBrowserSource source(&store);
    controller.browserSource = &source;
    controller.setQuerySource(Source::Online);
    controller.query.scope = 0;
    bool arrived = false;
    // The handler is set before the refresh starts, so that the arrival can't be missed. Results
    // come in through the message loop, which is why the loop is pumped until the flag turns true.
    controller.onResultsChanged = [&] { arrived = true; };
    controller.refreshOnlineResults();
    grs_test::pumpUntil([&] { return arrived; }, 5000);
    // The handler refers to a local flag that goes away before the controller does, so it must not
    // stay installed.
    controller.onResultsChanged = {};
    view.refresh();
    controller.selectIndex(1);
    page.add("online rows, download icons", view);

    // The empty states.
    controller.results.clear();
    // The results were emptied by hand, so the selection is dropped as well; an old index would
    // point past the end of the list.
    controller.selectIndex(-1);
    view.setSyncState(SyncState::Syncing);
    view.refresh();
    page.add("online, syncing", view);
    view.setSyncState(SyncState::Offline);
    view.refresh();
    page.add("online, offline", view);
    // With the sync idle and a search text set, the empty list is put down to the search and no
    // longer to the connection.
    controller.query.searchText = "nothing";
    view.setSyncState(SyncState::Idle);
    view.refresh();
    page.add("online, nothing found for a search", view);

    // From here the emptiness is real: the local library is queried again with a text that none of
    // its presets carries.
    controller.setQuerySource(Source::Local);
    controller.query.searchText = "no such preset";
    controller.recomputeResults();
    view.refresh();
    page.add("local, nothing found for a search", view);
    // The search text is cleared first, so that the folder alone explains the empty list. No file
    // was written to a folder called Empty.
    controller.query.searchText = {};
    controller.query.folder = "User/Empty";
    controller.recomputeResults();
    view.refresh();
    page.add("local, empty folder", view);
}

GRS_GALLERY_PAGES(browser_tree)
{
    pages.emplace_back("browser-tree", 3);
    auto& page = pages.back();
    gui_test::TestLibrary library;
    fillLibrary(library);
    auto& controller = *library.controller;

    // The pointers refer into roots, so roots has to stay alive and unchanged for as long as the
    // tree shows them.
    const auto roots = library.buildFolderRoots();
    const auto pointers = gui_test::TestLibrary::pointersTo(roots);

    Gui::PresetBrowserTreeView tree;
    window.add(tree, { 10, 10, 200, 300 });
    tree.rebuildRows(pointers, (int) controller.results.size());
    tree.setSelectedRow(1);
    page.add("local selected", tree);
    tree.setSelectedRow(4);
    page.add("a folder selected", tree);
    // Squeezed from 200 to 70 wide to show how long folder names cope, then widened again so that
    // the last picture differs only in having no folders.
    tree.setSize(70, 300);
    page.add("narrow", tree);
    tree.setSize(200, 300);
    tree.rebuildRows({}, 0);
    page.add("no folders", tree);
}

GRS_GALLERY_PAGES(browser_tags)
{
    pages.emplace_back("browser-tags", 3);
    auto& page = pages.back();
    gui_test::TestLibrary library;
    fillLibrary(library);
    auto& controller = *library.controller;

    // Closed states are pictured as the button alone. With the dropdown open the picture is of
    // this parent, whose height of 380 leaves room below the 26 pixel button.
    juce::Component toolbar;
    window.add(toolbar, { 10, 10, 300, 380 });
    Gui::PresetBrowserFilterButton button("Filter", Gui::makeControllerFilterSource(controller));
    button.setTooltip("Select categories to filter down the presets.");
    toolbar.addAndMakeVisible(button);
    button.setBounds(200, 8, 92, 26);

    page.add("no tag", button);
    window.moveTo(button);
    page.add("no tag, hover", button);
    window.moveAway();
    // Each call switches one tag on. Both stay active to the end of the page, which is what fills
    // the pill row further down.
    controller.toggleTag("Tape");
    controller.toggleTag("Tube");
    page.add("two tags", button);
    window.moveTo(button);
    page.add("two tags, hover", button);

    window.click(button);
    auto& dropdown = button.getDropdown();
    // The height 26 x 2 + 13 = 65 is the middle of the third row when rows are 26 high.
    window.moveTo(dropdown.getContent(), { 40.0f, 26.0f * 2 + 13.0f });
    page.add("dropdown open (two checked, one hovered)", toolbar);
    // A text editor tells its listeners about a change through the message loop, so the list is
    // filtered only after some messages have been pumped.
    dropdown.getSearchField().insertTextAtCaret("cru");
    grs_test::pumpMessages(30);
    page.add("dropdown searching \"cru\"", toolbar);
    // The text goes in at the caret, after the first three letters, so the search becomes "cruzz"
    // and matches no tag.
    dropdown.getSearchField().insertTextAtCaret("zz");
    grs_test::pumpMessages(30);
    page.add("dropdown: no matches", toolbar);
    button.closeDropdown();

    Gui::PresetBrowserActiveTagPills pills(controller);
    window.add(pills, { 10, 400, 400, 22 });
    pills.rebuildPills();
    page.add("active tag pills", pills);

    // The edit pane's picker over the whole vocabulary.
    juce::StringArray tags { "Fuzz", "Tape" };
    // The tags and the type are declared before the button that edits them, so they outlive it.
    Service::PresetType type = Service::PresetType::WholePreset;
    Gui::PresetBrowserFilterButton edit("Tags", Gui::makeLocalEditSource(tags, type));
    toolbar.addAndMakeVisible(edit);
    edit.setBounds(200, 8, 92, 26);
    // Both buttons have the same bounds; the first is hidden so that it neither shows through nor
    // takes the click.
    button.setVisible(false);
    window.click(edit);
    page.add("edit pane tags dropdown", toolbar);
    edit.closeDropdown();
}

GRS_GALLERY_PAGES(browser_buttons)
{
    pages.emplace_back("browser-buttons", 4);
    auto& page = pages.back();
    gui_test::TestLibrary library;
    fillLibrary(library);
    auto& controller = *library.controller;

    Gui::PresetBrowserSortButton sort(controller);
    window.add(sort, { 10, 10, 130, 26 });
    page.add("sort A-Z", sort);
    window.moveTo(sort);
    page.add("sort hover", sort);
    window.moveAway();
    // The order is written straight into the query. The button is then narrowed from 130 to 100,
    // so that the longer label has to be cut.
    controller.query.sortOrder = Service::SortOrder::MostDownloaded;
    sort.setSize(100, 26);
    page.add("sort, label too long", sort);

    Gui::PresetBrowserInitButton init;
    Gui::PresetBrowserOkButton ok;
    window.add(init, { 10, 50, 60, 26 });
    window.add(ok, { 80, 50, 60, 26 });
    page.add("Init", init);
    window.moveTo(ok);
    page.add("OK hover", ok);
    window.moveAway();

    Gui::LoadingSpinner spinner;
    window.add(spinner, { 10, 100, 240, 160 });
    spinner.setText("Searching online presets...");
    // The animation is stepped by hand, seven times, instead of waiting for time to pass, so the
    // picture doesn't depend on how fast the machine is.
    for (int i = 0; i < 7; ++i)
        spinner.tick();
    page.add("spinner with caption", spinner);
    spinner.setText({});
    spinner.setSize(24, 24);
    page.add("spinner, small", spinner);

    // The menu covers the whole window; pictures show the part around it over a backdrop.
    pages.emplace_back("browser-context-menu", 3);
    auto& menus = pages.back();
    Backdrop frame;
    // The menu lies over the window and not inside this backdrop, so a picture of the backdrop
    // alone would miss it. The window's content is captured instead, cut to the backdrop's bounds.
    window.add(frame, { 300, 10, 320, 200 });
    const auto picture = [&] {
        return window.content().createComponentSnapshot(frame.getBounds(), true, Page::kScale);
    };
    // The actions are empty because no item is ever clicked here; the items are only drawn and
    // hovered.
    const std::vector<Gui::ContextMenuOverlay::Item> items { { "Reveal in File Manager", [] {} },
                                                             { "Copy Path", [] {} },
                                                             { "Delete Preset", [] {} } };
    // The opening point is given in screen coordinates, 40 pixels in from the backdrop's top left
    // corner.
    auto* menu = Gui::ContextMenuOverlay::open(frame, items, frame.getScreenPosition() + juce::Point<int>(40, 40));
    menus.add("context menu", picture());
    window.moveTo(menu->getItemButton(1));
    menus.add("hovered item", picture());
    menu->close();
    window.moveAway();
    // Opened at the window's right edge: the column moves left to stay inside.
    Backdrop edge;
    // The backdrop ends exactly at the window's right edge, so a point 300 pixels into its width
    // of 320 leaves only 20 pixels for the menu.
    window.add(edge, { window.content().getWidth() - 320, 300, 320, 200 });
    menu = Gui::ContextMenuOverlay::open(edge, items, edge.getScreenPosition() + juce::Point<int>(300, 40));
    menus.add("opened near the window's right edge",
              window.content().createComponentSnapshot(edge.getBounds(), true, Page::kScale));
    menu->close();
    // Lets work queued by closing the menus run while the backdrops still exist.
    grs_test::pumpMessages(10);
}

GRS_GALLERY_PAGES(browser_edit_pane)
{
    pages.emplace_back("browser-edit-pane", 2);
    auto& page = pages.back();
    gui_test::TestLibrary library;
    fillLibrary(library);
    auto& controller = *library.controller;

    Gui::PresetBrowserEditPane pane(controller);
    window.add(pane, { 10, 10, 560, 260 });
    // Selecting by file sets selectedIndex, which the next line uses to index the results; the
    // file must therefore be among the current results.
    controller.selectByFile(library.userPresets.getChildFile("Drive/Basement Fuzz.grspreset"));
    pane.loadItem(controller.results[(size_t) controller.selectedIndex]);
    page.add("editing a user preset", pane);

    pane.setPublishMode(true);
    // The preset was written with a description, so it is emptied here to reach the error state.
    // The false keeps the editor from announcing the change, and save then meets a blank field in
    // publish mode.
    pane.getDescriptionEditor().setText({}, false);
    pane.save();
    page.add("publishing without a description", pane);

    // A second pane that was never given an item, instead of the first one cleared, so nothing
    // from the earlier steps can linger in the picture.
    Gui::PresetBrowserEditPane empty(controller);
    window.add(empty, { 10, 280, 560, 200 });
    page.add("empty", empty);
}
GRS_GALLERY_PAGES(browser_panel)
{
    pages.emplace_back("browser-panel", 2);
    auto& page = pages.back();
    gui_test::TestLibrary library;
    fillLibrary(library);
    auto& controller = *library.controller;

    Gui::PresetBrowserPanel panel(controller);
    window.add(panel, { 0, 0, 530, 460 });
    // The library was filled before the panel existed, so the panel is told to take over the
    // controller's present state.
    panel.refreshFromController();
    page.add("whole library, nothing selected", panel);

    controller.selectByFile(library.userPresets.getChildFile("Drive/Basement Fuzz.grspreset"));
    // The tag Fuzz belongs to entries 0 and 15, Amber Glow and Paper Cone, and not to the preset
    // just selected. The list shrinks, so the selection is set again to a row that is in it.
    controller.toggleTag("Fuzz");
    controller.selectIndex(0);
    page.add("a tag active: the pill row above the body", panel);

    // The filters go first, so that index 2 counts in the whole library and not in the short
    // filtered list.
    controller.clearFilters();
    controller.selectIndex(2);
    panel.showEditView();
    page.add("editing the selected row", panel);
    // Back to the list, so that the narrow picture shows the browser's parts and not the edit
    // view.
    panel.showListView();

    panel.setSize(200, 120);
    page.add("narrow: every part clamped", panel);
    // The normal size is restored and pending messages run while the panel and its library are
    // both still alive.
    panel.setSize(530, 460);
    grs_test::pumpMessages(10);
}
} // namespace
