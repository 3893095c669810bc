/*
 * Declares a slider-based number field and the style it paints with. The owner passes a style and
 * may hook the formatter and drag callbacks, while the box keeps the drag origin and the temporary
 * text editor to itself. Value changes go through the slider's own setValue, so ordinary slider
 * listeners hear of them.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ui_core
{
// Colours and alphas are kept apart, and painting replaces a colour's own alpha with the matching
// field. The empty hover colour thus paints as black at 0.05, not as nothing.
struct NumberBoxStyle
{
    juce::Font valueFont { 14.0f };
    juce::Font labelFont { 14.0f };
    int justification = juce::Justification::centred;
    juce::Colour labelColour = juce::Colour(0xff808080);
    juce::Colour valueColour = juce::Colours::white;
    juce::Colour editTextColour = juce::Colours::white;
    int labelGap = 2;
    juce::Colour backgroundColour {};
    float backgroundAlpha = 0.0f;
    juce::Colour backgroundHoverColour {};
    float hoverAlpha = 0.05f;
    juce::Colour backgroundDragColour {};
    float dragAlpha = 0.1f;
    juce::Colour backgroundEditColour = juce::Colour(0xff000000);
    float editAlpha = 0.3f;
    juce::Colour borderColour {};
    float borderAlpha = 0.0f;
    juce::Colour borderActiveColour = juce::Colour(0xffd3d3d3);
    float borderActiveAlpha = 0.8f;
    juce::Colour borderEditColour = juce::Colours::white;
    float borderEditAlpha = 0.5f;
    float borderThickness = 1.0f;
    float cornerRadius = 4.0f;
    int paddingX = 10;
    int paddingY = 6;
    float dragSensitivity = 4.0f; // pixels of vertical drag per hundredth of the range
    // Added directly after the number, so it brings its own leading space.
    juce::String suffix { " samples" };

    bool operator==(const NumberBoxStyle&) const = default;
};

// A compact numeric field: an upper-case label over the value and its unit. A vertical
// drag changes the value (Shift: ten times finer); a click or double-click types it.
class NumberBox : public juce::Slider
{
public:
    explicit NumberBox(juce::String label);
    ~NumberBox() override;

    void setStyle(const NumberBoxStyle& newStyle);
    const NumberBoxStyle& getStyle() const noexcept { return style; }
    void startTextEditing();
    bool isTextEditing() const noexcept { return isEditing; }
    juce::TextEditor* getTextEditor() const noexcept { return editor.get(); }
    // The value as the box shows it.
    juce::String getValueText() const;

    // When set, it supplies the whole text from the raw value, and neither rounding nor suffix is
    // applied.
    std::function<juce::String(double)> valueFormatter;
    // Runs when a press turns into a drag, not on the press itself.
    std::function<void()> onDragStarted;
    std::function<void()> onDragEnded;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void enablementChanged() override;
    void valueChanged() override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    juce::Rectangle<int> editorArea() const;
    void finishEditing(bool keep);

    NumberBoxStyle style;
    juce::String label;
    juce::String displaySuffix;
    bool isHovered = false, isDragging = false, isEditing = false;
    int dragStartY = 0;
    // Value at the press, or at the last change of Shift during the drag; distances count from it.
    double dragStartValue = 0.0;
    bool fineDrag = false;
    // Holds an editor only while text entry is open.
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NumberBox)
};
} // namespace ui_core
