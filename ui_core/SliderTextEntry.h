#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui_core
{
// The typed-value entry of a knob or fader: a text editor opened over its owner on a
// double-click, committed on Return or focus loss and dropped on Escape.
class SliderTextEntry
{
public:
    explicit SliderTextEntry(juce::Slider& ownerSlider) : owner(ownerSlider) {}
    ~SliderTextEntry();

    // Opens the editor; false when it is already open.
    bool tryStart();
    // Centred over the owner, at least 50 x 24, so it may stick out of a small owner.
    juce::Rectangle<int> editorBounds() const;
    // The backdrop the owner paints behind the open editor.
    void paintBackground(juce::Graphics& g) const;
    // The owner calls it from resized() while the editor is open.
    void placeEditor();

    bool isActive() const noexcept { return active; }
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

    juce::Font font;
    juce::Colour textColour = juce::Colours::white;
    juce::Colour caretColour = juce::Colours::white;
    juce::Colour backgroundColour = juce::Colour(0xff000000).withAlpha(0.7f);
    float cornerRadius = 4.0f;

private:
    void commit();
    void close();

    juce::Slider& owner;
    std::unique_ptr<juce::TextEditor> editor;
    bool active = false;
};

namespace value_text
{
// Whether a slider interval means whole numbers.
inline bool isWholeStep(double interval) noexcept
{
    return interval >= 0.999999999;
}
// Halves away from zero, to the nearest multiple of the interval (unchanged when it is 0).
double snapToInterval(double value, double interval) noexcept;
// The number typed into an entry: its leading numeric part, 0 when it has none.
double parseTyped(const juce::String& text);
// What an entry opens with: a whole number (halves away from zero) or two decimals.
juce::String entryText(double value, double interval);
} // namespace value_text
} // namespace ui_core
