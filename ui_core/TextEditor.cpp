#include "ui_core/TextEditor.h"

#include "ui_core/ScrollbarThumbColour.h"

namespace ui_core
{
TextEditor::TextEditor(const juce::String& name) : juce::TextEditor(name, 0)
{
    applyStyle();
}

void TextEditor::setStyle(const TextEditorStyle& newStyle)
{
    if (newStyle == style)
        return;
    style = newStyle;
    applyStyle();
}

void TextEditor::applyStyle()
{
    setFont(style.font);
    setCaretVisible(true);
    setCaretPosition(getCaretPosition());

    if (getJustificationType().getFlags() != style.justification)
        setJustification(juce::Justification(style.justification));

    setColour(juce::CaretComponent::caretColourId, style.caretColour);
    setColour(textColourId, style.textColour);
    setColour(backgroundColourId, style.backgroundColour.withAlpha(style.backgroundAlpha));
    setColour(highlightColourId, style.highlightColour.withAlpha(style.highlightAlpha));
    setColour(outlineColourId, style.outlineColour.withAlpha(style.outlineAlpha));
    setColour(focusedOutlineColourId, style.focusedOutlineColour.withAlpha(style.focusedOutlineAlpha));
    setColour(shadowColourId, style.shadowColour.withAlpha(style.shadowAlpha));
    setColour(juce::ScrollBar::thumbColourId, style.scrollbarThumbColour);

    for (auto* child : getChildren())
    {
        if (auto* bar = dynamic_cast<juce::ScrollBar*>(child))
            bar->setColour(juce::ScrollBar::thumbColourId, style.scrollbarThumbColour);
        applyScrollbarThumbColour(*child, style.scrollbarThumbColour);
    }

    // Word wrap follows multi-line. The framework compares both flags itself and, on a
    // change, relays out, scrolls to the top and keeps the caret in view.
    setMultiLine(style.multiLine, style.multiLine);

    if (style.readOnly != isReadOnly())
        setReadOnly(style.readOnly);

    if (style.leftIndent != getLeftIndent() || style.topIndent != getTopIndent())
        setIndents(style.leftIndent, style.topIndent);

    repaint();
}

bool TextEditor::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        const std::function<void()>* callback = nullptr;
        if (key.isKeyCode(juce::KeyPress::returnKey))
            callback = &onCommit;
        else if (key.isKeyCode(juce::KeyPress::escapeKey))
            callback = &onCancel;
        else if (key.isKeyCode(juce::KeyPress::upKey))
            callback = &onArrowUp;
        else if (key.isKeyCode(juce::KeyPress::downKey))
            callback = &onArrowDown;

        if (callback != nullptr && *callback)
        {
            // A copy: the callback may reassign itself or delete this editor.
            const auto call = *callback;
            call();
            return true;
        }
    }
    return juce::TextEditor::keyPressed(key);
}

// The framework tells of a focus loss by a posted message; ours is posted after it, so an
// owner always hears of it after the framework's own callback has run.
void TextEditor::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    juce::MessageManager::callAsync([safeThis = juce::Component::SafePointer<TextEditor>(this)] {
        if (safeThis != nullptr && safeThis->onEditorFocusLost)
            safeThis->onEditorFocusLost();
    });
}
} // namespace ui_core
