/*
 * Lets one lane's two numbers be typed, checked and handed on. showFor loads the values and the
 * lane; after that, finishing a field, losing its focus or clicking away leads to commitField,
 * which parses, clamps and calls back. The lane index doubles as the open flag: dismiss sets it to
 * -1, and commitField does nothing while it is negative, so a focus loss that arrives after
 * closing can't reach a lane. Any new way of closing therefore has to commit before it dismisses.
 */
#include "panels/LaneValueEditCard.h"

#include "ui_core/DesignTokens.h"

namespace transfer_function_editor
{
namespace
{
juce::Colour semantic(std::size_t index)
{
    return DesignTokens::Semantic::color().at(index);
}

juce::String threeDecimals(double v)
{
    return juce::String(v, 3);
}
} // namespace

LaneValueEditCard::LaneValueEditCard()
{
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    setVisible(false);
    setUpEditor(baseEditor, true);
    setUpEditor(depthEditor, false);
}

void LaneValueEditCard::setUpEditor(ui_core::TextEditor& editor, bool isBase)
{
    ui_core::TextEditorStyle s;
    s.font = juce::Font(13.0f, juce::Font::plain);
    s.justification = juce::Justification::centred;
    s.textColour = semantic(30);
    s.highlightColour = semantic(34);
    s.caretColour = semantic(7);
    s.backgroundColour = semantic(29);
    s.outlineColour = semantic(32);
    s.focusedOutlineColour = semantic(33);
    s.shadowColour = juce::Colours::transparentBlack;
    s.scrollbarThumbColour = juce::Colours::grey.withAlpha(0.3f);
    s.backgroundAlpha = 1.0f;
    s.highlightAlpha = 0.3f;
    s.outlineAlpha = 1.0f;
    s.focusedOutlineAlpha = 1.0f;
    s.shadowAlpha = 0.5f;
    s.cornerRadius = 4.0f;
    s.leftIndent = 6;
    s.topIndent = 4;
    s.height = 28;
    s.multiLine = false;
    s.readOnly = false;
    editor.setStyle(s);
    editor.setInputRestrictions(12, "0123456789.-+eE");
    addChildComponent(editor);
    // The commit has to come first: dismiss resets the lane to -1, after which commitField would
    // return without doing anything.
    editor.onCommit = [this, isBase] {
        commitField(isBase);
        dismiss();
    };
    editor.onCancel = [this, isBase] {
        // The hide below takes the focus, whose commit must find the last value again.
        auto& e = isBase ? baseEditor : depthEditor;
        e.setText(threeDecimals(isBase ? baseValue : depthValue), false);
        dismiss();
    };
    editor.onEditorFocusLost = [this, isBase] { commitField(isBase); };
}

// Centres the card over the anchor, since 94 is half its width, and prefers the side above it.
// With an anchor at (300, 200) sized 40 by 20 in an 800 by 400 parent, x is 300 + 20 - 94 = 226
// and y is 200 - 110 = 90, so the 104 high card ends 6 pixels above the anchor.
juce::Rectangle<int> LaneValueEditCard::placeCard(juce::Rectangle<int> a, juce::Point<int> size)
{
    const int w = size.x, h = size.y;
    const int cx = a.getX() + a.getWidth() / 2 - 94;
    const int x = cx <= 1 ? 2 : std::min(cx, std::max(w - 190, 2));
    // The limits leave 2 pixels at the parent's edges. The inner max keeps the limit at 2 or more
    // in a parent smaller than the card, so the jlimit below gets a valid range.
    const int maxY = std::max(h - 106, 2);
    int y;
    // An anchor too near the top puts the card below instead: one at y 50 with height 20 gives 70
    // + 6 = 76.
    if (a.getY() - 110 > 1)
        y = std::min(a.getY() - 110, maxY);
    else
        y = juce::jlimit(2, maxY, a.getBottom() + 6);
    return { x, y, kCardWidth, kCardHeight };
}

void LaneValueEditCard::showFor(int newLane, Field field, juce::Rectangle<int> newAnchor, const juce::String& newTitle,
                                double base, double depth, bool newDepthEditable)
{
    lane = newLane;
    baseValue = base;
    depthValue = depth;
    title = newTitle;
    anchor = newAnchor;
    depthEditable = newDepthEditable;

    // The lane is already the new one here, so a focus loss set off by these changes, such as
    // disabling a focused field, could commit a half-loaded value to it. The callbacks are taken
    // out meanwhile and put back afterwards.
    auto baseLoss = std::move(baseEditor.onEditorFocusLost);
    auto depthLoss = std::move(depthEditor.onEditorFocusLost);
    baseEditor.onEditorFocusLost = nullptr;
    depthEditor.onEditorFocusLost = nullptr;
    baseEditor.setText(threeDecimals(base), false);
    depthEditor.setText(threeDecimals(depth), false);
    depthEditor.setEnabled(depthEditable);
    depthEditor.setReadOnly(! depthEditable);
    depthEditor.setAlpha(depthEditable ? 1.0f : 0.5f);
    baseEditor.onEditorFocusLost = std::move(baseLoss);
    depthEditor.onEditorFocusLost = std::move(depthLoss);

    // Covering the parent lets clicks outside the card reach mouseDown. It must happen before
    // placeCard, which works from the new size.
    if (auto* parent = getParentComponent())
        setBounds(parent->getLocalBounds());
    cardBounds = placeCard(anchor, { getWidth(), getHeight() });
    const int x = cardBounds.getX(), y = cardBounds.getY();
    closeBounds = { x + 162, y + 12, 14, 14 };
    // The fields fill the 188 pixel card as 12 + 78 + 8 + 78 + 12.
    baseEditor.setBounds(x + 12, y + 48, 78, 28);
    depthEditor.setBounds(x + 98, y + 48, 78, 28);

    setVisible(true);
    toFront(false);
    baseEditor.setVisible(true);
    depthEditor.setVisible(true);

    // A request for a locked depth falls back to the base field. The focus is taken only now
    // because a component that isn't showing can't hold it.
    auto& target = field == Field::Depth && depthEditable ? depthEditor : baseEditor;
    target.grabKeyboardFocus();
    target.selectAll();
    repaint();
}

void LaneValueEditCard::dismiss()
{
    if (! isVisible())
        return;
    // The focused field's text applies as its focus loss would (that callback comes later,
    // once the lane is gone); Escape has put the last value back first.
    if (baseEditor.hasKeyboardFocus(false))
        commitField(true);
    else if (depthEditor.hasKeyboardFocus(false))
        commitField(false);
    setVisible(false);
    baseEditor.setVisible(false);
    depthEditor.setVisible(false);
    // Cleared before onDismiss runs, so that callback finds the card hidden and without a lane.
    lane = -1;
    if (onDismiss)
        onDismiss();
}

std::optional<double> LaneValueEditCard::parseValue(const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return std::nullopt;
    const double v = t.getDoubleValue();
    if (v != 0.0)
        return v;
    // getDoubleValue gives 0 both for a real zero and for text that isn't a number, so the text
    // itself decides: "0.00" and a lone "-" count as 0, while "e5" is rejected.
    const auto first = t[0];
    if (t.containsOnly("0.-+ ") || first == '.' || first == '0' || first == '+' || first == '-')
        return 0.0;
    return std::nullopt;
}

void LaneValueEditCard::commitField(bool isBase)
{
    if (lane < 0 || (! isBase && ! depthEditable))
        return;
    auto& editor = isBase ? baseEditor : depthEditor;
    auto& stored = isBase ? baseValue : depthValue;
    auto& callback = isBase ? onCommitBase : onCommitDepth;
    if (auto parsed = parseValue(editor.getText()))
    {
        // Typing 1.7 gives 1.0 for the base, and -1.7 gives -1.0 for the depth.
        const double v = isBase ? juce::jlimit(0.0, 1.0, *parsed) : juce::jlimit(-1.0, 1.0, *parsed);
        if (v != stored && callback)
        {
            callback(lane, v);
            stored = v;
        }
        editor.setText(threeDecimals(v), false);
    }
    else
    {
        // Text that can't be read is replaced by the last value, and no callback runs.
        editor.setText(threeDecimals(stored), false);
    }
}

void LaneValueEditCard::commitPending(bool base, bool depth)
{
    if (lane < 0)
        return;
    if (base)
        commitField(true);
    // commitField checks the lane again, so a base callback that closes the card also stops the
    // depth commit.
    if (depth)
        commitField(false);
}

bool LaneValueEditCard::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
    {
        dismiss();
        return true;
    }
    return false;
}

void LaneValueEditCard::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo(this).getPosition();
    if (closeBounds.contains(p) || ! cardBounds.contains(p))
    {
        // Both fields are committed here, as dismiss by itself takes in only the focused one.
        commitPending(true, true);
        dismiss();
        return;
    }
    // Moving the focus to the card makes the field that had it commit through its focus-loss
    // callback.
    grabKeyboardFocus();
}

void LaneValueEditCard::paint(juce::Graphics& g)
{
    {
        juce::Graphics::ScopedSaveState state(g);
        // The card is cut out of the dimming; the saved state ends with this block, so the card
        // itself can then be drawn.
        g.excludeClipRegion(cardBounds);
        g.fillAll(juce::Colours::black.withAlpha(0.35f));
    }
    const auto card = cardBounds.toFloat();
    g.setColour(semantic(6));
    g.fillRoundedRectangle(card, 8.0f);
    g.setColour(semantic(18));
    g.drawRoundedRectangle(card.reduced(0.5f), 8.0f, 1.0f);

    const int x = cardBounds.getX(), y = cardBounds.getY();
    g.setColour(semantic(8));
    g.setFont(12.0f);
    // The title ends at x + 158, 4 pixels before the close box.
    g.drawText(title.isEmpty() ? juce::String("Lane") : title, x + 12, y + 12, cardBounds.getWidth() - 42, 16,
               juce::Justification::centredLeft, true);

    g.setColour(semantic(11));
    g.setFont(juce::Font());
    g.drawText("x", closeBounds, juce::Justification::centred, false);

    g.setFont(11.0f);
    g.drawText("Base", x + 12, y + 32, 78, 14, juce::Justification::centred, false);
    g.setColour(depthEditable ? semantic(11) : semantic(12));
    g.drawText("Depth", x + 98, y + 32, 78, 14, juce::Justification::centred, false);
}
} // namespace transfer_function_editor
