/*
 * Lets the user type a slider's value in an editor placed over it. tryStart fills the editor and
 * hooks up its keys; Return and focus loss lead to commit, which parses, snaps and limits the text
 * before setting the slider, while Escape goes straight to close. The active flag ties these paths
 * together, so that one opening ends once.
 */
#include "ui_core/SliderTextEntry.h"

#include "ui_core/RetireComponent.h"

#include <cmath>

namespace ui_core
{
namespace value_text
{
// Multiples count from zero, not from a slider's minimum: 7.4 with interval 0.5 gives 14.8, rounds
// to 15 and returns 7.5.
double snapToInterval(double value, double interval) noexcept
{
    return interval > 0.0 ? std::round(value / interval) * interval : value;
}

double parseTyped(const juce::String& text)
{
    return text.trim().getDoubleValue();
}

juce::String entryText(double value, double interval)
{
    if (isWholeStep(interval))
        return juce::String((juce::int64) std::round(value));
    return juce::String(value, 2);
}

} // namespace value_text

SliderTextEntry::~SliderTextEntry()
{
    // Focus loss during teardown must not commit into a half-destroyed owner.
    active = false;
    editor.reset();
}

bool SliderTextEntry::tryStart()
{
    if (active)
        return false;
    active = true;

    const auto interval = owner.getInterval();
    editor = std::make_unique<juce::TextEditor>();
    editor->setFont(font);
    editor->applyFontToAllText(font);
    editor->setColour(juce::TextEditor::textColourId, textColour);
    editor->setColour(juce::CaretComponent::caretColourId, caretColour);
    editor->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setJustification(juce::Justification::centred);
    editor->setInputRestrictions(value_text::isWholeStep(interval) ? 6 : 8, "-0123456789.");
    editor->setText(value_text::entryText(owner.getValue(), interval), juce::dontSendNotification);
    editor->selectAll();
    editor->setBounds(editorBounds());
    owner.addAndMakeVisible(*editor);
    editor->grabKeyboardFocus();

    // Hooked up only after the focus was grabbed, so focus changes during opening cannot commit.
    editor->onReturnKey = [this] { commit(); };
    editor->onFocusLost = [this] { commit(); };
    editor->onEscapeKey = [this] {
        if (active && editor != nullptr)
            close();
    };
    owner.repaint();
    return true;
}

// In the owner's coordinates: a 30 x 20 owner gives x = -10, y = -2 at 50 x 24.
juce::Rectangle<int> SliderTextEntry::editorBounds() const
{
    const auto w = juce::jmax(owner.getWidth(), 50);
    const auto h = juce::jmax(owner.getHeight(), 24);
    return { (owner.getWidth() - w) / 2, (owner.getHeight() - h) / 2, w, h };
}

void SliderTextEntry::paintBackground(juce::Graphics& g) const
{
    const auto area = editorBounds().expanded(2);
    g.setColour(backgroundColour);
    g.fillRoundedRectangle(area.withSize(juce::jmax(0, area.getWidth()), juce::jmax(0, area.getHeight())).toFloat(),
                           cornerRadius);
}

void SliderTextEntry::placeEditor()
{
    if (active && editor != nullptr)
        editor->setBounds(editorBounds());
}

// Empty text parses as 0, which is then limited to the slider's range like any other number.
void SliderTextEntry::commit()
{
    if (! active || editor == nullptr)
        return;
    auto value = value_text::snapToInterval(value_text::parseTyped(editor->getText()), owner.getInterval());
    // Limiting comes after snapping, which can overshoot: in 0 to 10 with interval 4, a typed 10
    // snaps to 12 and returns to 10.
    value = juce::jlimit(owner.getMinimum(), owner.getMaximum(), value);
    owner.setValue(value, juce::sendNotificationSync);
    close();
}

void SliderTextEntry::close()
{
    // Cleared first, so a focus loss caused by removing the editor finds commit inactive.
    active = false;
    retireComponent(editor);
    owner.repaint();
}
} // namespace ui_core
