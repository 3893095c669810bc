#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui_core
{
// Closes a component that may be closing from inside its own callbacks (a button, mouse,
// key or focus handler of its own): takes it off its parent and out of sight at once and
// deletes it on a later turn of the message loop. The queued call owns it, so it is
// deleted exactly once, also when the loop shuts down before the call runs.
template <typename ComponentType>
void retireComponent(std::unique_ptr<ComponentType>& component)
{
    if (auto* closing = component.release())
    {
        closing->setVisible(false);
        if (auto* parent = closing->getParentComponent())
            parent->removeChildComponent(closing);
        juce::MessageManager::callAsync([owned = std::shared_ptr<ComponentType>(closing)] {});
    }
}
} // namespace ui_core
