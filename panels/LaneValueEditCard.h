#pragma once

#include "ui_core/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace transfer_function_editor
{
// Typing a lane's Base (amplitude, 0..1) and Depth (-1..1) instead of dragging them: a
// dimming overlay over its whole parent with a small card near the lane. It knows a lane
// only by its index and hands committed values, already clamped, to its callbacks.
class LaneValueEditCard : public juce::Component
{
public:
    enum class Field
    {
        Base = 0,
        Depth = 1
    };

    static constexpr int kCardWidth = 188, kCardHeight = 104;

    LaneValueEditCard();

    void showFor(int lane, Field field, juce::Rectangle<int> anchor, const juce::String& title, double base,
                 double depth, bool depthEditable);
    void dismiss();
    // Parses and hands on the typed values of the requested fields.
    void commitPending(bool base, bool depth);

    // The card's place within a parent of `parentSize`, for an anchor in the parent.
    static juce::Rectangle<int> placeCard(juce::Rectangle<int> anchor, juce::Point<int> parentSize);
    // Typed text as a number: the leading number, rest ignored; texts that read as zero only
    // count when they plainly start like a number.
    static std::optional<double> parseValue(const juce::String& text);

    int getLane() const noexcept { return lane; }
    bool isDepthEditable() const noexcept { return depthEditable; }
    juce::Rectangle<int> getCardBounds() const noexcept { return cardBounds; }
    juce::Rectangle<int> getCloseBounds() const noexcept { return closeBounds; }
    ui_core::TextEditor& getBaseEditor() noexcept { return baseEditor; }
    ui_core::TextEditor& getDepthEditor() noexcept { return depthEditor; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    juce::String title;
    std::function<void(int, double)> onCommitBase, onCommitDepth;
    std::function<void()> onDismiss;

private:
    void setUpEditor(ui_core::TextEditor& editor, bool isBase);
    void commitField(bool isBase);

    int lane = -1;
    double baseValue = 0.0, depthValue = 0.0;
    bool depthEditable = true;
    juce::Rectangle<int> anchor, cardBounds, closeBounds;
    ui_core::TextEditor baseEditor { "LaneCardBase" }, depthEditor { "LaneCardDepth" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LaneValueEditCard)
};
} // namespace transfer_function_editor
