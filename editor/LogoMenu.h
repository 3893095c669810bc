#pragma once

#include "ui_core/InlineComboBox.h"
#include "ui_core/TextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// The logo menu under the top strip's menu button: a rounded card of 200 x 112 holding its
// four item buttons, 200 x 28 each, one below the other. It only draws and reports clicks:
// the editor gives every item its action and closes the menu itself.
class MenuPanel : public juce::Component
{
public:
    static constexpr int kWidth = 200;
    static constexpr int kItemHeight = 28;
    static constexpr int kHeight = 4 * kItemHeight;

    MenuPanel();

    juce::Colour backgroundColour;
    juce::Colour borderColour;
    float cornerRadius = 0.0f;
    float borderWidth = 1.0f;

    // The card's colours and radius, and the items' look, from a popup-menu style.
    void setStyle(const ui_core::ComboBoxPopupStyle& popup);
    // An item below the last one, with the current item look.
    ui_core::TextButton& addItem(const juce::String& name, const juce::String& text, std::function<void()> onClick);

    // Left-aligned text in the menu's font and colours, on no fill until hovered.
    static ui_core::TextButtonStyle itemStyle(const ui_core::ComboBoxPopupStyle& popup);

    // What the four items do; the menu never closes itself.
    struct Actions
    {
        std::function<void()> initPreset, customizeColors, checkForUpdates, manageAccount;
    };
    // The logo menu, named "logoMenu", with its items "logoMenuInit", "logoMenuTheme",
    // "logoMenuUpdate" and "logoMenuAccount", styled from the current design tokens.
    static std::unique_ptr<MenuPanel> makeLogoMenu(Actions actions);

    void paint(juce::Graphics& g) override;

private:
    ui_core::TextButtonStyle itemLook;
    std::vector<std::unique_ptr<ui_core::TextButton>> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MenuPanel)
};
