/*
 * Implements the browser's painted buttons. The sort button builds its menu from the query's
 * current order, shows it asynchronously and passes the chosen id to menuItemChosen, which updates
 * the query and refreshes the results. The label button only paints its text and forwards a press
 * to onClick.
 */
#include "gui/PresetBrowserButtons.h"

#include "gui/BrowserStyles.h"
#include "services/preset_library/PresetBrowserController.h"
#include "ui_core/DesignTokens.h"
#include "ui_core/RolePresets.h"

namespace Gui
{
PresetBrowserSortButton::PresetBrowserSortButton(Service::PresetBrowserController& controllerToUse)
    : controller(&controllerToUse)
{
}

PresetBrowserSortButton::~PresetBrowserSortButton() = default;

juce::PopupMenu PresetBrowserSortButton::buildMenu()
{
    juce::PopupMenu menu;
    const int current = (int) controller->query.sortOrder;
    for (int id = 1; id <= 5; ++id)
    {
        // Item ids start at 1 because the menu reports 0 when dismissed, hence the shift by one.
        // Id 1 stands for order 4 and id 2 for order 0; menuItemChosen reads the same table, so
        // its length and both limits of 5 must change together.
        const int order = kMenuOrders[id - 1];
        menu.addItem(id, Service::sortOrderLabel(static_cast<Service::SortOrder>(order)), true, order == current);
    }
    // The menu does not own its look, so the look is a member that lasts as long as the button and
    // not a local that would be gone while the menu is open.
    popupLook.setStyle(ComboBoxRoles::NeutralDark().popup);
    menu.setLookAndFeel(&popupLook);
    return menu;
}

void PresetBrowserSortButton::mouseDown(const juce::MouseEvent&)
{
    // The menu returns its result after this method has ended; the button may have been deleted by
    // then, in which case the pointer is null and the choice is dropped.
    buildMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                              [safe = juce::Component::SafePointer<PresetBrowserSortButton>(this)](int result) {
        if (safe != nullptr)
            safe->menuItemChosen(result);
    });
}

void PresetBrowserSortButton::menuItemChosen(int itemId)
{
    if (itemId < 1 || itemId > 5)
        return;
    const auto order = static_cast<Service::SortOrder>(kMenuOrders[itemId - 1]);
    // Choosing the order already in use starts no new search, but the owner is still told through
    // onChanged.
    if (order != controller->query.sortOrder)
    {
        controller->query.sortOrder = order;
        if (controller->querySource == Service::PresetBrowserController::QuerySource::Online)
            controller->refreshOnlineResults();
        else
            controller->recomputeResults();
    }
    repaint();
    if (onChanged)
        onChanged();
}

void PresetBrowserSortButton::paint(juce::Graphics& g)
{
    const auto& c = DesignTokens::Semantic::color();
    const bool hovered = isHovered();
    const auto b = getLocalBounds();
    const auto text = BrowserStyle::paintFlatButton(g, b, hovered);

    g.setColour(text);
    g.setFont(BrowserStyle::bodyFont());
    // At 120 wide, m is 104: the text may use 90 pixels, from 8 to 98, and the arrow is centred at
    // 106 in a 12-pixel box that ends at 112, 8 short of the edge.
    const int m = juce::jmax(0, b.getWidth() - 16);
    g.drawText(Service::sortOrderLabel(controller->query.sortOrder), b.getX() + 8, b.getY(), juce::jmax(0, m - 14),
               b.getHeight(), juce::Justification::centredLeft, true);

    const int s = juce::jmin(m, 12);
    const float cx = (float) b.getX() + 8.0f + (float) (m - s) + (float) s / 2.0f;
    const float cy = (float) b.getY() + (float) b.getHeight() / 2.0f;
    juce::Path arrow;
    arrow.addTriangle(cx - 3.5f, cy - 2.5f, cx + 3.5f, cy - 2.5f, cx, cy + 2.5f);
    g.setColour(hovered ? c.iconActive : c.icon);
    g.fillPath(arrow);
}

//==============================================================================
PresetBrowserLabelButton::PresetBrowserLabelButton(juce::String labelText) : label(std::move(labelText)) {}

void PresetBrowserLabelButton::paint(juce::Graphics& g)
{
    const auto text = BrowserStyle::paintFlatButton(g, getLocalBounds(), isHovered());
    g.setColour(text);
    g.setFont(BrowserStyle::bodyFont());
    g.drawText(label, 8, 0, juce::jmax(0, getWidth() - 16), getHeight(), juce::Justification::centred, true);
}

void PresetBrowserLabelButton::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
} // namespace Gui
