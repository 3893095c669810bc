#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui_core
{
struct TextEditorStyle
{
    juce::Font font {};
    int justification = juce::Justification::centredLeft;
    juce::Colour textColour = juce::Colours::white;
    juce::Colour mutedTextColour = juce::Colours::grey; // carried, not applied
    juce::Colour dimTextColour = juce::Colours::grey;   // carried, not applied
    juce::Colour highlightColour = juce::Colours::lightblue;
    juce::Colour caretColour = juce::Colours::white;
    juce::Colour backgroundColour = juce::Colours::darkgrey;
    juce::Colour outlineColour = juce::Colours::grey;
    juce::Colour focusedOutlineColour = juce::Colours::lightblue;
    juce::Colour shadowColour {};
    juce::Colour scrollbarThumbColour = juce::Colours::grey.withAlpha(0.3f);
    float backgroundAlpha = 0.8f;
    float highlightAlpha = 0.3f;
    float outlineAlpha = 0.7f;
    float focusedOutlineAlpha = 0.8f;
    float shadowAlpha = 0.5f;
    float cornerRadius = 4.0f; // carried, not applied
    int leftIndent = 8;
    int topIndent = 4;
    int height = 28; // a size hint for owners
    bool multiLine = false;
    bool readOnly = false;

    bool operator==(const TextEditorStyle&) const = default;
};

// The framework's single-line text editor, its look taken from one style record, with
// callbacks for Return, Escape, Up and Down (each called, and the key consumed, only when
// assigned and no Shift, Ctrl or Alt is held) and for loss of focus. An unassigned
// callback leaves its key to the framework editor, whose own callbacks stay available.
class TextEditor : public juce::TextEditor
{
public:
    explicit TextEditor(const juce::String& name);

    void setStyle(const TextEditorStyle& newStyle);
    const TextEditorStyle& getStyle() const noexcept { return style; }
    void applyStyle();

    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;

    std::function<void()> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onArrowUp;
    std::function<void()> onArrowDown;
    std::function<void()> onEditorFocusLost;

private:
    TextEditorStyle style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TextEditor)
};
} // namespace ui_core
