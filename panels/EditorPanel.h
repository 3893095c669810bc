#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ui_panels
{
// The layout of the curve-editor tool area: a top row of square editing-mode buttons
// (centred, left of any trailing buttons at its right end), a second row with a contextual
// component on the left and square option buttons on the right (centred when there is no
// component), and one component filling everything below. It owns none of them: the owner
// keeps them alive, adds them as children, fills the lists and slots directly and calls
// resized(). Too many buttons for the width are narrowed to what is left, down to 0.
// Message thread only.
class EditorPanel : public juce::Component
{
public:
    EditorPanel();
    ~EditorPanel() override;

    void resized() override;
    // Places the visible option buttons from the left edge of the area.
    void positionOptionButtons(juce::Rectangle<int> area);
    void paint(juce::Graphics& g) override;

    // Layout numbers.
    int topRowHeight = 24;
    int optionRowHeight = 28;
    int topRowGap = 2;
    int modeButtonSize = 24;
    int buttonSize = 24;
    int modeButtonGap = 4;
    int buttonGap = 2;
    int sectionGap = 8;
    int paddingX = 6;

    // Card look.
    juce::Colour background { 0xff2a2a2a };
    float backgroundAlpha = 1.0f;
    juce::Colour border = juce::Colours::black;
    float borderAlpha = 0.15f;
    float borderThickness = 1.0f;
    float cornerRadius = 8.0f;
    float shadowAlpha = 0.06f;
    int shadowRadius = 3;
    int shadowOffsetY = 1;

    // Component slots, none owned. A hidden mode button keeps its place in the top row;
    // hidden option and trailing buttons take none.
    std::vector<juce::Component*> modeButtons;
    std::vector<juce::Component*> optionButtons;
    std::vector<juce::Component*> trailingButtons;
    juce::Component* rowComponent = nullptr;
    juce::Component* bottomComponent = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EditorPanel)
};
} // namespace ui_panels
