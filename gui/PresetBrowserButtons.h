#pragma once

#include "ui_core/InlineComboBox.h"

#include "gui/HoverComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Service
{
class PresetBrowserController;
}

namespace Gui
{
// Shows the query's sort order; a press opens a menu that changes it and refreshes the rows.
class PresetBrowserSortButton : public HoverComponent, public juce::SettableTooltipClient
{
public:
    explicit PresetBrowserSortButton(Service::PresetBrowserController& controller);
    ~PresetBrowserSortButton() override;

    // The sort order of each menu item id 1 to 5, in menu order.
    static constexpr int kMenuOrders[] = { 4, 0, 1, 2, 3 };

    // Applies a result of the menu: 0 (dismissed) and unknown ids do nothing.
    void menuItemChosen(int itemId);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    std::function<void()> onChanged;

    // The menu as it opens now (its items and tick), for the owner's tests and pictures.
    juce::PopupMenu buildMenu();

private:
    Service::PresetBrowserController* controller;
    ui_core::ComboBoxPopupLookAndFeel popupLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowserSortButton)
};

// A flat painted button with a fixed label that reports any press.
class PresetBrowserLabelButton : public HoverComponent
{
public:
    explicit PresetBrowserLabelButton(juce::String label);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

    std::function<void()> onClick;

private:
    juce::String label;
};

// "Init": resets the plug-in to its default configuration through its owner.
class PresetBrowserInitButton : public PresetBrowserLabelButton, public juce::SettableTooltipClient
{
public:
    PresetBrowserInitButton() : PresetBrowserLabelButton("Init") {}
};

// "OK": closes the browser through its owner.
class PresetBrowserOkButton : public PresetBrowserLabelButton
{
public:
    PresetBrowserOkButton() : PresetBrowserLabelButton("OK") {}
};
} // namespace Gui
