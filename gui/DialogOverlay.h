#pragma once

#include "ui_core/ErrorOverlayPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The pieces every dialog of the window shares: a transparent overlay over the whole window
// that holds one dialog card, the card's drawing (fill, outline, title, wrapped message) and
// its bottom row of buttons. Message thread only.
namespace Gui
{
// A full-window overlay holding one dialog card, centred. It paints nothing, takes every
// click meant for what lies beneath it and turns a click beside the card into the
// dialog's cancel or close action. The concrete overlay holds the card by value.
//
// Creators show it with showOver and close it with ui_core::retireComponent: off the window
// at once, deleted by a posted call, so a dialog's own button may close it.
class DialogOverlay : public juce::Component
{
public:
    // `defaultSize` centres a card whose own width or height is 0 or less.
    explicit DialogOverlay(juce::Point<int> defaultSize);

    // Adds the overlay, visible and with its whole bounds, to the top-level component of
    // `creator`'s window.
    void showOver(juce::Component& creator);

    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

protected:
    virtual juce::Component& getCard() = 0;
    // A click landed on the overlay beside the card.
    virtual void clickedBesideCard() = 0;

private:
    juce::Point<int> defaultSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DialogOverlay)
};

// An overlay that holds its dialog by value as `dialog`; a click beside the card calls the
// dialog's callback member `besideCardAction` when it is set.
template <typename Dialog, std::function<void()> Dialog::*besideCardAction>
class DialogOverlayOf : public DialogOverlay
{
public:
    explicit DialogOverlayOf(juce::Point<int> defaultSize) : DialogOverlay(defaultSize) { addAndMakeVisible(dialog); }

    Dialog dialog;

protected:
    juce::Component& getCard() override { return dialog; }
    void clickedBesideCard() override
    {
        if (const auto& action = dialog.*besideCardAction)
            action();
    }
};

// The drawing of a dialog card: a rounded card with an outline, and inside a 24-pixel
// margin a one-line title, a gap and a wrapped message flowing down. Each item takes at most
// the height that remains.
namespace dialog_card
{
inline constexpr int kMargin = 24;
inline constexpr int kButtonHeight = 28;

// The card's bounds less the margin on every side, never negative.
juce::Rectangle<int> contentArea(juce::Rectangle<int> cardBounds);

// The rounded card in `fill` with its outline.
void paintCard(juce::Graphics& g, juce::Rectangle<int> cardBounds, juce::Colour fill);

// heading_medium and body_small at the dialogs' own heights, or at the role's own size
// when asked.
juce::Font titleFont(bool roleSize = false);
juce::Font messageFont(bool roleSize = false);

// The title's line height: the ceiling of its glyphs' bounding-box height (0 for none).
int titleHeight(const juce::Font& font, const juce::String& title);

// Draws the title at the top of `area` and removes its line and the gap after it.
void paintTitle(juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& title, const juce::Font& font,
                juce::Colour colour);

// The message laid out at `width`: line spacing 1.2, top-left, word-wrapped.
juce::TextLayout layOutMessage(const juce::String& message, const juce::Font& font, juce::Colour colour, float width);

// Draws the laid-out message at the top of `area` and removes its height.
void paintMessage(juce::Graphics& g, juce::Rectangle<int>& area, const juce::TextLayout& layout);

// Draws `text` on one line at the top of `area`, `height` high (at most what remains) and
// ending in an ellipsis when too long, and removes that line.
void drawLine(juce::Graphics& g, juce::Rectangle<int>& area, const juce::String& text, const juce::Font& font,
              juce::Colour colour, int height, juce::Justification justification);

// Removes min(gap, what remains) from the top of `area`.
void skip(juce::Rectangle<int>& area, int gap);

// Gives a message overlay (a title and a wrapped message that any press dismisses) the look
// of a dialog card.
void styleMessageOverlay(ui_core::ErrorOverlayPanel& overlay);
} // namespace dialog_card

// The row of buttons at the bottom of a card's content area: min(content height, 28) high,
// filled from the right edge leftwards (or from the left rightwards) with 4-pixel gaps.
// Every width is limited to the room that remains.
class DialogButtonRow
{
public:
    explicit DialogButtonRow(juce::Rectangle<int> contentArea);

    int getRemainingWidth() const noexcept { return juce::jmax(0, right - left); }
    // The area above the row.
    juce::Rectangle<int> getAreaAbove() const noexcept { return above; }

    void placeFromRight(juce::Component& button, int width);
    void placeFromLeft(juce::Component& button, int width);

private:
    juce::Rectangle<int> above;
    int left = 0, right = 0, y = 0, height = 0, gap = 0;
};
} // namespace Gui
