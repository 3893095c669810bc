#pragma once

#include "services/community/CommunityCatalogStore.h"
#include "services/preset_library/PresetBrowserController.h"
#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace Gui
{
// The browser's results: one painted 32 px row per row of the controller, the selected
// row highlighted with its action icons (edit, delete, publish), a download icon on online
// rows, and a text with up to two buttons when nothing is listed. It only reports clicks
// to its owner; it never changes the selection or runs an action itself.
class PresetBrowserListView : public juce::Component
{
public:
    enum class RowIcon : juce::uint8
    {
        None = 0,
        Edit = 1,
        Trash = 2,
        Download = 3,
        Publish = 4
    };

    static constexpr int kRowHeight = 32;

    // The row painter inside the viewport.
    class Content : public juce::Component, public juce::TooltipClient
    {
    public:
        std::function<void(int)> onRowClicked, onRowDoubleClicked, onEditClicked, onTrashClicked, onDownloadClicked,
            onPublishClicked, onRowRightClicked;

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseDoubleClick(const juce::MouseEvent& event) override;
        void mouseMove(const juce::MouseEvent& event) override;
        void mouseExit(const juce::MouseEvent& event) override;
        juce::String getTooltip() override;

        RowIcon getHoveredIcon() const noexcept { return hoveredIcon; }

        // Where the parts of one row are drawn, right to left: its icons, then the author,
        // then the name in what remains of the text band.
        struct RowLayout
        {
            struct Icon
            {
                RowIcon code = RowIcon::None;
                const juce::Drawable* drawable = nullptr;
                juce::Rectangle<int> bounds;
            };
            std::vector<Icon> icons;
            juce::Rectangle<int> author; // empty without an author
            juce::Rectangle<int> name;
        };
        RowLayout layoutRow(int row) const;
        // The text painted when there are no rows.
        juce::String getEmptyText() const;

    private:
        friend class PresetBrowserListView;

        int rowAt(int y) const;
        bool isSelected(int row) const;
        // The icon slot under x in a row, by the row's kind; None outside every slot.
        RowIcon iconAt(int row, int x) const;
        void paintRow(juce::Graphics& g, int row);

        const std::vector<Service::BrowserItem>* rows = nullptr;
        const Service::PresetBrowserController* controller = nullptr;
        const juce::Drawable* editIcon = nullptr;
        const juce::Drawable* trashIcon = nullptr;
        const juce::Drawable* editHoverIcon = nullptr;
        const juce::Drawable* trashHoverIcon = nullptr;
        const juce::Drawable* downloadIcon = nullptr;
        const juce::Drawable* downloadHoverIcon = nullptr;
        const juce::Drawable* publishIcon = nullptr;
        const juce::Drawable* publishHoverIcon = nullptr;
        RowIcon hoveredIcon = RowIcon::None;
        int mouseY = -1; // while the mouse is over the rows
        Service::CommunityCatalogStore::SyncState syncState = Service::CommunityCatalogStore::SyncState::Idle;
    };

    explicit PresetBrowserListView(Service::PresetBrowserController& controller);
    ~PresetBrowserListView() override;

    // Points the painter at the controller's rows, sizes it and scrolls to the top.
    void refresh();
    // Restyles after a theme change.
    void refreshStyles();
    void setSyncState(Service::CommunityCatalogStore::SyncState state);

    void updateEmptyStateButton();
    void layoutEmptyStateButton();

    void resized() override;

    std::function<void(int)> onRowClicked, onRowDoubleClicked, onEditClicked, onTrashClicked, onDownloadClicked,
        onPublishClicked, onRowRightClicked;
    std::function<void()> onSearchOnlineClicked, onSearchLocalClicked, onRetryClicked;

    Content& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

private:
    void wireCallbacks();
    void buildIcons();
    void attachContent();

    Service::PresetBrowserController& controller;
    juce::Viewport viewport;
    Content content;
    std::unique_ptr<juce::Drawable> editIcon, editHoverIcon, trashIcon, trashHoverIcon, downloadIcon, downloadHoverIcon,
        publishIcon, publishHoverIcon;
    std::unique_ptr<ui_core::TextButton> searchOnlineButton, searchLocalButton, retryButton;
    Service::CommunityCatalogStore::SyncState syncState = Service::CommunityCatalogStore::SyncState::Idle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserListView)
};
} // namespace Gui
