#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui_core
{
// A dimmed backdrop over an area with a centred card: a one-line title above a wrapped
// message. Any press asks the owner to dismiss it; the owner removes it at once and
// deletes it by an asynchronous call, never inside the callback.
class ErrorOverlayPanel : public juce::Component
{
public:
    ErrorOverlayPanel();
    // One in the look of the current design tokens, its backdrop the inset surface.
    static std::unique_ptr<ErrorOverlayPanel> createThemed(const juce::String& title, const juce::String& message);

    std::function<void()> onDismiss;

    juce::Colour backdropColour = juce::Colours::black.withAlpha(0.45f);
    juce::Colour cardColour { 0xff242424 };
    juce::Colour cardBorderColour { 0xff333333 };
    float cornerRadius = 12.0f;
    float borderWidth = 1.0f;
    int maxCardWidth = 420;
    int padding = 24;
    int titleGap = 8;
    juce::Colour titleColour { 0xffb3b3b3 };
    juce::Font titleFont { 16.0f };
    juce::Colour messageColour { 0xff6b6b6b };
    juce::Font messageFont { 14.0f };
    juce::String title;
    juce::String message;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override;

private:
    // The wrapped message, laid out again only when its text, font, colour or width change.
    const juce::TextLayout& messageLayout(float width);

    juce::TextLayout layout;
    juce::String laidOutMessage;
    juce::Font laidOutFont { 14.0f };
    juce::Colour laidOutColour;
    float laidOutWidth = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ErrorOverlayPanel)
};
} // namespace ui_core
