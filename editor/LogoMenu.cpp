/*
 * Builds the logo menu as a fixed-size card that owns a column of text buttons and paints the
 * background behind them. makeLogoMenu creates the card, styles it and adds the items. setStyle
 * both restyles existing buttons and stores the look for later ones, so styling and adding may
 * happen in either order.
 */
#include "editor/LogoMenu.h"

#include "ui_core/RolePresets.h"

MenuPanel::MenuPanel()
{
    // The size never grows with the items: a fifth one would start at y = 112, just below the
    // card, and stay unseen.
    setSize(kWidth, kHeight);
}

ui_core::TextButtonStyle MenuPanel::itemStyle(const ui_core::ComboBoxPopupStyle& popup)
{
    ui_core::TextButtonStyle s;
    s.font = popup.font;
    s.justification = juce::Justification::centredLeft;
    s.textColour = popup.textColour;
    s.textHoverColour = popup.highlightedTextColour;
    s.textDownColour = popup.highlightedTextColour;
    s.textDisabledColour = popup.disabledTextColour;
    s.backgroundColour = juce::Colours::transparentBlack;
    s.backgroundAlpha = 0.0f;
    s.backgroundHoverColour = popup.highlightedBackgroundColour;
    // The fill opacity is a separate field in the button style, so it is read from the highlight
    // colour's own alpha; an alpha byte of 128 gives about 0.5.
    s.hoverAlpha = popup.highlightedBackgroundColour.getFloatAlpha();
    s.backgroundDownColour = popup.pressedBackgroundColour;
    s.downAlpha = popup.pressedBackgroundColour.getFloatAlpha();
    s.cornerRadius = popup.cornerRadius;
    s.paddingX = popup.itemPaddingX;
    s.paddingY = 0;
    s.height = kItemHeight;
    return s;
}

void MenuPanel::setStyle(const ui_core::ComboBoxPopupStyle& popup)
{
    backgroundColour = popup.backgroundColour;
    borderColour = popup.borderColour;
    cornerRadius = popup.cornerRadius;
    itemLook = itemStyle(popup);
    for (auto& item : items)
        item->setStyle(itemLook);
    repaint();
}

ui_core::TextButton& MenuPanel::addItem(const juce::String& name, const juce::String& text,
                                        std::function<void()> onClick)
{
    auto item = std::make_unique<ui_core::TextButton>(name);
    item->setText(text);
    item->setStyle(itemLook);
    // Must run before the push_back: the count of items already held is the new row's index, so
    // the third item gets 2 * 28 = 56 as its top.
    item->setBounds(0, (int) items.size() * kItemHeight, kWidth, kItemHeight);
    item->onClick = std::move(onClick);
    addAndMakeVisible(*item);
    items.push_back(std::move(item));
    // The local pointer is empty after the move. The returned reference stays good when the vector
    // grows, because the button itself lives on the heap.
    return *items.back();
}

void MenuPanel::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(bounds, cornerRadius);
    g.setColour(borderColour);
    // A stroke is centred on its path, so the path is inset by half the border: at width 1 it runs
    // from 0.5 to 199.5 and the line covers 0 to 200 without being clipped.
    const auto half = borderWidth / 2.0f;
    g.drawRoundedRectangle(bounds.getX() + half, bounds.getY() + half,
                           juce::jmax(0.0f, bounds.getWidth() - borderWidth),
                           juce::jmax(0.0f, bounds.getHeight() - borderWidth), cornerRadius, borderWidth);
}

std::unique_ptr<MenuPanel> MenuPanel::makeLogoMenu(Actions actions)
{
    auto menu = std::make_unique<MenuPanel>();
    menu->setName("logoMenu");
    menu->setStyle(ComboBoxRoles::NeutralDark().popup);
    // The order of these calls is the order of the rows, from top to bottom.
    menu->addItem("logoMenuInit", "Init Preset", std::move(actions.initPreset));
    menu->addItem("logoMenuTheme", "Customize Colors...", std::move(actions.customizeColors));
    menu->addItem("logoMenuUpdate", "Check for Updates...", std::move(actions.checkForUpdates));
    menu->addItem("logoMenuAccount", "Manage Account...", std::move(actions.manageAccount));
    return menu;
}
