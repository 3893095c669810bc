#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Gui
{
// A painted control whose look follows the mouse entering and leaving it, as its events
// report it (the desktop pointer's own position is not consulted).
class HoverComponent : public juce::Component
{
public:
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter(const juce::MouseEvent&) override
    {
        hovered = true;
        repaint();
    }

    void mouseExit(const juce::MouseEvent&) override
    {
        hovered = false;
        repaint();
    }

private:
    bool hovered = false;
};
} // namespace Gui
