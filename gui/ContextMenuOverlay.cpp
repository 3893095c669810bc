/*
 * Builds a column of item buttons, places it near the anchor once the overlay has a parent, and
 * retires itself when an item or the area outside is clicked. The parent is watched as well, so
 * deleting it also closes the menu. All these paths end in close(), whose closing flag makes the
 * later calls do nothing.
 */
#include "gui/ContextMenuOverlay.h"

#include "ui_core/RetireComponent.h"
#include "ui_core/RolePresets.h"

namespace Gui
{
namespace
{
// Gives a text button the look of a combo box popup row. The resting background is transparent
// because the overlay paints one shared card behind the column; only hover and press fill a row.
ui_core::TextButtonStyle itemStyle(const ui_core::ComboBoxPopupStyle& popup)
{
    ui_core::TextButtonStyle s;
    s.font = popup.font;
    s.justification = juce::Justification::centredLeft;
    s.upperCase = false;
    s.textColour = popup.textColour;
    s.textHoverColour = popup.highlightedTextColour;
    s.textDownColour = popup.pressedTextColour;
    s.textDisabledColour = popup.disabledTextColour;
    s.textToggledColour = juce::Colours::transparentBlack;
    s.backgroundColour = juce::Colours::transparentBlack;
    s.backgroundAlpha = 0.0f;
    s.backgroundHoverColour = popup.highlightedBackgroundColour;
    s.hoverAlpha = 1.0f;
    s.backgroundDownColour = popup.pressedBackgroundColour;
    s.downAlpha = 1.0f;
    s.backgroundToggledColour = juce::Colours::transparentBlack;
    s.toggledAlpha = s.toggledHoverAlpha = s.toggledDownAlpha = 0.0f;
    s.borderColour = s.borderHoverColour = s.borderDownColour = s.borderToggledColour = juce::Colours::transparentBlack;
    s.cornerRadius = 0.0f;
    s.paddingX = popup.itemPaddingX;
    s.paddingY = popup.itemPaddingY;
    s.minWidth = 48;
    s.height = 28;
    s.showFocusRing = false;
    return s;
}
} // namespace

// Only the column's size is settled here, for example 84 px high for three items. Its position
// needs the parent's coordinates and waits for parentHierarchyChanged.
ContextMenuOverlay::ContextMenuOverlay(std::vector<Item> items, juce::Point<int> anchorOnScreen)
    : anchor(anchorOnScreen)
{
    setInterceptsMouseClicks(true, true);

    const auto popup = ComboBoxRoles::NeutralDark().popup;
    const auto style = itemStyle(popup);

    menuHeight = kItemHeight * (int) items.size();
    menuColumn = std::make_unique<juce::Component>();
    menuColumn->setSize(menuWidth, menuHeight);

    for (size_t i = 0; i < items.size(); ++i)
    {
        auto button = std::make_unique<ui_core::TextButton>("ctxItem");
        button->setText(items[i].label);
        button->setStyle(style);
        // The action is moved into the button, so items[i] must not be used for it afterwards. The
        // flag stops a further click from running an action once the menu is closing, and an
        // action may itself call close(), since the call after it then returns at once.
        button->onClick = [this, action = std::move(items[i].action)] {
            if (closing)
                return;
            if (action)
                action();
            close();
        };
        button->setBounds(0, kItemHeight * (int) i, kItemWidth, kItemHeight);
        menuColumn->addAndMakeVisible(*button);
        itemButtons.push_back(std::move(button));
    }

    addAndMakeVisible(*menuColumn);
    backgroundColour = popup.backgroundColour;
    borderColour = popup.borderColour;
    cornerRadius = popup.cornerRadius;
}

ContextMenuOverlay::~ContextMenuOverlay()
{
    // The parent must not keep a listener pointer to a deleted menu.
    watchParent(nullptr);
    // The buttons are children of the column: they go first.
    itemButtons.clear();
    menuColumn.reset();
}

// The returned pointer does not own the menu and must not be used after it has closed.
ContextMenuOverlay* ContextMenuOverlay::open(juce::Component& creator, std::vector<Item> items,
                                             juce::Point<int> anchorOnScreen)
{
    if (items.empty())
        return nullptr;
    auto* menu = new ContextMenuOverlay(std::move(items), anchorOnScreen);
    creator.getTopLevelComponent()->addAndMakeVisible(menu);
    return menu;
}

// Keeps the listener on at most one component: the old parent is released before the new one is
// taken, and null just releases.
void ContextMenuOverlay::watchParent(juce::Component* parent)
{
    if (watchedParent == parent)
        return;
    if (watchedParent != nullptr)
        watchedParent->removeComponentListener(this);
    watchedParent = parent;
    if (watchedParent != nullptr)
        watchedParent->addComponentListener(this);
}

void ContextMenuOverlay::componentBeingDeleted(juce::Component& component)
{
    // The window goes while the menu is open: nobody else would delete the menu.
    if (&component == watchedParent)
        close();
}

// Runs when the overlay is added, and again with no parent when it is removed; in that case there
// is nothing to lay out.
void ContextMenuOverlay::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    watchParent(parent);
    if (parent == nullptr)
        return;

    setBounds(0, 0, parent->getWidth(), parent->getHeight());
    const auto local = parent->getLocalPoint(nullptr, anchor);
    // A menu that would cross the right or bottom edge is moved back to end on it: in an 800 px
    // wide window, x = 700 becomes 620 because 700 + 180 is past 800.
    const int x = local.x + menuWidth > getWidth() ? getWidth() - menuWidth : local.x;
    const int y = local.y + menuHeight > getHeight() ? getHeight() - menuHeight : local.y;
    menuColumn->setBounds(x, y, menuWidth, menuHeight);
}

void ContextMenuOverlay::mouseDown(const juce::MouseEvent& event)
{
    if (menuColumn->getBounds().contains(event.getEventRelativeTo(this).getPosition()))
        return;
    close();
}

void ContextMenuOverlay::paint(juce::Graphics& g)
{
    const auto r = menuColumn->getBounds().toFloat();
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(r, cornerRadius);
    g.setColour(borderColour);
    // The half-pixel inset keeps the whole 1 px stroke inside the column.
    g.drawRoundedRectangle({ r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax(0.0f, r.getWidth() - 1.0f),
                             juce::jmax(0.0f, r.getHeight() - 1.0f) },
                           cornerRadius, 1.0f);
}

void ContextMenuOverlay::close()
{
    if (closing)
        return;
    // The flag goes up before anything is detached, so a callback during removal cannot start a
    // second close and a second owner.
    closing = true;
    watchParent(nullptr);
    // The menu owns itself: it hands that ownership to the posted deletion.
    std::unique_ptr<ContextMenuOverlay> self(this);
    ui_core::retireComponent(self);
}
} // namespace Gui
